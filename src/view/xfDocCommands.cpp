// The session window's commands served by its document: the last request and answer, the display file's
// description, the job log, the maintenance of customisations, the grid commands, the Instant Report and
// the showing and hiding of the views.
#include "WDFFile.h"
#include "xfDebugTextWindow.h"
#include "xfDisplayFile.h"
#include "xfDoc.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfKestrav400Session.h"
#include "xfMessageBox.h"
#include "xfPathConfinement.h"
#include "xfRequestLog.h"
#include "xfScreenStructure.h"
#include "xfSubfileModel.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfVideoCustomizationDlg.h"
#include "xfWaitCursor.h"
#include "za400UIEnvironmentControl.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;
namespace cmd = xfDocCommand;

namespace {

// The dynamic SQL grid among a format's fields.
constexpr int kComponentDynamicSqlGrid = 47;
// Tab pages of query models are formats of this prefix.
constexpr std::wstring_view kTabPagePrefix = L"DSF_";
// The first characters of the root format's KPGM18 are the job number.
constexpr std::size_t kJobNumberLength = 6;

// Null when there is no environment or when it is of another kind, so callers test the result
// before using it.
za400UIEnvironmentControl* Environment() {
    return dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
}

// Null for a field or other model that is not a format, which lets callers sort a mixed list of
// contained models.
xfFormatModel* AsFormat(const std::unique_ptr<xfBaseModel>& model) {
    return dynamic_cast<xfFormatModel*>(model.get());
}

// Looks one level down. A nested format with another record type is passed over and not searched
// itself, and the field test is reached only by models that are not formats.
bool HoldsGridOrTree(const xfFormatModel& format) {
    for (const auto& model : format.GetContainedModels()) {
        if (const xfFormatModel* nested = AsFormat(model)) {
            if (nested->GetRecordType() == kRecordTypeAlwaysShown) {
                return true;
            }
        } else if (const auto* field = dynamic_cast<const xfFieldModel*>(model.get());
                   field != nullptr && field->GetComponentKind() == kComponentDynamicSqlGrid) {
            return true;
        }
    }
    return false;
}

// All three tests must hold: the model is a subfile, its record type says so too, and its rows
// have at least one grouping level above 0.
bool IsGroupedSubfile(const xfFormatModel& format) {
    const auto* subfile = dynamic_cast<const xfSubfileModel*>(&format);
    return subfile != nullptr && format.GetRecordType() == kRecordTypeSubfile &&
           subfile->GetRows().GetMaximumLevel() > 0;
}

// The views' shared toggle: each view switches it and takes its state.
bool& ViewsShown() {
    // A function-local static, so the state belongs to the process and not to one document: a
    // toggle in one session window changes where the next one starts from.
    static bool shown = true;
    return shown;
}

// The display file's description unpacked from its local copy into a folder of its own in the temporary
// folder (the loader's own file is never touched); empty when there is no copy or it does not unpack.
fs::path ExtractDescription(const xfFormatHeader& header) {
    xfDisplayFile displayFile(header.displayFileLibrary, header.displayFileName);
    if (!displayFile.FormatLocalPaths()) {
        return {};
    }
    std::error_code error;
    // The error_code overloads are used so that a file system failure reads as "not there" and
    // does not throw through a menu command.
    if (!fs::is_regular_file(displayFile.GetContainerPath(), error)) {
        return {};
    }
    WDFFile container;
    if (!container.Open(displayFile.GetContainerPath(), WDFFile::modeRead)) {
        return {};
    }
    // On success the folder passes to the caller together with the file in it; removing both is
    // then the caller's business.
    const fs::path folder = xfCreateUniqueTempFolder();
    if (folder.empty() || !fs::is_directory(folder, error)) {
        return {};
    }
    // The name is part of the display file header, so it is confined before it is joined to the
    // temporary folder.
    const fs::path file = folder / xfToPath(xfConfineName(header.displayFileName) + L".xml");
    const long size = container.ExtractTo(file);
    container.Close();
    // A size of 0 or less counts as a failed extraction. The whole folder then goes, with whatever
    // was partly written, since the caller gets no path to clean up.
    if (size <= 0 || !fs::is_regular_file(file, error)) {
        fs::remove_all(folder, error);
        return {};
    }
    return file;
}

} // namespace

// The named master format is asked first because it may be missing, and the root format stands in
// for it. Callers dereference the result at once, so the job must have a root format by the time a
// command runs.
xfFormatModel* xfDoc::GetScreenFormat() const {
    xfFormatModel* master = m_job->GetNamedMasterFormat();
    if (master == nullptr) {
        return m_job->GetMasterFormat();
    }
    xfFormatModel* parent = master->GetParentModel();
    return parent != nullptr ? parent : master;
}

bool xfDoc::HasGridForCommands() const {
    const xfFormatModel* screen = m_job->GetCurrentFormat();
    // The cursor in a subfile: the screen is the format that holds the subfile.
    if (screen != nullptr && screen->GetRecordType() == kRecordTypeSubfile) {
        // A format may name itself as its parent. That counts as having none, and the search then
        // starts from the root format below.
        screen = screen->GetParentModel() != nullptr && screen->GetParentModel() != screen ? screen->GetParentModel()
                                                                                            : nullptr;
    }
    if (screen == nullptr) {
        xfFormatModel* root = m_job->GetMasterFormat();
        screen = root->GetParentModel() != nullptr ? root->GetParentModel() : root;
    }
    for (const auto& model : screen->GetContainedModels()) {
        const xfFormatModel* format = AsFormat(model);
        if (format == nullptr) {
            continue;
        }
        // Being active matters for grouped subfiles and for formats that hold a grid or tree. A
        // tree format or a "DSF_" tab page counts even while it is inactive.
        const bool active = format->IsFormatActive(format->GetName());
        if ((active && IsGroupedSubfile(*format)) || format->GetRecordType() == kRecordTypeAlwaysShown ||
            format->GetName().starts_with(kTabPagePrefix) || (active && HoldsGridOrTree(*format))) {
            return true;
        }
    }
    return false;
}

// Lists the same ids as the switch in OnUpdateCommand. An id added to one has to be added to the
// other, or the two answers part.
bool xfDoc::IsDocumentCommand(int id) {
    switch (id) {
    case cmd::kToggleViews:
    case cmd::kHostResponse:
    case cmd::kClientRequest:
    case cmd::kXmlDisplayFile:
    case cmd::kJobLog:
    case cmd::kStartSecondary:
    case cmd::kExpandGrid:
    case cmd::kCloseGrid:
    case cmd::kCloseGridLevel:
    case cmd::kExpandGridLevel:
    case cmd::kLanguageMaintenance:
    case cmd::kObjectAttributes:
    case cmd::kTabsMaintenance:
    case cmd::kActiveFormats:
    case cmd::kInstantReport:
        return true;
    default:
        return false;
    }
}

// For an id of somebody else the function returns false and leaves the caller's flag as it was.
bool xfDoc::OnUpdateCommand(int id, bool& enabled) {
    const za400UIEnvironmentControl* environment = Environment();
    switch (id) {
    case cmd::kHostResponse:
    case cmd::kClientRequest:
    case cmd::kXmlDisplayFile:
        // The debugging commands need an environment whose lock is 0; without an environment they
        // stay disabled.
        enabled = environment != nullptr && environment->GetDebugCommandsLock() == 0;
        return true;
    case cmd::kJobLog:
    case cmd::kInstantReport:
    case cmd::kToggleViews:
        // Enabled without a look at the session: the job log and the report test for one when they
        // run and otherwise do nothing.
        enabled = true;
        return true;
    case cmd::kStartSecondary:
    case cmd::kActiveFormats:
        // Recognised but not enabled, so OnCommand returns at its enabled test and the ids do not
        // travel on to another handler.
        enabled = false;
        return true;
    case cmd::kExpandGrid:
    case cmd::kCloseGrid:
    case cmd::kCloseGridLevel:
    case cmd::kExpandGridLevel:
        // Worked out afresh at each query, because the active formats and the grouping can change
        // with every screen.
        enabled = HasGridForCommands();
        return true;
    case cmd::kLanguageMaintenance:
    case cmd::kObjectAttributes:
    case cmd::kTabsMaintenance:
        enabled = environment != nullptr && environment->GetMaintenancePermission() != 0;
        return true;
    default:
        return false;
    }
}

// Uses OnUpdateCommand as its gate, so a disabled command does nothing however it was triggered.
// True means the id was recognised, not that something was done.
bool xfDoc::OnCommand(int id) {
    bool enabled = false;
    if (!OnUpdateCommand(id, enabled)) {
        return false;
    }
    za400UIEnvironmentControl* environment = Environment();
    // This test covers the environment for all the cases below, which use it without testing
    // again.
    if (!enabled || environment == nullptr) {
        return true;
    }
    switch (id) {
    case cmd::kHostResponse:
    case cmd::kClientRequest:
        ShowLastExchange(id == cmd::kHostResponse);
        return true;
    case cmd::kXmlDisplayFile:
        ShowDisplayFileDescription();
        return true;
    case cmd::kJobLog:
        if (m_job->GetSession() != nullptr) {
            xfWaitCursor wait;
            (void)environment->ShowJobLog(m_job->GetMasterFormat());
        }
        return true;
    case cmd::kExpandGrid:
    case cmd::kCloseGrid:
    case cmd::kCloseGridLevel:
    case cmd::kExpandGridLevel: {
        // The index is the distance from the first grid id, so the four ids must stay consecutive:
        // 9104 - 9102 = 2 gives the third flag.
        int& busy = m_gridCommandBusy[id - cmd::kExpandGrid];
        if (busy == 0) {
            // The flag is held while the message is handled, so the same command arriving again
            // meanwhile is dropped. The other three grid commands have flags of their own and are
            // not held back.
            busy = 1;
            environment->SendSubfileMessage(id);
            busy = 0;
        }
        return true;
    }
    case cmd::kLanguageMaintenance:
    case cmd::kObjectAttributes:
    case cmd::kTabsMaintenance: {
        // Without a living view the dialog gets no parent window. The dialog's mode follows from
        // the id, for example 9111 - 9110 = 1 past the languages mode, so these three ids and the
        // modes must keep the same order.
        QWidget* view = GetFirstView();
        (void)xfShowVideoCustomization(view != nullptr ? view->window() : nullptr, *GetScreenFormat(),
                                       id - cmd::kLanguageMaintenance + xfVideoCustomizationDlg::kModeLanguages);
        return true;
    }
    case cmd::kInstantReport:
        RunInstantReport();
        return true;
    case cmd::kToggleViews:
        ToggleViews();
        return true;
    default:
        // 9071 and 9115 do nothing.
        return true;
    }
}

static_assert(kDebugTextMaxBytes == kShownDocumentMaxBytes, "a session keeps what its debugging views show");

void xfDoc::ShowLastExchange(bool answer) {
    const xfKestrav400Session* session = m_job->GetSession();
    // A named empty string gives the reference below something to bind to without a session, and
    // spares a copy of a possibly large document.
    const std::string none;
    const std::string& document =
        session == nullptr ? none
                           : (answer ? session->GetLastAnswerDocument() : session->GetLastRequestDocument());
    // Having no session and having exchanged nothing yet end in the same message.
    if (document.empty()) {
        xfMessageBoxRequest box;
        box.text = answer ? L"Questa sessione non ha ancora ricevuto risposte dal sistema."
                          : L"Questa sessione non ha ancora inviato richieste al sistema.";
        box.icon = xfMsgIcon::Information;
        xfMessageBox(box);
        return;
    }
    (void)xfShowDebugText(GetFirstView(),
                          answer ? QStringLiteral("Host Response (Debug)")
                                 : QStringLiteral("Client Request (Debug)"),
                          xfDebugText(xfMaskedDocumentHead(document, kDebugTextMaxBytes),
                                      document.size() > kDebugTextMaxBytes));
}

void xfDoc::ShowDisplayFileDescription() {
    const xfFormatHeader& header = xfScreenHeader(*GetScreenFormat());
    const fs::path file = ExtractDescription(header);
    if (file.empty()) {
        xfMessageBoxRequest box;
        box.text = L"La descrizione del display file " + header.displayFileName +
                   L" non si trova tra i display file scaricati.";
        box.icon = xfMsgIcon::Information;
        xfMessageBox(box);
        return;
    }
    // Read once, bounded, and gone at once: the window holds the text.
    std::string text;
    {
        // The inner block closes the stream before the removal below; on Windows the file could
        // not be deleted while it is open here.
        std::ifstream in(file, std::ios::binary);
        // One byte more than the limit is asked for, so a longer file yields a text over the limit
        // and can be told from one that just fits.
        text.resize(kDebugTextMaxBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Cut to what was really read; a file that did not open gives 0 and thus an empty text.
        text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    std::error_code error;
    fs::remove(file, error);
    // The folder was made for the file alone.
    fs::remove(file.parent_path(), error);
    (void)xfShowDebugText(GetFirstView(), QStringLiteral("XML Display File (Debug)"), xfDebugText(text));
}

// Collects what the report editor needs in turn: a library picked from the host's list, the
// written screen structure and the unpacked description. A step that yields nothing ends the
// command without a message. The last two files are handed over by path, so they are not removed
// here.
void xfDoc::RunInstantReport() {
    za400UIEnvironmentControl* environment = Environment();
    QWidget* view = GetFirstView();
    xfKestrav400Session* session = m_job->GetSession();
    if (environment == nullptr || session == nullptr) {
        return;
    }
    // The window the editor belongs to: the native window that shows the view.
    const std::wstring window =
        view != nullptr ? QString::number(static_cast<qulonglong>(view->effectiveWinId()), 16).toStdWString()
                        : std::wstring(L"0");
    const fs::path libraries = xfGetTempFileName(L"lib");
    if (libraries.empty()) {
        return;
    }
    const std::wstring programKey = xfScreenHeader(*m_job->GetMasterFormat()).programKey;
    std::wstring library;
    {
        xfWaitCursor wait;
        // A key shorter than six characters is passed as it is. A result of 0 or less skips the
        // choice and leaves the library empty, which ends the command below.
        if (session->GetLibraryList(m_job->GetJobName(), programKey.substr(0, kJobNumberLength), libraries) > 0) {
            library = xfPickPrintFileLibrary(libraries);
        }
    }
    (void)xfDeleteFile(libraries);
    if (library.empty()) {
        return;
    }
    // From here on the screen format counts, while the program key above came from the root
    // format; the two can be different models.
    xfFormatModel& screen = *GetScreenFormat();
    const fs::path structure = xfGetTempFileName(L"HRS");
    if (structure.empty() || !xfWriteScreenStructure(structure, screen, *m_job, GetScreenTitleText())) {
        return;
    }
    const xfFormatHeader& header = xfScreenHeader(screen);
    const fs::path description = ExtractDescription(header);
    if (description.empty()) {
        return;
    }
    (void)xfHideFile(description);
    environment->StartReportEditor(xfFromPath(structure), xfFromPath(description), header.displayFileName, library,
                                   window);
}

void xfDoc::ToggleViews() {
    for (const QPointer<QWidget>& view : m_views) {
        if (view == nullptr) {
            continue;
        }
        bool& shown = ViewsShown();
        // The flip stands inside the loop, so it happens once for each living view; entries of
        // destroyed views are skipped before it. With one living view and the state true, the
        // first command hides it and the next shows it.
        shown = !shown;
        if (shown) {
            // Shown without taking the activation.
            view->setAttribute(Qt::WA_ShowWithoutActivating);
            view->show();
        } else {
            view->hide();
        }
        // The parent repaints the area that the view has covered or uncovered.
        if (QWidget* parent = view->parentWidget()) {
            parent->update();
        }
    }
}

void xfDoc::AddView(QWidget* view) {
    if (view != nullptr) {
        // The list does not own the views. An entry turns null when its widget is destroyed and
        // stays in place, which is why the readers test each one.
        m_views.emplace_back(view);
    }
}

QWidget* xfDoc::GetFirstView() const {
    for (const QPointer<QWidget>& view : m_views) {
        if (view != nullptr) {
            return view;
        }
    }
    return nullptr;
}
