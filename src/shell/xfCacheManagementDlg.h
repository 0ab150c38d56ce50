#pragma once
// The cache management: refreshes what the client keeps of the host (the user menu, the application's
// command list) and empties the local caches (the objects cache, the user's host folder).
#include "xfBaseDialog.h"

#include <filesystem>

class QCheckBox;
class xfMainFrame;

// Deletes every file in the folder and in its subfolders at any depth and removes every subfolder after
// its content; the folder itself stays. Links are removed, never followed; what cannot be deleted or
// entered is skipped. The current folder of the process is never changed.
void xfEmptyObjectsCache(const std::filesystem::path& folder);
// Deletes every file in the folder and in its subfolders, except inside the subfolders named "SETTINGS"
// or "KVDATAINTERCEPTOR" (in any case), which are not entered; no folder is removed. Links are removed,
// never followed.
void xfEmptyUserCache(const std::filesystem::path& folder);

class xfCacheManagementDlg : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2173;
    static constexpr int kRefreshMenuId = 7048;
    static constexpr int kRefreshCommandsId = 7197;
    static constexpr int kEmptyObjectsId = 7196;
    static constexpr int kEmptyUserId = 7198;
    static constexpr int kOptionsId = 7288;
    static constexpr unsigned kMsgNoOption = 57369;
    static constexpr const wchar_t* kTextNoOption = L"Selezionare un'opzione.";

    // The frame whose user menu a refresh loads again (may be null: the menu is then not refreshed).
    explicit xfCacheManagementDlg(xfMainFrame* frame, QWidget* parent = nullptr);

    // "Esegui": the ticked actions in the order objects cache, user cache, command list, menu, then the
    // dialog closes with OK; with none ticked 57369 and the dialog stays.
    void OnExecute();

    // The command list loaded again from the host (also run by a company change).
    static int RefreshCommandList(bool sessionWindowsOpen);

    [[nodiscard]] int GetRefreshMenu() const { return m_refreshMenu; }
    [[nodiscard]] int GetRefreshCommandList() const { return m_refreshCommandList; }
    [[nodiscard]] int GetEmptyObjectsCache() const { return m_emptyObjectsCache; }
    [[nodiscard]] int GetEmptyUserCache() const { return m_emptyUserCache; }

protected:
    bool OnInitDialog() override;

private:
    QCheckBox* AddBox(int controlId);
    [[nodiscard]] int Checked(int controlId) const;
    void EmptyObjectsCache();
    void EmptyUserCache();
    void RefreshMenu();

    xfMainFrame* m_frame;
    int m_refreshMenu = 0;
    int m_refreshCommandList = 0;
    int m_emptyObjectsCache = 0;
    int m_emptyUserCache = 0;
};
