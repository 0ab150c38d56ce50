/*
 * Shows the application menu as a tree and lets the user search it and start entries by keyboard
 * or mouse. The model owns the nodes, tree items point into it, and the window's result list
 * points at tree items, so a rebuild drops the results, then the items, before the model loads
 * again. An event filter on the child widgets brings Enter and the arrows to the search logic.
 * What Enter does depends on the search field, the current item and the current result; an entry
 * that is started ends in the callback the window hands down to the tree.
 */
#include "xfWorkspaceWindow.h"

#include "xfMainFrame.h"
#include "xfMenuModel.h"
#include "xfMenuTreeBitmaps.h"
#include "xfResourceString.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace {

constexpr unsigned kMsgSearch = 57462;
constexpr const wchar_t* kTextSearch = L"Cerca";
constexpr unsigned kMsgNext = 57463;
constexpr const wchar_t* kTextNext = L"Successivo";
constexpr const char* kControlIdProperty = "controlId";
constexpr const char* kColumnTitle = "        MENU        ";
constexpr QRgb kTreeTextColour = 0xFF0000FF;

// The search field and its button above the tree, in pixels from the window's top left corner.
constexpr QRect kSearchFieldRect{5, 5, 230, 20};
constexpr QRect kSearchButtonRect{245, 5, 100, 20};
constexpr int kTabWindowTop = 35;

xfMenuPropertiesHook g_propertiesHook;

// An item of the menu tree: its node and its image, kept in the item itself so that a menu of thousands of
// entries costs no more than the captions.
class xfMenuItem final : public QTreeWidgetItem {
public:
    // Qt keeps the type numbers below UserType (1000) for itself; 1000 + 7024 = 8024 marks the
    // items that MenuItem may cast down.
    static constexpr int kType = QTreeWidgetItem::UserType + 7024;

    xfMenuItem(xfMenuNode& node, int image)
        : QTreeWidgetItem(kType), m_node(&node), m_image(image), m_caption(QString::fromStdWString(node.TEXT)) {}

    [[nodiscard]] QVariant data(int column, int role) const override {
        if (column == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole) {
                return m_caption;
            }
            if (role == Qt::DecorationRole) {
                return xfMenuTreeIcon(m_image);
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    [[nodiscard]] xfMenuNode* Node() const { return m_node; }
    [[nodiscard]] int Image() const { return m_image; }
    [[nodiscard]] const QString& Caption() const { return m_caption; }
    // The image number doubles as the open state: expanding adds 1 and collapsing takes it off
    // again, so each step has to be matched by its opposite. emitDataChanged makes the view fetch
    // the icon again.
    void MoveImage(int step) {
        m_image += step;
        emitDataChanged();
    }

private:
    xfMenuNode* m_node;
    int m_image;
    QString m_caption;
};

// Checks the type tag before the static cast and gives null for a null or foreign item.
xfMenuItem* MenuItem(const QTreeWidgetItem* item) {
    return item != nullptr && item->type() == xfMenuItem::kType
               ? static_cast<xfMenuItem*>(const_cast<QTreeWidgetItem*>(item))
               : nullptr;
}

bool HasShortcutAttributes(const xfMenuNode& node) {
    return node.attributes != nullptr && !node.attributes->GetAttributes().IsEmpty();
}

bool IsFolderType(const xfMenuNode& node) {
    return node.TYPE == L"F" || node.TYPE == L"H";
}

// The shortcut variant needs attributes that are present and not empty. The result is the closed
// image from which MoveImage counts, and IsRunnable reads it back to tell an entry from a folder.
int ImageFor(const xfMenuNode& node) {
    if (IsFolderType(node)) {
        return HasShortcutAttributes(node) ? xfMenuView::FolderShortcutImage : xfMenuView::FolderImage;
    }
    return HasShortcutAttributes(node) ? xfMenuView::EntryShortcutImage : xfMenuView::EntryImage;
}

bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

void xfSetMenuPropertiesHook(xfMenuPropertiesHook hook) {
    g_propertiesHook = std::move(hook);
}

// ---------------------------------------------------------------------------
// The tree

xfMenuView::xfMenuView(za400EnvironmentControl* environment, QWidget* parent)
    : QTreeWidget(parent), m_environment(environment), m_model(std::make_unique<xfMenuModel>()) {
    setProperty(kControlIdProperty, kControlId);
    setObjectName(QStringLiteral("MenuView"));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::AlternateBase, Qt::white);
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::Text, QColor::fromRgb(kTreeTextColour));
    setPalette(colours);
    setColumnCount(1);
    setHeaderLabels({QString::fromLatin1(kColumnTitle)});
    header()->setStretchLastSection(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    // Connected before LoadAndFill runs below: that call expands the first item, and its image has
    // to move with it, or its first collapse would leave the image one too low.
    connect(this, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
        if (xfMenuItem* menuItem = MenuItem(item)) {
            menuItem->MoveImage(1);
        }
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        if (xfMenuItem* menuItem = MenuItem(item)) {
            menuItem->MoveImage(-1);
        }
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (IsRunnable(item)) {
            (void)RunItem(item);
        }
    });
    // The first loading: the menu file the sign-on recorded, else the local menu.
    const std::wstring file = m_environment != nullptr ? m_environment->GetMenuFile() : std::wstring();
    LoadAndFill(file);
}

xfMenuView::~xfMenuView() {
    // The items point into the model: they go first.
    clear();
}

void xfMenuView::LoadAndFill(const std::wstring& path) {
    // The items hold raw node pointers, so they go before the model loads and may free the nodes.
    clear();
    if (!path.empty()) {
        (void)m_model->LoadFile(path);
        m_menuFile = path;
    } else if (xfGetEnvironment() != nullptr) {
        (void)m_model->LoadLocalMenu(false);
        m_menuFile = m_model->GetCacheFile();
    }
    QList<QTreeWidgetItem*> topLevel;
    topLevel.reserve(static_cast<qsizetype>(m_model->GetNodes().size()));
    for (const auto& node : m_model->GetNodes()) {
        auto* item = new xfMenuItem(*node, ImageFor(*node));
        for (const auto& child : node->children) {
            AddNode(*child, item);
        }
        topLevel.append(item);
    }
    // Added in one go, while the items are still outside the view, so the view lays them out once.
    addTopLevelItems(topLevel);
    if (QTreeWidgetItem* first = topLevelItem(0)) {
        first->setExpanded(true);
    }
    setRootIsDecorated(true);
}

void xfMenuView::AddNode(xfMenuNode& node, QTreeWidgetItem* parent) {
    auto* item = new xfMenuItem(node, ImageFor(node));
    parent->addChild(item);
    for (const auto& child : node.children) {
        AddNode(*child, item);
    }
}

void xfMenuView::RebuildTree() {
    // The search's results point at the items that go now.
    if (m_onRebuild) {
        // The window's handler also marks the search text as changed, so the next press of the
        // button searches the new tree instead of stepping through an empty list.
        m_onRebuild();
    }
    clear();
    // A company change may have brought another menu: the environment names the file it loaded last.
    std::wstring file = m_environment != nullptr ? m_environment->GetMenuFile() : std::wstring();
    if (file.empty()) {
        file = m_menuFile;
    }
    LoadAndFill(file);
}

int xfMenuView::RunSelectedItem() {
    return RunItem(currentItem());
}

// Returns 1 when the callback was called and 0 otherwise, whatever the run itself does; with an
// empty search field OnEnter uses this to decide whether Enter was used up.
int xfMenuView::RunItem(QTreeWidgetItem* item) {
    xfMenuItem* menuItem = MenuItem(item);
    if (menuItem == nullptr || !IsRunnable(menuItem) || !m_run) {
        return 0;
    }
    // The callback may open a session that rebuilds the tree: it gets a copy of itself to run.
    const xfMenuRunCallback run = m_run;
    run(*menuItem->Node());
    // Neither the item nor its node may be read after the run, since a rebuild inside it deletes
    // the items.
    return 1;
}

QTreeWidgetItem* xfMenuView::ItemOf(const xfMenuNode* node) const {
    if (node == nullptr) {
        return nullptr;
    }
    for (QTreeWidgetItemIterator it(const_cast<xfMenuView*>(this)); *it != nullptr; ++it) {
        if (NodeOf(*it) == node) {
            return *it;
        }
    }
    return nullptr;
}

xfMenuNode* xfMenuView::NodeOf(const QTreeWidgetItem* item) {
    const xfMenuItem* menuItem = MenuItem(item);
    return menuItem != nullptr ? menuItem->Node() : nullptr;
}

int xfMenuView::ImageOf(const QTreeWidgetItem* item) {
    const xfMenuItem* menuItem = MenuItem(item);
    return menuItem != nullptr ? menuItem->Image() : -1;
}

// Judged by the current image number, not by the node's TYPE, so a change to the image constants
// or to MoveImage also changes what can be run.
bool xfMenuView::IsRunnable(const QTreeWidgetItem* item) {
    const int image = ImageOf(item);
    return image == EntryImage || image == EntryShortcutImage;
}

void xfMenuView::BeginBatch() {
    // With a layout pending, QTreeView's expand and collapse only record the state and send their
    // signals; the rows are laid out once afterwards. Without this, each opening during a search
    // could lay out the view.
    scheduleDelayedItemsLayout();
}

void xfMenuView::ExpandItem(QTreeWidgetItem* item) {
    if (item != nullptr && !item->isExpanded()) {
        expand(indexFromItem(item));
    }
}

void xfMenuView::CollapseItem(QTreeWidgetItem* item) {
    if (item != nullptr && item->isExpanded()) {
        collapse(indexFromItem(item));
    }
}

// Children are closed before their parent, so reopening the item later shows its subfolders
// closed. A collapsed child is entered too when it has children, because items below it can still
// be marked open.
void xfMenuView::CollapseBranch(QTreeWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->isExpanded() || child->childCount() > 0) {
            CollapseBranch(child);
        }
    }
    CollapseItem(item);
}

void xfMenuView::contextMenuEvent(QContextMenuEvent* event) {
    const xfMenuNode* node = NodeOf(itemAt(event->pos()));
    if (node != nullptr && !node->SRTCT.empty() && node->attributes != nullptr && g_propertiesHook) {
        const xfMenuPropertiesHook hook = g_propertiesHook;
        hook(this, node->LIB, node->SRTCT);
        event->accept();
        return;
    }
    QTreeWidget::contextMenuEvent(event);
}

// ---------------------------------------------------------------------------
// The workspace window

xfWorkspaceWindow::xfWorkspaceWindow(za400EnvironmentControl* environment, QWidget* parent)
    : QWidget(parent), m_environment(environment) {
    setObjectName(QStringLiteral("WorkspaceWindow"));
    m_tabs = new QTabWidget(this);
    m_tabs->setProperty(kControlIdProperty, kTabWindowId);
    m_tabs->setTabPosition(QTabWidget::South);
    m_tree = new xfMenuView(environment, m_tabs);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("MenuSearch"));
    m_searchField->setProperty(kControlIdProperty, kSearchFieldId);
    m_searchField->setFrame(true);
    m_searchField->setTextMargins(1, 1, 1, 1);
    m_searchButton = new QPushButton(QString::fromStdWString(xfLoadString(kMsgSearch, kTextSearch)), this);
    m_searchButton->setObjectName(QStringLiteral("MenuSearchButton"));
    m_searchButton->setProperty(kControlIdProperty, kSearchButtonId);
    m_searchButton->setAutoDefault(false);
    m_tabs->addTab(m_tree, xfMenuTabIcon(), QStringLiteral("Menu"));
    m_tabs->setCurrentIndex(0);
    // right() of a QRect is left + width - 1, so the least width is 245 + 100 - 1 + 1 = 345; the
    // least height is 35 + 60 = 95.
    setMinimumSize(kSearchButtonRect.right() + 1, kTabWindowTop + 60);

    connect(m_searchField, &QLineEdit::textChanged, this, [this] { OnSearchTextChanged(); });
    connect(m_searchButton, &QPushButton::clicked, this, [this] { OnSearchButton(); });
    m_tree->SetRebuildHandler([this] {
        ClearResults();
        OnSearchTextChanged();
    });
    // Every key pressed inside the window passes here first.
    for (QWidget* child : std::initializer_list<QWidget*>{m_searchField, m_searchButton, m_tree, m_tabs}) {
        child->installEventFilter(this);
    }
}

xfWorkspaceWindow::~xfWorkspaceWindow() = default;

xfWorkspaceWindow* xfWorkspaceWindow::Of(const xfMainFrame& frame) {
    QDockWidget* dock = frame.GetWorkspaceWindow();
    return dock == nullptr ? nullptr : qobject_cast<xfWorkspaceWindow*>(dock->widget());
}

void xfWorkspaceWindow::SetRunCallback(xfMenuRunCallback callback) {
    m_tree->SetRunCallback(std::move(callback));
}

void xfWorkspaceWindow::RebuildTree() {
    m_tree->RebuildTree();
}

void xfWorkspaceWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_searchField->setGeometry(kSearchFieldRect);
    m_searchButton->setGeometry(kSearchButtonRect);
    // The tabs take what is left under the search row: a height of 400 gives 365. Below 35 the
    // difference would be negative, so it stops at 0.
    m_tabs->setGeometry(0, kTabWindowTop, width(), std::max(0, height() - kTabWindowTop));
}

void xfWorkspaceWindow::OnSearchTextChanged() {
    m_searchButton->setText(QString::fromStdWString(xfLoadString(kMsgSearch, kTextSearch)));
    m_searchTextChanged = true;
}

void xfWorkspaceWindow::OnSearchButton() {
    if (m_searchTextChanged) {
        Search();
    } else {
        NextResult();
    }
}

void xfWorkspaceWindow::ClearResults() {
    m_results.clear();
    m_currentResult = 0;
    m_firstMatchPending = true;
}

void xfWorkspaceWindow::Search() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ClearResults();
    const QString text = m_searchField->text().trimmed();
    if (!text.isEmpty()) {
        // Split at every blank: two in a row give an empty word, which every caption holds.
        const QStringList words = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        m_tree->BeginBatch();
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            // The walk tests the children of the top-level items and what lies below them; the
            // captions of the top level itself are not matched.
            SearchChildren(m_tree->topLevelItem(i), words);
        }
        // The first match becomes current once the walk is over: making it current lays the view out,
        // which would make every later opening of the walk lay it out again.
        if (!m_results.empty()) {
            ShowResult(m_results.front());
        }
    }
    m_searchTextChanged = false;
    m_searchButton->setText(QString::fromStdWString(xfLoadString(kMsgNext, kTextNext)));
    QApplication::restoreOverrideCursor();
}

// Depth first, parent before children, so m_results lists the matches from the top of the tree to
// the bottom, the order in which the arrows step. Every word has to occur in the caption, in any
// order and any case: "sales list" finds "List of Sales".
void xfWorkspaceWindow::SearchChildren(QTreeWidgetItem* parent, const QStringList& words) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (MenuItem(child) == nullptr) {
            continue;
        }
        // Closing the branch before going into it removes openings left by an earlier search or by
        // the user; AddResult then opens only the way to the new matches.
        if (child->isExpanded()) {
            m_tree->CollapseBranch(child);
        }
        const QString& caption = static_cast<xfMenuItem*>(child)->Caption();
        const bool match = std::all_of(words.cbegin(), words.cend(), [&caption](const QString& word) {
            return caption.contains(word, Qt::CaseInsensitive);
        });
        if (match) {
            AddResult(child);
        }
        if (child->childCount() > 0) {
            SearchChildren(child, words);
        }
    }
}

void xfWorkspaceWindow::AddResult(QTreeWidgetItem* item) {
    m_results.push_back(item);
    // The climb can stop at the first open parent. Below the top level the walk closes each item
    // before going into it, so one that is open was opened for an earlier match, which also opened
    // everything above it.
    for (QTreeWidgetItem* up = item->parent(); up != nullptr && !up->isExpanded(); up = up->parent()) {
        m_tree->ExpandItem(up);
    }
    m_firstMatchPending = false;
}

void xfWorkspaceWindow::ShowResult(QTreeWidgetItem* item) {
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
}

void xfWorkspaceWindow::NextResult() {
    if (m_results.empty()) {
        return;
    }
    m_currentResult = (m_currentResult + 1) % static_cast<int>(m_results.size());
    // The result becomes the current item, so that Enter runs the entry the user sees marked.
    ShowResult(m_results[static_cast<std::size_t>(m_currentResult)]);
}

void xfWorkspaceWindow::PreviousResult() {
    if (m_results.empty()) {
        return;
    }
    const int count = static_cast<int>(m_results.size());
    // Adding count keeps the left side from going negative: at index 0 of 3, (0 + 3 - 1) % 3 = 2.
    // Without it C++ would give -1 % 3 = -1, which is no index.
    m_currentResult = (m_currentResult + count - 1) % count;
    ShowResult(m_results[static_cast<std::size_t>(m_currentResult)]);
}

// Puts an opened item's children right behind it in the result list, so Down goes into them next.
// With results A, B, C, B current and children x and y, the list becomes A, B, x, y, C and the
// index stays on B. The list must not be empty, which OnEnter checks before calling.
void xfWorkspaceWindow::InsertChildResults(QTreeWidgetItem* item) {
    std::vector<QTreeWidgetItem*> children;
    children.reserve(static_cast<std::size_t>(item->childCount()));
    for (int i = 0; i < item->childCount(); ++i) {
        children.push_back(item->child(i));
    }
    const auto at = m_results.begin() + m_currentResult + 1;
    m_results.insert(at, children.begin(), children.end());
}

// True means Enter is used up; false leaves the key to the widget that was to receive it.
bool xfWorkspaceWindow::OnEnter() {
    QTreeWidgetItem* current = m_tree->currentItem();
    const xfMenuNode* node = xfMenuView::NodeOf(current);
    if (m_searchField->text().isEmpty()) {
        if (node == nullptr) {
            return false;
        }
        // Without a search text Enter works on the current item alone: an "F" item opens or
        // closes, and another is handed to RunSelectedItem when it is open or has no children.
        if (node->TYPE == L"F") {
            if (current->isExpanded()) {
                m_tree->CollapseItem(current);
            } else {
                m_tree->ExpandItem(current);
            }
            return true;
        }
        if (current->isExpanded() || current->childCount() == 0) {
            return m_tree->RunSelectedItem() != 0;
        }
        return false;
    }
    // The first Enter after a change of text only searches; the next one acts on the first match,
    // which Search made current.
    if (m_searchTextChanged) {
        Search();
        return true;
    }
    // After a search Enter is always used up.
    if (m_results.empty() || node == nullptr) {
        return true;
    }
    QTreeWidgetItem* result = m_results[static_cast<std::size_t>(m_currentResult)];
    // The user has moved off the current result, so Enter goes by the marked item and the result
    // list stays as it is.
    if (current != result) {
        (void)m_tree->RunSelectedItem();
        return true;
    }
    if (node->TYPE != L"F") {
        if (current->isExpanded() || current->childCount() == 0) {
            (void)m_tree->RunSelectedItem();
        } else {
            m_tree->ExpandItem(current);
            InsertChildResults(current);
        }
    } else if (!current->isExpanded()) {
        // Reached only while the folder is closed: a second Enter on the open folder does not put
        // its children into the results again.
        m_tree->ExpandItem(current);
        if (current->childCount() > 0) {
            InsertChildResults(current);
        }
    }
    return true;
}

bool xfWorkspaceWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Runs before the key reaches the field, so the press that deletes the last character still
    // finds the results; they go with the next key.
    if (m_searchField->text().isEmpty()) {
        ClearResults();
    }
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down;
    // An arrow pressed outside the tree moves the focus there and marks the first top-level item.
    // If there are results, the step further down then marks one of them instead.
    if (arrow && !m_tree->hasFocus()) {
        m_tree->setFocus(Qt::OtherFocusReason);
        if (QTreeWidgetItem* first = m_tree->topLevelItem(0)) {
            m_tree->setCurrentItem(first);
        }
    }
    if (IsEnterKey(key)) {
        return OnEnter();
    }
    if (arrow && !m_results.empty()) {
        if (key == Qt::Key_Down) {
            NextResult();
        } else {
            PreviousResult();
        }
        // Used up here, so that the tree does not also move its current item by a row. Without
        // results the key goes on to the watched widget.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
