#pragma once
// The workspace window: the main frame's docked "Workspace" holding the user's host menu as a tree, with a
// search field and its button above it. An entry of the tree runs on a double click or Enter, through the
// run callback the frame gives (the frame's menu-entry command); folders only open and close. The search
// finds the entries whose captions hold every typed word (case ignored), opens the branches that lead to
// them and walks from one to the next with the button, Enter or the arrow keys.
//
// The frame makes the window in its creation and reaches it with `xfWorkspaceWindow::Of(frame)`; a company
// change (or the cache management) calls `RebuildTree` to show the menu loaded again.
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;
class xfMainFrame;
class xfMenuModel;
class xfMenuNode;
class za400EnvironmentControl;

// What runs a menu entry: the frame's menu-entry command with the entry's node.
using xfMenuRunCallback = std::function<void(xfMenuNode& node)>;

class xfMenuView final : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 7024;
    // The item images of the strip: folders (types "F", "H") and entries, each with or without shortcut
    // attributes; an expanded item shows the next image.
    enum Image { FolderImage = 0, EntryImage = 2, FolderShortcutImage = 8, EntryShortcutImage = 10 };

    // The view loads the menu at once: the environment's menu file, else the local menu.
    explicit xfMenuView(za400EnvironmentControl* environment, QWidget* parent = nullptr);
    ~xfMenuView() override;
    xfMenuView(const xfMenuView&) = delete;
    xfMenuView& operator=(const xfMenuView&) = delete;

    void SetRunCallback(xfMenuRunCallback callback) { m_run = std::move(callback); }
    // Called before a rebuild empties the tree: the window's search forgets its results.
    void SetRebuildHandler(std::function<void()> handler) { m_onRebuild = std::move(handler); }

    // Removes every item, resets the search, loads the model again from its file and shows it with the
    // first top-level item expanded.
    void RebuildTree();
    // Runs the selected (current) item when it is an entry and a callback is set: 1, else 0.
    int RunSelectedItem();
    // Runs the item's node when the item is an entry and a callback is set.
    int RunItem(QTreeWidgetItem* item);

    [[nodiscard]] xfMenuModel& GetModel() { return *m_model; }
    [[nodiscard]] const std::wstring& GetMenuFile() const { return m_menuFile; }
    [[nodiscard]] QTreeWidgetItem* ItemOf(const xfMenuNode* node) const;
    [[nodiscard]] static xfMenuNode* NodeOf(const QTreeWidgetItem* item);
    [[nodiscard]] static int ImageOf(const QTreeWidgetItem* item);
    [[nodiscard]] static bool IsRunnable(const QTreeWidgetItem* item);

private:
    void LoadAndFill(bool fromEnvironment);
    void AddNode(xfMenuNode& node, QTreeWidgetItem* parent);

    za400EnvironmentControl* m_environment;
    std::unique_ptr<xfMenuModel> m_model;
    std::wstring m_menuFile;
    std::unordered_map<const xfMenuNode*, QTreeWidgetItem*> m_items;
    xfMenuRunCallback m_run;
    std::function<void()> m_onRebuild;
};

class xfWorkspaceWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchFieldId = 7108;
    static constexpr int kSearchButtonId = 7109;
    static constexpr int kTabWindowId = 0xE900;

    xfWorkspaceWindow(za400EnvironmentControl* environment, QWidget* parent = nullptr);
    ~xfWorkspaceWindow() override;

    // The frame's workspace window, or nullptr before the frame made it.
    [[nodiscard]] static xfWorkspaceWindow* Of(const xfMainFrame& frame);

    // What runs an entry of the tree (the frame's menu-entry command).
    void SetRunCallback(xfMenuRunCallback callback);
    // Shows the menu loaded again (the company change, the cache management).
    void RebuildTree();

    // The search: the first walk over the tree, then the next and previous result.
    void Search();
    void NextResult();
    void PreviousResult();

    [[nodiscard]] xfMenuView* GetMenuView() const { return m_tree; }
    [[nodiscard]] QLineEdit* GetSearchField() const { return m_searchField; }
    [[nodiscard]] QPushButton* GetSearchButton() const { return m_searchButton; }
    [[nodiscard]] QTabWidget* GetTabWindow() const { return m_tabs; }
    [[nodiscard]] const std::vector<xfMenuNode*>& GetResults() const { return m_results; }
    [[nodiscard]] int GetCurrentResult() const { return m_currentResult; }
    [[nodiscard]] bool IsSearchTextChanged() const { return m_searchTextChanged; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnSearchTextChanged();
    void OnSearchButton();

    za400EnvironmentControl* m_environment;
    QTabWidget* m_tabs = nullptr;
    xfMenuView* m_tree = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_searchButton = nullptr;
    bool m_searchTextChanged = true;
    bool m_firstMatchPending = true;
    std::vector<xfMenuNode*> m_results;
    int m_currentResult = 0;
};
