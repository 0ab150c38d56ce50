// The main frame's status bar: what each pane shows of the active session, the host-message history that
// the two arrow panes walk, and the environment's notifications that refresh them.
#include "xfMainFrame.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfMessages.h"
#include "xfStatusBar.h"
#include "za400UIEnvironmentControl.h"

#include <QDockWidget>

#include <algorithm>

namespace {

// The panes, by the string-table ids whose texts give their widths (the first has none: it stretches).
const std::vector<unsigned> kStatusIndicators = {0, 7015, 7018, 7075, 7077, 7033, 7040, 7043, 7023};

constexpr xfColorRef kMessageText = xfRGB(255, 0, 0);
constexpr xfColorRef kMessageBackground = xfRGB(255, 255, 128);
constexpr xfColorRef kAttentionText = xfRGB(255, 0, 0);
constexpr xfColorRef kAttentionBackground = xfRGB(255, 207, 159);
constexpr xfColorRef kPersistentJobBackground = xfRGB(221, 255, 221);
constexpr xfColorRef kJobBackground = xfRGB(255, 221, 255);

constexpr const wchar_t* kArrowUp = L"ARROW_UP";
constexpr const wchar_t* kArrowUpInactive = L"ARROW_UP_INACTIVE";
constexpr const wchar_t* kArrowDown = L"ARROW_DOWN";
constexpr const wchar_t* kArrowDownInactive = L"ARROW_DOWN_INACTIVE";
constexpr const wchar_t* kSystemPicture = L"IBM_ISERIES";

constexpr int kJobMessageShow = 1;
constexpr int kErrorMessageAdded = 1;
constexpr int kErrorMessageCleared = 2;
constexpr int kShowHideWorkspace = 1;
constexpr int kShowShowWorkspace = 2;
constexpr int kModelEventFieldHelp = 7;
// The models of the query grids are named by this prefix and the grid's field.
constexpr std::wstring_view kClientGridPrefix = L"DSF_";

// The field's text as its control shows it: a date in its display order and separator, an empty date
// (the host's blank value) empty, a non-display field nothing; any other field its value.
std::wstring ShownInField(xfFieldModel& field) {
    // A non-display field shows nothing of its value, here neither.
    if (field.IsNonDisplayNow()) {
        return {};
    }
    std::wstring shown = field.GetShownText();
    if (field.FindAttribute(kKeywordDateFormat) == nullptr) {
        return shown;
    }
    std::wstring display = shown;
    field.FormatForDisplay(display, shown);
    if (field.FindAttribute(kKeywordBlankDate) != nullptr) {
        std::wstring blank(1, L' ');
        field.GetBlankText(blank);
        if (display == blank || shown == blank) {
            return {};
        }
    }
    std::replace(display.begin(), display.end(), field.GetStandardDateSeparator(), field.GetDateSeparator());
    return display;
}

// Whether the format is part of the screen in front: of the open window (its record, the window around it
// or a format inside it), else one of the formats the host's last answer shows. A query grid's model is the
// client's, never the host's screen.
bool IsInFront(const xfFormatModel& format, xfFormatModel* master, const xfFormatModel* window) {
    if (format.GetName().starts_with(kClientGridPrefix)) {
        return false;
    }
    if (window == nullptr) {
        if (master == nullptr || &format == master) {
            return true;
        }
        const std::vector<std::wstring>& shown = master->GetActiveFormats();
        return std::find(shown.begin(), shown.end(), format.GetName()) != shown.end();
    }
    const auto encloses = [](const xfFormatModel* outer, const xfFormatModel* inner) {
        // Bounded by the nesting there can be: a link back into the chain ends it.
        for (int depth = 0; inner != nullptr && depth < 64; ++depth) {
            if (inner == outer) {
                return true;
            }
            const xfFormatModel* owner = inner->GetOwnerModel();
            inner = owner != inner ? owner : nullptr;
        }
        return false;
    };
    return &format != master && (encloses(&format, window) || encloses(window, &format));
}

// Whether the record is shown in a window: it, or a format around it short of the display file, is one.
bool IsWindowRecord(const xfFormatModel& record, const xfFormatModel* master) {
    const xfFormatModel* format = &record;
    for (int depth = 0; format != nullptr && format != master && depth < 64; ++depth) {
        if (format->GetRecordType() == kRecordTypeWindow || format->IsWindow() != 0) {
            return true;
        }
        const xfFormatModel* owner = format->GetOwnerModel();
        format = owner != format ? owner : nullptr;
    }
    return false;
}

xfColorRef ButtonFace(const QWidget& widget) {
    const QColor colour = widget.palette().color(QPalette::Button);
    return xfRGB(colour.red(), colour.green(), colour.blue());
}

xfColorRef DefaultTextColour(const QWidget& widget) {
    const QColor colour = widget.palette().color(QPalette::WindowText);
    return xfRGB(colour.red(), colour.green(), colour.blue());
}

} // namespace

bool xfMainFrame::CreateStatusBar() {
    m_statusBar = new xfStatusBar(this);
    if (!m_statusBar->Create(this, kStatusIndicators, kPaneStyleStretch)) {
        return false;
    }
    const xfColorRef face = ButtonFace(*m_statusBar);
    for (const StatusPane pane : {PaneOlder, PaneNewer}) {
        m_statusBar->SetStyleWord(pane, kPaneBitmap | kPaneStretch);
        m_statusBar->SetBackgrounds(pane, face, face);
    }
    SetArrow(PaneOlder, false);
    SetArrow(PaneNewer, false);
    m_statusBar->SetBackgrounds(PaneMessage, face);
    connect(m_statusBar, &xfStatusBar::LeftButtonDown, this,
            [this](const QPoint& point) { OnStatusBarPress(point); });
    return true;
}

void xfMainFrame::FillSystemPane() {
    if (m_statusBar == nullptr || m_environment == nullptr) {
        return;
    }
    if (m_environment->GetSessionConfig().KVELLOGO != 0) {
        // The pane lists the second work list's field that needs attention instead.
        m_statusBar->SetStyleWord(PaneSystem, kPaneText);
        return;
    }
    // The system has no other picture to offer (no Windows version is ever reported).
    m_statusBar->SetStyleWord(PaneSystem, kPaneBitmap | kPaneCentre | kPaneVCentre);
    SetPane(PaneSystem, kSystemPicture);
}

xfJobModel* xfMainFrame::GetStatusJob() const {
    // Asked at every use: a session closed since the last notification takes its job with it.
    return m_environment != nullptr ? dynamic_cast<xfJobModel*>(m_environment->GetActiveJob()) : nullptr;
}

void xfMainFrame::SetPane(StatusPane pane, const std::wstring& text) {
    m_statusBar->SetTexts(pane, text);
}

void xfMainFrame::SetArrow(StatusPane pane, bool active) {
    if (pane == PaneOlder) {
        SetPane(pane, active ? kArrowDown : kArrowDownInactive);
    } else {
        SetPane(pane, active ? kArrowUp : kArrowUpInactive);
    }
}

void xfMainFrame::RefreshJobPane() {
    const bool persistent = m_environment->GetSessionConfig().KVMSM != 0;
    std::wstring text;
    if (const xfJobModel* job = GetStatusJob()) {
        text = job->GetJobName() + L" ";
    } else if (persistent) {
        text = m_environment->GetSharedJobName();
    }
    if (text.empty() || text == L" ") {
        text = m_environment->GetSessionConfig().KVSESI;
    }
    if (text.empty() || text == L" " || text == L"*ALL") {
        text = m_environment->GetJobName();
    }
    m_statusBar->SetBackgrounds(PaneJob, persistent ? kPersistentJobBackground : kJobBackground);
    SetPane(PaneJob, text);
}

void xfMainFrame::RefreshJobPanes(xfJobModel* job) {
    const xfSessionConfig& config = m_environment->GetSessionConfig();
    std::wstring file;
    std::wstring format;
    std::wstring field;
    if (job != nullptr) {
        xfFormatModel* master = job->GetMasterFormat();
        xfFormatModel* window = job->GetWindowFormat();
        if (window != nullptr && !IsWindowRecord(*window, master)) {
            // The screen's own record stands where the job keeps a window: no window is open.
            window = nullptr;
        }
        // The screen in front: the open window's record, else the record the host's answer named.
        xfFormatModel* front = window != nullptr ? window : master != nullptr ? master->GetMasterFormat() : nullptr;
        xfFormatModel* current = job->GetCurrentFormat();
        if (current != nullptr && !IsInFront(*current, master, window)) {
            // A field of the screen that went took the focus on its way out, or the focus is in a query
            // grid, whose rows are the client's own model: the screen in front is named.
            current = nullptr;
        }
        if (current == nullptr) {
            current = front;
        }
        if (current != nullptr) {
            file = xfScreenHeader(*current).displayFileName;
            format = current->GetName();
        }
        if (file.empty() && master != nullptr) {
            file = master->GetName();
        }
        const std::wstring name = job->GetFocusFieldName();
        if (!name.empty()) {
            // Only in the formats in front: the same name in the display file may be a field of another screen.
            for (const xfFormatModel* where : {window, current}) {
                if (where == nullptr) {
                    continue;
                }
                if (xfFieldModel* found = where->FindField(name, true)) {
                    field = ShownInField(*found);
                    break;
                }
            }
        }
    }
    SetPane(PaneDisplayFile, config.KVELPGM != 0 ? std::wstring() : file);
    SetPane(PaneFormat, config.KVELMFM != 0 ? std::wstring() : format);
    SetPane(PaneField, field);
    RefreshAttentionPanes(job);
}

void xfMainFrame::RefreshAttentionPanes(xfJobModel* job) {
    const xfColorRef face = ButtonFace(*m_statusBar);
    const auto show = [this, face](StatusPane pane, const std::wstring& text) {
        if (text.empty()) {
            m_statusBar->SetTextColours(pane, DefaultTextColour(*m_statusBar));
            m_statusBar->SetBackgrounds(pane, face);
        } else {
            m_statusBar->SetTextColours(pane, kAttentionText);
            m_statusBar->SetBackgrounds(pane, kAttentionBackground);
        }
        SetPane(pane, text);
    };
    std::wstring names;
    if (job != nullptr) {
        for (xfFieldModel* field : job->GetFieldReferences()) {
            if (field != nullptr && field->NeedsAttention(0)) {
                names += field->GetShownText() + L" ";
            }
        }
    }
    show(PaneAttention, names);
    if (m_environment->GetSessionConfig().KVELLOGO == 0) {
        return;
    }
    std::wstring first;
    if (job != nullptr) {
        for (xfFieldModel* field : job->GetSecondFieldReferences()) {
            if (field != nullptr && field->NeedsAttention(1)) {
                first = field->GetShownText();
                break;
            }
        }
    }
    show(PaneSystem, first);
}

void xfMainFrame::ShowMessageAt(xfJobModel& job, int index) {
    const xfKestrav400Message* message = job.GetMessages().GetAt(static_cast<std::size_t>(index));
    const std::wstring text = message != nullptr ? message->GetText() : std::wstring();
    if (text.empty()) {
        const xfColorRef face = ButtonFace(*m_statusBar);
        m_statusBar->SetTextColours(PaneMessage, DefaultTextColour(*m_statusBar));
        m_statusBar->SetBackgrounds(PaneMessage, face);
    } else {
        m_statusBar->SetTextColours(PaneMessage, kMessageText);
        m_statusBar->SetBackgrounds(PaneMessage, kMessageBackground);
    }
    SetPane(PaneMessage, text);
}

void xfMainFrame::ShowJobMessages() {
    xfJobModel* job = GetStatusJob();
    if (job == nullptr || job->GetMessages().IsEmpty()) {
        ClearMessageHistory();
        return;
    }
    RefreshJobPane();
    RefreshJobPanes(job);
    // The first message is shown, whichever was shown before.
    m_messageCount = 1;
    m_messageIndex = 0;
    ShowMessageAt(*job, 0);
    SetArrow(PaneOlder, false);
    SetArrow(PaneNewer, job->GetMessages().GetSize() >= 2);
}

void xfMainFrame::AddHostMessage(const std::wstring& text) {
    if (m_messageCount == 0) {
        m_statusBar->SetTextColours(PaneMessage, kMessageText);
        m_statusBar->SetBackgrounds(PaneMessage, kMessageBackground);
        SetPane(PaneMessage, text);
        m_messageCount = 1;
        return;
    }
    ++m_messageCount;
    SetArrow(PaneNewer, true);
}

void xfMainFrame::ClearMessageHistory() {
    RefreshJobPane();
    RefreshJobPanes(GetStatusJob());
    const xfColorRef face = ButtonFace(*m_statusBar);
    m_statusBar->SetTextColours(PaneMessage, DefaultTextColour(*m_statusBar));
    m_statusBar->SetBackgrounds(PaneMessage, face);
    SetPane(PaneMessage, std::wstring());
    SetArrow(PaneOlder, false);
    SetArrow(PaneNewer, false);
    m_messageCount = 0;
    m_messageIndex = 0;
}

void xfMainFrame::OnStatusBarPress(const QPoint& point) {
    const int pane = m_statusBar->HitTestPane(point);
    if (pane != PaneOlder && pane != PaneNewer) {
        return;
    }
    xfJobModel* job = GetStatusJob();
    if (job == nullptr || job->GetMasterFormat() == nullptr) {
        return;
    }
    const int messages = static_cast<int>(job->GetMessages().GetSize());
    if (messages == 0) {
        return;
    }
    m_messageIndex = std::clamp(m_messageIndex, 0, messages - 1);
    if (pane == PaneOlder && m_messageIndex > 0) {
        SetArrow(PaneNewer, true);
        --m_messageIndex;
        ShowMessageAt(*job, m_messageIndex);
        if (m_messageIndex == 0) {
            SetArrow(PaneOlder, false);
        }
    } else if (pane == PaneNewer && m_messageIndex < messages - 1) {
        SetArrow(PaneOlder, true);
        ++m_messageIndex;
        ShowMessageAt(*job, m_messageIndex);
        if (m_messageIndex == messages - 1) {
            SetArrow(PaneNewer, false);
        }
    }
}

void xfMainFrame::RefreshStatus() {
    if (m_statusBar == nullptr || m_environment == nullptr) {
        return;
    }
    xfJobModel* job = GetStatusJob();
    if (job == nullptr) {
        const xfColorRef face = ButtonFace(*m_statusBar);
        for (const StatusPane pane : {PaneDisplayFile, PaneFormat, PaneField}) {
            SetPane(pane, std::wstring());
        }
        for (const StatusPane pane : {PaneAttention, PaneJob}) {
            m_statusBar->SetTextColours(pane, DefaultTextColour(*m_statusBar));
            m_statusBar->SetBackgrounds(pane, face);
            SetPane(pane, std::wstring());
        }
        m_statusBar->SetBackgrounds(PaneMessage, face);
        if (m_environment->GetSessionConfig().KVELLOGO != 0) {
            SetPane(PaneSystem, std::wstring());
        }
    } else {
        RefreshJobPanes(job);
    }
    RefreshJobPane();
}

void xfMainFrame::OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) {
    if (m_statusBar == nullptr) {
        return;
    }
    const auto code = [&message] { return static_cast<const xfParamMessage&>(message).code; };
    switch (message.GetMessageType()) {
    case xfMessageType::Job:
        if (code() == kJobMessageShow) {
            ShowJobMessages();
        }
        break;
    case xfMessageType::Error:
        if (code() == kErrorMessageAdded) {
            AddHostMessage(static_cast<const xfErrorMessage&>(message).text);
        } else if (code() == kErrorMessageCleared) {
            ClearMessageHistory();
        }
        break;
    case xfMessageType::Show:
        if (m_options.menuTree && m_workspace != nullptr) {
            if (code() == kShowHideWorkspace) {
                m_workspace->hide();
            } else if (code() == kShowShowWorkspace) {
                m_workspace->show();
            }
        }
        break;
    case xfMessageType::ModelEvent:
        // Event 7 asks for a field's help, which no model of this program sends to the environment.
        if (code() != kModelEventFieldHelp) {
            RefreshStatus();
        }
        break;
    default:
        break;
    }
}
