/*
 * Installs a fix pack by uploading the chosen file and running a fixed series of host commands
 * over one link. The file's name supplies everything the commands need: xfParsePtfFileName splits
 * it into library and description, and HostFileName makes up the upload's target. OnInstall guards
 * the button and calls Install, which stops at the first checked step that fails and leaves the
 * dialog open for another try. On success the load command is kept for the caller, the dialog is
 * marked done and it closes with accept. Each step is logged through ShowLog, which also handles
 * pending events, so the dialog's slots can be entered while Install is still running.
 */
#include "xfPtfInstallerDialog.h"

#include "xfClQuote.h"
#include "xfClock.h"
#include "xfEnvironmentServices.h"
#include "xfPtfHostLink.h"
#include "xfResourceString.h"
#include "za400EnvironmentControl.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <cwchar>

namespace {

constexpr std::size_t kLibraryLength = 10;
// Ten library characters and ".kvptf" make 16. A name of just that length has neither separator
// nor description.
constexpr std::size_t kShortestName = 16;

// One chooser shared by all dialogs, created at the first call. It stays empty until
// SetFileChooser fills it, and an empty one means the normal file box.
xfPtfInstallerDialog::FileChooser& TheFileChooser() {
    static xfPtfInstallerDialog::FileChooser chooser;
    return chooser;
}

std::wstring Lower(std::wstring_view text) {
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdWString();
}

std::wstring Upper(std::wstring_view text) {
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdWString();
}

// Removes blanks only, not tabs. The result is a view into the caller's text and must not outlive
// it.
std::wstring_view TrimBlanks(std::wstring_view text) {
    while (!text.empty() && text.front() == L' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == L' ') {
        text.remove_suffix(1);
    }
    return text;
}

// "/kestrav400/temp/KVTA<seconds><milliseconds>.zip", both in hexadecimal.
std::wstring HostFileName() {
    using namespace std::chrono;
    const auto since = xfNow().time_since_epoch();
    const auto seconds = duration_cast<std::chrono::seconds>(since).count();
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(since).count() % 1000;
    wchar_t name[64];
    // The two numbers follow each other without padding or separator: 1000 seconds and 255
    // milliseconds give "KVTA3e8ff.zip".
    std::swprintf(name, std::size(name), L"KVTA%llx%llx.zip", static_cast<unsigned long long>(seconds),
                  static_cast<unsigned long long>(milliseconds));
    return std::wstring(xfPtfInstallerDialog::kHostFolder) + name;
}

// The log keeps "\r\n" line ends, while the text view gets "\n"; GetLog still returns the
// unchanged form.
QString Shown(const std::wstring& log) {
    QString text = QString::fromStdWString(log);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

std::optional<xfPtfFileName> xfParsePtfFileName(std::wstring_view path) {
    // The last dot of the whole path is taken. If it belongs to a folder, as in "a.b/c", the rest
    // "b/c" is no known extension and the path is refused.
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos || Lower(path.substr(dot + 1)) != xfPtfInstallerDialog::kExtension) {
        return std::nullopt;
    }
    const std::size_t separator = path.find_last_of(L"/\\");
    const std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
    if (name.size() < kShortestName) {
        return std::nullopt;
    }
    xfPtfFileName parsed;
    // For "MYLIB     _Fix one.kvptf" the first ten characters give "MYLIB", the "_" at index 10 is
    // skipped whatever it is, and the description is the 7 characters from index 11 up to the dot
    // at 18: "Fix one".
    parsed.library = Upper(TrimBlanks(name.substr(0, kLibraryLength)));
    // The library is put into the host commands without quotes, so it has to be a valid object
    // name before it leaves this function.
    if (!xfIsHostObjectName(parsed.library)) {
        return std::nullopt;
    }
    // From the 12th character up to the extension's ".".
    const std::size_t extension = name.rfind(L'.');
    // With the dot at index 10 there is no separator to skip; the description stays empty and the
    // count below cannot wrap around.
    if (extension > kLibraryLength + 1) {
        parsed.description = std::wstring(name.substr(kLibraryLength + 1, extension - kLibraryLength - 1));
    }
    return parsed;
}

// Holds for every dialog from now on. Passing an empty chooser brings the normal file box back.
void xfPtfInstallerDialog::SetFileChooser(FileChooser chooser) {
    TheFileChooser() = std::move(chooser);
}

xfPtfInstallerDialog::xfPtfInstallerDialog(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    SetCaptionText(L"Installazione PTF");
    auto* label = new QLabel(this);
    label->setProperty("controlId", kPathLabelId);
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setProperty("controlId", kPathId);
    m_pathEdit->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setProperty("controlId", kBrowseId);
    // Without auto-default the button does not take over the default role when it has the focus,
    // so Enter keeps meaning "Installa".
    browse->setAutoDefault(false);
    m_install = new QPushButton(QStringLiteral("Installa"), this);
    m_install->setProperty("controlId", kInstallId);
    m_install->setDefault(true);
    auto* exit = new QPushButton(this);
    exit->setProperty("controlId", kExitId);
    exit->setAutoDefault(false);
    m_logView = new QPlainTextEdit(this);
    m_logView->setProperty("controlId", kLogId);
    m_logView->setReadOnly(true);
    m_logView->setMinimumHeight(140);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathEdit, 1);
    pathRow->addWidget(browse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_install);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);
    layout->addWidget(m_logView, 1);

    connect(browse, &QPushButton::clicked, this, [this] { OnChooseFile(); });
    connect(m_install, &QPushButton::clicked, this, [this] { OnInstall(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

bool xfPtfInstallerDialog::OnInitDialog() {
    xfBaseDialog::OnInitDialog();
    setWindowTitle(QString::fromStdWString(xfLoadString(59035, L"Installazione PTF")));
    SetItemText(kPathLabelId, kPathLabelId, L"Percorso file PTF");
    SetItemText(kExitId, 58048, L"Esci");
    // A path set before the dialog is initialised is shown from m_path.
    m_pathEdit->setText(QString::fromStdWString(m_path));
    return true;
}

void xfPtfInstallerDialog::SetPath(const std::wstring& path) {
    m_path = path;
    m_pathEdit->setText(QString::fromStdWString(path));
}

// Typed text reaches m_path only here, so every action that uses the path calls this first.
void xfPtfInstallerDialog::ReadPath() {
    m_path = m_pathEdit->text().toStdWString();
}

void xfPtfInstallerDialog::OnChooseFile() {
    // Taken over first, so that the file box opens at the path the user has typed.
    ReadPath();
    // The file box leaves the process's current folder as it was.
    const QString chosen =
        TheFileChooser() ? TheFileChooser()(this)
                         : QFileDialog::getOpenFileName(this, QStringLiteral("Selezione File PTF"),
                                                        QString::fromStdWString(m_path),
                                                        QStringLiteral("KV PTF Files (*.kvptf)"));
    // An empty result means cancelled and leaves the path as it was.
    if (!chosen.isEmpty()) {
        SetPath(chosen.toStdWString());
    }
}

void xfPtfInstallerDialog::OnInstall() {
    // After a success further presses do nothing, so the same dialog cannot install twice.
    if (m_done) {
        return;
    }
    // Must come before Install: logging handles pending events, and a second click would otherwise
    // start another installation inside the running one.
    m_install->setEnabled(false);
    if (!Install()) {
        // The user may correct the path and try again.
        m_install->setEnabled(true);
    }
}

// Returns false at the first checked failure, true only after accept has been called. The order
// matters: nothing on the host is deleted until the file is there and has been extracted.
bool xfPtfInstallerDialog::Install() {
    // Cleared at the start, so that a failed try never leaves a command from an earlier one.
    m_loadCommand.clear();
    ReadPath();
    if (m_path.empty()) {
        return false;
    }
    const std::size_t dot = m_path.rfind(L'.');
    m_extension = dot == std::wstring::npos ? std::wstring() : Lower(std::wstring_view(m_path).substr(dot + 1));
    const std::optional<xfPtfFileName> name = xfParsePtfFileName(m_path);
    if (!name) {
        AppendLog(L"Illegal file name\r\n");
        return false;
    }
    m_fileName = name->library;
    m_description = name->description;
    // Made anew for each try from the current time.
    m_hostFile = HostFileName();

    za400EnvironmentControl* env = xfGetEnvironment();
    xfPtfHostLink link;
    link.SetParameters(env->GetHostAndPort(), env->GetUser(), env->GetPassword(), m_path, m_hostFile,
                       kApplicationKey, 0, env->GetPort());
    link.Connect();

    // Replaces the log, so each transfer starts a fresh one; the "Illegal file name" line above is
    // added to the old log instead.
    SetLog(L"Transferring File " + m_path + L"\r\n");
    // Only the value 1 counts as a success.
    if (link.Upload() != 1) {
        AppendLog(L"Failed transfer PTF file\r\n");
        return false;
    }
    const std::wstring& library = m_fileName;
    // The save file in QGPL gets the library's name. RSTOBJ reads it under that name and DLTF
    // removes it at the end, so the three commands must agree.
    const std::wstring extract =
        L"RSYR05 LIB(QGPL) SAVF(" + library + L") FILE(" + xfClString(m_hostFile) + L") ACTION(X)";
    AppendLog(extract + L"\r\n");
    if (!link.RunRemoteCommand(extract)) {
        AppendLog(L"Failed PTF extraction (RSYR05)\r\n");
        return false;
    }
    // Runs only after the extraction succeeded, so a failed transfer or extraction leaves an
    // existing library alone. The result is not checked, since a first installation has no library
    // to delete.
    const std::wstring deleteLibrary = L"DLTLIB LIB(" + library + L")";
    AppendLog(deleteLibrary + L"\r\n");
    (void)link.RunRemoteCommand(deleteLibrary);
    const std::wstring createLibrary =
        L"CRTLIB LIB(" + library + L") TYPE(*PROD) TEXT(" + xfClString(m_description) + L")";
    AppendLog(createLibrary + L"\r\n");
    (void)link.RunRemoteCommand(createLibrary);
    // RSTLIB(*SAVLIB) restores into the library the objects were saved from, so the library named
    // by the file must be the one that was saved.
    const std::wstring restore = L"RSTOBJ OBJ(*ALL) SAVLIB(" + library + L") DEV(*SAVF) SAVF(QGPL/" + library +
                                 L") MBROPT(*ALL) ALWOBJDIF(*ALL) RSTLIB(*SAVLIB)";
    AppendLog(restore + L"\r\n");
    // Restored twice in a row; the second run's result is the one that counts.
    (void)link.RunRemoteCommand(restore);
    if (!link.RunRemoteCommand(restore)) {
        AppendLog(L"Failed RSTOBJ\r\n");
        return false;
    }
    // The objects are restored by now, so a failed clean-up does not turn the installation into a
    // failure.
    AppendLog(L"Deleting temporary working Files\r\n");
    (void)link.RunRemoteCommand(L"DLTF FILE(QGPL/" + library + L")");
    (void)link.RemoveRemoteObject();
    AppendLog(L"Operation successfully completed\r\n");
    // Leaves the last log line on the screen for a second before accept closes the dialog.
    xfPause(std::chrono::milliseconds(kPauseMs));
    // Only built here, not run: the caller fetches it with GetLoadCommand. Library MYLIB gives
    // CALL KVPTFLOAD PARM('MYLIB').
    m_loadCommand = L"CALL KVPTFLOAD PARM(" + xfClString(library) + L")";
    m_done = true;
    accept();
    return true;
}

void xfPtfInstallerDialog::SetLog(const std::wstring& text) {
    m_log = text;
    ShowLog();
}

void xfPtfInstallerDialog::AppendLog(const std::wstring& text) {
    m_log += text;
    ShowLog();
}

// Sets the whole text again, which puts the cursor back to the start; moving it to the end keeps
// the newest line in view. The direct repaint shows the line before the next host command blocks.
void xfPtfInstallerDialog::ShowLog() {
    m_logView->setPlainText(Shown(m_log));
    m_logView->moveCursor(QTextCursor::End);
    if (isVisible()) {
        m_logView->repaint();
    }
    (void)xfPumpMessages();
}
