/*
 * Shows the result of a query behind a button's caption and fetches it without blocking the
 * window. A change of the parameter values marks a lookup as pending; the next paint builds the
 * query text, hands it to the thread manager and puts an event into the model's timer list. The
 * timer polls the job through that event until it has finished, then the result file is read, the
 * value goes into the model and the button repaints. The button holds the running job and must
 * cancel or collect it before letting go of it.
 */
#include "xfDrillDownButton.h"

#include "xfDrillDownModel.h"
#include "xfEnvironmentServices.h"
#include "xfFormatJob.h"
#include "xfFormatModel.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfMessages.h"
#include "xfObjectURLHost.h"
#include "xfQQueryFile.h"
#include "xfSQLThread.h"
#include "xfTimerEvent.h"
#include "za400EnvironmentControl.h"

#include <QPaintEvent>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// The prefix of a drill-down command ("SQLI://") that is not part of the statement.
constexpr std::size_t kQueryPrefix = 7;
// The first option server version that reads "<?...?>" blocks.
constexpr std::wstring_view kOptionBlockVersion = L"4.00";
// A caption is padded at most this far, whatever the font says.
constexpr int kMaxPadding = 1000;

// A plain number: blanks around it, one sign in front, digits with at most one decimal separator.
bool IsPlainNumber(std::wstring_view value) {
    const std::size_t first = value.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) {
        return false;
    }
    value = value.substr(first, value.find_last_not_of(L' ') - first + 1);
    if (value.front() == L'+' || value.front() == L'-') {
        value.remove_prefix(1);
    }
    // " -1,5 " passes, "1.234,5" fails on its second separator, and a sign or separator alone
    // fails for want of a digit.
    int digits = 0;
    int separators = 0;
    for (const wchar_t c : value) {
        if (c >= L'0' && c <= L'9') {
            ++digits;
        } else if ((c == L'.' || c == L',') && separators == 0) {
            ++separators;
        } else {
            return false;
        }
    }
    return digits > 0;
}

// True when every parameter that lands outside apostrophes of the template has a plain number for value.
// Inside apostrophes the substitution doubles the value's apostrophes, so any value stays one literal.
bool UnquotedValuesAreNumbers(const xfDrillDownModel& model) {
    const std::wstring& source = model.m_query;
    const std::vector<std::wstring>& values = model.m_command.m_texts;
    bool inside = false;
    for (std::size_t at = 0; at < source.size(); ++at) {
        // A doubled apostrophe inside a literal flips the state twice and so leaves it as it was.
        if (source[at] == L'\'') {
            inside = !inside;
            continue;
        }
        if (source[at] != L'%') {
            continue;
        }
        std::size_t end = at + 1;
        long n = 0;
        while (end < source.size() && source[end] >= L'0' && source[end] <= L'9') {
            // Held at 1000 so that a long run of digits cannot overflow; that is still above the
            // 10 accepted below.
            n = std::min(n * 10 + (source[end] - L'0'), 1000L);
            ++end;
        }
        if (!inside && n >= 1 && n <= 10 && static_cast<std::size_t>(n) <= values.size() &&
            !IsPlainNumber(values[static_cast<std::size_t>(n - 1)])) {
            return false;
        }
        // The loop adds one, so the scan goes on right after the marker, also for a % without
        // digits.
        at = end - 1;
    }
    return true;
}

QString ToQString(const std::wstring& text) {
    return QString::fromStdWString(text);
}

} // namespace

std::wstring xfDrillDownOptionBlock(std::wstring_view serverVersion, const std::wstring& options) {
    return xfCompareVersions(serverVersion, kOptionBlockVersion) >= 0 ? L"<?681=" + options + L"?>"
                                                                       : L"[681=" + options + L"]";
}

// False means a value was refused, true with an empty text that there is nothing to ask;
// StartLookup stops on both. The values are checked before substitution, while the template still
// shows which markers stand inside apostrophes.
bool xfDrillDownQueryText(const xfDrillDownModel& model, std::wstring& text) {
    text.clear();
    if (!UnquotedValuesAreNumbers(model)) {
        return false;
    }
    std::wstring filled;
    xfSubstituteParameters(model.m_command, model.m_query, filled, 0);
    if (filled.size() <= kQueryPrefix) {
        return true;
    }
    filled.erase(0, kQueryPrefix);
    std::size_t cut = filled.find(L"<!");
    if (cut == std::wstring::npos) {
        cut = filled.find(L'[');
    }
    if (cut != std::wstring::npos) {
        filled.erase(cut);
    }
    text = std::move(filled);
    return true;
}

// A text in the result wins over the function. Otherwise the name must match exactly, capitals
// included, and any other name gives the count. With a comma as separator a SUM of 1234.56 reads
// 1234,6.
std::wstring xfDrillDownValue(const xfQQueryFile& result, const std::wstring& function, wchar_t decimalSeparator) {
    if (!result.GetString().empty()) {
        return result.GetString();
    }
    const struct {
        const wchar_t* name;
        double (xfQQueryFile::*read)() const;
    } functions[] = {{L"SUM", &xfQQueryFile::GetSum},
                     {L"MIN", &xfQQueryFile::GetMin},
                     {L"MAX", &xfQQueryFile::GetMax},
                     {L"AVG", &xfQQueryFile::GetAvg}};
    for (const auto& f : functions) {
        if (function == f.name) {
            wchar_t buffer[64];
            std::swprintf(buffer, std::size(buffer), L"%.1lf", (result.*f.read)());
            std::wstring value = buffer;
            std::replace(value.begin(), value.end(), L'.', decimalSeparator);
            return value;
        }
    }
    return std::to_wstring(result.GetCount());
}

// The value is kept whole and the caption gives way. Each round drops four characters and adds
// three dots, so "Open order" becomes "Open o..." and then "Open ...". Below five characters only
// the dots remain, which also ends the loop when even they do not fit.
QString xfDrillDownCaption(const QFontMetrics& metrics, QString caption, const QString& value, int width) {
    const auto compose = [&value](const QString& text) { return QStringLiteral("%1 (%2)").arg(text, value); };
    const int limit = width - 2;
    QString text = compose(caption);
    if (metrics.horizontalAdvance(text) >= limit) {
        const QString dots = QStringLiteral("...");
        while (metrics.horizontalAdvance(text) >= limit && caption != dots) {
            caption = caption.size() < 5 ? dots : caption.left(caption.size() - 4) + dots;
            text = compose(caption);
        }
        return text;
    }
    // Blanks are added while one more would still fit, which pushes the value towards the right
    // edge.
    for (int i = 0; i < kMaxPadding && metrics.horizontalAdvance(compose(caption + QLatin1Char(' '))) < limit; ++i) {
        caption += QLatin1Char(' ');
    }
    return compose(caption);
}

xfDrillDownButton::xfDrillDownButton(QWidget* parent) : xfButton(parent) {
    // The viewport's timer runs on the button's own window.
    SetWindow(this);
}

// The lookup events sit in the model's list, not in the button, so they have to be taken out
// before the button goes.
xfDrillDownButton::~xfDrillDownButton() {
    AbandonJob();
    RemoveLookupEvents();
    KillViewportTimer();
}

xfDrillDownModel* xfDrillDownButton::GetDrillDownModel() const {
    return dynamic_cast<xfDrillDownModel*>(GetModel());
}

// Cleaning up comes before the base class takes the new model, since RemoveLookupEvents works on
// the one GetModel returns. A model that is no xfDrillDownModel is bound as null and leaves the
// caption empty.
void xfDrillDownButton::SetModel(xfBaseModel* model) {
    AbandonJob();
    RemoveLookupEvents();
    KillViewportTimer();
    m_painted = false;
    m_lookupPending = false;
    xfButtonViewport::SetModel(dynamic_cast<xfDrillDownModel*>(model));
    const xfDrillDownModel* entry = GetDrillDownModel();
    SetCaption(entry != nullptr ? ToQString(entry->m_button.m_caption) : QString());
    update();
}

void xfDrillDownButton::OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) {
    const auto* event = dynamic_cast<const xfParamMessage*>(&message);
    if (message.GetMessageType() != xfMessageType::ModelEvent || event == nullptr || event->code != 1) {
        return;
    }
    // However often the values change before the next paint, one lookup runs with the latest.
    m_lookupPending = true;
    update();
}

void xfDrillDownButton::paintEvent(QPaintEvent* event) {
    m_painted = true;
    if (m_lookupPending) {
        // The query starts before the base class paints, so the model already holds the
        // placeholder by then. The event is added even if StartLookup sent nothing; the next tick
        // drops it when no job is running.
        m_lookupPending = false;
        StartLookup();
        AddLookupEvent();
        SetViewportTimer(kLookupTimerMs);
    }
    xfButton::paintEvent(event);
}

void xfDrillDownButton::StartLookup() {
    xfDrillDownModel* model = GetDrillDownModel();
    if (model == nullptr || model->m_optionText.empty() || model->m_format == nullptr || m_bar == nullptr ||
        m_bar->GetParentViewport() == nullptr) {
        return;
    }
    const xfFormatJob* job = model->m_format->GetJob();
    if (job == nullptr) {
        return;
    }
    std::wstring text;
    // The text is compared without its option block. A query already answered or now running with
    // the same text is not sent again; m_lastQuery is kept in the model, so it outlasts the
    // button.
    if (!xfDrillDownQueryText(*model, text) || text.empty() || text == model->m_lastQuery ||
        (m_job != nullptr && text == m_runningQuery)) {
        return;
    }
    model->m_valueText = L" - ";
    const std::wstring option =
        xfDrillDownOptionBlock(xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION, model->m_optionText);
    // This has to come before m_runningQuery is set, as it clears that text along with the older
    // job.
    AbandonJob();
    auto query = std::make_unique<xfSQLThread>();
    query->m_query = text + option;
    query->m_job = job->GetJobName();
    const xfFormatHeader& header = xfScreenHeader(*model->m_format);
    query->m_jobKey = header.jobKey;
    query->m_programKey = header.programKey;
    query->PrepareConnection();
    m_runningQuery = text;
    xfSQLThreadManager& manager = xfGetEnvironment()->GetSQLThreadManager();
    m_job = manager.Add(std::move(query));
    manager.StartPending();
    update();
}

void xfDrillDownButton::AbandonJob() {
    if (m_job != nullptr) {
        m_job->SetCancelled();
        m_job = nullptr;
    }
    m_runningQuery.clear();
}

int xfDrillDownButton::CountLookupEvents() const {
    xfBaseModel* model = GetModel();
    if (model == nullptr) {
        return 0;
    }
    const auto token = static_cast<std::intptr_t>(GetTimerToken());
    int count = 0;
    xfTimerEventList& events = model->GetTimerEvents();
    for (std::size_t i = 0; i < events.GetSize(); ++i) {
        // Buttons can share one model and its event list; the token tells their events apart.
        if (events[i]->GetKind() == kLookupEventKind && events[i]->GetParam2() == token) {
            ++count;
        }
    }
    return count;
}

// One event per button is enough: OnTimerEvent looks at whatever job is current, so a newer query
// is polled by the event of the older one.
void xfDrillDownButton::AddLookupEvent() {
    xfBaseModel* model = GetModel();
    if (model == nullptr || CountLookupEvents() != 0) {
        return;
    }
    model->AddTimerEvent(std::make_unique<xfTimerEvent>(kLookupEventKind, 0,
                                                        static_cast<std::intptr_t>(GetTimerToken()), nullptr, 0, 1, 1));
}

void xfDrillDownButton::RemoveLookupEvents() {
    xfBaseModel* model = GetModel();
    if (model == nullptr) {
        return;
    }
    const auto token = static_cast<std::intptr_t>(GetTimerToken());
    xfTimerEventList& events = model->GetTimerEvents();
    // After a removal the next event moves into the same place, so the index stands still.
    for (std::size_t i = 0; i < events.GetSize();) {
        if (events[i]->GetKind() == kLookupEventKind && events[i]->GetParam2() == token) {
            (void)events.RemoveAt(i);
        } else {
            ++i;
        }
    }
}

void xfDrillDownButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() != 0 && event->timerId() == GetTimerId()) {
        FireLookupEvents();
        return;
    }
    xfButton::timerEvent(event);
}

void xfDrillDownButton::FireLookupEvents() {
    xfBaseModel* model = GetModel();
    if (model != nullptr) {
        const auto token = static_cast<std::intptr_t>(GetTimerToken());
        xfFireDueTimerEvents(model->GetTimerEvents(), [this, token](xfTimerEvent& event) {
            // Another button's events are its own business: they stay.
            return event.GetParam2() == token && OnTimerEvent(event) != 0;
        });
    }
    // A query still running keeps its event, and with it the timer that polls it.
    if (CountLookupEvents() == 0) {
        KillViewportTimer();
    }
}

// The result tells FireLookupEvents whether the event is done with: 1 lets it go, 0 keeps it for
// the next tick.
int xfDrillDownButton::OnTimerEvent(xfTimerEvent& event) {
    xfDrillDownModel* model = GetDrillDownModel();
    if (event.GetKind() != kLookupEventKind || model == nullptr) {
        return 1;
    }
    if (m_job == nullptr) {
        // Nothing to wait for: kept, it would be due for ever.
        return 1;
    }
    if (!m_job->IsFinished()) {
        return 0;
    }
    // Recorded before the file is looked at, so a query without a readable result is not repeated
    // for the same text and the placeholder stays.
    model->m_lastQuery = m_runningQuery;
    const std::filesystem::path file = m_job->m_outputFile;
    std::error_code error;
    xfQQueryFile result;
    if (!file.empty() && std::filesystem::is_regular_file(file, error) && result.Load(file, nullptr, false, L"")) {
        model->m_valueText = xfDrillDownValue(result, model->m_function, xfGetEnvironment()->GetDecimalSeparator());
        model->m_tooltipText = model->m_button.m_caption + L"( " + model->m_valueText + L" )";
        SetToolTipText(ToQString(model->m_tooltipText));
        std::filesystem::remove(file, error);
        update();
    }
    // Given back last, after the output path has been read from it; the button does not use the
    // job after this.
    m_job->SetCollected();
    m_job = nullptr;
    m_runningQuery.clear();
    return 1;
}

// Without option text StartLookup sends nothing, so there is no value to show and the plain
// caption is used.
QString xfDrillDownButton::MeasureCaption(const QFontMetrics& metrics, const QString& caption, int width) const {
    const xfDrillDownModel* model = GetDrillDownModel();
    if (model == nullptr || model->m_optionText.empty()) {
        return xfButton::MeasureCaption(metrics, caption, width);
    }
    return xfDrillDownCaption(metrics, caption, ToQString(model->m_valueText), width);
}
