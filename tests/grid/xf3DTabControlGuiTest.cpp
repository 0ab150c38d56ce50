// The tab container of a tab-control format: one tab per query field, labelled with its description; a
// tab's query starts when it is chosen unless it was the last started, and again after the screen's data
// were saved; a container whose owner does not list it is hidden; the visible query runs again when a field
// it refers to changes; and once the query formats are removed a rebuild makes new ones.
#include "xfDynamicSQLFieldHook.h"
#include "kvTestSupport.h"
#include "xf3DTabControl.h"
#include "xfDynamicSQLControl.h"
#include "xfDynamicSQLModel.h"
#include "xfFieldModel.h"
#include "xfFormatViewport.h"
#include "xfGridControls.h"
#include "xfTabControlHook.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

// One query field of the tab format. SetUp turns the description into the tab's label and the
// statement into the field's value.
struct QueryField {
    const wchar_t* name;
    const wchar_t* description;
    const wchar_t* query;
};

// The order here is the order of the tabs, and the tests rely on it: tab 0 refers to no field, tab
// 1 to CUSTNO with a closing point, tab 2 to PROVINCIA between apostrophes. A new entry also
// changes the tab counts the tests expect.
const std::vector<QueryField> kQueries = {
    {L"QRYREGION", L"Vendite per regione", L"SELECT REGION, SUM(AMOUNT) FROM VENDITE GROUP BY REGION"},
    {L"QRYORDERS", L"Ordini del cliente", L"SELECT ORDNO FROM ORDINI WHERE CUSTNO = &CUSTNO. ORDER BY 1"},
    {L"QRYITEMS", L"Articoli", L"SELECT ITEM FROM ARTICOLI WHERE PROV = '&PROVINCIA'"},
};

// Builds a master format that holds one tab format with a field for each entry of kQueries, and
// records the name of each query that starts. Nothing is on screen until a test calls Show, which
// starts the first query, so tests that count later starts clear the record first.
class TabContainer : public ::testing::Test {
protected:
    void SetUp() override {
        xfSetEnvironment(&env);
        env.SetHost(L"srv:4400");
        env.SetUser(L"ROSSI");
        master.SetName(L"KVSTATS");
        master.SetSizeX(80);
        master.SetSizeY(24);
        master.GetHeader().displayFileName = L"CUSTDSPF";
        master.GetHeader().displayFileLibrary = L"KVLIB";
        xfRegisterGridControls();
        // The observer is static and captures this fixture, so TearDown has to replace it with an
        // empty one before the fixture goes away.
        xfDynamicSQLControl::SetStartObserver(
            [this](xfDynamicSQLControl& grid) { starts.push_back(grid.GetQueryModel()->GetName()); });
        auto made = std::make_unique<xfFormatModel>();
        // The plain pointer is taken before the format moves into the master, which owns it from
        // then on.
        tabs = made.get();
        tabs->SetName(L"KVSTATTAB");
        tabs->SetRecordType(7);
        tabs->SetPosX(2);
        tabs->SetPosY(4);
        tabs->SetSizeX(60);
        tabs->SetSizeY(14);
        for (const QueryField& q : kQueries) {
            auto field = std::make_unique<xfFieldModel>(q.name, L'A');
            field->SetComponentKind(47);
            field->SetDescription(q.description);
            field->SetPosX(1);
            field->SetPosY(1);
            field->SetSizeX(60);
            field->SetSizeY(13);
            field->SetValue(q.query, false);
            tabs->AddFieldModel(std::move(field));
        }
        master.AddFormatModel(std::move(made));
        // The container is visible only while the master lists its format here, and a requery
        // starts nothing unless the master is displayed.
        master.GetActiveFormats().push_back(L"KVSTATTAB");
        master.SetDisplayed(1);
        tabs->SetDisplayed(1);
    }
    // Goes from the inside out: the view lets go of its model and components while the formats
    // still exist, then the view goes before the window it was given, and only then are the hooks
    // and the environment unset.
    void TearDown() override {
        if (view) {
            view->DetachModel();
            view->DestroyComponents();
        }
        view.reset();
        window.reset();
        xfDynamicSQLControl::SetStartObserver({});
        xfSetSubfileCreator(nullptr);
        xfSetTabControlCreator(nullptr);
        xfSetDynamicSQLCreator(nullptr);
        xfSetEnvironment(nullptr);
    }
    // Makes the window and the form's view, then the view of the tab format alone. Events are
    // processed before the return, so the caller sees the container laid out and its first query
    // started. Returns nullptr when no container was made.
    xf3DTabControl* Show() {
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        view = std::make_unique<xfFormatViewport>();
        view->SetWindow(window.get());
        view->SetModel(&master);
        view->CreateController();
        view->MeasureCellSize();
        tabs->SetCreated(view->CreateFormatView(*tabs));
        window->show();
        QCoreApplication::processEvents();
        return Container();
    }
    // Looks only at the form view's direct components. After a rebuild it must be called again,
    // since the earlier pointer belongs to the old set of components.
    [[nodiscard]] xf3DTabControl* Container() const {
        for (const auto& component : view->GetComponents()) {
            if (auto* container = dynamic_cast<xf3DTabControl*>(component.get())) {
                return container;
            }
        }
        return nullptr;
    }
    // Counts by type, so a contained model of another kind would not be mistaken for a query
    // format.
    [[nodiscard]] int QueryFormats() const {
        int count = 0;
        for (std::size_t i = 0; i < tabs->GetContainedModels().GetSize(); ++i) {
            if (dynamic_cast<xfDynamicSQLModel*>(tabs->GetContainedModels()[i]) != nullptr) {
                ++count;
            }
        }
        return count;
    }
    // Sends a real mouse click to the middle of the tab, so choosing the tab that is already
    // current goes the way a user's second click does.
    static void ClickTab(xf3DTabControl& container, int index) {
        QTest::mouseClick(container.tabBar(), Qt::LeftButton, Qt::NoModifier,
                          container.tabBar()->tabRect(index).center());
        QCoreApplication::processEvents();
    }

    // Declared before the environment, so it is made first and outlives it.
    kvtest::ScratchFolder scratch;
    za400EnvironmentControl env;
    xfFormatModel master;
    xfFormatModel* tabs = nullptr;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<xfFormatViewport> view;
    // Names of the query models in the order they started, for example DSF_QRYREGION for the field
    // QRYREGION.
    std::vector<std::wstring> starts;
};

TEST_F(TabContainer, ThreeQueryFieldsShowThreeLabelledTabsAndOnlyTheFirstQueryStarts) {
    xf3DTabControl* container = Show();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(container->tabText(i).toStdWString(), kQueries[static_cast<std::size_t>(i)].description);
        xfDynamicSQLControl* grid = container->GetQueryGrid(i);
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->GetQueryModel(), nullptr);
        // Compares addresses: the grid's model must refer to the very field in the tab format, not
        // to a copy of it.
        EXPECT_EQ(grid->GetQueryModel()->GetQueryField(),
                  tabs->FindField(kQueries[static_cast<std::size_t>(i)].name, false));
        EXPECT_EQ(grid->GetQueryModel()->GetOwnerModel(), tabs);
    }
    EXPECT_EQ(QueryFormats(), 3);
    EXPECT_EQ(starts, std::vector<std::wstring>{L"DSF_QRYREGION"});
    EXPECT_TRUE(container->isVisible());
    EXPECT_EQ(container->currentIndex(), 0);
    EXPECT_TRUE(container->GetQueryGrid(0)->isVisible());
    // A load of the screen's data starts nothing more.
    view->UpdateState();
    view->DoDataExchange(0);
    EXPECT_EQ(starts.size(), 1U);
    EXPECT_TRUE(window->grab().save(kvtest::ScreenshotPath("tabContainer.png")));
}

// Each grid has its own timer, and the return value counts the grids that took the tick. One is
// expected both from the form and from the page, so a tick neither gets lost on the way down nor
// reaches a neighbouring grid.
TEST_F(TabContainer, TheFormsTimerWalkReachesTheGridsOnTheTabs) {
    xf3DTabControl* container = Show();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->GetComponents().size(), 3U);
    for (int i = 0; i < 3; ++i) {
        xfDynamicSQLControl* grid = container->GetQueryGrid(i);
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->GetTimerId(), 0);
        // The grid's tick, walked down from the form as from the page that owns its timer.
        EXPECT_EQ(view->FireTimerEvents(grid->GetTimerId()), 1) << i;
        EXPECT_EQ(container->GetPages()[static_cast<std::size_t>(i)]->FireTimerEvents(grid->GetTimerId()), 1) << i;
    }
    // An id that belongs to no grid is taken by none.
    EXPECT_EQ(view->FireTimerEvents(-1), 0);
}

// The second click finds the query already the last started and adds nothing. The exchange with 1
// saves the screen's data and makes the query due again, and the exchange with 0 then starts it,
// which gives the second DSF_QRYORDERS.
TEST_F(TabContainer, ATabChosenTwiceStartsOnceAndAfterASaveStartsAgain) {
    xf3DTabControl* container = Show();
    ASSERT_NE(container, nullptr);
    starts.clear();
    ClickTab(*container, 1);
    ClickTab(*container, 1);
    EXPECT_EQ(starts, std::vector<std::wstring>{L"DSF_QRYORDERS"});
    view->DoDataExchange(1);
    view->DoDataExchange(0);
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"DSF_QRYORDERS", L"DSF_QRYORDERS"}));
    ClickTab(*container, 0);
    EXPECT_EQ(starts.back(), L"DSF_QRYREGION");
    // The active tab's label is drawn heavier than the others.
    EXPECT_NE(container->tabBar()->styleSheet().indexOf(QStringLiteral("tab:selected")), -1);
}

TEST_F(TabContainer, TheContainerShowsOnlyWhileItsOwnerListsItActive) {
    xf3DTabControl* container = Show();
    ASSERT_NE(container, nullptr);
    // Runs through hidden, shown and hidden again, so both changes of state are checked on the
    // same container.
    for (const bool active : {false, true, false}) {
        SCOPED_TRACE(active);
        master.GetActiveFormats().clear();
        if (active) {
            master.GetActiveFormats().push_back(L"KVSTATTAB");
        }
        container->UpdateState();
        EXPECT_EQ(container->isVisible(), active);
    }
}

TEST_F(TabContainer, TheVisibleQueryRunsAgainWhenAFieldItRefersToChanges) {
    xf3DTabControl* container = Show();
    ASSERT_NE(container, nullptr);
    ClickTab(*container, 1);
    // The visible statement holds &CUSTNO. and the name matches with or without the KV prefix.
    // CUSTN is only the beginning of the name, PROV and KVPROV concern another tab's statement at
    // most, and a bare prefix or an empty name must match nothing.
    const struct {
        const wchar_t* name;
        bool runs;
    } cases[] = {{L"CUSTNO", true},  {L"KVCUSTNO", true}, {L"CUSTN", false}, {L"PROV", false},
                 {L"KVPROV", false}, {L"KV", false},      {L"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        starts.clear();
        xfRequeryTabQueries(*view, c.name);
        EXPECT_EQ(starts, c.runs ? std::vector<std::wstring>{L"DSF_QRYORDERS"} : std::vector<std::wstring>{});
    }
    // Only the visible tab's query is asked.
    ClickTab(*container, 0);
    // Cleared after the click, because choosing tab 0 starts that tab's own query.
    starts.clear();
    xfRequeryTabQueries(*view, L"CUSTNO");
    EXPECT_TRUE(starts.empty());
    // A format that is not shown asks none.
    ClickTab(*container, 1);
    master.SetDisplayed(0);
    starts.clear();
    xfRequeryTabQueries(*view, L"CUSTNO");
    EXPECT_TRUE(starts.empty());
    master.SetDisplayed(1);
    // The same call with the same name now starts the query, which shows that only the displayed
    // state held it back.
    xfRequeryTabQueries(*view, L"CUSTNO");
    EXPECT_EQ(starts, std::vector<std::wstring>{L"DSF_QRYORDERS"});
}

TEST_F(TabContainer, OnceTheQueryFormatsAreRemovedARebuildMakesNewOnes) {
    xf3DTabControl* container = Show();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(QueryFormats(), 3);
    // Removing the formats takes the tabs and grids with them, and asking for a grid by an index
    // that is gone gives nullptr.
    EXPECT_EQ(container->RemoveDynamicSqlFormats(), 0);
    EXPECT_EQ(QueryFormats(), 0);
    EXPECT_EQ(container->count(), 0);
    EXPECT_EQ(container->GetQueryGrid(0), nullptr);
    // The view is rebuilt as after a new display file: detached, emptied, made again.
    view->DetachModel();
    view->DestroyComponents();
    view->SetModel(&master);
    starts.clear();
    // The tab format itself was kept, with its fields, so its view can make the query formats anew
    // and start the first query as on the first showing.
    tabs->SetCreated(view->CreateFormatView(*tabs));
    container = Container();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->count(), 3);
    EXPECT_EQ(QueryFormats(), 3);
    EXPECT_EQ(starts, std::vector<std::wstring>{L"DSF_QRYREGION"});
    for (xfDynamicSQLControl* grid : container->GetQueryGrids()) {
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetQueryModel()->IsCreated(), 1);
    }
}

} // namespace
