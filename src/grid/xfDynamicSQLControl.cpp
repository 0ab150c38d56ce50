/*
 * Runs the SQL statement held in a screen field and shows its result in a grid. An exchange or
 * refresh leads to StartQuery, which puts screen values into the statement and hands a query job
 * to the environment's thread manager; a poll event on the model later finds the job finished,
 * loads its output file into the model and reloads the view. OnInitialUpdate has to add that
 * event, or no result is ever collected. m_busy keeps exchanges from starting a query while one is
 * being started or loaded, and m_job points to the one job still awaited. The file also submits
 * charts of the selection and builds the model, nested view and grid for a field.
 */
#include "xfDynamicSQLControl.h"

#include "xfDynamicSQLModel.h"
#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFormatJob.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfQQueryFile.h"
#include "xfSQLThread.h"
#include "xfSqlUpdateDlg.h"
#include "xfSubfileRow.h"
#include "xfTimerEvent.h"
#include "xfTrace.h"
#include "za400EnvironmentControl.h"
#include "za400UIEnvironmentControl.h"

#include <QHeaderView>
#include <QMenu>

#include <cwctype>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// One observer serves all grids. The function-local static is built on first use, so it is ready
// whatever the order in which other statics are initialised.
xfDynamicSQLControl::StartObserver& Observer() {
    static xfDynamicSQLControl::StartObserver observer;
    return observer;
}

constexpr wchar_t kServerVersionWithTags[] = L"4.00";
constexpr wchar_t kTimerExpired[] = L"SQL timer expired";

std::wstring Trimmed(std::wstring text) {
    // The U+0085 characters go from the whole text, not just from its ends; the loops after this
    // strip only the outer white space.
    std::erase(text, L'\u0085');
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back())) != 0) {
        text.pop_back();
    }
    std::size_t first = 0;
    while (first < text.size() && std::iswspace(static_cast<wint_t>(text[first])) != 0) {
        ++first;
    }
    return text.substr(first);
}

// Doubles each apostrophe so that a value stays inside its SQL literal: O'Brien becomes O''Brien.
std::wstring Doubled(const std::wstring& value) {
    std::wstring out;
    out.reserve(value.size());
    for (const wchar_t c : value) {
        out += c;
        if (c == L'\'') {
            out += L'\'';
        }
    }
    return out;
}

// A value that may stand outside an SQL literal: a number as the screen shows it.
bool IsPlainNumber(const std::wstring& value) {
    for (const wchar_t c : value) {
        if ((c < L'0' || c > L'9') && c != L' ' && c != L'+' && c != L'-' && c != L'.' && c != L',') {
            return false;
        }
    }
    return true;
}

// One option, or two with the second's value, in the form the gateway reads.
std::wstring OneOption(int code, const std::wstring& value) {
    // Code 630 with the value Region gives "<?630=Region;?>" in the tag form and "[630=Region;]"
    // in the bracket form.
    const std::wstring body = std::to_wstring(code) + L"=" + value + L";";
    return xfUsesOptionTags() ? L"<?" + body + L"?>" : L"[" + body + L"]";
}

std::wstring TwoOptions(int code1, const std::wstring& value1, int code2, const std::wstring& value2,
                        const std::wstring& current) {
    // The current value follows the second label in angle brackets, as in
    // "[630=Region;631=City<Rome>;]".
    const std::wstring body = std::to_wstring(code1) + L"=" + value1 + L";" + std::to_wstring(code2) + L"=" +
                              value2 + L"<" + current + L">;";
    return xfUsesOptionTags() ? L"<?" + body + L"?>" : L"[" + body + L"]";
}

// The value of option 615 in the option text: up to the next ";", none without one.
std::wstring ExcludedLabel(const std::wstring& options) {
    const std::size_t at = options.find(L"615=");
    if (at == std::wstring::npos) {
        return {};
    }
    const std::size_t end = options.find(L';', at + 4);
    return end == std::wstring::npos ? std::wstring() : options.substr(at + 4, end - at - 4);
}

// Row 0, column 0 of the model shows a message (a row is made when the result left none).
void ShowInFirstCell(xfDynamicSQLModel& model, const std::wstring& text) {
    if (model.GetColumnCount() == 0) {
        model.Clear();
    }
    if (model.GetRowCount() == 0) {
        (void)model.NewRow(0);
    }
    // Without a row or a first field the message is dropped silently.
    xfSubfileRow* row = model.GetRow(0);
    if (xfFieldModel* first = row != nullptr ? row->GetField(0) : nullptr) {
        first->SetValue(text, false);
        first->SetChanged(true);
    }
}

} // namespace

bool xfUsesOptionTags() {
    return std::wstring_view(xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION) >=
           std::wstring_view(kServerVersionWithTags);
}

// Copies the statement to out and replaces each reference the master format can resolve. text is
// assigned only on success, so a refused statement leaves it as it was, though row and subfile may
// already be set by then. With several subfile references the last one decides both.
bool xfSubstituteQueryReferences(xfFormatModel& master, std::wstring& text, int& row, std::wstring* subfile) {
    row = -1;
    std::wstring out;
    bool inLiteral = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == L'\'') {
            // A doubled apostrophe inside a literal flips this twice, so the state after it is
            // right again.
            inLiteral = !inLiteral;
            out += c;
            ++i;
            continue;
        }
        if (c != L'&') {
            out += c;
            ++i;
            continue;
        }
        // The reference as the format model reads it: "&", a format, ".", a field up to a separator.
        const std::size_t dot = text.find(L'.', i + 1);
        std::size_t end =
            dot == std::wstring::npos ? std::wstring::npos : text.find_first_of(L" '/)+-*", dot + 1);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        // ExpandFieldReferences gets a copy that it replaces with the field's value, and text
        // itself still holds the reference for the trace and for the subfile name.
        std::wstring value = text.substr(i, end - i);
        int isSubfile = 0;
        int named = -1;
        if (dot == std::wstring::npos || !master.ExpandFieldReferences(value, isSubfile, named)) {
            // Not a reference the screen resolves: the "&" stays as it is and the references after it
            // are still looked at.
            out += c;
            ++i;
            continue;
        }
        if (isSubfile != 0 && named >= 0) {
            row = named;
            if (subfile != nullptr) {
                // The subfile as the format model finds it: upper case, "KV" in front.
                std::wstring name = text.substr(i + 1, dot - i - 1);
                for (wchar_t& c : name) {
                    c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
                }
                *subfile = name.starts_with(L"KV") ? name : L"KV" + name;
            }
        }
        if (inLiteral) {
            // For NAME = '&CUST.NAME' and the value O'Brien, the statement becomes NAME =
            // 'O''Brien'.
            out += Doubled(value);
        } else if (IsPlainNumber(value)) {
            out += value;
        } else {
            xfTraceFormat(L"xfDynamicSQLControl: the value of %s would change the statement; no query",
                          text.substr(i, end - i).c_str());
            return false;
        }
        // Goes on behind the reference, so the inserted value is not scanned again: an "&" or
        // apostrophe in it neither starts a reference nor flips inLiteral.
        i = end;
    }
    text = std::move(out);
    return true;
}

bool xfBuildChartCommand(const std::wstring& text, std::wstring& command) {
    const std::wstring doubled = Doubled(text);
    // The limit is checked after doubling, because each apostrophe takes two characters in the
    // command. command stays untouched when the text is too long.
    if (doubled.size() > kChartTextLimit) {
        xfTraceFormat(L"xfDynamicSQLControl: a chart text of %d characters is over the host's %d; not sent",
                      static_cast<int>(doubled.size()), static_cast<int>(kChartTextLimit));
        return false;
    }
    command = L"CALL KVSQLCHART PARM('" + doubled + L"')";
    return true;
}

// ---------------------------------------------------------------------------
// The grid

xfDynamicSQLControl::xfDynamicSQLControl(QWidget* parent) : xfSubfileControlEx(parent) {
    // The header reports a section of the view, while OnRowHeadingClicked expects a grid row,
    // hence the conversion.
    QObject::connect(verticalHeader(), &QHeaderView::sectionClicked, this,
                     [this](int section) { OnRowHeadingClicked(GridRowOfView(section)); });
}

xfDynamicSQLControl::~xfDynamicSQLControl() {
    xfTrace(L"xfDynamicSQLControl::~xfDynamicSQLControl");
    CancelJob();
    xfTrace(L"xfDynamicSQLControl::~xfDynamicSQLControl");
}

void xfDynamicSQLControl::SetStartObserver(StartObserver observer) {
    Observer() = std::move(observer);
}

int xfDynamicSQLControl::CreateQueryGrid(xfDynamicSQLModel& model, xfFormatViewport& owner,
                                         xfFormatModel* master) {
    // Set before the window is created, because a null m_query makes the exchange, timer and
    // initial update overrides fall back to the base grid.
    m_query = &model;
    // Kept here: clearing the model's columns forgets its master, so a model an earlier grid of the field
    // ran has none left.
    m_master = master != nullptr ? master : model.GetMasterFormat();
    return CreateGridWindow(&model, &owner);
}

// The thread manager took ownership of the job in StartQuery, so the grid only marks it and
// forgets the pointer. A second call does nothing, which lets the destructor, DetachModel and a
// new query all call it freely.
void xfDynamicSQLControl::CancelJob() {
    if (m_job != nullptr) {
        m_job->SetCancelled();
        m_job = nullptr;
    }
}

// The counterpart of CancelJob for a finished job whose output has been dealt with. Dropping the
// pointer keeps the next poll from loading the same result again.
void xfDynamicSQLControl::CollectJob() {
    if (m_job != nullptr) {
        m_job->SetCollected();
        m_job = nullptr;
    }
}

// Names the base class explicitly: a virtual call would land in this class's own DoDataExchange,
// which starts queries.
void xfDynamicSQLControl::ReloadView() {
    // The base grid's exchange puts the model's rows into the view.
    (void)xfSubfileControl::DoDataExchange(0);
}

void xfDynamicSQLControl::SetEasyReadingOn(bool on) {
    m_easyReading = on;
    if (m_subfile != nullptr) {
        m_subfile->SetEasyReading(on ? 1 : 0);
    }
}

int xfDynamicSQLControl::CountQueryEvents() const {
    if (m_query == nullptr) {
        return 0;
    }
    // The token tells this grid's poll event from one that another grid left on the same model.
    const auto token = static_cast<std::intptr_t>(GetTimerToken());
    int count = 0;
    xfTimerEventList& events = m_query->GetTimerEvents();
    for (std::size_t i = 0; i < events.GetSize(); ++i) {
        if (events[i]->GetKind() == kQueryEventKind && events[i]->GetParam2() == token &&
            events[i]->GetTarget<void>() == nullptr) {
            ++count;
        }
    }
    return count;
}

void xfDynamicSQLControl::OnInitialUpdate() {
    if (m_query == nullptr) {
        xfSubfileControlEx::OnInitialUpdate();
        return;
    }
    // The query grid keeps the field's rectangle: no width of its own is worked out.
    const xfPixelRect rect = m_query->GetPixelRect();
    xfSubfileControlEx::OnInitialUpdate();
    m_query->SetPixelRect(rect);
    Reposition();
    // The update can run more than once, and the check keeps a second poll event off the model.
    // The event has no target, which is how OnTimerEvent recognises it.
    if (CountQueryEvents() == 0) {
        m_query->AddTimerEvent(std::make_unique<xfTimerEvent>(kQueryEventKind, 0,
                                                              static_cast<std::intptr_t>(GetTimerToken()),
                                                              nullptr, kQueryEventPeriod, 0, 0));
    }
    SetViewportTimer(1000);
}

int xfDynamicSQLControl::DoDataExchange(int save) {
    if (m_query == nullptr) {
        return xfSubfileControlEx::DoDataExchange(save);
    }
    // A save writes nothing back. It forgets what was last run and drops a running job, so the
    // next load starts the query afresh even if its text is unchanged.
    if (save != 0) {
        m_plainStarted = false;
        m_lastQuery.clear();
        m_lastRow = -1;
        CancelJob();
        return 1;
    }
    // StartQuery and the reload can lead back here, and without this test a nested exchange would
    // start a second query.
    if (m_busy) {
        return 1;
    }
    m_busy = true;
    m_placeholderShown = false;
    m_query->ParseQueryText();
    xfFieldModel* field = m_query->GetQueryField();
    const std::wstring text = field != nullptr ? Trimmed(field->GetShownText()) : std::wstring();
    // An empty statement shows the placeholder and leaves m_plainStarted unset, so RefreshQuery
    // can still start the query once the field has text. A deferred or hidden query only reloads
    // the rows it already has.
    if (!m_deferred && m_query->IsDisplayed() != 0) {
        if (!text.empty()) {
            StartQuery();
        } else {
            m_placeholderShown = true;
            ShowPlaceholderGrid();
        }
    }
    ReloadView();
    m_busy = false;
    return 1;
}

// With reset it only lifts the once-only mark, and a later call without reset may start the query;
// StartQuery still skips a statement equal to m_lastQuery. A query tied to a subfile record never
// sets the mark, so it gets past that test every time and StartQuery decides by the record.
bool xfDynamicSQLControl::RefreshQuery(bool reset) {
    if (reset) {
        m_plainStarted = false;
        return true;
    }
    if (m_plainStarted || m_busy || m_query == nullptr) {
        return true;
    }
    m_busy = true;
    m_query->ParseQueryText();
    xfFieldModel* field = m_query->GetQueryField();
    if (field != nullptr && !Trimmed(field->GetShownText()).empty()) {
        StartQuery();
    }
    ReloadView();
    m_busy = false;
    return true;
}

void xfDynamicSQLControl::StartQuery() {
    // Counts each attempt, including those that end below without a job; the observer is likewise
    // told before any check is made.
    ++m_queryStarts;
    xfTraceFormat(L"xfDynamicSQLControl::StartQuery %s",
                  m_query != nullptr ? m_query->GetName().c_str() : L"");
    if (Observer()) {
        Observer()(*this);
    }
    // A null m_query also makes master and job null, so the return below protects the uses of
    // m_query after it.
    xfFormatModel* master = m_query != nullptr ? m_master : nullptr;
    xfFormatJob* job = master != nullptr ? master->GetJob() : nullptr;
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (job == nullptr || environment == nullptr) {
        return;
    }
    m_query->ParseQueryText();
    xfFieldModel* field = m_query->GetQueryField();
    std::wstring text = field != nullptr ? Trimmed(field->GetShownText()) : std::wstring();
    int row = -1;
    std::wstring subfile;
    if (!xfSubstituteQueryReferences(*master, text, row, &subfile)) {
        return;
    }
    // Done on each pass, even when no query is started, so that the subfile's grids know a query
    // depends on their current record.
    if (!subfile.empty()) {
        MarkDependentGrids(*master, subfile);
    }
    bool start = false;
    // A query that refers to a subfile record runs when the record changes; a plain one runs once,
    // until m_plainStarted is reset.
    if (row >= 0) {
        if (row != m_lastRow) {
            m_lastRow = row;
            start = true;
        }
    } else if (!m_plainStarted) {
        m_plainStarted = true;
        start = true;
    }
    if (start) {
        // Compares the statement with its values already put in. Moving from record 3 to 4 with
        // the same customer number in both gives the same text, so the rows on show stay.
        if (text == m_lastQuery) {
            return;
        }
        m_lastQuery = text;
        // The old result is cleared at once, so it does not stand under the new query while the
        // job runs.
        m_query->Clear();
        m_query->ApplyFieldsOrder();
        SetupColumns();
        // m_job holds one job only. Overwriting it without cancelling would leave the earlier job
        // unmarked and out of reach.
        CancelJob();
        auto query = std::make_unique<xfSQLThread>();
        query->PrepareConnection();
        const xfFormatHeader& header = xfScreenHeader(*master);
        // The keys and job name come from the outermost format, and the statement goes in with its
        // values substituted. All are set before Add, since the object is given away there.
        query->m_jobKey = header.jobKey;
        query->m_programKey = header.programKey;
        query->m_job = job->GetJobName();
        query->m_query = text;
        // The manager starts it on one of its next ticks.
        m_job = environment->GetSQLThreadManager().Add(std::move(query));
        return;
    }
    // Reached for a record already handled. The placeholder appears at most once per exchange, and
    // only if the statement no longer matches the result on show.
    if (!m_placeholderShown && !m_plainStarted) {
        m_placeholderShown = true;
        if (text != m_lastQuery) {
            ShowPlaceholderGrid();
        }
    }
}

void xfDynamicSQLControl::MarkDependentGrids(xfFormatModel& master, const std::wstring& subfile) {
    xfFormatModel* model = master.FindContainedModel(subfile);
    if (model == nullptr) {
        return;
    }
    // The grids of the subfile run the form's queries again once the user rests on another record.
    for (xfModelObserver* observer : model->GetObservers()) {
        // Observers that are not grids are passed over, and so is this grid, which would otherwise
        // make its own record changes trigger the query.
        if (auto* grid = dynamic_cast<xfSubfileControl*>(observer); grid != nullptr && grid != this) {
            grid->SetDependentQueries(true);
        }
    }
}

bool xfDynamicSQLControl::RequeryIfReferenced(const std::wstring& name) {
    xfFieldModel* field = m_query != nullptr ? m_query->GetQueryField() : nullptr;
    if (field == nullptr || name.empty() || m_deferred) {
        return false;
    }
    const std::wstring text = field->GetShownText();
    // The name may carry a two-character prefix that the statement leaves out: KVCUST matches both
    // "&KVCUST." and "&CUST.". The closing "." keeps CUST from matching "&CUSTOMER.". The
    // comparison is case-sensitive.
    const bool referred = text.find(L"&" + name + L".") != std::wstring::npos ||
                          (name.size() > 2 && text.find(L"&" + name.substr(2) + L".") != std::wstring::npos);
    if (!referred || m_busy) {
        return false;
    }
    // Held over both calls, so that an exchange set off by them returns at once. The true returned
    // below means the query was looked at, not that a job was started.
    m_busy = true;
    StartQuery();
    ReloadView();
    m_busy = false;
    return true;
}

// Fills the field's area with empty cells while there is no result. Old rows and contained models
// go first, then the fields are added and mapped, and only then are rows made from them.
void xfDynamicSQLControl::ShowPlaceholderGrid() {
    if (m_query == nullptr) {
        return;
    }
    xfDynamicSQLModel& model = *m_query;
    model.Clear();
    model.DeleteAllRows();
    model.DeleteContainedModels();
    // A width of 45 gives 45 / 10 + 1 = 5 columns, A0 to A4. A negative size counts as 0, which
    // leaves one column and no rows.
    const int columns = std::max(model.GetSizeX(), 0) / 10 + 1;
    for (int i = 0; i < columns; ++i) {
        auto field = std::make_unique<xfFieldModel>(L"A" + std::to_wstring(i), L'A');
        field->SetLength(10);
        field->SetDecimals(0);
        field->SetComponentKind(2);
        field->SetSizeX(11);
        field->SetSizeY(1);
        model.AddFieldModel(std::move(field));
    }
    model.RebuildColumnMap();
    const int rows = 2 * std::max(model.GetSizeY(), 0);
    for (int r = 0; r < rows; ++r) {
        xfSubfileRow* row = model.NewRow(0);
        for (int f = 0; row != nullptr && f < row->GetFieldCount(); ++f) {
            row->GetField(f)->SetValue(L"", false);
            row->GetField(f)->SetChanged(true);
        }
    }
    model.GetSubfilePosition().endOfSubfile = 1;
    model.ApplyFieldsOrder();
    SetEasyReadingOn(false);
    SetupColumns();
}

int xfDynamicSQLControl::OnTimerEvent(xfTimerEvent& event) {
    if (event.GetKind() != kQueryEventKind || event.GetTarget<void>() != nullptr || m_query == nullptr) {
        return xfSubfileControlEx::OnTimerEvent(event);
    }
    // Loading a result can bring in further timer events; a nested one must not load the same job
    // again.
    if (m_polling) {
        return 0;
    }
    m_polling = true;
    // The load notifies the model's observers: no exchange may start a query meanwhile.
    const bool wasBusy = m_busy;
    m_busy = true;
    // Until the job is finished a poll changes nothing, and the rows on show stay.
    if (m_job != nullptr && m_job->IsFinished()) {
        xfDynamicSQLModel& model = *m_query;
        model.Clear();
        const std::filesystem::path file = m_job->m_outputFile;
        std::error_code error;
        if (!file.empty() && std::filesystem::exists(file, error)) {
            xfQQueryFile result;
            xfFormatModel* master = m_master;
            if (master != nullptr && result.Load(file, master, false, model.GetName())) {
                // The file is deleted only after a successful load, when its content is already in
                // result and the model.
                std::filesystem::remove(file, error);
                std::wstring message;
                const std::wstring& code = result.GetSqlCode();
                if (!code.empty() && code != L"0") {
                    std::wstring text = result.GetSqlMessage();
                    // Known codes get a text only where the result brought none. Code -204 without
                    // a text gives "SQL MESSAGE:SQL UNDEFINED NAME ERROR:-204. QUERY:" and the
                    // statement.
                    if (text.empty() && code == L"-104") {
                        text = L"SQL SINTAX ERROR";
                    } else if (text.empty() && code == L"-204") {
                        text = L"SQL UNDEFINED NAME";
                    }
                    message = L"SQL MESSAGE:" + text + L" ERROR:" + code + L". QUERY:" + model.GetStatement();
                } else if (code == L"0" && result.GetSqlMessage() == L"NO QUERY RESULTS") {
                    message = L"INTERACTIVE SQL MESSAGE:" + code + L" TEXT:" + result.GetSqlMessage();
                }
                // A message never overwrites data: it is shown only when the result has no
                // records.
                if (result.GetRecordCount() == 0 && !message.empty()) {
                    ShowInFirstCell(model, message);
                }
                if (code == L"0" && !model.GetSettingsOptions().empty()) {
                    model.ApplySettings(model.GetSettingsOptions());
                }
                // The field order is applied before the columns are set up from it, and widening
                // comes last because it works on finished columns.
                model.ApplyFieldsOrder();
                SetEasyReadingOn(true);
                SetupColumns();
                WidenToColumns();
            } else {
                // Nothing readable: the program ended without a result (or never ran).
                ShowInFirstCell(model, kTimerExpired);
            }
        }
        // Runs whether or not a file was found, so a job without output is not polled for ever.
        CollectJob();
        ReloadView();
    }
    m_busy = wasBusy;
    m_polling = false;
    return 0;
}

void xfDynamicSQLControl::DetachModel() {
    CancelJob();
    if (m_query != nullptr) {
        // The poll event goes with the grid.
        const auto token = static_cast<std::intptr_t>(GetTimerToken());
        xfTimerEventList& events = m_query->GetTimerEvents();
        // The index moves on only when nothing was removed, because removal brings the next event
        // into the same slot.
        for (std::size_t i = 0; i < events.GetSize();) {
            if (events[i]->GetKind() == kQueryEventKind && events[i]->GetParam2() == token) {
                (void)events.RemoveAt(i);
            } else {
                ++i;
            }
        }
    }
    // Cleared before the base detaches, so that overrides called from there behave like the plain
    // grid.
    m_query = nullptr;
    xfSubfileControlEx::DetachModel();
}

void xfDynamicSQLControl::LoadRowsFlat() {
    xfSubfileControlEx::LoadRowsFlat();
    if (m_subfile == nullptr) {
        return;
    }
    // The records alone: no white row below them and no blank block.
    const int n = m_subfile->GetRowCount();
    // With n records starting at row kFlatFirstDataRow, the last one stands at n +
    // kFlatFirstDataRow - 1. An empty subfile gives 0.
    m_rowCount = n >= 1 ? n + kFlatFirstDataRow - 1 : 0;
}

// Opens the update dialog for the clicked record. Clicks are ignored while a job is awaited, since
// its result will replace the rows, and on group rows, which are not records of the result.
void xfDynamicSQLControl::OnRowHeadingClicked(int row) {
    if (m_query == nullptr || row <= 0) {
        return;
    }
    const int record = GetRecordIndex(row, 0);
    if (m_job != nullptr || record < 0 || record >= m_query->GetRowCount()) {
        return;
    }
    const xfSubfileRow* subfileRow = m_query->GetRow(record);
    if (subfileRow == nullptr || subfileRow->IsGroupRow() != 0) {
        return;
    }
    QWidget* parent =
        GetOwner() != nullptr && GetOwner()->GetWindow() != nullptr ? GetOwner()->GetWindow() : this;
    (void)xfRunSqlUpdateDialog(parent, *m_query, record);
    // The dialog may have changed the record, so the cells are painted again.
    viewport()->update();
}

xfCellStyle xfDynamicSQLControl::ComposeCellStyle(int row, int column, bool valueOnly) const {
    xfCellStyle style = xfSubfileControlEx::ComposeCellStyle(row, column, valueOnly);
    // Only the control number changes; a mask or list of choices filled in by the base stays in
    // the style.
    if (style.control == kCellControlMaskedEdit || style.control == kCellControlExtendedCombo) {
        style.control = kCellControlEdit;
    }
    return style;
}

int xfDynamicSQLControl::OnOwnCommand(int id) {
    // Reported as handled even when ShowChartOfSelection ends without sending anything.
    if (id == 9052) {
        ShowChartOfSelection();
        return 1;
    }
    return xfSubfileControlEx::OnOwnCommand(id);
}

// ---------------------------------------------------------------------------
// Chart of the selection

std::wstring xfDynamicSQLControl::GetFieldLabel(xfFieldModel& field) {
    std::wstring label = field.GetKeywordText();
    return label.empty() ? field.GetName() : label;
}

void xfDynamicSQLControl::ShowChartOfSelection() {
    if (m_query == nullptr || m_query->GetOptions610().empty()) {
        return;
    }
    xfFieldModel* field = m_query->GetQueryField();
    std::wstring text = field != nullptr ? Trimmed(field->GetShownText()) : std::wstring();
    // Options are added only when the query has summaries. A false result means the menu was
    // closed without a choice, and then no chart is sent.
    if (!m_query->GetSummaryDefinitions().IsEmpty() && !BuildChartOptions(text)) {
        return;
    }
    std::wstring command;
    if (!xfBuildChartCommand(text, command)) {
        return;
    }
    xfFormatModel* master = m_master;
    // Only an xfActiveJob can take the command; with another kind of job, or none, the request
    // ends quietly.
    auto* job = master != nullptr ? dynamic_cast<xfActiveJob*>(master->GetJob()) : nullptr;
    if (job != nullptr) {
        job->SubmitStartCommand(command);
    }
}

// Collects up to two fields, from the inside out: the cell's own field, then the main fields of
// the folders around it. For a Product cell in folder City within Region, all open, that is
// Product and City; if option 615 names Product, it is City and Region. A row outside any folder
// gives none.
void xfDynamicSQLControl::CollectChartFields(int record, int field,
                                             std::vector<xfFieldModel*>& fields) const {
    xfSubfileRow* row = m_query != nullptr ? m_query->GetRow(record) : nullptr;
    xfFieldModel* cellField = row != nullptr ? row->GetField(field) : nullptr;
    const xfSubfileRow* folder = row != nullptr ? row->GetParent() : nullptr;
    const std::wstring excluded =
        ExcludedLabel(m_query != nullptr ? m_query->GetOptions610() : std::wstring());
    const auto take = [&fields, &excluded](xfFieldModel* candidate) {
        if (candidate != nullptr && fields.size() < 2 &&
            (excluded.empty() || GetFieldLabel(*candidate) != excluded)) {
            fields.push_back(candidate);
        }
    };
    // Inside a collapsed folder the record is hidden, so its cell field is left out.
    if (folder != nullptr && folder->IsCollapsed() == 0) {
        take(cellField);
    }
    for (; folder != nullptr && fields.size() < 2; folder = folder->GetParent()) {
        const xfSubfileRow* parent = folder->GetParent();
        // A folder counts only if the folder around it is open, as it would otherwise not be
        // visible itself.
        if (folder->GetGroupMainField() != nullptr && (parent == nullptr || parent->IsCollapsed() == 0)) {
            take(folder->GetGroupMainField());
        }
    }
}

bool xfDynamicSQLControl::BuildChartOptions(std::wstring& text) {
    const auto [row, column] = GetCurrentCell();
    m_chartRow = row;
    m_chartColumn = column;
    m_chartRecord = row >= 0 ? GetRecordIndex(row, column) : -1;
    m_chartField = row >= 0 ? GetCellFieldIndex(row, column) : -1;
    std::vector<xfFieldModel*> fields;
    const int labelColumn = m_query != nullptr ? m_query->GetFirstSummaryColumn() : -1;
    // Cells right of the first summary column offer no fields. A negative number or 0xFFFF sets no
    // such limit.
    const bool inColumns = labelColumn < 0 || labelColumn == 0xFFFF || column <= labelColumn;
    if (m_query != nullptr && inColumns && m_chartField >= 0 && m_chartRecord >= -1 &&
        m_chartRecord < m_query->GetRowCount() && m_chartRecord >= 0) {
        CollectChartFields(m_chartRecord, m_chartField, fields);
    }
    std::wstring options;
    // With two candidates the user picks one. The first sends its label as 630 plus the second
    // field's label and current value as 631; the second sends its own label alone as 630.
    if (fields.size() == 2) {
        QMenu menu(this);
        menu.addAction(QString::fromStdWString(GetFieldLabel(*fields[0])))->setData(kChooseFirst);
        menu.addAction(QString::fromStdWString(GetFieldLabel(*fields[1])))->setData(kChooseSecond);
        const QPoint at = mapToGlobal(m_menuPoint) + QPoint(10, 0);
        const int chosen = xfTrackPopupMenu(menu, at);
        if (chosen == kChooseFirst) {
            options = TwoOptions(630, GetFieldLabel(*fields[0]), 631, GetFieldLabel(*fields[1]),
                                 fields[1]->GetShownText());
        } else if (chosen == kChooseSecond) {
            options = OneOption(630, GetFieldLabel(*fields[1]));
        } else {
            // Closing the menu cancels the chart, and text is left as it was.
            return false;
        }
    } else if (fields.size() == 1) {
        options = OneOption(630, GetFieldLabel(*fields[0]));
    }
    // Having no candidate is not a failure: the statement then goes out without added options.
    if (!options.empty()) {
        text += L"  " + options;
    }
    return true;
}

void xfDynamicSQLControl::Reposition() {
    // On a tab the grid fills its parent and the base's placement is not used.
    if (m_shownOnTab && parentWidget() != nullptr) {
        setGeometry(parentWidget()->rect());
        return;
    }
    xfSubfileControlEx::Reposition();
}

// ---------------------------------------------------------------------------
// The field's creator

namespace {

constexpr wchar_t kQueryModelPrefix[] = L"DSF_";

} // namespace

xfDynamicSQLModel& xfFieldQueryModel(xfFormatModel& format, xfFieldModel& field, xfFormatModel& master) {
    // A model made earlier for the same field is used again, so calling twice adds no second one.
    // The field is matched by address, and the prefix leaves out other query models in the format.
    const xfBaseModelList& contained = format.GetContainedModels();
    for (std::size_t i = 0; i < contained.GetSize(); ++i) {
        auto* query = dynamic_cast<xfDynamicSQLModel*>(contained[i]);
        if (query != nullptr && query->GetQueryField() == &field &&
            query->GetName().starts_with(kQueryModelPrefix)) {
            return *query;
        }
    }
    auto made = std::make_unique<xfDynamicSQLModel>();
    xfDynamicSQLModel& query = *made;
    query.SetName(kQueryModelPrefix + field.GetName());
    query.SetQueryField(&field);
    // Until a result arrives the model has one column, a copy of the field, and one row.
    auto column = std::make_unique<xfFieldModel>(field);
    column->SetComponentKind(2);
    query.AddFieldModel(std::move(column));
    query.RebuildColumnMap();
    query.NewRow(0);
    query.SetMasterFormat(&master);
    // The format that holds the field holds its query model: the model goes with the screen.
    format.AddContainedModel(std::move(made));
    return query;
}

// Builds the chain of view, nested view and grid for one field. The returned pointer does not own
// the grid: the nested view does, and the outer view owns that. Null comes back, with nothing
// created, when the view has no format or window.
xfBaseViewport* xfMakeDynamicSQLField(xfFieldModel& field, xfFormatViewport& view) {
    xfFormatModel* format = view.GetFormat();
    if (format == nullptr || view.GetWindow() == nullptr) {
        return nullptr;
    }
    // The outermost format of the form carries the job and its keys.
    xfFormatModel* master = format;
    // A format that is its own parent ends the climb, and the depth of 64 stops it if the parents
    // form a loop.
    for (int depth = 0;
         master->GetParentModel() != nullptr && master->GetParentModel() != master && depth < 64; ++depth) {
        master = master->GetParentModel();
    }
    xfDynamicSQLModel* query = &xfFieldQueryModel(*format, field, *master);
    // Position, size and display state are copied on every call, because the model may be one made
    // earlier while the field has since moved.
    query->SetPosX(field.GetPosX());
    query->SetPosY(field.GetPosY());
    query->SetSizeX(field.GetSizeX());
    query->SetSizeY(field.GetSizeY());
    query->SetPixelRect(field.GetPixelRect());
    query->SetDisplayed(field.IsDisplayed());

    // A nested view of the query model in the form's window holds the grid.
    auto nested = std::make_unique<xfFormatViewport>();
    // The plain pointer is taken before the move below empties nested; the same is done for the
    // grid.
    xfFormatViewport* inner = nested.get();
    inner->SetNested(1);
    inner->SetModel(query);
    inner->SetWindow(view.GetWindow());
    view.AddComponent(std::move(nested));

    auto grid = std::make_unique<xfDynamicSQLControl>();
    xfDynamicSQLControl* made = grid.get();
    made->CreateQueryGrid(*query, *inner, master);
    query->SetCreated(1);
    inner->AddComponent(std::move(grid));
    return made;
}
