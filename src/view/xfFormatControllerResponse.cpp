// The format controller's answer side: the format request with its RETRY polls, and the response actions
// (new data, new full-screen formats, windows opened and rebuilt, program errors, closed views).
#include "xfFormatController.h"

#include "xfDisplayFile.h"
#include "xfFormatViewHost.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfMainFrameServices.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfObjectURLHost.h"
#include "xfRequestWait.h"
#include "xfResourceString.h"
#include "xfSessionTexts.h"
#include "xfTimerEvent.h"
#include "xfTrace.h"
#include "xfWaitCursor.h"
#include "xfWaitMessage.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace {

constexpr unsigned kMsgUpdatingDisplayFile = 57431;
// From this server version on, DoActionProgramError opens the job log without asking; an older
// server gets a Yes/No question first.
constexpr std::wstring_view kJobLogServerVersion = L"4.0.0.1";

// Not owned. While it is null, SendRequest skips the software notification and
// ProcessResponseRound drops an answer that asks for the attachments dialog.
xfHostScreenDialogs* g_serviceDialogs = nullptr;
// How many handlers the answer being handled has passed through (one answer at a time: the user-interface
// thread runs one request at a time).
int g_handOns = 0;

// Loads the text from the string table, with defaultText as the fallback, and returns the button
// the user chose.
int ShowBox(unsigned id, std::wstring_view defaultText, xfMsgButtons buttons, xfMsgIcon icon) {
    xfResourceString text;
    text.Load(id, defaultText);
    xfMessageBoxRequest box;
    box.messageId = id;
    box.text = text;
    box.buttons = buttons;
    box.icon = icon;
    return xfMessageBox(box);
}

void ShowLoadFailed() {
    ShowBox(kMsgDisplayFileLoadFailed, kTextDisplayFileLoadFailed, xfMsgButtons::Ok, xfMsgIcon::Error);
}

} // namespace

namespace {

// Why a request failed, as the user is told: the string-table id and its default text.
struct xfRequestFailureText {
    unsigned id;
    const wchar_t* text;
};

// The text for a session's error number; 0 is an answer that arrived and is no document.
xfRequestFailureText xfRequestFailureTextOf(long error) {
    using S = xfKestrav400Session;
    // Several connection errors share one text, because the user can do the same about each: a
    // name that does not resolve and a refused connection both give 57568. A number without a case
    // of its own gets the general text 57571.
    switch (error) {
    case 0:
    case S::kErrorInvalidServerResponse:
        return {57566, L"La risposta del sistema non \u00e8 valida."};
    case S::kErrorTimeout:
        return {57567, L"Il sistema non ha risposto in tempo."};
    case S::kErrorInvalidUrl:
    case S::kErrorNameNotResolved:
    case S::kErrorCannotConnect:
        return {57568, L"Impossibile collegarsi al sistema."};
    case S::kErrorConnectionAborted:
        return {57569, L"Il collegamento con il sistema si \u00e8 interrotto: la richiesta non \u00e8 stata "
                       L"inviata di nuovo."};
    case S::kErrorCertificateDate:
    case S::kErrorCertificateName:
    case S::kErrorInvalidCa:
    case S::kErrorSecureChannel:
        return {57570, L"Collegamento sicuro con il sistema non riuscito: il certificato non \u00e8 valido."};
    default:
        return {57571, L"La richiesta al sistema non \u00e8 andata a buon fine."};
    }
}

} // namespace

void xfReportFailedRequest(const xfKestrav400Session& session, bool unreadable) {
    // The detail goes only to the trace; the box shows a text from the string table instead.
    const std::wstring detail =
        unreadable ? std::wstring(L"the host's answer is not a readable XML document") : session.GetLastErrorText();
    if (xfCloseWaitsForRequest()) {
        // The user closed the window while the request waited, which ended it: the window goes, unasked.
        xfTraceFormat(L"xfFormatController: the request was ended for a closing window: %s", detail);
        return;
    }
    const long status = session.GetStatus();
    xfMessageBoxRequest box;
    // kNoStatus is excluded by name, so that a session without any HTTP status falls through to
    // the connection texts. A status of 503 gives the HTTP text with 503 filled in; a 200 whose
    // body is unreadable takes the else branch and gives 57566.
    if (status >= 400 && status != xfKestrav400Session::kNoStatus) {
        xfResourceString httpError;
        httpError.Load(kMsgHttpError, kTextHttpError);
        box.messageId = kMsgHttpError;
        box.text = xfFormatTraceText(httpError, {xfTraceArg(status)});
    } else {
        const xfRequestFailureText why = xfRequestFailureTextOf(unreadable ? 0 : session.GetLastError());
        box.messageId = why.id;
        box.text = xfLoadString(why.id, why.text);
    }
    box.icon = xfMsgIcon::Error;
    xfTraceFormat(L"xfFormatController: the request failed: %s (%s)", box.text, detail);
    xfMessageBox(box);
}

namespace {

// Tells a popup's controller, whose format is just one window container, from the controller of
// the full screen. The handlers below branch on it: a popup either updates itself or closes and
// passes the answer to its owner.
bool IsWindowController(const xfFormatModel& format) {
    return format.GetRecordType() == kRecordTypeWindow;
}

// A REFRESH answer of a stacked screen parsed into the response: true when the host answered with an action.
bool ReadRefreshAnswer(xfKestrav400Session& session, long size, xfKestrav400Response& response) {
    if (size <= 0 || session.GetStatus() >= 400) {
        return false;
    }
    // LoadBuffer returns the action code of the answer, so a result of 0 or less means that there
    // is nothing to show.
    return response.LoadBuffer(session.GetAnswer()) > 0;
}

} // namespace

xfFormatModel* xfWindowContainerOf(xfFormatModel& record) {
    xfFormatModel* owner = record.GetOwnerModel();
    // A record inside window W of the outermost format M gives W, since W has a parent. A record
    // that lies directly in M gives itself, since M has none.
    return owner != nullptr && owner->GetParentModel() != nullptr ? owner : &record;
}

void xfSetHostScreenDialogs(xfHostScreenDialogs* dialogs) {
    g_serviceDialogs = dialogs;
}

xfHostScreenDialogs* xfGetHostScreenDialogs() {
    return g_serviceDialogs;
}

// The count is raised before the comparison: with a bound of 8 the eighth nested handler still
// runs and the ninth is refused, and the trace then reports 8. The counter is shared by all
// controllers, because one answer can pass from a popup to its owner and on to another popup.
xfFormatController::HandOn::HandOn() : m_allowed(++g_handOns <= kMaxAnswerHandOns) {
    if (!m_allowed) {
        xfTraceFormat(L"xfFormatController: an answer was handed on %d times; the screen stays as it was",
                      g_handOns - 1);
    }
}

xfFormatController::HandOn::~HandOn() {
    // Runs for a refused hand-on too, since the constructor counted that one as well. The count is
    // therefore back at its former value when each handler returns.
    --g_handOns;
}

// ---------------------------------------------------------------------------
// Request

int xfFormatController::SendRequest(xfFormatModel* format, xfKestrav400Response& response,
                                    std::wstring_view action) {
    // Returns 1 when the response holds an answer to process, and 0 when nothing was sent or the
    // first post failed. A job on a client screen sends nothing.
    xfJobModel* job = GetJobModel();
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    if (format == nullptr || format->GetSession() == nullptr || session == nullptr || job->IsClientScreen()) {
        return 0;
    }
    job->GetErrorMessageMarks().Reset();
    std::string body;
    if (job->GetRequest().BuildFormatRequest(format, action, body) <= 0) {
        return 0;
    }
    const long size = session->Post(body);
    if (size <= 0 || session->GetStatus() >= 400) {
        xfReportFailedRequest(*session);
        return 0;
    }
    // The result is the action code, which can't tell an unreadable answer from a readable one
    // without a known action. The document pointer is therefore tested separately.
    int code = response.LoadBuffer(session->GetAnswer());
    if (response.GetDocument() == nullptr) {
        xfReportFailedRequest(*session, true);
        return 0;
    }
    // An answer without a job name keeps the name already known, which every RETRY poll below
    // sends along.
    const auto noteJobName = [job, &response] {
        if (!response.GetAnswerJobName().empty()) {
            job->SetJobName(response.GetAnswerJobName());
        }
    };
    noteJobName();
    // The boxes below run loops of their own, in which the view (and its job) may be closed.
    const QPointer<xfFormatController> alive(this);
    // The number of polls before the user is asked; a negative setting counts as 0. With 3, the
    // first box comes after three polls. With 0 it comes before every poll, because the counter
    // falls back to 0 after each one.
    const int limit = std::max(xfGetEnvironment()->GetSessionConfig().KVRTRY, 0);
    int counter = 0;
    while (code == kActionCodeRetry) {
        if (counter >= limit) {
            xfMessageBoxRequest box;
            const std::wstring& message = response.GetMessage();
            // The host's own message is shown when it sent one, with id 0 because it comes from no
            // string table.
            box.messageId = message.empty() ? kMsgProgramStillRunning : 0;
            if (message.empty()) {
                xfResourceString text;
                text.Load(kMsgProgramStillRunning, kTextProgramStillRunning);
                box.text = text;
            } else {
                box.text = message;
            }
            box.buttons = xfMsgButtons::RetryCancel;
            box.icon = xfMsgIcon::Error;
            // A box nobody answers stops the wait rather than polling for ever.
            const int answer = xfAskHostQuestion(box);
            // The job, the session and the members may have gone with the view while the box was
            // open, so nothing of them is touched before this test.
            if (alive.isNull()) {
                return 0;
            }
            if (answer != IDRETRY) {
                // Closes the view if the answer carries one of the error codes that end it. The
                // action code is still RETRY afterwards, so the notification test below does not
                // apply and the function returns 1.
                AfterProgramError(response);
                break;
            }
        }
        // The job and program keys are read from the latest answer, as each poll replaces the
        // content of the response.
        const long polled = session->Retry(response.GetJobKey(), response.GetProgramKey(), job->GetJobName());
        // Choosing Retry in the box leaves the counter at the limit, so the next poll takes it
        // past the limit and back to 0. With a limit of 3, a later box thus comes after four more
        // polls: the one that resets the counter, then three counted ones.
        if (++counter > limit) {
            counter = 0;
        }
        if (polled <= 0 || session->GetStatus() >= 400) {
            // The host no longer answers: the RETRY answer stays, and nothing more is asked.
            break;
        }
        code = response.LoadBuffer(session->GetAnswer());
        noteJobName();
        // Shown only when the program ends during the polling. A QUIT that is the first answer
        // never enters this loop and gets no box.
        if (code == kActionCodeQuit) {
            ShowBox(kMsgProgramEnded, kTextProgramEnded, xfMsgButtons::Ok, xfMsgIcon::Information);
        }
    }
    // The notification is an extra dialog on top of a normal PROCEED answer. The function still
    // returns 1, so the caller can go on and process the same answer.
    if (code == kActionCodeProceed && response.GetDisplayFileName() == kSoftwareNotificationFile &&
        !response.GetDisplayFileLibrary().empty() && g_serviceDialogs != nullptr) {
        g_serviceDialogs->ShowSoftwareNotification(*job, *session, response, GetView().GetWindow());
    }
    return 1;
}

int xfFormatController::ProcessResponse(xfKestrav400Response& response) {
    return ProcessResponseRound(response, 0);
}

// Returns 0 on every path, so the result says nothing about success. The round counts the answers
// that the attachments dialog has already handed back.
int xfFormatController::ProcessResponseRound(xfKestrav400Response& response, int round) {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return 0;
    }
    const int code = response.GetActionCode();
    xfTraceFormat(L"ProcessResponse() - Act=%d - Fmt = %s", code, format->GetName());
    CancelGridTips();
    // What the job remembers about the previous screen is cleared before any handler runs, because
    // the handlers set the window format anew through FocusView or OpenWindowRecord.
    if (xfFormatJob* job = format->GetJob()) {
        job->SetCursorFieldName(std::wstring());
        job->SetWindowFormat(nullptr);
        job->SetNamedMasterFormat(nullptr);
        job->ClearWorkLists();
    }
    // The answer's boxes and dialogs run loops of their own, in which the view may be closed.
    const QPointer<xfFormatController> alive(this);
    // PROCEED, NEWFORMAT and REWIND break out to the shared steps after the switch, while a
    // program error or a QUIT returns before them. A RETRY answer the user gave up on has no
    // handler, so only the shared steps run for it.
    switch (code) {
    case kActionCodeProceed:
        DoActionProceed(response);
        break;
    case kActionCodeNewFormat:
        if (response.GetDisplayFileName() == kAttachmentsFile) {
            xfJobModel* job = GetJobModel();
            xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
            if (g_serviceDialogs == nullptr || session == nullptr) {
                return 0;
            }
            // Rounds 0, 1 and 2 open the dialog. Round 3 stops here, as 3 + 1 reaches the bound of
            // 4.
            if (round + 1 >= kMaxAttachmentRounds) {
                xfTraceFormat(L"ProcessResponse() - the attachments dialog answered %d times; stopped",
                              round + 1);
                return 0;
            }
            const QPointer<xfFormatController> alive(this);
            // Only a new answer is handled: a dialog left without one keeps the screen as it was.
            const bool answered =
                g_serviceDialogs->ShowAttachments(*job, *session, response, GetView().GetWindow());
            // The new answer is in the same response object and goes through the whole process
            // again. This returns rather than breaks, so that the shared steps below run once, in
            // the innermost round.
            return alive.isNull() || !answered ? 0 : ProcessResponseRound(response, round + 1);
        }
        DoActionNewFormat(response);
        break;
    case kActionCodeRewind:
        DoActionRewind(response);
        break;
    case kActionCodeProgramError:
        DoActionProgramError(response);
        AfterProgramError(response);
        return 0;
    case kActionCodeQuit:
        DoActionQuit(response);
        return 0;
    default:
        break;
    }
    // The handler may have closed the view through one of its boxes; this controller and its
    // format are used from here on only if the controller still exists.
    if (alive.isNull()) {
        return 0;
    }
    // The order matters: the subfiles are filled first, then the work lists emptied above are
    // built again, and only then is the status bar refreshed, as it reads those lists.
    LoadSubfiles(response);
    if (xfFormatJob* job = format->GetJob()) {
        xfRefillWorkLists(*job);
    }
    if (xfMainFrameServices* main = xfGetMainFrameServices()) {
        main->RefreshStatus();
    }
    za400EnvironmentControl* environment = xfGetEnvironment();
    const xfJobMessage message(1, 0, 0, 0);
    environment->UpdateAllObservers(nullptr, message);
    // Client actions run only through the environment, which asks before anything runs; one at a time, as
    // the view whose format they get may be closed while one asks.
    xfKestrav400MessageList& actions = response.GetSevereMessages();
    // Actions are taken from the front, so they run in the order the host sent them. The master
    // format is looked up again on every turn, because the action before may have changed the job.
    while (!actions.IsEmpty() && !alive.isNull()) {
        xfFormatJob* job = format->GetJob();
        xfFormatModel* master = job != nullptr ? job->GetMasterFormat() : nullptr;
        if (master == nullptr) {
            break;
        }
        xfKestrav400MessageList one;
        one.Add(actions.RemoveAt(0));
        xfGetUIEnvironment()->ExecuteClientActions(one, master);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Views after an answer

void xfFormatController::FocusView() {
    xfFormatModel* format = GetFormat();
    GetView().FocusFirstInputField();
    // When the host keeps no focus, the job's window format is left alone as well. Without a host
    // the window focus is skipped, but the window format is still set.
    if (format == nullptr || (m_host != nullptr && m_host->KeepsNoFocus())) {
        return;
    }
    if (m_host != nullptr) {
        m_host->TakeFocus();
    }
    if (xfFormatJob* job = format->GetJob()) {
        // The job gets the record named as master in the header; when the format has no record of
        // that name, the format itself stands in.
        xfFormatModel* record = format->FindFormat(format->GetHeader().masterFormatName);
        job->SetWindowFormat(record != nullptr ? record : format);
    }
}

void xfFormatController::RefreshView() {
    xfFormatViewport& view = GetView();
    // The components have to exist before their state can be updated, and the first input field
    // can take the focus only after both steps.
    view.CreateComponents();
    view.UpdateState();
    if (m_host != nullptr) {
        m_host->EnableTopWindowFormat(1);
    }
    FocusView();
}

xfFormatController* xfFormatController::CloseForOwner(bool disableTopWindowFormat) {
    if (m_host == nullptr) {
        return nullptr;
    }
    // The owner is read before the popup closes. Callers then go on only with the returned pointer
    // and touch nothing of this controller, which may go with its popup.
    xfFormatController* owner = m_host->GetOwnerController();
    if (xfFormatModel* format = GetFormat()) {
        // The job may still point at this popup's container and record, so both pointers are
        // cleared before the popup goes.
        if (xfFormatJob* job = format->GetJob()) {
            job->SetWindowFormat(nullptr);
            job->SetCurrentFormat(nullptr);
        }
    }
    m_host->ClosePopup(disableTopWindowFormat);
    return owner;
}

void xfFormatController::ResetView() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    xfFormatViewport& view = GetView();
    // Pending automatic Enters belong to the screen that goes.
    view.RemoveAutoEnterEvents();
    // The view lets go of the model and its controls before the format is emptied, so no control
    // is left showing a field that is gone. The same format object is attached again at the end,
    // so callers can keep using their pointer to it.
    view.DetachModel();
    view.DestroyAllComponentsWindow();
    view.DestroyComponents();
    if (xfFormatJob* job = format->GetJob()) {
        job->SetWindowFormat(nullptr);
        job->SetCurrentFormat(nullptr);
        job->SetCursorFieldName(std::wstring());
        // The fields of the screen that goes leave the lists the status bar reads.
        job->ClearWorkLists();
    }
    format->ResetFormat();
    view.SetModel(format);
}

int xfFormatController::LoadDisplayFile(xfKestrav400Response& response, xfFormatModel& format, long ccsid) {
    xfJobModel* job = GetJobModel();
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    if (session == nullptr) {
        return 0;
    }
    xfDisplayFile file;
    // A negative ccsid means that the one in the answer is used.
    if (file.Load(*session, response.GetDisplayFileLibrary(), response.GetDisplayFileName(),
                  ccsid >= 0 ? ccsid : response.GetDisplayFileCcsid(), format) != 1) {
        return 0;
    }
    // Recorded only after a successful load. ShowFullScreenFormat compares it with the time in
    // later answers to notice a changed display file.
    m_displayFileTime = response.GetDisplayFileTime();
    return 1;
}

bool xfFormatController::CanLoadDisplayFile(xfKestrav400Response& response) {
    xfJobModel* job = GetJobModel();
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    if (session == nullptr) {
        return false;
    }
    xfDisplayFile file(response.GetDisplayFileLibrary(), response.GetDisplayFileName());
    const std::filesystem::path local = file.FormatLocalPath(L"wdf");
    std::time_t time = 0;
    if (local.empty()) {
        return false;
    }
    // The host is asked only when there is no local copy. The time itself isn't used; what counts
    // is whether one could be had.
    return xfDisplayFile::GetLocalFileTime(local, time) ||
           file.GetHostDateTime(*session, response.GetDisplayFileName(), response.GetDisplayFileLibrary(),
                                response.GetDisplayFileCcsid(), time);
}

void xfFormatController::ShowLoadingMessage(xfWaitMessage& wait, unsigned id) {
    xfResourceString text;
    // Both message ids share one default text, so they differ only when the string table has them.
    text.Load(id, kTextLoadingDisplayFile);
    wait.SetMessage(text);
}

// ---------------------------------------------------------------------------
// Actions

int xfFormatController::DoActionProceed(xfKestrav400Response& response) {
    const HandOn handOn;
    xfFormatModel* format = GetFormat();
    if (!handOn.Allowed() || format == nullptr) {
        return 0;
    }
    if (response.GetDisplayFileName() == format->GetHeader().displayFileName) {
        if (response.IsWindow()) {
            xfFormatModel* record = format->FindFormat(response.GetMasterFormatName());
            // A record the format does not know is treated as a new format. ShowWindowFormat can
            // in turn come back here, and the HandOn count ends such a circle.
            if (record == nullptr) {
                return DoActionNewFormat(response);
            }
            xfFormatModel* container = xfWindowContainerOf(*record);
            container->SetData(response);
            container->SetEnabled(1);
            response.AddFormatName(container->GetName());
            // The data goes to the container first, then the answer is applied to the master,
            // which holds the container. The container's name is added in between, so that it is
            // among the answer's formats when the master reads them.
            GetMasterOf(*format)->ApplyResponse(response);
            format->SetJobCurrentFormat(format);
        } else if (IsWindowController(*format)) {
            xfFormatController* owner = CloseForOwner(false);
            return owner != nullptr ? owner->DoActionProceed(response) : 0;
        } else {
            format->ApplyResponse(response);
            // A null current format stands for the full screen; an open window puts its own
            // container there.
            format->SetJobCurrentFormat(nullptr);
        }
        RefreshView();
        return 1;
    }
    if (!response.IsWindow() && response.GetStack().size() > 1) {
        return DoActionNewFormat(response);
    }
    if (IsWindowController(*format)) {
        xfFormatController* owner = CloseForOwner(false);
        return owner != nullptr ? owner->DoActionProceed(response) : 0;
    }
    // Tested before ResetView, because after it the old screen can't be brought back. When the
    // file can't be had, the screen stays as it is and no box appears.
    if (!CanLoadDisplayFile(response)) {
        return 0;
    }
    ResetView();
    if (LoadDisplayFile(response, *format) == 0) {
        ShowLoadFailed();
        return 0;
    }
    format->ApplyResponse(response);
    GetView().CreateComponents();
    // The newly loaded screen may itself be a window. ShowWindowFormat then opens the popup and
    // the focus is left to it.
    if (format->IsWindow() != 0) {
        ShowWindowFormat(response);
    } else {
        GetView().UpdateState();
        FocusView();
    }
    return 1;
}

int xfFormatController::DoActionNewFormat(xfKestrav400Response& response) {
    if (m_host != nullptr) {
        // The new screen starts at the top left, even when the handler called next finds that it
        // can't show the answer.
        m_host->ResetScrollPosition();
    }
    return response.IsWindow() ? ShowWindowFormat(response) : ShowFullScreenFormat(response);
}

// Either the record gets a popup with a model of its own (another display file), or it is found in
// the master of the current one. In that second case it is updated in place, reached by closing
// popups, or opened in a new popup.
int xfFormatController::ShowWindowFormat(xfKestrav400Response& response) {
    const HandOn handOn;
    xfFormatModel* format = GetFormat();
    if (!handOn.Allowed() || format == nullptr) {
        return 0;
    }
    const std::wstring& recordName = response.GetMasterFormatName();
    if (response.GetDisplayFileName() != format->GetHeader().displayFileName) {
        // A window of another display file lives in a format model of its own, owned by its popup.
        auto model = std::make_unique<xfFormatModel>();
        // The new model shares the session and job link of the current format, so the popup
        // belongs to the same host job.
        model->SetSession(format->GetSession());
        model->SetJobLink(format->GetJobLink());
        if (LoadDisplayFile(response, *model) == 0) {
            ShowLoadFailed();
            return 0;
        }
        model->ApplyResponse(response);
        xfFormatModel* record = model->FindFormat(recordName);
        if (record == nullptr) {
            return 0;
        }
        xfFormatModel* container = xfWindowContainerOf(*record);
        container->SetData(response);
        container->SetEnabled(1);
        model->GetActiveFormats().push_back(container->GetName());
        container->GetActiveFormats().push_back(container->GetName());
        // The popup takes over the model. The container is part of that model, and moving the
        // pointer does not move the object, so the reference stays valid. The job gets pointers
        // into the model only when a popup was really made to hold it.
        if (m_host != nullptr && m_host->CreatePopupForm(*container, std::move(model)) != nullptr) {
            if (xfFormatJob* job = format->GetJob()) {
                job->SetWindowFormat(record);
                job->SetCurrentFormat(container);
            }
        }
        return 1;
    }
    const bool windowController = IsWindowController(*format);
    // A popup's own format is only one container, so the record is looked up in the master, which
    // holds all records of the display file.
    xfFormatModel* applier = windowController ? GetMasterOf(*format) : format;
    xfFormatModel* record = applier->FindFormat(recordName);
    if (record == nullptr) {
        GetView().UpdateState();
        FocusView();
        return 0;
    }
    xfFormatModel* container = xfWindowContainerOf(*record);
    if (windowController) {
        // The record belongs to the window already on top, so this popup is updated and no second
        // one is opened.
        if (container == format) {
            return DoActionProceed(response);
        }
        if (container->IsCreated() != 0 && record->IsEnabled() != 0) {
            // An open window further down the stack shows the record.
            return GoBackToWindowFormat(response);
        }
    }
    // Opened from the full screen, the format's window flag is cleared, since the window now lives
    // in the popup and not in the base view.
    OpenWindowRecord(response, *applier, *record, !windowController, false);
    return 1;
}

int xfFormatController::ShowFullScreenFormat(xfKestrav400Response& response) {
    const HandOn handOn;
    xfFormatModel* format = GetFormat();
    if (!handOn.Allowed() || format == nullptr || format->GetSession() == nullptr) {
        return 0;
    }
    if (IsWindowController(*format)) {
        xfFormatController* owner = CloseForOwner(false);
        return owner != nullptr ? owner->DoActionNewFormat(response) : 0;
    }
    if (xfFormatJob* job = format->GetJob()) {
        job->SetCurrentFormat(nullptr);
    }
    xfFormatViewport& view = GetView();
    const bool newName = response.GetDisplayFileName() != format->GetHeader().displayFileName;
    // A reload for a new date needs a recorded time, a positive time in the answer and a
    // difference between them. If either time is missing, the loaded display file is kept and only
    // the data is applied.
    const bool newDate = !newName && m_displayFileTime != 0 && response.GetDisplayFileTime() > 0 &&
                         response.GetDisplayFileTime() != m_displayFileTime;
    if (newName && !CanLoadDisplayFile(response)) {
        ShowLoadFailed();
        return 0;
    }
    // The wait box stays up until the new screen's components are made.
    std::optional<xfWaitMessage> wait;
    if (newName || newDate) {
        ResetView();
        ShowLoadingMessage(wait.emplace(view.GetWindow()),
                           newName ? kMsgLoadingDisplayFile : kMsgUpdatingDisplayFile);
        if (LoadDisplayFile(response, *format) == 0) {
            // The wait box is removed first, so that it does not stay up beside the error box.
            wait.reset();
            ShowLoadFailed();
            return 0;
        }
    }
    format->ApplyResponse(response);
    view.CreateComponents();
    wait.reset();
    view.UpdateState();
    if (m_host != nullptr) {
        m_host->EnableTopWindowFormat(1);
    }
    FocusView();
    return 1;
}

int xfFormatController::DoActionRewind(xfKestrav400Response& response) {
    xfTrace(L"DoActionRewind()");
    if (m_host != nullptr) {
        m_host->ResetScrollPosition();
    }
    return response.IsWindow() ? GoBackToWindowFormat(response) : GoBackToFullScreenFormat(response);
}

int xfFormatController::GoBackToFullScreenFormat(xfKestrav400Response& response) {
    const HandOn handOn;
    xfFormatModel* format = GetFormat();
    if (!handOn.Allowed() || format == nullptr) {
        return 0;
    }
    xfTrace(L"GoBackToFullScreenFormat()");
    if (IsWindowController(*format)) {
        xfFormatController* owner = CloseForOwner(true);
        // The owner does the same test, so popups close one after another until the full-screen
        // controller handles the answer.
        return owner != nullptr ? owner->GoBackToFullScreenFormat(response) : 0;
    }
    xfFormatViewport& view = GetView();
    if (response.GetDisplayFileName() != format->GetHeader().displayFileName) {
        if (!CanLoadDisplayFile(response)) {
            return 0;
        }
        ResetView();
        if (LoadDisplayFile(response, *format) == 0) {
            return 0;
        }
    }
    format->ApplyResponse(response);
    view.CreateComponents();
    view.UpdateState();
    FocusView();
    xfTrace(L"GoBackToFullScreenFormat(End)");
    return 1;
}

// A popup that shows the wanted record is updated; any other closes and passes the answer down.
// When it reaches the full-screen controller, the base screen is restored if needed and the
// windows above it are opened again from the answer's stack.
int xfFormatController::GoBackToWindowFormat(xfKestrav400Response& response) {
    const HandOn handOn;
    xfFormatModel* format = GetFormat();
    if (!handOn.Allowed() || format == nullptr) {
        return 0;
    }
    xfTrace(L"GoBackToWindowFormat()");
    if (IsWindowController(*format)) {
        const std::wstring& name = response.GetMasterFormatName();
        // The answer fits this popup if the display file is the same and the name is its master
        // record or a record within it.
        if (response.GetDisplayFileName() == format->GetHeader().displayFileName &&
            (name == format->GetHeader().masterFormatName || format->FindFormat(name) != nullptr)) {
            return DoActionProceed(response);
        }
        xfFormatController* owner = CloseForOwner(true);
        return owner != nullptr ? owner->GoBackToWindowFormat(response) : 0;
    }
    xfJobModel* job = GetJobModel();
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    if (session == nullptr) {
        return 0;
    }
    const std::vector<std::wstring>& stack = response.GetStack();
    const std::size_t n = stack.size();
    std::vector<xfWindowStackEntry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        xfDisplayFile::ParseFieldList(stack[i], entries[i]);
    }
    // The base screen: the highest full-screen entry below the top.
    std::size_t start = 0;
    bool hasBase = n <= 1;
    xfWindowStackEntry base;
    std::size_t baseIndex = 0;
    if (n > 1) {
        // The search starts just below the last entry, which is the answer's own window, and goes
        // down. With four entries it looks at 2, 1 and 0. If 2 is a window and 1 is a full screen,
        // 1 becomes the base.
        for (std::size_t i = n - 1; i-- > 0;) {
            if (!entries[i].flag) {
                base = entries[i];
                baseIndex = i;
                hasBase = true;
                break;
            }
        }
    } else {
        // Without a longer stack the answer describes its own base. Mind the fields: recordName
        // holds the display file, windowRecordName the record and further the library, as
        // RefreshDisplay is given them below.
        base.key = response.GetProgramKey();
        base.recordName = response.GetDisplayFileName();
        base.windowRecordName = response.GetMasterFormatName();
        base.further = response.GetDisplayFileLibrary();
    }
    // When every entry below the top is a window there is no base; the screen is kept and the
    // stacking starts at entry 0.
    if (hasBase && base.recordName != format->GetHeader().displayFileName) {
        ResetView();
        if (n > 1) {
            xfKestrav400Response baseAnswer;
            const long size = session->RefreshDisplay(response.GetJobKey(), base.key, base.recordName,
                                                      base.windowRecordName, base.further);
            if (ReadRefreshAnswer(*session, size, baseAnswer)) {
                // The base screen is loaded with the CCSID of the answer being handled, not with
                // that of the refreshed base answer.
                if (LoadDisplayFile(baseAnswer, *format, response.GetDisplayFileCcsid()) != 0) {
                    format->ApplyResponse(baseAnswer);
                }
                if (baseAnswer.IsWindow()) {
                    if (m_host != nullptr) {
                        m_host->ApplyWindowGeometry();
                    }
                    start = 0;
                } else {
                    GetView().CreateComponents();
                    GetView().UpdateState();
                    FocusView();
                    // The base is on the screen now, so stacking goes on with the entry above it.
                    // With four entries and the base at 1, the loop fetches entry 2 and the answer
                    // itself provides entry 3.
                    start = baseIndex + 1;
                }
            }
        } else {
            const int loaded = LoadDisplayFile(response, *format);
            if (loaded != 0) {
                format->ApplyResponse(response);
            }
            if (m_host != nullptr) {
                m_host->ApplyWindowGeometry();
            }
            start = loaded != 0 ? 0 : 1;
        }
    } else if (hasBase) {
        start = baseIndex == 0 ? 1 : baseIndex;
    }
    // The windows stacked above the base, each fetched again, then the answer's own window on top.
    xfFormatController* current = this;
    // The bound leaves out the last entry, which needs no fetch because the response already holds
    // it. With one entry or none the loop doesn't run.
    for (std::size_t i = start; i + 1 < n; ++i) {
        const xfWindowStackEntry& entry = entries[i];
        const long size = session->RefreshDisplay(response.GetJobKey(), entry.key, entry.recordName,
                                                  entry.windowRecordName, entry.further);
        xfKestrav400Response stacked;
        // A window that can't be fetched again is left out, and those above it are still opened.
        if (!ReadRefreshAnswer(*session, size, stacked)) {
            continue;
        }
        if (xfFormatViewport* shown = current->ShowFormat(stacked)) {
            // Each new popup's controller opens the next window, so the popups own one another in
            // stack order. When nothing was opened, the same controller tries the next entry.
            if (auto* next = dynamic_cast<xfFormatController*>(shown->GetController())) {
                current = next;
            }
        }
    }
    current->ShowFormat(response);
    xfTrace(L"GoBackToWindowFormat(End)");
    return 1;
}

// Used to rebuild a stack of windows, so it returns the view from which the next window is to be
// opened. A popup that already shows the container, or does not know the record, returns its own
// view; the full screen returns null for an unknown record.
xfFormatViewport* xfFormatController::ShowFormat(xfKestrav400Response& response) {
    const HandOn handOn;
    xfFormatModel* format = GetFormat();
    if (!handOn.Allowed() || format == nullptr) {
        return nullptr;
    }
    const bool windowController = IsWindowController(*format);
    xfFormatModel* applier = windowController ? GetMasterOf(*format) : format;
    xfFormatModel* record = applier->FindFormat(response.GetMasterFormatName());
    if (record == nullptr) {
        GetView().UpdateState();
        FocusView();
        return windowController ? &GetView() : nullptr;
    }
    xfFormatModel* container = xfWindowContainerOf(*record);
    if (windowController && container == format) {
        DoActionProceed(response);
        return &GetView();
    }
    return OpenWindowRecord(response, *applier, *record, !response.IsWindow(), true);
}

// The answer is applied and the container filled and enabled before the popup is created, so the
// popup finds its data ready. The format of this controller and the applier differ when a popup
// opens a further window from its master.
xfFormatViewport* xfFormatController::OpenWindowRecord(xfKestrav400Response& response, xfFormatModel& applier,
                                                       xfFormatModel& record, bool fullScreen,
                                                       bool listActive) {
    xfFormatModel* format = GetFormat();
    xfFormatModel* container = xfWindowContainerOf(record);
    response.AddFormatName(container->GetName());
    if (listActive) {
        applier.GetActiveFormats().push_back(container->GetName());
        container->GetActiveFormats().push_back(container->GetName());
    }
    applier.ApplyResponse(response);
    if (fullScreen && format != nullptr) {
        format->SetWindowFlag(0);
    }
    container->SetData(response);
    container->SetEnabled(1);
    // No model is passed, because the container belongs to the applier's model and the popup
    // doesn't own it. ShowWindowFormat passes one for another display file.
    xfFormatViewport* popup = m_host != nullptr ? m_host->CreatePopupForm(*container, nullptr) : nullptr;
    if (xfFormatJob* job = format != nullptr ? format->GetJob() : nullptr) {
        job->SetWindowFormat(&record);
        job->SetCurrentFormat(container);
    }
    return popup;
}

// The answer isn't read, so AfterProgramError can call this with an answer of another kind.
int xfFormatController::DoActionQuit(xfKestrav400Response& /*response*/) {
    xfTrace(L"DoActionQuit");
    xfFormatModel* format = GetFormat();
    xfFormatController* target = this;
    if (format != nullptr && IsWindowController(*format)) {
        // The whole session closes, not only the popup: the outermost owner's view.
        for (int i = 0; i < kMaxAnswerHandOns && target->m_host != nullptr; ++i) {
            // From a popup opened by a popup of the session form, the walk takes two steps and
            // ends at the form. It stops at a controller with no owner or one that names itself,
            // and the bound of 8 ends it in any case.
            xfFormatController* owner = target->m_host->GetOwnerController();
            if (owner == nullptr || owner == target) {
                break;
            }
            target = owner;
        }
        if (xfFormatJob* job = format->GetJob()) {
            job->SetCurrentFormat(nullptr);
        }
    }
    if (target->m_host != nullptr) {
        // Closing may take this controller with it, so no member is used after this call.
        target->m_host->CloseView();
    }
    xfTrace(L"DoActionQuit(End)");
    return 1;
}

int xfFormatController::DoActionProgramError(xfKestrav400Response& response) {
    xfFormatModel* format = GetFormat();
    xfResourceString pattern;
    pattern.Load(kMsgProgramErrorJobLog, kTextProgramErrorJobLog);
    std::wstring text = pattern;
    if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos) {
        // The message replaces the first %s as plain text, so percent signs within the message are
        // not read as format codes.
        text.replace(at, 2, response.GetMessage());
    }
    const std::wstring& version = xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION;
    bool show = xfCompareVersions(version, kJobLogServerVersion) >= 0;
    if (!show) {
        xfMessageBoxRequest box;
        box.messageId = kMsgProgramErrorJobLog;
        box.text = text;
        box.buttons = xfMsgButtons::YesNo;
        box.icon = xfMsgIcon::Error;
        show = xfAskHostQuestion(box) == IDYES;
    }
    if (show && format != nullptr) {
        ShowJobLog(*format);
    }
    return 1;
}

void xfFormatController::ShowJobLog(xfFormatModel& format) {
    const xfWaitCursor wait;
    xfGetUIEnvironment()->ShowJobLog(&format);
}

// Also called when the user gives up on a RETRY wait. Error codes 1524 and 1525 close the view;
// with any other code the screen stays open.
int xfFormatController::AfterProgramError(xfKestrav400Response& response) {
    const std::wstring& code = response.GetErrorCode();
    if (code == L"1524" || code == L"1525") {
        DoActionQuit(response);
    }
    return 1;
}
