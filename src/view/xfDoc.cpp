/*
 * Opens a session by running its first command in the job and turning the answer into a loaded
 * screen, a host dialog or a message. Opening passes through RunFirstRequest, which picks the next
 * step from the action code: PROCEED leads to LoadFirstScreen, QUIT to ReportQuit, anything else
 * to an error report. These steps read the job's current answer instead of passing it along, so a
 * dialog that replaces the answer changes what follows. The document also composes the window
 * title and decides whether the frame may close.
 */
#include "xfDoc.h"

#include "xfDisplayFile.h"
#include "xfEnvironmentHostLink.h"
#include "xfFormatViewHost.h"
#include "xfFormatViewportServices.h"
#include "xfHostEnvironmentLink.h"
#include "xfMainFrameServices.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfObjectURLHost.h"
#include "xfResourceString.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"
#include "xfWaitMessage.h"
#include "za400UIEnvironmentControl.h"

namespace {

constexpr const wchar_t* kTextJobNotAvailable = L"Elaborato non disponibile.";
constexpr const wchar_t* kTextPersistentJobBusy =
    L"Funzionamento monosessione: \nchiudere l'elaborato corrente prima di attivarne un altro.";
constexpr const wchar_t* kTextProgramEndedWithError =
    L"L'elaborazione richiesta ha prodotto il seguente codice di errore: %s.\n%s.";

// The error codes after which the host job has gone, so the screen no longer counts as shown.
constexpr std::wstring_view kErrorJobEnded = L"1524";
constexpr std::wstring_view kErrorJobCancelled = L"1525";
// A program error the host explains itself: its message is shown alone.
constexpr std::wstring_view kErrorHostExplained = L"1520";
// Servers from this version show the job log without asking first.
constexpr std::wstring_view kJobLogWithoutQuestion = L"4.0.0.1";

xfMessageBoxRequest Box(unsigned id, std::wstring_view builtIn, const std::vector<xfTraceArg>& args, xfMsgIcon icon,
                        xfMsgButtons buttons = xfMsgButtons::Ok) {
    xfResourceString text;
    text.Load(id, builtIn);
    xfMessageBoxRequest box;
    box.messageId = id;
    // Without arguments the text is used as it stands, so a percent sign in it is not taken for a
    // placeholder.
    box.text = args.empty() ? std::wstring(text) : xfFormatTraceText(text, args);
    box.icon = icon;
    box.buttons = buttons;
    return box;
}

int ShowBox(unsigned id, std::wstring_view builtIn, const std::vector<xfTraceArg>& args, xfMsgIcon icon,
            xfMsgButtons buttons = xfMsgButtons::Ok) {
    return xfMessageBox(Box(id, builtIn, args, icon, buttons));
}

bool IsPersistentJobMode() {
    return xfGetEnvironment()->GetSessionConfig().KVMSM != 0;
}

bool HoldsPersistentJob() {
    za400EnvironmentControl* environment = xfGetEnvironment();
    return environment->IsSharedJobStarted() != 0 || !environment->GetSharedProgramKey().empty();
}

} // namespace

xfSessionWindowOptions& xfGetSessionWindowOptions() {
    // One set of options for the whole program, returned by reference, so a change is seen by
    // later calls.
    static xfSessionWindowOptions options;
    return options;
}

xfDoc::xfDoc() : m_job(std::make_unique<xfJobModel>()) {}

xfDoc::~xfDoc() {
    // The commands the window's fields listed go with its job.
    xfForgetRecordCommandItems(*m_job);
    // Another window's job may be the active one by now, and that must stay. If it is this job,
    // the environment would otherwise keep a pointer to an object about to be destroyed.
    if (auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
        environment != nullptr && environment->GetActiveJob() == m_job.get()) {
        environment->SetActiveJob(nullptr);
    }
}

const std::wstring& xfDoc::Answered(std::string_view name) const {
    return m_job->GetResponse().GetAnswerValue(name);
}

// True only when a first screen was loaded. False covers the failures, but also a batch submission
// and the attachments dialog, which leave nothing to show in a session window.
bool xfDoc::OnOpenDocument(const std::wstring& command) {
    xfMainFrameServices* frame = xfGetMainFrameServices();
    if (frame != nullptr) {
        if (IsPersistentJobMode()) {
            frame->RemoveKeepAliveEvents();
        }
        if (xfGetEnvironment()->GetSessionConfig().KVWRID != 0 && frame->IsHiddenStart()) {
            frame->EndHiddenStart();
        }
    }
    return RunFirstRequest(command);
}

bool xfDoc::RunFirstRequest(const std::wstring& command) {
    const bool succeeded = m_job->RunCommandString(command) != 0;
    // The job's loop has already waited out the RETRY answers: a success is a PROCEED.
    const int action = m_job->GetResponse().GetActionCode();
    if (succeeded && action == kActionProceed) {
        const std::wstring& displayFile = Answered("DSPFNAME");
        if (displayFile == kSoftwareNotificationFile) {
            ShowSoftwareNotification();
        } else if (displayFile == kAttachmentsFile) {
            ShowAttachments();
            // The dialog has been the whole of this request, so false here does not stand for an
            // error and nothing more is reported.
            return false;
        }
        // Read again because the notification dialog may have left a newer answer in the job. If
        // that is QUIT, for example, no screen is loaded and the code below reports the end of the
        // program.
        if (m_job->GetResponse().GetActionCode() == kActionProceed) {
            return LoadFirstScreen();
        }
    }
    const int last = m_job->GetResponse().GetActionCode();
    // Tested before the errors, since a QUIT may come with a successful run or a failed one and
    // has its own report either way.
    if (last == kActionQuit) {
        return ReportQuit(!succeeded, command);
    }
    // A run that succeeded but ended in neither PROCEED nor QUIT counts as a program error too.
    // What remains after this is a failed run without such a code, reported by its HTTP status.
    if (succeeded || last == kActionProgramError) {
        ReportProgramError();
        CheckErrorCode();
        ShowWorkspaceAgain();
        return false;
    }
    ReportHttpFailure();
    ShowWorkspaceAgain();
    return false;
}

void xfDoc::ShowWorkspaceAgain() {
    // The start of the program hid the menu tree; with no window of its own the user goes back to it.
    // With one job of its own the client keeps the menu away while another session window is open.
    xfMainFrameServices* frame = xfGetMainFrameServices();
    if (frame != nullptr && frame->IsWorkspaceEnabled() &&
        (!IsPersistentJobMode() || frame->GetOpenSessionCount() == 0)) {
        xfGetEnvironment()->UpdateAllObservers(nullptr, xfShowMessage(2, 0, 0, 0));
    }
}

// Software-change notes: the installed dialog answers the notes; its last answer stays in the job.
void xfDoc::ShowSoftwareNotification() {
    xfHostScreenDialogs* dialogs = xfGetHostScreenDialogs();
    xfKestrav400Session* session = m_job->GetSession();
    // The answer then stays PROCEED, and RunFirstRequest goes on to the first screen without the
    // notes.
    if (dialogs == nullptr || session == nullptr) {
        return;
    }
    xfMainFrameServices* frame = xfGetMainFrameServices();
    dialogs->ShowSoftwareNotification(*m_job, *session, m_job->GetResponse(),
                                      frame != nullptr ? frame->GetFrameWindow() : nullptr);
}

void xfDoc::ShowAttachments() {
    xfHostScreenDialogs* dialogs = xfGetHostScreenDialogs();
    xfKestrav400Session* session = m_job->GetSession();
    if (dialogs == nullptr || session == nullptr) {
        return;
    }
    xfMainFrameServices* frame = xfGetMainFrameServices();
    dialogs->ShowAttachments(*m_job, *session, m_job->GetResponse(),
                             frame != nullptr ? frame->GetFrameWindow() : nullptr);
}

bool xfDoc::LoadFirstScreen() {
    xfKestrav400Response& answer = m_job->GetResponse();
    // A batch submission answers PROCEED without a screen and has already said so.
    if (answer.GetDisplayFileName().empty()) {
        return false;
    }
    std::unique_ptr<xfWaitMessage> wait;
    if (!xfGetSessionWindowOptions().suppressLoadingTexts) {
        xfMainFrameServices* frame = xfGetMainFrameServices();
        wait = std::make_unique<xfWaitMessage>(frame != nullptr ? frame->GetFrameWindow() : nullptr);
        xfResourceString text;
        text.Load(kMsgLoadingDisplayFile, kTextLoadingDisplayFile);
        wait->SetMessage(text);
    }
    xfFormatModel& root = *GetRootFormat();
    xfDisplayFile file;
    // The session is tested first because Load dereferences it. Only a result of 1 counts as
    // loaded.
    const bool loaded = m_job->GetSession() != nullptr &&
                        file.Load(*m_job->GetSession(), answer.GetDisplayFileLibrary(),
                                  answer.GetDisplayFileName(), answer.GetDisplayFileCcsid(), root) == 1;
    // Closed on success and failure alike, and before the error box, so the two are not on screen
    // together.
    if (wait) {
        wait->Close();
    }
    if (!loaded) {
        ShowBox(kMsgDisplayFileLoadFailed, kTextDisplayFileLoadFailed, {}, xfMsgIcon::Error);
        return false;
    }
    m_displayFileTime = answer.GetDisplayFileTime();
    // The display file has to be in the root format before the answer is applied to it. The
    // modified flag is cleared last, so a newly opened document starts unmodified.
    root.ApplyResponse(answer);
    SetModifiedFlag(false);
    return true;
}

void xfDoc::ReportProgramError() {
    const std::wstring& message = Answered("MESSAGE");
    if (Answered("ERRORCODE") == kErrorHostExplained) {
        xfMessageBoxRequest box;
        box.text = message;
        box.icon = xfMsgIcon::Error;
        xfMessageBox(box);
        return;
    }
    const std::wstring version = xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION;
    if (xfCompareVersions(version, kJobLogWithoutQuestion) < 0 &&
        xfAskHostQuestion(Box(kMsgProgramErrorJobLog, kTextProgramErrorJobLog, {xfTraceArg(message)},
                              xfMsgIcon::Error, xfMsgButtons::YesNo)) != IDYES) {
        return;
    }
    xfFormatModel& root = *GetRootFormat();
    xfFormatHeader& header = root.GetHeader();
    // ShowJobLog is given only the root format, so the keys must be in its header. When the
    // program failed before a screen filled them, they come from the answer; keys already there
    // are kept.
    if (header.jobKey.empty()) {
        header.jobKey = Answered("K18");
    }
    if (header.programKey.empty()) {
        header.programKey = Answered("JOBNUMBER");
    }
    if (auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment())) {
        xfWaitCursor wait;
        environment->ShowJobLog(&root);
    }
}

void xfDoc::CheckErrorCode() {
    const std::wstring& code = Answered("ERRORCODE");
    if (code == kErrorJobEnded || code == kErrorJobCancelled) {
        GetRootFormat()->SetDisplayed(0);
    }
}

void xfDoc::ReportHttpFailure() {
    xfReportHttpFailure(m_job->GetSession());
}

void xfReportHttpFailure(const xfKestrav400Session* session) {
    const long status = session != nullptr ? session->GetStatus() : 0;
    const bool busy = IsPersistentJobMode() && HoldsPersistentJob();
    // Without a session the status is 0, which gives the "not available" box, as do 400 and 599;
    // 404 gives the HTTP error box with its number. A job already held in single-session mode
    // comes before all of these, whatever the status.
    if (status <= 400 || status == 599 || busy) {
        if (busy) {
            ShowBox(kMsgPersistentJobBusy, kTextPersistentJobBusy, {}, xfMsgIcon::Information);
        } else {
            ShowBox(kMsgJobNotAvailable, kTextJobNotAvailable, {}, xfMsgIcon::Information);
        }
        return;
    }
    ShowBox(kMsgHttpError, kTextHttpError, {xfTraceArg(status)}, xfMsgIcon::Error);
}

bool xfDoc::ReportQuit(bool failed, const std::wstring& command) {
    const std::wstring& code = Answered("ERRORCODE");
    // A sequence of dropped commands ends with QUIT by design: nothing to report.
    const bool commandSequence = failed && command.find(L"###") != std::wstring::npos &&
                                 command.find(L"<CMD1>") != std::wstring::npos &&
                                 command.find(L"</CMD1>") != std::wstring::npos;
    if (!code.empty()) {
        ShowBox(kMsgProgramEndedWithError, kTextProgramEndedWithError,
                {xfTraceArg(code), xfTraceArg(Answered("MESSAGE"))}, xfMsgIcon::Error);
    } else if (!commandSequence) {
        ShowBox(kMsgProgramEnded, kTextProgramEnded, {}, xfMsgIcon::Information);
    }
    if (IsPersistentJobMode()) {
        m_job->RecordSharedJob();
    }
    xfMainFrameServices* frame = xfGetMainFrameServices();
    if (frame != nullptr && frame->IsWorkspaceEnabled() && frame->GetOpenSessionCount() == 0) {
        frame->ToggleWorkspace();
    }
    // No screen follows a QUIT, so the caller can return this result directly.
    return false;
}

void xfDoc::SetTitle(const std::wstring& /*ignored*/) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    std::wstring title = kDefaultTitle;
    // Looked up only while empty, so once found the prefix stays with this document for later
    // titles.
    if (m_titlePrefix.empty()) {
        environment->LoadCurrentShortcut(m_titlePrefix);
    }
    std::wstring text;
    if (m_job->GetMasterFormat() != nullptr) {
        std::wstring screen = GetScreenTitleText();
        // Leading blanks go, so prefix "Ordini" and screen "  Clienti" give "Ordini - Clienti". A
        // title of blanks alone is erased whole, and without a prefix the default title is then
        // used.
        screen.erase(0, screen.find_first_not_of(L' '));
        text = m_titlePrefix.empty() ? screen : m_titlePrefix + L" - " + screen;
    }
    environment->UpdateAllObservers(nullptr, xfShowMessage(1, 0, 0, 0));
    if (!text.empty()) {
        title = text;
    }
    if (!xfGetSessionWindowOptions().keepHostOutOfTitle) {
        const std::wstring hostAndPort = environment->GetHostAndPort();
        // Cuts the port: "host:8080" becomes "host". Without a colon the whole string is kept.
        title += L"   -   " + hostAndPort.substr(0, hostAndPort.find(L':'));
    }
    SetTitleText(title);
}

void xfDoc::SetTitleText(const std::wstring& title) {
    // Stored before the signal, so a directly connected slot already finds the new title in the
    // document.
    m_title = title;
    emit TitleChanged(QString::fromStdWString(m_title));
}

bool xfDoc::CanCloseFrame(xfChildFrame* /*frame*/) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    // Without the forced-close option the user leaves through the host application only.
    if (environment->GetSessionConfig().KVENCLO == 0) {
        return false;
    }
    if (ShowBox(kMsgForcedClose, kTextForcedClose, {}, xfMsgIcon::Error, xfMsgButtons::OkCancel) != IDOK) {
        return false;
    }
    // Reached only after the user has confirmed with OK; a refusal above leaves the observers and
    // the active job as they were.
    GetRootFormat()->ReleaseObservers();
    m_job->ReleaseObservers();
    if (auto* ui = dynamic_cast<za400UIEnvironmentControl*>(environment)) {
        ui->SetActiveJob(nullptr);
    }
    return true;
}
