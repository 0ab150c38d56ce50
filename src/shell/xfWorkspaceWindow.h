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
#include <string>
#include <vector>

class QContextMenuEvent;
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

// What the right click on an entry with a shortcut opens: the help entries' properties of the node's library
// and shortcut. Empty until the help properties dialog is there; the tests set and reset it.
using xfMenuPropertiesHook =
    std::function<void(QWidget* parent, const std::wstring& library, const std::wstring& shortcut)>;
void xfSetMenuPropertiesHook(xfMenuPropertiesHook hook);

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

    // Removes every item, resets the search, loads the model again (the environment's current menu file,
    // else the file it was loaded from) and shows it with the first top-level item expanded.
    void RebuildTree();
    // Runs the current item when it is an entry and a callback is set: 1, else 0.
    int RunSelectedItem();
    // Runs the item's node when the item is an entry and a callback is set: 1, else 0.
    int RunItem(QTreeWidgetItem* item);

    [[nodiscard]] xfMenuModel& GetModel() { return *m_model; }
    [[nodiscard]] const std::wstring& GetMenuFile() const { return m_menuFile; }
    // The item showing the node, or nullptr.
    [[nodiscard]] QTreeWidgetItem* ItemOf(const xfMenuNode* node) const;
    // The node an item shows, or nullptr for an item of another kind.
    [[nodiscard]] static xfMenuNode* NodeOf(const QTreeWidgetItem* item);
    // The item's image in the strip; -1 for an item of another kind.
    [[nodiscard]] static int ImageOf(const QTreeWidgetItem* item);
    // Entries are runnable: images 2 and 10 (a closed entry).
    [[nodiscard]] static bool IsRunnable(const QTreeWidgetItem* item);

    // Opens and closes items as the user would (the image follows through the view's signals); the search
    // calls them many times in a row, so they only record the state until the next layout.
    void ExpandItem(QTreeWidgetItem* item);
    void CollapseItem(QTreeWidgetItem* item);
    // Closes the item and everything below it.
    void CollapseBranch(QTreeWidgetItem* item);
    // The search's many openings and closings follow: the view lays itself out once, afterwards.
    void BeginBatch();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void LoadAndFill(const std::wstring& path);
    void AddNode(xfMenuNode& node, QTreeWidgetItem* parent);

    za400EnvironmentControl* m_environment;
    std::unique_ptr<xfMenuModel> m_model;
    std::wstring m_menuFile;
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
    // The items found by the last search, in tree order (with the children an Enter added).
    [[nodiscard]] const std::vector<QTreeWidgetItem*>& GetResults() const { return m_results; }
    [[nodiscard]] int GetCurrentResult() const { return m_currentResult; }
    [[nodiscard]] bool IsSearchTextChanged() const { return m_searchTextChanged; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnSearchTextChanged();
    void OnSearchButton();
    void ClearResults();
    void SearchChildren(QTreeWidgetItem* parent, const QStringList& words);
    void AddResult(QTreeWidgetItem* item);
    // Enter in the tree or the field; true when the key is used up.
    bool OnEnter();
    // Puts the item's children into the results right after the current one.
    void InsertChildResults(QTreeWidgetItem* item);
    // The item becomes the current, selected one and is scrolled into view.
    void ShowResult(QTreeWidgetItem* item);

    za400EnvironmentControl* m_environment;
    QTabWidget* m_tabs = nullptr;
    xfMenuView* m_tree = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_searchButton = nullptr;
    bool m_searchTextChanged = true;
    bool m_firstMatchPending = true;
    std::vector<QTreeWidgetItem*> m_results;
    int m_currentResult = 0;
};
