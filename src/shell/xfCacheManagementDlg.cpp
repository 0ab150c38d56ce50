/*
 * Lets the user tick up to four maintenance actions and runs them in a fixed order: the two caches
 * are emptied first, then the command list and the menu are loaded again. Both caches are emptied
 * by one recursive walk, which differs only in whether subfolders are removed and which are left
 * alone. The folders come from the environment, and an empty folder name makes the action do
 * nothing. The menu refresh goes through the main frame, whose own part of the work is defined at
 * the end.
 */
#include "xfCacheManagementDlg.h"

#include "xfCommandListRefresh.h"
#include "xfEnvironmentServices.h"
#include "xfFileHelpers.h"
#include "xfMainFrame.h"
#include "xfMenuModel.h"
#include "xfResourceString.h"
#include "xfText.h"
#include "xfWaitCursor.h"
#include "xfWinApp.h"
#include "xfWorkspaceWindow.h"
#include "za400UIEnvironmentControl.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Box {
    int controlId;
    unsigned stringId;
    const wchar_t* text;
};

// The constructor makes the check boxes in this order and OnInitDialog gives them their captions.
// A new entry also needs its own branch in OnExecute.
constexpr Box kBoxes[] = {
    {xfCacheManagementDlg::kRefreshMenuId, 58038, L"Aggiorna menu"},
    {xfCacheManagementDlg::kRefreshCommandsId, 58039, L"Aggiorna lista comandi"},
    {xfCacheManagementDlg::kEmptyObjectsId, 58040, L"Svuota objects cache"},
    {xfCacheManagementDlg::kEmptyUserId, 58041, L"Svuota cache utente"},
};

// The folders of the user cache that keep their files: the grid and command settings, the data
// interceptor's files.
bool IsKeptFolder(const fs::path& folder) {
    // Only the last part of the path is compared, so a folder of this name is kept at any depth.
    // "Settings" matches as well, being upper-cased first.
    const std::wstring name = xfAsciiUpper(xfFromPath(folder.filename()));
    return name == L"SETTINGS" || name == L"KVDATAINTERCEPTOR";
}

// The entries of a folder, read before any is deleted; none when it cannot be entered.
std::vector<fs::path> Entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    // The list is complete before the caller deletes, since it is unspecified whether an iterator
    // sees changes made to the folder meanwhile. An error on the way ends the loop, and the
    // entries read so far are still returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    return entries;
}

// Deletes the files below the folder; `removeFolders` removes each subfolder after its content, `keep`
// names the subfolders that are not entered. A link is an entry of its own: removed, never followed.
void EmptyFolder(const fs::path& folder, bool removeFolders, bool (*keep)(const fs::path&)) {
    for (const fs::path& entry : Entries(folder)) {
        std::error_code ec;
        // The status of the entry itself: a link to a folder does not count as a directory, so it
        // reaches the plain removal below and its target stays untouched.
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (ec) {
            continue;
        }
        if (fs::is_directory(status)) {
            // Asked for directories only; a plain file named SETTINGS is deleted like others.
            if (keep != nullptr && keep(entry)) {
                continue;
            }
            EmptyFolder(entry, removeFolders, keep);
            if (removeFolders) {
                // This removes only an empty folder. If something inside could not be deleted, the
                // folder stays and the walk goes on with the next entry.
                fs::remove(entry, ec);
            }
            continue;
        }
        fs::remove(entry, ec);
    }
}

} // namespace

void xfEmptyObjectsCache(const fs::path& folder) {
    if (!folder.empty()) {
        EmptyFolder(folder, true, nullptr);
    }
}

void xfEmptyUserCache(const fs::path& folder) {
    if (!folder.empty()) {
        EmptyFolder(folder, false, &IsKeptFolder);
    }
}

xfCacheManagementDlg::xfCacheManagementDlg(xfMainFrame* frame, QWidget* parent)
    : xfBaseDialog(kTemplateId, parent), m_frame(frame) {
    SetCaptionText(L"Gestione cache");
    auto* group = new QGroupBox(this);
    group->setProperty("controlId", kOptionsId);
    auto* options = new QVBoxLayout(group);
    for (const Box& box : kBoxes) {
        QCheckBox* check = AddBox(box.controlId);
        check->setParent(group);
        options->addWidget(check);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* execute = buttons->addButton(QStringLiteral("Esegui"), QDialogButtonBox::AcceptRole);
    execute->setProperty("controlId", kIdOk);
    // Qt makes a focused auto-default button the one that Enter presses; without this line, moving
    // the focus here would let Enter start the deletion.
    execute->setAutoDefault(false);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setProperty("controlId", kIdCancel);
    // Enter alone cancels.
    cancel->setDefault(true);
    // The box's accepted signal is left unconnected, so OnExecute alone decides whether the dialog
    // closes.
    connect(execute, &QPushButton::clicked, this, [this] { OnExecute(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

QCheckBox* xfCacheManagementDlg::AddBox(int controlId) {
    auto* check = new QCheckBox(this);
    check->setProperty("controlId", controlId);
    check->setChecked(false);
    return check;
}

bool xfCacheManagementDlg::OnInitDialog() {
    // The check boxes and the group have no text until the captions are set here.
    xfBaseDialog::OnInitDialog();
    setWindowTitle(QString::fromStdWString(xfLoadString(59007, L"Gestione cache")));
    for (const Box& box : kBoxes) {
        SetItemText(box.controlId, box.stringId, box.text);
    }
    SetItemText(kIdOk, 58036, L"Esegui");
    SetItemText(kOptionsId, 58037, L"Opzioni");
    return true;
}

int xfCacheManagementDlg::Checked(int controlId) const {
    const auto* check = qobject_cast<const QCheckBox*>(GetDlgItem(controlId));
    // A control that is not found or is no check box counts as not ticked.
    return check != nullptr && check->isChecked() ? 1 : 0;
}

void xfCacheManagementDlg::OnExecute() {
    // All four ticks are read before any work starts, and the getters still report them after the
    // dialog has closed.
    m_refreshMenu = Checked(kRefreshMenuId);
    m_refreshCommandList = Checked(kRefreshCommandsId);
    m_emptyObjectsCache = Checked(kEmptyObjectsId);
    m_emptyUserCache = Checked(kEmptyUserId);
    if (m_refreshMenu == 0 && m_refreshCommandList == 0 && m_emptyObjectsCache == 0 && m_emptyUserCache == 0) {
        (void)xfStringMessageBox(kMsgNoOption, kTextNoOption, xfMsgIcon::Information);
        return;
    }
    // Emptying comes before loading, so that files a refresh may write into these folders are not
    // deleted right after.
    if (m_emptyObjectsCache != 0) {
        EmptyObjectsCache();
    }
    if (m_emptyUserCache != 0) {
        EmptyUserCache();
    }
    if (m_refreshCommandList != 0) {
        // Any window in the MDI area counts, even with no session open; without a frame the answer
        // is false.
        const bool sessions = m_frame != nullptr && (m_frame->GetOpenSessionCount() > 0 ||
                                                     !m_frame->GetMdiArea()->subWindowList().isEmpty());
        (void)RefreshCommandList(sessions);
    }
    if (m_refreshMenu != 0) {
        RefreshMenu();
    }
    accept();
}

int xfCacheManagementDlg::RefreshCommandList(bool sessionWindowsOpen) {
    return xfRefreshCommandList(sessionWindowsOpen);
}

void xfCacheManagementDlg::EmptyObjectsCache() {
    za400EnvironmentControl* env = xfGetEnvironment();
    // Without an environment the name stays empty and nothing is touched.
    const std::wstring folder = env != nullptr ? env->GetObjectsCacheDirectory() : std::wstring();
    if (folder.empty()) {
        return;
    }
    xfWaitCursor wait;
    xfEmptyObjectsCache(xfToPath(folder));
}

void xfCacheManagementDlg::EmptyUserCache() {
    za400EnvironmentControl* env = xfGetEnvironment();
    // The user cache is the environment's XML directory.
    const std::wstring folder = env != nullptr ? env->GetXmlDirectory() : std::wstring();
    if (folder.empty()) {
        return;
    }
    xfWaitCursor wait;
    xfEmptyUserCache(xfToPath(folder));
}

void xfCacheManagementDlg::RefreshMenu() {
    if (m_frame != nullptr) {
        m_frame->RefreshUserMenu();
    }
}

// cache management: the user menu downloaded again and shown in the workspace window
void xfMainFrame::RefreshUserMenu() {
    // The frame can be asked before it has an environment; there is then no menu to load.
    if (m_environment == nullptr) {
        return;
    }
    xfWaitCursor wait;
    ReloadWorkspaceMenu(true, true);
}
