// The format view's services for the user: context menu, saved defaults, command items, the host list
// program and the refreshes after new data.
#include "xfFormatViewportServices.h"

#include "xfCatalogueFiles.h"
#include "xfClQuote.h"
#include "xfDefaultsKey.h"
#include "xfEnvironmentServices.h"
#include "xfFileHelpers.h"
#include "xfFormatController.h"
#include "xfFormatJob.h"
#include "xfFormatServiceDialogs.h"
#include "xfFormatViewport.h"
#include "xfHelpPropertiesHook.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfKvDft.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfObjectURLHost.h"
#include "xfPathConfinement.h"
#include "xfPendingCommand.h"
#include "xfProcess.h"
#include "xfProfile.h"
#include "xfRegistry.h"
#include "xfResourceString.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfVideoCustomizationDlg.h"
#include "xfWaitCursor.h"
#include "za400UIEnvironmentControl.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Caps how many values ValuesOf hands over; an eleventh parameter is left out.
constexpr std::size_t kParameterSlots = 10;
constexpr int kCommandHelp = 9207;
constexpr int kModelEventLinkedFields = 5;
constexpr std::size_t kCommandValueLimit = 8192;
constexpr wchar_t kQueryScheme[] = L"SQLI://";
constexpr std::size_t kQuerySchemeLength = 7;
constexpr wchar_t kFirstJoinedQueryVersion[] = L"5.0.0.2";

// Null until xfSetTabRequery installs a function, so callers test it before the call.
xfTabRequery& TabRequery() {
    static xfTabRequery requery = nullptr;
    return requery;
}

// Keyed by the job's address, not by anything in the job. A list left behind after its job has
// gone would be found by a later job created at the same address, so xfForgetRecordCommandItems
// has to run first.
std::map<const xfFormatJob*, std::vector<xfMenuCommandItem>>& RecordItems() {
    static std::map<const xfFormatJob*, std::vector<xfMenuCommandItem>> items;
    return items;
}

// The three lists of an item may differ in length, and the values decide the count. With three
// values, one type and no lengths, the second and third parameter get an empty type and all three
// get the length -1.
xfCommandValues ValuesOf(const xfMenuCommandItem& item) {
    xfCommandValues values;
    const std::size_t count = std::min(item.values.size(), kParameterSlots);
    values.m_texts.assign(item.values.begin(), item.values.begin() + static_cast<long>(count));
    for (std::size_t i = 0; i < count; ++i) {
        values.m_parameterTexts[i] = i < item.types.size() ? item.types[i] : std::wstring();
        values.m_parameterValues[i] = i < item.lengths.size() ? item.lengths[i] : -1;
    }
    return values;
}

std::wstring Substituted(const xfMenuCommandItem& item, const std::wstring& text) {
    std::wstring out;
    xfSubstituteParameters(ValuesOf(item), text, out, 0);
    return out;
}

// "<CMD>…</CMD><PRE>…</PRE><POST>…</POST>", each part only when its text is not empty, when a pre or post
// text exists; else the command alone.
std::wstring Joined(const std::wstring& command, const std::wstring& pre, const std::wstring& post) {
    // A command "A" with an empty pre text and the post text "B" becomes
    // "<CMD>A</CMD><POST>B</POST>"; with both empty it stays "A", without tags.
    if (pre.empty() && post.empty()) {
        return command;
    }
    std::wstring joined;
    if (!command.empty()) {
        joined += L"<CMD>" + command + L"</CMD>";
    }
    if (!pre.empty()) {
        joined += L"<PRE>" + pre + L"</PRE>";
    }
    if (!post.empty()) {
        joined += L"<POST>" + post + L"</POST>";
    }
    return joined;
}

// The format the screen-wide operations work on: the outermost format when there is one.
xfFormatModel* TargetOf(xfFormatModel& format) {
    xfFormatModel* parent = format.GetParentModel();
    return parent != nullptr ? parent : &format;
}

// Null when the format has no job or its job is of another class; callers take that as nothing to
// do.
xfJobModel* JobOf(const xfFormatModel& format) {
    return dynamic_cast<xfJobModel*>(format.GetJob());
}

// Where the entry of the key starts in a command list value ("KEY:rank;" entries): only a whole entry,
// at the start or after ";", counts.
std::size_t FindEntry(const std::wstring& value, std::wstring_view key) {
    // An empty key would turn the entry into a bare ":", which could match text that belongs to no
    // key.
    if (key.empty()) {
        return std::wstring::npos;
    }
    const std::wstring entry = std::wstring(key) + L":";
    // In "AB:3;B:7;" the key "B" is first met at 1, inside "AB:", and refused because an "A"
    // stands before it; the search goes on and returns 5, where a ";" stands before it.
    for (std::size_t at = value.find(entry); at != std::wstring::npos; at = value.find(entry, at + 1)) {
        if (at == 0 || value[at - 1] == L';') {
            return at;
        }
    }
    return std::wstring::npos;
}

// Only the start of the text is tested, in capitals, so the case the address was typed in does not
// matter.
bool IsWebAddress(const std::wstring& text) {
    const std::wstring upper = xfUpperName(text);
    return upper.starts_with(L"HTTP://") || upper.starts_with(L"HTTPS://") || upper.starts_with(L"WWW.");
}

// Whether the program of a command line exists: a path names an executable file, a bare name one of
// PATH's folders.
bool ProgramExists(const std::wstring& program) {
    // The overloads with an error code make a missing or unreadable path count as not runnable
    // instead of throwing. One execute bit is enough, whoever it belongs to, so a start can still
    // fail afterwards; OpenLink handles that separately.
    std::error_code ec;
    auto runnable = [&ec](const fs::path& path) {
        return fs::is_regular_file(path, ec) &&
               (fs::status(path, ec).permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                                      fs::perms::others_exec)) != fs::perms::none;
    };
    if (program.find(L'/') != std::wstring::npos) {
        return runnable(xfToPath(program));
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    // Takes one folder off the front per turn. "/usr/bin::/bin" gives "/usr/bin", an empty part
    // that is skipped, and "/bin", which has no colon after it and ends the loop. An unset PATH
    // finds nothing.
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        if (!folder.empty() && runnable(fs::path(std::string(folder)) / xfToPath(program))) {
            return true;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        folders.remove_prefix(colon + 1);
    }
    return false;
}

void ShowCommandFailed(const std::wstring& command) {
    xfMessageBoxRequest box;
    box.messageId = 57465;
    box.text = L"Errore in esecuzione comando:\n" + command;
    box.icon = xfMsgIcon::Error;
    xfMessageBox(box);
}

// A host command item: the job runs its text, in a job of its own for start mode 0 and in the running
// job for start mode 1; the user's shortcut and the waiting command's values are cleared first.
void RunHostCommand(const xfMenuCommandItem& item, xfJobModel& job) {
    const std::wstring text = xfCommandItemText(item);
    if (za400EnvironmentControl* environment = xfGetEnvironment()) {
        environment->SaveCurrentShortcut(L"");
    }
    xfResetPendingCommandValues();
    // Other start modes run nothing, although the shortcut and the waiting values are cleared by
    // then.
    if (item.startMode == 0) {
        (void)job.SubmitStartCommand(text, 1);
    } else if (item.startMode == 1) {
        (void)job.SubmitStartCommand(text, 0);
    }
}

// A link item: a web address opens on the desktop ("WWW." with "http://" first); anything else is a
// program and its arguments, split before the parameters get their values, so that a value stays one
// argument, and started without a shell. The host chose both the caption the user clicked and the command,
// so a program of this machine starts only when the user, shown its whole command line, agrees.
void OpenLink(const xfMenuCommandItem& item) {
    auto* ui = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
    const std::wstring text = Substituted(item, item.command);
    // The test looks at the whole command with its parameters filled in, so a parameter may supply
    // the address. The program branch below starts again from the raw command and fills in word by
    // word.
    if (IsWebAddress(text)) {
        const std::wstring address = xfUpperName(text).starts_with(L"WWW.") ? L"http://" + text : text;
        if (ui != nullptr) {
            (void)ui->ShellExecuteWithMessage(L"open", address, L"", L"", 1);
        }
        return;
    }
    xfProcessRequest request;
    for (const std::wstring& word : xfSplitProgramLine(item.command)) {
        request.argv.push_back(Substituted(item, word));
    }
    // The first word may itself come from a parameter and be empty after substitution. Existence
    // is checked before the user is asked, so the question comes up only for a program that was
    // found.
    if (request.argv.empty() || request.argv.front().empty() || !ProgramExists(request.argv.front())) {
        xfTraceFormat(L"OpenLink: %s not started", item.command);
        ShowCommandFailed(item.command);
        return;
    }
    if (!xfUserAgreesToRunHostProgram(request.argv)) {
        xfTraceFormat(L"OpenLink: %s not started, the user did not agree", item.command);
        return;
    }
    // A negative result means that the start failed although the file was found, so the user gets
    // the same message as for a missing program.
    if (xfStartProcess(request) < 0) {
        xfTraceFormat(L"OpenLink: %s not started", item.command);
        ShowCommandFailed(item.command);
    }
}

// The use count of a record format's item one higher in its command settings file.
void RecordCommandUse(const xfMenuCommandItem& item) {
    // Items made by xfCommandItemOf alone carry no settings folder and end here uncounted.
    // Counting reports nothing back, so a command runs whether or not its use could be recorded.
    const std::wstring folder = xfConfineName(item.settingsFolder);
    if (folder.empty() || item.key.empty()) {
        return;
    }
    const fs::path file = xfCatalogueFile(folder, L"Settings", "KvCmdSettings.ini");
    if (file.empty()) {
        return;
    }
    // Display file and record format are joined without a separator: "DSP" and "FMT" give the
    // section "DSPFMT".
    const std::wstring section = item.sectionFirst + item.sectionSecond;
    std::vector<wchar_t> buffer(kCommandValueLimit);
    // A field keeps its commands and its links under two keys that share its prefix. The first
    // list holding the item's key is the one counted, and the other is then not looked at.
    for (const wchar_t* suffix : {L"cmd", L"link"}) {
        const std::wstring key = item.keyPrefix + suffix;
        const std::size_t length = xfGetPrivateProfileString(section, key, L"", buffer.data(), buffer.size(),
                                                             file.wstring());
        std::wstring value(buffer.data(), length);
        if (FindEntry(value, item.key) == std::wstring::npos) {
            continue;
        }
        // Written back only when the count really changed; an entry without its closing ";" leaves
        // the file as it is.
        if (xfBumpCommandUse(value, item.key)) {
            (void)xfWritePrivateProfileString(section, key, value, file.wstring());
        }
        return;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Plain helpers

std::vector<xfMenuCommandItem>& xfRecordCommandItems(const xfFormatJob& job) {
    // A job not seen before gets an empty list here, so the lookup cannot fail. The reference
    // holds until the job's entry is erased, even when other jobs are added.
    return RecordItems()[&job];
}

void xfForgetRecordCommandItems(const xfFormatJob& job) {
    RecordItems().erase(&job);
}

void xfSetRecordCommandItems(const xfFormatJob& job, const std::vector<xfFieldCommand>& commands) {
    std::vector<xfMenuCommandItem>& items = xfRecordCommandItems(job);
    // Clearing ends the life of the items listed before, so no reference to one of them may be
    // kept across this call; ExecuteMenuCommand runs a copy for that reason.
    items.clear();
    items.reserve(commands.size());
    for (const xfFieldCommand& command : commands) {
        items.push_back(xfRecordCommandItemOf(command));
    }
}

// Adds to the plain item the four texts from which RecordCommandUse finds the file, section and
// key.
xfMenuCommandItem xfRecordCommandItemOf(const xfFieldCommand& command) {
    xfMenuCommandItem item = xfCommandItemOf(command);
    item.settingsFolder = command.library;
    item.sectionFirst = command.displayFile;
    item.sectionSecond = command.format;
    item.keyPrefix = command.field;
    return item;
}

xfMenuCommandItem xfCommandItemOf(const xfFieldCommand& command) {
    xfMenuCommandItem item;
    item.key = command.key;
    item.command = command.command;
    item.pre = command.pre;
    item.post = command.post;
    item.name = command.caption;
    item.kind = command.category == L"5" ? 1 : 0;
    item.startMode = command.startMode;
    item.id = command.id;
    item.values = command.values;
    item.types = command.types;
    item.lengths = command.lengths;
    item.screenValues = command.screenValues;
    return item;
}

bool xfTakeScreenValues(xfMenuCommandItem& item) {
    // An item that cannot read the screen keeps the values it was offered with, and that counts as
    // success.
    if (!item.screenValues) {
        return true;
    }
    // Read into a list of its own, so that a failed read leaves the item's values untouched.
    std::vector<std::wstring> now;
    if (!item.screenValues(now)) {
        return false;
    }
    item.values = std::move(now);
    // Types and lengths follow the new number of values: going from one to three adds two empty
    // types and two lengths of -1, while surplus ones are cut off.
    item.types.resize(item.values.size());
    item.lengths.resize(item.values.size(), -1);
    return true;
}

std::vector<std::pair<std::wstring, int>> xfFontMenuEntries(int currentCode) {
    static const std::array<std::pair<const wchar_t*, int>, 6> entries{{{L"Font 7", 9212},
                                                                        {L"Font 8 (Default)", 9213},
                                                                        {L"Font 10", 9214},
                                                                        {L"Font 12", 9215},
                                                                        {L"Font 14", 9216},
                                                                        {L"Font 16", 9217}}};
    std::vector<std::pair<std::wstring, int>> shown;
    // When the current code belongs to none of the six commands, all six are shown.
    for (const auto& [text, command] : entries) {
        if (xfFontCodeOfCommand(command) != currentCode) {
            shown.emplace_back(text, command);
        }
    }
    return shown;
}

std::wstring xfCommandItemText(const xfMenuCommandItem& item) {
    // Parameters are filled in before joining, so a pre or post text that consists only of an
    // empty parameter counts as empty and gets no tag.
    return Joined(Substituted(item, item.command), Substituted(item, item.pre), Substituted(item, item.post));
}

bool xfIsQueryItem(std::wstring_view command) {
    // Both spellings are seven characters long, which xfQueryItemReference relies on when it cuts
    // the scheme off.
    return command.starts_with(L"SQLI://") || command.starts_with(L"sqli://");
}

std::wstring xfQueryItemReference(const xfMenuCommandItem& item, std::wstring_view serverVersion) {
    const std::wstring command = Substituted(item, item.command);
    // Below that version the pre and post texts are left out, while the command still has its
    // parameters filled in.
    if (serverVersion < std::wstring_view(kFirstJoinedQueryVersion)) {
        return command;
    }
    const std::wstring statement = command.size() >= kQuerySchemeLength ? command.substr(kQuerySchemeLength)
                                                                         : std::wstring();
    return kQueryScheme + Joined(statement, Substituted(item, item.pre), Substituted(item, item.post));
}

bool xfBumpCommandUse(std::wstring& value, std::wstring_view key) {
    const std::size_t entry = FindEntry(value, key);
    if (entry == std::wstring::npos) {
        return false;
    }
    // Skips the key and its colon. In "AB:3;B:9;" the key "B" starts at 5, its digits at 7 and the
    // ";" is at 8; the 9 is replaced and the value becomes "AB:3;B:10;".
    const std::size_t digits = entry + key.size() + 1;
    const std::size_t end = value.find(L';', digits);
    if (end == std::wstring::npos) {
        return false;
    }
    // Reading stops at the first character that is no digit, so an entry without a number counts
    // as 0 and becomes 1.
    const long count = std::wcstol(value.c_str() + digits, nullptr, 10);
    value.replace(digits, end - digits, std::to_wstring(count + 1));
    return true;
}

bool xfWriteHostListFile(const std::vector<std::wstring>& lines, const fs::path& file) {
    // Binary, so that no byte of a translated record is changed on writing. The records follow
    // each other without separators: three lines make 768 bytes.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    std::array<char, kHostListRecordLength> record{};
    for (const std::wstring& line : lines) {
        // The buffer is shared by all lines; without the refill a short line would end in the
        // translated rest of the line before it.
        record.fill('\0');
        if (line.size() > kHostListRecordLength) {
            xfTraceFormat(L"RunHostListProgram: a line of %d characters cut to %d",
                          static_cast<int>(line.size()), static_cast<int>(kHostListRecordLength));
        }
        const std::size_t length = std::min(line.size(), kHostListRecordLength);
        for (std::size_t i = 0; i < length; ++i) {
            // The ANSI code page: a character it cannot hold becomes "?".
            const wchar_t c = line[i];
            record[i] = static_cast<char>(c <= 0xFF ? static_cast<unsigned char>(c) : '?');
        }
        // Translates in place and over the full record, padding included.
        xfKestrav400Session::AsciiToEbcdic(record.data(), record.data(), record.size());
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
    // Closing flushes what is still buffered, so the state is read afterwards; a disk that fills
    // up at the end is then reported as false too.
    out.close();
    return static_cast<bool>(out);
}

// Passing null takes the function out again, and RequeryDependentQueries then looks at nested
// format views only.
void xfSetTabRequery(xfTabRequery requery) {
    TabRequery() = requery;
}

// ---------------------------------------------------------------------------
// Context menu and customisation keys

int xfFormatViewport::OnContextMenu(int x, int y) {
    QWidget* window = GetWindow();
    if (window == nullptr) {
        return 1;
    }
    // The menu runs an event loop of its own, in which the window may be destroyed. This pointer
    // turns null then, and the check after the menu leaves without using the window again.
    const QPointer<QWidget> alive(window);
    // Without a parent: the menu goes with this call even when the window goes while it is open.
    const auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("formContextMenu"));
    QAction* help = menu->addAction(QString::fromStdWString(xfLoadString(57449, L"Help")));
    help->setData(kCommandHelp);
    QMenu* fonts = menu->addMenu(QStringLiteral("Selezione Font"));
    fonts->setObjectName(QStringLiteral("formFontMenu"));
    for (const auto& [text, command] : xfFontMenuEntries(GetFormatFontCode())) {
        fonts->addAction(QString::fromStdWString(text))->setData(command);
    }
    // The menu opens ten pixels to the right of the point, while the help point taken below is the
    // point itself.
    const QAction* chosen = menu->exec(window->mapToGlobal(QPoint(x + 10, y)));
    // A menu closed without a choice gives 0, which no entry uses.
    const int command = chosen != nullptr ? chosen->data().toInt() : 0;
    if (command == 0 || alive.isNull()) {
        return 1;
    }
    const QPoint screenPoint = window->mapToGlobal(QPoint(x, y));
    // Climbs from this view towards the root and gives the command to the first view that has a
    // format controller; views further up do not see it.
    for (xfBaseViewport* view = this; view != nullptr; view = view->GetParentViewport()) {
        if (auto* controller = dynamic_cast<xfFormatController*>(view->GetController())) {
            // The help entries look for the format under the point the menu opened at.
            xfSetFormatHelpPoint(&screenPoint);
            (void)controller->OnCommand(command);
            // Cleared once the command is done, or a later help request from elsewhere would still
            // use this menu's point instead of the mouse position.
            xfSetFormatHelpPoint(nullptr);
            break;
        }
    }
    return 1;
}

void xfFormatViewport::ShowVideoCustomization() {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    xfFormatModel* target = TargetOf(*format);
    // The input must first pass validation and then be taken over; if either step fails, the
    // dialog does not open.
    if (ValidateInput() != 0 && DoDataExchange(1) != 0) {
        (void)xfShowVideoCustomization(GetWindow(), *target, 4);
    }
}

// ---------------------------------------------------------------------------
// Saved defaults

namespace {

// Always leaves the choice to the dialog, even with one default or none. WhenSeveral does nothing
// for none, applies a single one without asking and opens the dialog from two on.
enum class DefaultsChoice { Always, WhenSeveral };

// The default fetched into a "DFT" file and loaded into the target's input fields; the view updates and
// the root view chooses the focus. Nothing is applied when the fetch fails.
void ApplyDefault(xfFormatViewport& view, xfFormatModel& target, xfKestrav400Session& session,
                  const xfKvDftMap& map, const xfKvDft& entry) {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    xfDefaultsRequestValues values;
    if (environment != nullptr) {
        values.library = environment->GetSessionConfig().KVADLIB;
    }
    values.user = entry.m_user;
    values.company = entry.m_company;
    values.groupId = entry.m_group;
    values.languageId = entry.m_language;
    values.key = map.GetDefaultsKey();
    values.id = entry.m_id;
    values.standard = entry.m_standard != 0;
    const fs::path file = xfGetTempFileName(L"DFT");
    // A positive result alone is not enough: the file must also be there before its values are
    // loaded.
    const bool fetched = session.GetDefault(values, file) > 0 && fs::exists(file);
    if (fetched) {
        target.LoadFieldValuesFromFile(file);
    }
    (void)xfDeleteFile(file);
    if (!fetched) {
        xfTraceFormat(L"ApplyDefault: default %s of %s not fetched", entry.m_id, map.GetDefaultsKey());
        return;
    }
    // The view takes over the loaded values before the focus is set. A root that is not a format
    // view leaves the choice of field to the view itself.
    view.UpdateState();
    auto* root = dynamic_cast<xfFormatViewport*>(view.GetRootViewport());
    (root != nullptr ? *root : view).FocusFirstInputField();
}

void RunDefaults(xfFormatViewport& view, DefaultsChoice choice) {
    const xfWaitCursor wait;
    xfFormatModel* format = view.GetFormat();
    xfJobModel* job = format != nullptr ? JobOf(*format) : nullptr;
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    // A session implies a job and a format, so the code below uses the format without testing it
    // again.
    if (session == nullptr) {
        return;
    }
    xfFormatModel& target = *TargetOf(*format);
    xfKvDftMap map;
    // The key comes from the outermost format's display file and its active formats, and has to be
    // set before the map is loaded.
    map.SetDefaultsKey(xfBuildDefaultsKey(xfScreenHeader(target).displayFileName, target.GetActiveFormats()));
    (void)map.Load();
    const std::size_t count = map.GetList().GetSize();
    // Stays -1, for nothing chosen, when no dialogs are installed.
    int index = -1;
    if (choice == DefaultsChoice::WhenSeveral && count == 0) {
        return;
    }
    if (choice == DefaultsChoice::WhenSeveral && count == 1) {
        index = 0;
    } else if (const std::shared_ptr<xfFormatServiceDialogs> dialogs = xfGetFormatServiceDialogs()) {
        index = dialogs->ChooseDefault(view.GetWindow(), map, *session, target);
    }
    // Covers a dialog left without a choice. The size is read again because the map went through
    // the dialog since the count was taken.
    if (index >= 0 && static_cast<std::size_t>(index) < map.GetList().GetSize()) {
        ApplyDefault(view, target, *session, map, *map.GetList()[static_cast<std::size_t>(index)]);
    }
}

} // namespace

void xfFormatViewport::ManageDefaults() {
    RunDefaults(*this, DefaultsChoice::Always);
}

void xfFormatViewport::ApplySavedDefaults() {
    RunDefaults(*this, DefaultsChoice::WhenSeveral);
}

// ---------------------------------------------------------------------------
// Command items

void xfFormatViewport::ExecuteMenuCommand(int id) {
    xfFormatModel* format = GetFormat();
    xfFormatJob* job = format != nullptr ? format->GetJob() : nullptr;
    if (job == nullptr) {
        return;
    }
    // Copies: the lists may be replaced while the item runs (a host answer moves the focus).
    const xfFieldCommand* pending = job->FindPendingCommand(id);
    // Record-format items are searched first, so one of them wins over a pending field command
    // with the same id.
    for (const xfMenuCommandItem& item : xfRecordCommandItems(*job)) {
        if (item.id == id) {
            xfMenuCommandItem run = item;
            // A menu's item reads the values of the field it was offered on; once that field has gone from
            // the screen, those of the field whose lookup offers it now.
            if (pending != nullptr && run.screenValues) {
                // The probe only tells whether the item can still read its field. Its values are
                // dropped, as ExecuteCommandItem reads them again just before running.
                std::vector<std::wstring> probe;
                if (!run.screenValues(probe)) {
                    run.screenValues = pending->screenValues;
                    // The values go over with the reader: when the pending command has no reader,
                    // xfTakeScreenValues leaves these values in place and the item runs with them.
                    run.values = pending->values;
                }
            }
            // Counted when picked, before the run, so a link the user then declines counts as
            // well.
            RecordCommandUse(run);
            ExecuteCommandItem(run);
            // The loop must not go on after the run, since the list it walks may have been
            // replaced meanwhile.
            return;
        }
    }
    if (pending != nullptr) {
        ExecuteCommandItem(xfCommandItemOf(*pending));
    }
}

void xfFormatViewport::ExecuteCommandItem(const xfMenuCommandItem& given) {
    xfFormatModel* format = GetFormat();
    if (format == nullptr) {
        return;
    }
    xfFormatModel* target = TargetOf(*format);
    // A copy, because the values and the command text are changed below while the caller's item
    // stays as it was.
    xfMenuCommandItem item = given;
    // The values are the screen's as the user picks the item, not those of the moment it was offered.
    if (!xfTakeScreenValues(item)) {
        xfTraceFormat(L"ExecuteCommandItem: %s no longer applies to the values shown", item.name);
        xfMessageBoxRequest box;
        box.messageId = 57461;
        box.text = L"Comandi non disponibili";
        box.icon = xfMsgIcon::Information;
        xfMessageBox(box);
        return;
    }
    // Done before the query test, so the test sees the command with its session variables already
    // filled in.
    xfSubstituteSessionVariables(item.command, false);
    // Tested before the kind, so a query item goes to the query window whichever kind it carries,
    // and never to the job or the desktop. Without a user interface control it does nothing.
    if (xfIsQueryItem(item.command)) {
        auto* ui = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment());
        if (ui != nullptr) {
            const std::wstring version = xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION;
            (void)ui->ExecuteRfqCommand(xfQueryItemReference(item, version), target, &item.name);
        }
        return;
    }
    if (item.kind == 0) {
        if (xfJobModel* job = JobOf(*format)) {
            RunHostCommand(item, *job);
        }
    } else if (item.kind == 1) {
        OpenLink(item);
    }
}

// ---------------------------------------------------------------------------
// Host list program and refreshes

int xfFormatViewport::RunHostListProgram(const std::vector<std::wstring>& lines, const fs::path& localFile) {
    xfFormatModel* format = GetFormat();
    xfJobModel* job = format != nullptr ? JobOf(*format) : nullptr;
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    if (session == nullptr) {
        return 0;
    }
    xfFormatModel& master = *TargetOf(*format);
    const std::wstring jobKey = xfScreenHeader(master).jobKey;
    // Both names carry the job key, so jobs with different keys do not overwrite each other's
    // files: the key "K1" gives "K1Input.txt" and "K1Output.txt".
    const std::wstring input = L"/kestrav400/temp/" + jobKey + L"Input.txt";
    const std::wstring output = L"/kestrav400/temp/" + jobKey + L"Output.txt";
    const fs::path list = xfGetTempFileName(L"KVL");
    const bool written = xfWriteHostListFile(lines, list);
    // A list that could not be written is not sent and counts as 0. The local copy is deleted in
    // either case, as the host works on its own.
    const int sent = written ? session->PostFile(list, input, false) : 0;
    (void)xfDeleteFile(list);
    if (sent == 0) {
        return 0;
    }
    // The names stand between apostrophes in the CL command, where an apostrophe inside a text has
    // to be doubled: "A'B" is written "A''B".
    const std::wstring command = L"CALL PGM(RLKR96) PARM('" + xfDoubleApostrophes(input) + L"' '" +
                                 xfDoubleApostrophes(output) + L"')";
    (void)job->RunHostFileCommand(master, command, {}, 0, L"EXECSCMD");
    (void)session->GetIfsObject(output, localFile, false, false, false);
    (void)session->RemoveIfsObject(input);
    // 1 says that the list reached the host. The results of the program call and of fetching the
    // output are not part of it, so the caller learns about those only from the local file.
    return 1;
}

void xfFormatViewport::RefreshLinkedFields() {
    xfFormatModel* format = GetFormat();
    xfJobModel* job = format != nullptr ? JobOf(*format) : nullptr;
    if (job == nullptr) {
        return;
    }
    // The drill-downs come first, so that observers reacting to the event find them already
    // refreshed.
    job->RefreshDrillDowns();
    format->UpdateAllObservers(nullptr, xfModelEventMessage(kModelEventLinkedFields, 0, 0));
}

void xfFormatViewport::RequeryDependentQueries(const std::wstring& name) {
    xfFormatModel* format = GetFormat();
    // A format that is not displayed ends the search for everything nested in it as well.
    if (format == nullptr || format->IsDisplayed() == 0 || name.empty()) {
        return;
    }
    for (const auto& component : m_components) {
        // Each component is offered to the installed function first; true means it was a tab
        // container and is dealt with, so it is not also searched as a nested format view.
        if (TabRequery() != nullptr && TabRequery()(*component, name)) {
            continue;
        }
        auto* nested = dynamic_cast<xfFormatViewport*>(component.get());
        const xfFormatModel* inner = nested != nullptr ? nested->GetFormat() : nullptr;
        // Subfile formats and nested views without a format are not entered; for the others the
        // same search runs one level down.
        if (inner != nullptr && inner->GetRecordType() != kRecordTypeSubfile) {
            nested->RequeryDependentQueries(name);
        }
    }
}
