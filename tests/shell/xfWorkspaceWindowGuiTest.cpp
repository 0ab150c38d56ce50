// The workspace window: the user's menu as a tree under a search field. The search finds the entries whose
// captions hold every word, opens the way to them and walks from one to the next; Enter and a double click
// run entries through the frame's callback; folders open and close; a rebuild shows the menu loaded again.
#include "kvMainFrameFixture.h"
#include "xfMenuModel.h"
#include "xfWorkspaceWindow.h"

#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

namespace fs = std::filesystem;

// Two folders at the top; the first one's caption holds every word searched below, so that a top-level
// match would show.
constexpr const char* kMenu = R"(<?xml version="1.0" encoding="UTF-8"?>
<XFMDOC>
  <XFMNODE TYPE="F" TEXT="Ordini clienti vendite" KEY="TOP">
    <XFMNODE TYPE="F" TEXT="Vendite" KEY="SALES">
      <XFMNODE TYPE="P" TEXT="Gestione Ordini Clienti" KEY="ORDCLI">CALL PGM(KVDEMO/ORDCLI)</XFMNODE>
      <XFMNODE TYPE="P" TEXT="Ordini fornitori" KEY="ORDFOR">CALL PGM(KVDEMO/ORDFOR)</XFMNODE>
      <XFMNODE TYPE="P" TEXT="Listino" KEY="PRICES" LIB="KVDEMO" SRTCT="LISTINO">WRKPRC<ATTRS><ATTR XFATYP="2001">A</ATTR></ATTRS></XFMNODE>
    </XFMNODE>
    <XFMNODE TYPE="H" TEXT="Clienti" KEY="CUST" LIB="KVHELP" SRTCT="CLIENTI"><ATTRS><ATTR XFATYP="2001">A</ATTR></ATTRS>
      <XFMNODE TYPE="P" TEXT="Clienti - ordini aperti" KEY="CLIAPE">CALL PGM(KVDEMO/CLIAPE)</XFMNODE>
      <XFMNODE TYPE="P" TEXT="Anagrafica clienti" KEY="CLIANA">CALL PGM(KVDEMO/CLIANA)</XFMNODE>
    </XFMNODE>
  </XFMNODE>
  <XFMNODE TYPE="F" TEXT="Magazzino" KEY="STOCK">
    <XFMNODE TYPE="P" TEXT="Giacenze" KEY="GIAC" SRTCT="GIAC">WRKSTK</XFMNODE>
  </XFMNODE>
</XFMDOC>
)";

std::vector<std::wstring> Captions(const std::vector<QTreeWidgetItem*>& items) {
    std::vector<std::wstring> captions;
    for (const QTreeWidgetItem* item : items) {
        captions.push_back(xfMenuView::NodeOf(item)->TEXT);
    }
    return captions;
}

class WorkspaceWindow : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        xfSetEnvironment(env.get());
        menuFile = scratch.path() / "TREE.xml";
        std::ofstream(menuFile) << kMenu;
        env->SetMenuFile(xfFromPath(menuFile));
        window = std::make_unique<xfWorkspaceWindow>(env.get());
        window->SetRunCallback([this](xfMenuNode& node) { ran.push_back(node.KEY); });
        window->resize(360, 420);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        UIEnvironmentTest::TearDown();
    }

    xfMenuView& Tree() { return *window->GetMenuView(); }
    QLineEdit& Field() { return *window->GetSearchField(); }
    QTreeWidgetItem* Item(const wchar_t* caption) {
        for (QTreeWidgetItemIterator it(&Tree()); *it != nullptr; ++it) {
            if (xfMenuView::NodeOf(*it)->TEXT == caption) {
                return *it;
            }
        }
        ADD_FAILURE() << "no item " << QString::fromWCharArray(caption).toStdString();
        return nullptr;
    }
    std::wstring Current() {
        const xfMenuNode* node = xfMenuView::NodeOf(Tree().currentItem());
        return node != nullptr ? node->TEXT : L"<none>";
    }
    // Types the words into the search field and presses Enter there, as the user does.
    void SearchFor(const QString& text) {
        Field().setFocus();
        Field().clear();
        QTest::keyClicks(&Field(), text);
        QTest::keyClick(&Field(), Qt::Key_Return);
    }
    // A press and release, then the double click as the window system sends it (the second press comes as
    // the double click itself).
    void DoubleClick(QTreeWidgetItem* item) {
        Tree().scrollToItem(item);
        const QPoint at = Tree().visualItemRect(item).center();
        QWidget* viewport = Tree().viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        const QPointF global = viewport->mapToGlobal(QPointF(at));
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &twice);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
    // Every item below the top level is closed.
    bool AllCollapsedBelowTop() {
        for (QTreeWidgetItemIterator it(&Tree()); *it != nullptr; ++it) {
            if ((*it)->parent() != nullptr && (*it)->isExpanded()) {
                return false;
            }
        }
        return true;
    }

    fs::path menuFile;
    std::unique_ptr<xfWorkspaceWindow> window;
    std::vector<std::wstring> ran;
};

TEST_F(WorkspaceWindow, ShowsTheMenuUnderTheSearchFieldAtItsPlaces) {
    EXPECT_EQ(Field().geometry(), QRect(5, 5, 230, 20));
    EXPECT_EQ(window->GetSearchButton()->geometry(), QRect(245, 5, 100, 20));
    EXPECT_EQ(window->GetTabWindow()->geometry(), QRect(0, 35, 360, 420 - 35));
    EXPECT_EQ(Field().property("controlId").toInt(), 7108);
    EXPECT_EQ(window->GetSearchButton()->property("controlId").toInt(), 7109);
    EXPECT_EQ(Tree().property("controlId").toInt(), 7024);
    EXPECT_EQ(window->GetSearchButton()->text(), QStringLiteral("Cerca"));
    ASSERT_EQ(window->GetTabWindow()->count(), 1);
    EXPECT_EQ(window->GetTabWindow()->tabText(0), QStringLiteral("Menu"));
    EXPECT_FALSE(window->GetTabWindow()->tabIcon(0).isNull());
    EXPECT_EQ(Tree().headerItem()->text(0), QStringLiteral("        MENU        "));
    // The top level as the file has it, the first folder open.
    ASSERT_EQ(Tree().topLevelItemCount(), 2);
    EXPECT_TRUE(Tree().topLevelItem(0)->isExpanded());
    EXPECT_FALSE(Tree().topLevelItem(1)->isExpanded());
    EXPECT_EQ(Tree().topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(Tree().GetMenuFile(), xfFromPath(menuFile));
}

// The images: folders ("F", "H") 0, entries 2, each 8 more with shortcut attributes; open is one more.
TEST_F(WorkspaceWindow, ImagesFollowTheKindShortcutsAndOpening) {
    const struct {
        const wchar_t* caption;
        int image;
        bool runnable;
    } cases[] = {
        {L"Ordini clienti vendite", 1, false}, // open at the start
        {L"Vendite", 0, false},
        {L"Gestione Ordini Clienti", 2, true},
        {L"Listino", 10, true},
        {L"Clienti", 8, false},
        {L"Magazzino", 0, false},
        {L"Giacenze", 2, true}, // a shortcut without attributes is a plain entry
    };
    for (const auto& c : cases) {
        QTreeWidgetItem* item = Item(c.caption);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(xfMenuView::ImageOf(item), c.image) << QString::fromWCharArray(c.caption).toStdString();
        EXPECT_EQ(xfMenuView::IsRunnable(item), c.runnable) << QString::fromWCharArray(c.caption).toStdString();
        EXPECT_FALSE(item->icon(0).isNull());
    }
    QTreeWidgetItem* customers = Item(L"Clienti");
    customers->setExpanded(true);
    EXPECT_EQ(xfMenuView::ImageOf(customers), 9);
    customers->setExpanded(false);
    EXPECT_EQ(xfMenuView::ImageOf(customers), 8);
}

TEST_F(WorkspaceWindow, DoubleClickRunsEntriesNotFolders) {
    Item(L"Vendite")->setExpanded(true);
    DoubleClick(Item(L"Vendite")); // the view opens and closes it, as any tree does
    EXPECT_TRUE(ran.empty());
    Item(L"Vendite")->setExpanded(true);
    DoubleClick(Item(L"Ordini fornitori"));
    DoubleClick(Item(L"Listino"));
    EXPECT_EQ(ran, (std::vector<std::wstring>{L"ORDFOR", L"PRICES"}));
}

TEST_F(WorkspaceWindow, EnterWithoutSearchOpensAndClosesFoldersAndRunsEntries) {
    QTreeWidgetItem* sales = Item(L"Vendite");
    Tree().setFocus();
    Tree().setCurrentItem(sales);
    QTest::keyClick(&Tree(), Qt::Key_Return);
    EXPECT_TRUE(sales->isExpanded());
    EXPECT_EQ(xfMenuView::ImageOf(sales), 1);
    QTest::keyClick(&Tree(), Qt::Key_Return);
    EXPECT_FALSE(sales->isExpanded());
    // "H" is no "F": a closed one with children neither opens nor runs.
    QTreeWidgetItem* customers = Item(L"Clienti");
    Tree().setCurrentItem(customers);
    QTest::keyClick(&Tree(), Qt::Key_Return);
    EXPECT_FALSE(customers->isExpanded());
    customers->setExpanded(true);
    Tree().setCurrentItem(Item(L"Anagrafica clienti"));
    QTest::keyClick(&Tree(), Qt::Key_Enter);
    EXPECT_EQ(ran, std::vector<std::wstring>{L"CLIANA"});
}

// What each search finds, in tree order; only what lies below the top level is compared.
TEST_F(WorkspaceWindow, SearchFindsCaptionsHoldingEveryWord) {
    const struct {
        const char* text;
        std::vector<std::wstring> found;
    } cases[] = {
        {"ordini clienti", {L"Gestione Ordini Clienti", L"Clienti - ordini aperti"}},
        {"  CLIENTI ordini ", {L"Gestione Ordini Clienti", L"Clienti - ordini aperti"}},
        // Two blanks in a row make an empty word, which every caption holds.
        {"ordini  clienti", {L"Gestione Ordini Clienti", L"Clienti - ordini aperti"}},
        {"ordini", {L"Gestione Ordini Clienti", L"Ordini fornitori", L"Clienti - ordini aperti"}},
        {"vendite", {L"Vendite"}},
        {"giac", {L"Giacenze"}},
        // The top-level caption holds all three words; it is never searched.
        {"ordini clienti vendite", {}},
        {"fornitori clienti", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SearchFor(QString::fromUtf8(c.text));
        EXPECT_EQ(Captions(window->GetResults()), c.found);
        EXPECT_EQ(window->GetSearchButton()->text(), QStringLiteral("Successivo"));
        EXPECT_FALSE(window->IsSearchTextChanged());
        EXPECT_EQ(window->GetCurrentResult(), 0);
        if (c.found.empty()) {
            EXPECT_TRUE(AllCollapsedBelowTop());
            continue;
        }
        // The first match is the current item, and every match can be seen.
        EXPECT_EQ(Current(), c.found.front());
        for (QTreeWidgetItem* found : window->GetResults()) {
            for (QTreeWidgetItem* up = found->parent(); up != nullptr; up = up->parent()) {
                EXPECT_TRUE(up->isExpanded());
            }
        }
    }
}

TEST_F(WorkspaceWindow, SearchCollapsesWhatItDoesNotNeedAndImagesFollow) {
    Item(L"Vendite")->setExpanded(true);
    Item(L"Magazzino")->setExpanded(true);
    SearchFor(QStringLiteral("aperti"));
    EXPECT_FALSE(Item(L"Vendite")->isExpanded());
    EXPECT_EQ(xfMenuView::ImageOf(Item(L"Vendite")), 0);
    EXPECT_TRUE(Item(L"Clienti")->isExpanded());
    EXPECT_EQ(xfMenuView::ImageOf(Item(L"Clienti")), 9);
    // A top-level folder is not closed by the search.
    EXPECT_TRUE(Item(L"Magazzino")->isExpanded());
}

TEST_F(WorkspaceWindow, NoMatchLeavesEnterInert) {
    SearchFor(QStringLiteral("fatture"));
    EXPECT_TRUE(window->GetResults().empty());
    EXPECT_TRUE(AllCollapsedBelowTop());
    EXPECT_EQ(window->GetSearchButton()->text(), QStringLiteral("Successivo"));
    Tree().setCurrentItem(Item(L"Giacenze"));
    Field().setFocus();
    QTest::keyClick(&Field(), Qt::Key_Return);
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_TRUE(ran.empty());
}

// The button (or Enter) walks on and makes the result current, so Enter then runs the entry on show.
TEST_F(WorkspaceWindow, NextResultBecomesTheEntryEnterRuns) {
    SearchFor(QStringLiteral("ordini clienti"));
    QTest::mouseClick(window->GetSearchButton(), Qt::LeftButton);
    EXPECT_EQ(window->GetCurrentResult(), 1);
    EXPECT_EQ(Current(), L"Clienti - ordini aperti");
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_EQ(ran, std::vector<std::wstring>{L"CLIAPE"});
    // The button wraps to the first result; Enter runs that one.
    QTest::mouseClick(window->GetSearchButton(), Qt::LeftButton);
    EXPECT_EQ(Current(), L"Gestione Ordini Clienti");
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_EQ(ran, (std::vector<std::wstring>{L"CLIAPE", L"ORDCLI"}));
}

TEST_F(WorkspaceWindow, ArrowsWalkTheResultsBothWaysAndWrap) {
    SearchFor(QStringLiteral("ordini"));
    ASSERT_EQ(window->GetResults().size(), 3U);
    // From the field the tree takes the focus first; the arrow then walks.
    QTest::keyClick(&Field(), Qt::Key_Down);
    EXPECT_TRUE(Tree().hasFocus());
    EXPECT_EQ(Current(), L"Ordini fornitori");
    QTest::keyClick(&Tree(), Qt::Key_Down);
    EXPECT_EQ(Current(), L"Clienti - ordini aperti");
    QTest::keyClick(&Tree(), Qt::Key_Down);
    EXPECT_EQ(Current(), L"Gestione Ordini Clienti");
    QTest::keyClick(&Tree(), Qt::Key_Up);
    EXPECT_EQ(Current(), L"Clienti - ordini aperti");
    EXPECT_EQ(window->GetCurrentResult(), 2);
    QTest::keyClick(&Tree(), Qt::Key_Up);
    QTest::keyClick(&Tree(), Qt::Key_Up);
    EXPECT_EQ(Current(), L"Gestione Ordini Clienti");
    QTest::keyClick(&Tree(), Qt::Key_Return);
    EXPECT_EQ(ran, std::vector<std::wstring>{L"ORDCLI"});
}

// Enter on a found folder opens it and adds its children to the walk, right after it.
TEST_F(WorkspaceWindow, EnterOnAFoundFolderAddsItsChildrenToTheResults) {
    SearchFor(QStringLiteral("vendite"));
    ASSERT_EQ(Current(), L"Vendite");
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_TRUE(Item(L"Vendite")->isExpanded());
    EXPECT_EQ(Captions(window->GetResults()),
              (std::vector<std::wstring>{L"Vendite", L"Gestione Ordini Clienti", L"Ordini fornitori", L"Listino"}));
    // Open already: a second Enter leaves it and the results as they are.
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_EQ(window->GetResults().size(), 4U);
    EXPECT_TRUE(ran.empty());
    QTest::mouseClick(window->GetSearchButton(), Qt::LeftButton);
    QTest::mouseClick(window->GetSearchButton(), Qt::LeftButton);
    EXPECT_EQ(Current(), L"Ordini fornitori");
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_EQ(ran, std::vector<std::wstring>{L"ORDFOR"});
}

TEST_F(WorkspaceWindow, EmptiedFieldAndAKeyClearTheResults) {
    SearchFor(QStringLiteral("ordini"));
    ASSERT_EQ(window->GetResults().size(), 3U);
    Field().clear();
    EXPECT_EQ(window->GetSearchButton()->text(), QStringLiteral("Cerca"));
    EXPECT_EQ(window->GetResults().size(), 3U); // nothing cleared until a key comes
    QTest::keyClick(&Field(), Qt::Key_Shift);
    EXPECT_TRUE(window->GetResults().empty());
    // The arrows are the tree's own again: Down takes the tree to its first row, the next Down one further.
    QTest::keyClick(&Field(), Qt::Key_Down);
    EXPECT_EQ(Current(), L"Ordini clienti vendite");
    QTest::keyClick(&Tree(), Qt::Key_Down);
    EXPECT_EQ(Current(), L"Vendite");
    // A changed text searches again on Enter.
    SearchFor(QStringLiteral("giacenze"));
    EXPECT_EQ(Captions(window->GetResults()), std::vector<std::wstring>{L"Giacenze"});
}

// A rebuild drops the results with the items they pointed at and shows what the menu file holds now.
TEST_F(WorkspaceWindow, RebuildShowsTheMenuAgainAndForgetsTheSearch) {
    SearchFor(QStringLiteral("ordini"));
    ASSERT_EQ(window->GetResults().size(), 3U);
    std::ofstream(menuFile) << R"(<XFMDOC><XFMNODE TYPE="F" TEXT="Azienda 002">)"
                               R"(<XFMNODE TYPE="P" TEXT="Ordini 002" KEY="O2">X</XFMNODE></XFMNODE></XFMDOC>)";
    window->RebuildTree();
    EXPECT_TRUE(window->GetResults().empty());
    EXPECT_TRUE(window->IsSearchTextChanged());
    EXPECT_EQ(window->GetSearchButton()->text(), QStringLiteral("Cerca"));
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    EXPECT_TRUE(Tree().topLevelItem(0)->isExpanded());
    // The walk keys find nothing old to step to; Enter searches the new tree.
    Tree().setFocus();
    QTest::keyClick(&Tree(), Qt::Key_Down);
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_EQ(Captions(window->GetResults()), std::vector<std::wstring>{L"Ordini 002"});
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_EQ(ran, std::vector<std::wstring>{L"O2"});
    // A file that no longer parses keeps the menu that was on show.
    std::ofstream(menuFile) << "<XFMDOC><XFMNODE";
    window->RebuildTree();
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    EXPECT_EQ(Tree().topLevelItem(0)->childCount(), 1);
    // Another company's menu may live in another file: the one the environment loaded last is shown.
    const fs::path other = scratch.path() / "OTHER.xml";
    std::ofstream(other) << R"(<XFMDOC><XFMNODE TYPE="F" TEXT="A"/><XFMNODE TYPE="F" TEXT="B"/></XFMDOC>)";
    env->SetMenuFile(xfFromPath(other));
    window->RebuildTree();
    EXPECT_EQ(Tree().topLevelItemCount(), 2);
    EXPECT_EQ(Tree().GetMenuFile(), xfFromPath(other));
}

TEST_F(WorkspaceWindow, RightClickOnAShortcutWithAttributesOpensItsProperties) {
    std::vector<std::wstring> opened;
    xfSetMenuPropertiesHook([&opened](QWidget*, const std::wstring& library, const std::wstring& shortcut) {
        opened.push_back(library + L"/" + shortcut);
    });
    Item(L"Vendite")->setExpanded(true);
    Item(L"Magazzino")->setExpanded(true);
    for (const wchar_t* caption : {L"Clienti", L"Giacenze", L"Listino", L"Vendite", L"Magazzino"}) {
        QTreeWidgetItem* item = Item(caption);
        Tree().scrollToItem(item);
        const QPoint at = Tree().visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Tree().viewport()->mapToGlobal(at));
        QApplication::sendEvent(Tree().viewport(), &event);
    }
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"KVHELP/CLIENTI", L"/GIAC", L"KVDEMO/LISTINO"}));
}

TEST_F(WorkspaceWindow, Screenshot) {
    SearchFor(QStringLiteral("ordini clienti"));
    QTest::mouseClick(window->GetSearchButton(), Qt::LeftButton);
    const fs::path shot = kvtest::ScreenshotFile("workspace-search.png");
    EXPECT_TRUE(window->grab().save(QString::fromStdString(shot.string())));
}

// ---------------------------------------------------------------------------
// In the main frame

class WorkspaceInFrame : public kvtest::MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        xfSetEnvironment(env.get());
        const fs::path menu = scratch.path() / "TREE.xml";
        std::ofstream(menu) << kMenu;
        env->SetMenuFile(xfFromPath(menu));
    }
};

TEST_F(WorkspaceInFrame, TheDockHoldsTheMenuAndTheSearchRunsAnEntryThroughTheCallback) {
    xfMainFrameOptions options;
    options.menuTree = true;
    xfMainFrame& main = StartFrame(true, options);
    xfWorkspaceWindow* workspace = xfWorkspaceWindow::Of(main);
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(workspace->isVisible());
    std::vector<std::wstring> ran;
    workspace->SetRunCallback([&ran](xfMenuNode& node) { ran.push_back(node.content); });
    workspace->GetSearchField()->setFocus();
    QTest::keyClicks(workspace->GetSearchField(), QStringLiteral("aperti"));
    QTest::keyClick(workspace->GetSearchField(), Qt::Key_Return);
    QTest::keyClick(workspace->GetSearchField(), Qt::Key_Return);
    EXPECT_EQ(ran, std::vector<std::wstring>{L"CALL PGM(KVDEMO/CLIAPE)"});
}

// With one job of its own the client keeps the menu as it is while a session window is open.
TEST_F(WorkspaceInFrame, ToggleKeepsThePersistentJobsMenuWhileASessionIsOpen) {
    xfMainFrameOptions options;
    options.menuTree = true;
    xfMainFrame& main = StartFrame(true, options);
    QDockWidget* dock = main.GetWorkspaceWindow();
    main.ToggleWorkspace();
    EXPECT_FALSE(dock->isVisible());
    main.ToggleWorkspace();
    EXPECT_TRUE(dock->isVisible());

    env->GetSessionConfig().KVMSM = 1;
    main.AddOpenSession();
    main.ToggleWorkspace();
    EXPECT_TRUE(dock->isVisible());
    main.RemoveOpenSession();
    main.ToggleWorkspace();
    EXPECT_FALSE(dock->isVisible());

    // Without the menu tree there is nothing to toggle.
    env->GetSessionConfig().KVMSM = 0;
    xfMainFrame& plain = StartFrame(true);
    plain.ToggleWorkspace();
    EXPECT_FALSE(plain.GetWorkspaceWindow()->isVisible());
}

} // namespace
