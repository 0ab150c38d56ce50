// The grid of a form field that holds an SQL statement, made by the form's own view: its query runs as a
// process of the query program (the recording launcher's), once for a plain statement and again for each
// other row of a subfile it names; the poll on the program's clock loads the result file the program
// writes, or shows the SQL error or "SQL timer expired" in the first cell; an empty statement shows the
// placeholder grid; the chart of the selection asks the host's chart program.
#include "xfDynamicSQLFieldHook.h"
#include "kvTestSupport.h"
#include "kvQueryJobDouble.h"
#include "xfClock.h"
#include "xfDynamicSQLControl.h"
#include "xfDynamicSQLModel.h"
#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatViewport.h"
#include "xfGridControls.h"
#include "xfHostEnvironmentLink.h"
#include "xfInstallation.h"
#include "xfProcess.h"
#include "xfSQLThread.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfTabControlHook.h"
#include "za400EnvironmentControl.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace fs = std::filesystem;

namespace {

// What the query program writes for "Ordini (SQL)": three orders.
constexpr char kOrders[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<DOCUMENT><QUERY><TEXT>SELECT CUSTNO, NAME, CITY, QTY FROM ORDINI</TEXT>
<DIAGNOSTICS><SQLCODE>0</SQLCODE><SQLRECCNT>3</SQLRECCNT></DIAGNOSTICS>
<DDS><RECORD><FIELD n="CUSTNO" t="decimal" db="6" dp="0"/><FIELD n="NAME" t="char" db="20"/>
<FIELD n="CITY" t="char" db="15"/><FIELD n="QTY" t="integer" db="5"/></RECORD></DDS>
<RECORDS><RECORD><A>42</A><B>Rossi Spa</B><C>Milano</C><D>12</D></RECORD>
<RECORD><A>43</A><B>Bianchi Srl</B><C>Torino</C><D>5</D></RECORD>
<RECORD><A>44</A><B>Verdi &amp; C.</B><C>Roma</C><D>30</D></RECORD></RECORDS>
</QUERY></DOCUMENT>)";

// Makes a result file with diagnostics but no fields or records. The code and message go into the
// XML as they are, so a caller must not pass characters that need escaping.
std::string Diagnostics(const char* code, const char* message) {
    return std::string("<?xml version=\"1.0\"?><DOCUMENT><QUERY><TEXT>X</TEXT><DIAGNOSTICS><SQLCODE>") +
           code + "</SQLCODE><SQLMSG>" + message +
           "</SQLMSG><SQLRECCNT>0</SQLRECCNT></DIAGNOSTICS></QUERY></DOCUMENT>";
}

// Sets up a form with a three-row subfile and one SQL field, with the clock, the process launcher
// and the host job replaced by doubles. A test drives a query by hand: Show queues it,
// StartPending starts it, the test writes the result file and ends the process, and Poll lets the
// grid collect it.
class DynamicSqlGrid : public ::testing::Test {
protected:
    void SetUp() override {
        xfSetEnvironment(&env);
        env.SetHost(L"srv:4400");
        env.SetUser(L"ROSSI");
        env.SetPassword(L"S3cret!");
        // Chart options are written differently for older versions, so the version is fixed here
        // and a test changes it where it matters.
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = L"4.10";
        const fs::path program = scratch.path() / "bin" / "kestrav400-query";
        // The file only has to exist for the program to be found; the recording launcher stands in
        // for running it.
        kvtest::WriteFile(program, "x");
        xfRegisterProgram(L"ROVIRIVUZID", xfFromPath(program.parent_path()), L"kestrav400-query");
        xfRegisterGridControls();

        master.SetName(L"KVENTRY");
        master.SetSizeX(80);
        master.SetSizeY(24);
        master.GetHeader().displayFileName = L"ENTRYDSPF";
        master.GetHeader().displayFileLibrary = L"KVLIB";
        // The keys and the job link are read from the form's header when a query is made; the
        // first test checks that they arrive in the job.
        master.GetHeader().jobKey = L"K18K18K18K18K18K18";
        master.GetHeader().programKey = L"PGM18PGM18PGM18PGM";
        master.SetJobLink(&job);
        master.SetDisplayed(1);

        auto list = std::make_unique<xfSubfileModelEx>();
        subfile = list.get();
        subfile->SetName(L"KVLIST");
        subfile->SetRecordType(kRecordTypeSubfile);
        subfile->SetJobLink(&job);
        for (const wchar_t* name : {L"CUSTNO", L"NAME"}) {
            subfile->AddFieldModel(std::make_unique<xfFieldModel>(name, L'A'));
        }
        subfile->RebuildColumnMap();
        // Each row serves a purpose by its index: 0 is plain, 1 has an apostrophe in its name that
        // must be doubled, and 2 has a number that would change a statement if it were inserted
        // bare.
        const std::vector<std::pair<const wchar_t*, const wchar_t*>> customers = {
            {L"42", L"ROSSI"}, {L"43", L"L'ORO"}, {L"1 OR 1=1", L"X"}};
        for (const auto& [number, name] : customers) {
            xfSubfileRow* row = subfile->NewRow(1);
            row->GetField(0)->SetValue(number, false);
            row->GetField(1)->SetValue(name, false);
        }
        // References to the subfile take their values from the current row, so the first query of
        // a test sees customer 42.
        subfile->SetCurrentRowIndex(0);
        master.AddFormatModel(std::move(list));

        auto made = std::make_unique<xfFieldModel>(L"QRYORD", L'A');
        field = made.get();
        field->SetComponentKind(47);
        field->SetPosX(2);
        field->SetPosY(5);
        field->SetSizeX(70);
        field->SetSizeY(8);
        field->SetDisplayed(1);
        master.AddFieldModel(std::move(made));
    }
    // The view goes first, so no grid is left that refers to a job when the jobs are removed. The
    // version is cleared because the host link is shared and would carry it into the next test.
    void TearDown() override {
        if (view) {
            view->DetachModel();
            view->DestroyComponents();
        }
        view.reset();
        window.reset();
        env.GetSQLThreadManager().RemoveAll();
        xfSetSubfileCreator(nullptr);
        xfSetTabControlCreator(nullptr);
        xfSetDynamicSQLCreator(nullptr);
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION.clear();
        xfSetEnvironment(nullptr);
    }
    // The form with the statement in the field, made by its view; its grid.
    xfDynamicSQLControl* Show(const std::wstring& statement) {
        // The statement has to be in the field before the view is made, because the first update
        // already queues its query.
        field->SetValue(statement, false);
        window = std::make_unique<QWidget>();
        window->resize(800, 420);
        view = std::make_unique<xfFormatViewport>();
        view->SetWindow(window.get());
        view->SetModel(&master);
        view->CreateController();
        view->MeasureCellSize();
        view->OnInitialUpdate();
        window->show();
        QCoreApplication::processEvents();
        return Grid();
    }
    // The grid sits two levels down: the form's view holds a nested view for the query format, and
    // that view holds the grid.
    [[nodiscard]] xfDynamicSQLControl* Grid() const {
        for (const auto& component : view->GetComponents()) {
            if (auto* nested = dynamic_cast<xfFormatViewport*>(component.get())) {
                for (const auto& inner : nested->GetComponents()) {
                    if (auto* grid = dynamic_cast<xfDynamicSQLControl*>(inner.get())) {
                        return grid;
                    }
                }
            }
        }
        return nullptr;
    }
    // The main frame's tick, then the query program has written `result` (nullptr: nothing) and ended,
    // then the grid's poll a period later.
    void RunQuery(xfDynamicSQLControl& grid, const std::string* result) {
        // A new query only waits in the manager until this call, which a test makes in place of
        // the main frame's timer.
        env.GetSQLThreadManager().StartPending();
        xfSQLThread* query = grid.GetQueryJob();
        ASSERT_NE(query, nullptr);
        if (query == nullptr) {
            return;
        }
        ASSERT_TRUE(query->IsStarted());
        if (result != nullptr) {
            // The job chose the path. An empty text still leaves an empty file, which the grid
            // treats differently from no file at all.
            std::ofstream(query->m_outputFile, std::ios::trunc) << *result;
        } else {
            fs::remove(query->m_outputFile);
        }
        // The process has to end before the poll, since a poll during the run leaves the job in
        // place.
        launcher.End(query->GetProcessId());
        Poll(grid);
    }
    // Moves the manual clock on and fires the grid's timer directly, so no test waits for real
    // time.
    void Poll(xfDynamicSQLControl& grid) {
        clock.AdvanceSeconds(2);
        grid.FireTimerEvents(grid.GetTimerId());
    }
    // A missing row or field gives "(none)", so a comparison fails with a readable text instead of
    // a null access.
    static std::wstring FirstCell(xfDynamicSQLControl& grid) {
        xfSubfileRow* row = grid.GetQueryModel()->GetRow(0);
        return row != nullptr && row->GetField(0) != nullptr ? row->GetField(0)->GetShownText() : L"(none)";
    }

    kvtest::ScratchFolder scratch;
    za400EnvironmentControl env;
    // The clock and the launcher are each declared before the scoped object that installs them, so
    // the installation is undone while they still exist.
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfRecordingLauncher launcher{500, 0, 1};
    xfScopedProcessLauncher scopedLauncher{launcher};
    kvtest::QueryJob job;
    xfFormatModel master;
    // Both pointers refer to objects the master owns.
    xfSubfileModelEx* subfile = nullptr;
    xfFieldModel* field = nullptr;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<xfFormatViewport> view;
};

// An exchange with 0 or a refresh keeps the running job as long as the statement is unchanged; an
// exchange with 1 is what makes the same statement due again.
TEST_F(DynamicSqlGrid, APlainQueryRunsOnceUntilAnExchangeTowardsTheModel) {
    xfDynamicSQLControl* grid = Show(L"SELECT CUSTNO, NAME, CITY, QTY FROM ORDINI");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetQueryModel()->GetName(), L"DSF_QRYORD");
    xfSQLThread* first = grid->GetQueryJob();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_query, L"SELECT CUSTNO, NAME, CITY, QTY FROM ORDINI");
    EXPECT_EQ(first->m_job, L"123456/DEMO/QPADEV0001");
    EXPECT_EQ(first->m_jobKey, L"K18K18K18K18K18K18");
    EXPECT_EQ(first->m_programKey, L"PGM18PGM18PGM18PGM");
    // The loading text is there while the job still waits to be started.
    EXPECT_EQ(FirstCell(*grid), L"Caricamento in corso...");

    grid->DoDataExchange(0);
    // True here does not mean a new query: the job is the same and the manager still counts one.
    EXPECT_TRUE(grid->RefreshQuery(false));
    EXPECT_EQ(grid->GetQueryJob(), first) << "refreshes run nothing more";
    EXPECT_EQ(env.GetSQLThreadManager().GetCount(), 1u);

    // The grid drops its job at once, and the job is marked cancelled; the next exchange with 0
    // makes another for the same text.
    grid->DoDataExchange(1);
    EXPECT_EQ(grid->GetQueryJob(), nullptr);
    EXPECT_TRUE(first->IsCancelled());
    grid->DoDataExchange(0);
    ASSERT_NE(grid->GetQueryJob(), nullptr);
    EXPECT_NE(grid->GetQueryJob(), first);

    // Deferred (a tab page's grid): exchanges start nothing.
    grid->DoDataExchange(1);
    // With the flag set, even a query that is due after a save is not started by an exchange.
    grid->SetDeferred(true);
    grid->DoDataExchange(0);
    EXPECT_EQ(grid->GetQueryJob(), nullptr);
}

// The grid remembers the row its references were taken from and runs again only for another one.
// The statement says LIST while the subfile is named KVLIST, so the prefix may be left out.
TEST_F(DynamicSqlGrid, AQueryNamingASubfileRowRunsForEachOtherRowOnly) {
    xfDynamicSQLControl* grid = Show(L"SELECT * FROM ORDINI WHERE CUSTNO = &LIST.CUSTNO");
    ASSERT_NE(grid, nullptr);
    xfSQLThread* first = grid->GetQueryJob();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_query, L"SELECT * FROM ORDINI WHERE CUSTNO = 42");
    EXPECT_EQ(grid->GetLastReferencedRow(), 0);
    grid->DoDataExchange(0);
    EXPECT_EQ(grid->GetQueryJob(), first) << "the same row runs nothing";

    // Row 2 holds "1 OR 1=1", which stands without apostrophes in this statement. The substitution
    // is refused, and the earlier job stays in place, not cancelled.
    subfile->SetCurrentRowIndex(2);
    grid->DoDataExchange(0);
    EXPECT_EQ(grid->GetQueryJob(), first) << "a value that would change the statement runs nothing";

    // The subfile's requery reaches the grid through the form.
    subfile->SetCurrentRowIndex(1);
    // Uses both kinds of reference at once: the name between apostrophes has its own apostrophe
    // doubled, and the number goes in bare as 43.
    field->SetValue(L"SELECT * FROM ORDINI WHERE NAME = '&LIST.NAME' AND CUSTNO = &LIST.CUSTNO", false);
    view->RequeryDependentQueries(L"KVLIST");
    ASSERT_NE(grid->GetQueryJob(), nullptr);
    EXPECT_NE(grid->GetQueryJob(), first);
    EXPECT_TRUE(first->IsCancelled());
    EXPECT_EQ(grid->GetQueryJob()->m_query, L"SELECT * FROM ORDINI WHERE NAME = 'L''ORO' AND CUSTNO = 43");
}

// Calls the substitution directly, without a view. A bare reference takes a number only, while one
// between apostrophes takes any of the tested texts with apostrophes doubled. An unknown reference
// and a lone & stay as written and do not stop the query.
TEST_F(DynamicSqlGrid, ReferencesAreSubstitutedSafely) {
    struct Case {
        const wchar_t* text;
        int row;
        bool runs;
        const wchar_t* expected;
    };
    const std::vector<Case> cases = {
        {L"WHERE C = &LIST.CUSTNO", 0, true, L"WHERE C = 42"},
        {L"WHERE N = '&LIST.NAME'", 1, true, L"WHERE N = 'L''ORO'"},
        {L"WHERE N = &LIST.NAME", 1, false, L""},
        {L"WHERE C = &LIST.CUSTNO", 2, false, L""},
        {L"WHERE C = '&LIST.CUSTNO'", 2, true, L"WHERE C = '1 OR 1=1'"},
        {L"WHERE C = &NOSUCH.F AND 1", 0, true, L"WHERE C = &NOSUCH.F AND 1"},
        {L"WHERE T = 'A & B' AND C = &LIST.CUSTNO", 0, true, L"WHERE T = 'A & B' AND C = 42"},
        {L"WHERE C = &NOSUCH.F AND D = &LIST.CUSTNO", 0, true, L"WHERE C = &NOSUCH.F AND D = 42"},
    };
    for (const Case& c : cases) {
        subfile->SetCurrentRowIndex(c.row);
        std::wstring text = c.text;
        // An output for the row the references used; its value is not checked here.
        int row = -1;
        EXPECT_EQ(xfSubstituteQueryReferences(master, text, row), c.runs) << c.text;
        // After a refusal the text is left unchecked, so callers should not count on its content.
        if (c.runs) {
            EXPECT_EQ(text, c.expected) << c.text;
        }
    }
}

TEST_F(DynamicSqlGrid, AnEmptyStatementShowsThePlaceholderRebuiltAtEachExchange) {
    xfDynamicSQLControl* grid = Show(L"   ");
    ASSERT_NE(grid, nullptr);
    xfDynamicSQLModel& model = *grid->GetQueryModel();
    EXPECT_TRUE(grid->IsPlaceholderShown());
    EXPECT_EQ(grid->GetQueryJob(), nullptr);
    // The field is 70 wide and gives 70 / 10 + 1 = 8 columns, named A0 to A7.
    const int columns = 70 / 10 + 1;
    ASSERT_EQ(model.GetColumnCount(), columns);
    for (int i = 0; i < columns; ++i) {
        xfFieldModel* column = model.GetColumnField(i);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->GetName(), L"A" + std::to_wstring(i));
        EXPECT_EQ(column->GetSizeX(), 11);
    }
    EXPECT_EQ(model.GetRowCount(), 16);
    // Marks a cell so that a rebuild can be told from rows merely left alone. The count staying at
    // 16 shows that the old rows are replaced, not added to.
    model.GetRow(0)->GetField(0)->SetValue(L"stale", false);
    grid->DoDataExchange(0);
    EXPECT_EQ(model.GetRowCount(), 16);
    EXPECT_EQ(FirstCell(*grid).find(L"stale"), std::wstring::npos) << "rebuilt";
    EXPECT_TRUE(window->grab().save(kvtest::ScreenshotPath("dynamicSqlPlaceholder.png")));
}

TEST_F(DynamicSqlGrid, TheResultOfTheProgramFillsTheGrid) {
    xfDynamicSQLControl* grid = Show(L"SELECT CUSTNO, NAME, CITY, QTY FROM ORDINI");
    ASSERT_NE(grid, nullptr);
    env.GetSQLThreadManager().StartPending();
    xfSQLThread* query = grid->GetQueryJob();
    ASSERT_NE(query, nullptr);
    // The path is copied now because the job is gone once its result has been collected.
    const fs::path file = query->m_outputFile;
    Poll(*grid);
    EXPECT_EQ(grid->GetQueryJob(), query) << "the program still runs";
    const std::string orders = kOrders;
    RunQuery(*grid, &orders);
    EXPECT_EQ(grid->GetQueryJob(), nullptr);
    EXPECT_FALSE(fs::exists(file)) << "the result is read once";
    xfDynamicSQLModel& model = *grid->GetQueryModel();
    ASSERT_EQ(model.GetRowCount(), 3);
    ASSERT_EQ(model.GetColumnCount(), 4);
    // Only the beginning is compared, so blanks that fill the field's width do not matter. The
    // entity in the file must have become a plain &.
    EXPECT_EQ(model.GetRow(2)->GetField(1)->GetShownText().substr(0, 10), L"Verdi & C.");
    EXPECT_EQ(grid->GetViewRowCount(), 3) << "no filler row below the records";
    // Grid rows and columns are offset from the model's: this is record 1, and cell column 3 shows
    // field 2, CITY.
    EXPECT_EQ(grid->GetCellText(kFlatFirstDataRow + 1, 3).substr(0, 6), L"Torino");
    EXPECT_EQ(grid->GetEasyReading(), 1);
    EXPECT_TRUE(window->grab().save(kvtest::ScreenshotPath("dynamicSqlGrid.png")));
    // Collecting the result detaches the job from the grid; the manager drops it at its next
    // round.
    env.GetSQLThreadManager().StartPending();
    EXPECT_EQ(env.GetSQLThreadManager().GetCount(), 0u) << "the collected job is gone";
}

// Runs one form through each way a query can end without records. Each case ends with the job
// collected, whether or not there was anything to read.
TEST_F(DynamicSqlGrid, ErrorsAndMissingResultsShowInTheFirstCell) {
    struct Case {
        const char* what;
        std::string result;
        bool written;
        const wchar_t* firstCell;
        bool fileKept;
    };
    const std::wstring statement = L"SELECT CUSTNO FROM ORDINI";
    // Codes -104 and -204 come with an empty message and get a built-in text, while -551 shows the
    // host's own. An empty file counts as expired and is kept; a missing file leaves the loading
    // text.
    const std::vector<Case> cases = {
        {"no results", Diagnostics("0", "NO QUERY RESULTS"), true,
         L"INTERACTIVE SQL MESSAGE:0 TEXT:NO QUERY RESULTS", false},
        {"syntax error", Diagnostics("-104", ""), true, L"SQL MESSAGE:SQL SINTAX ERROR ERROR:-104. QUERY:",
         false},
        {"undefined name", Diagnostics("-204", ""), true,
         L"SQL MESSAGE:SQL UNDEFINED NAME ERROR:-204. QUERY:", false},
        {"the host's message", Diagnostics("-551", "Not authorized"), true,
         L"SQL MESSAGE:Not authorized ERROR:-551. QUERY:", false},
        {"empty file", "", true, L"SQL timer expired", true},
        {"no file", "", false, L"Caricamento in corso...", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case its own statement, so that each runs.
        const std::wstring text =
            statement + L" WHERE " + std::to_wstring(n + 1) + L" = " + std::to_wstring(n + 1);
        ++n;
        // The form is made for the first case only; later cases reuse its view and grid.
        xfDynamicSQLControl* grid = view != nullptr ? Grid() : Show(text);
        ASSERT_NE(grid, nullptr);
        // In the first case Show has already queued this very statement, so the exchange with 1 is
        // needed to drop that job before a new one can start.
        grid->DoDataExchange(1);
        field->SetValue(text, false);
        grid->DoDataExchange(0);
        ASSERT_NE(grid->GetQueryJob(), nullptr) << c.what;
        const fs::path file = grid->GetQueryJob()->m_outputFile;
        RunQuery(*grid, c.written ? &c.result : nullptr);
        std::wstring expected = c.firstCell;
        // The error texts end with the statement, which differs for each case, so the table stops
        // at "QUERY:" and the rest is added here.
        if (expected.ends_with(L"QUERY:")) {
            expected += text;
        }
        EXPECT_EQ(FirstCell(*grid), expected) << c.what;
        EXPECT_EQ(fs::exists(file), c.fileKept) << c.what;
        EXPECT_EQ(grid->GetQueryJob(), nullptr) << c.what << ": collected";
    }
}

TEST_F(DynamicSqlGrid, WithoutTheProgramTheFirstPollSaysTheTimerExpired) {
    // Replaces the registration from SetUp with a folder that was never created, so the program
    // cannot be found when the job starts.
    xfRegisterProgram(L"ROVIRIVUZID", xfFromPath(scratch.path() / "nowhere"), L"kestrav400-query");
    xfDynamicSQLControl* grid = Show(L"SELECT 1 FROM T");
    ASSERT_NE(grid, nullptr);
    env.GetSQLThreadManager().StartPending();
    ASSERT_NE(grid->GetQueryJob(), nullptr);
    // The job fails at its start and no process is launched, yet it stays with the grid until the
    // first poll reports it and lets it go.
    EXPECT_TRUE(grid->GetQueryJob()->HasFailed());
    EXPECT_TRUE(launcher.Started().empty());
    Poll(*grid);
    EXPECT_EQ(FirstCell(*grid), L"SQL timer expired");
    EXPECT_EQ(grid->GetQueryJob(), nullptr);
}

// The length limit applies to the text after doubling, because that is what goes into the command;
// a longer one is refused, not cut.
TEST_F(DynamicSqlGrid, TheChartCommandDoublesApostrophesAndRefusesACutText) {
    std::wstring command;
    ASSERT_TRUE(xfBuildChartCommand(L"SELECT * FROM T WHERE N = 'A'", command));
    EXPECT_EQ(command, L"CALL KVSQLCHART PARM('SELECT * FROM T WHERE N = ''A''')");
    // 4093 letters and one apostrophe make 4094 characters, and 4095 once the apostrophe is
    // doubled. One letter more reaches 4096 and is refused.
    const std::wstring fits = std::wstring(4093, L'x') + L"'";
    EXPECT_TRUE(xfBuildChartCommand(fits, command)) << "4095 once doubled";
    EXPECT_FALSE(xfBuildChartCommand(std::wstring(4094, L'x') + L"'", command)) << "4096 once doubled";
    EXPECT_FALSE(xfBuildChartCommand(std::wstring(5000, L'x'), command));

    // The grid's command goes to the form's job, which starts it as a session of the host job.
    xfDynamicSQLControl* grid = Show(L"SELECT CITY, SUM(QTY) FROM ORDINI WHERE NAME <> 'X' <?612=BAR;?>");
    ASSERT_NE(grid, nullptr);
    // The menu command builds the chart call from the field's statement, with its <? ?> part kept,
    // and hands it to the form's job double, which records it.
    grid->OnOwnCommand(9052);
    ASSERT_EQ(job.started.size(), 1u);
    EXPECT_EQ(job.started[0],
              L"CALL KVSQLCHART PARM('SELECT CITY, SUM(QTY) FROM ORDINI WHERE NAME <> ''X'' <?612=BAR;?>')");
}

// The options depend on where the current cell lies: with open folders the user chooses among the
// candidates, with closed ones the outermost folder's field is taken without asking.
TEST_F(DynamicSqlGrid, ChartOptionsComeFromTheFoldersOfTheCurrentCell) {
    xfDynamicSQLControl* grid = Show(L"SELECT CUSTNO, NAME, CITY, QTY FROM ORDINI <?612=BAR;?>");
    ASSERT_NE(grid, nullptr);
    const std::string orders = kOrders;
    RunQuery(*grid, &orders);
    xfDynamicSQLModel& model = *grid->GetQueryModel();
    ASSERT_EQ(model.GetRowCount(), 3);
    // Row 0 lies in the folder of row 1 (grouped by CITY), which lies in the folder of row 2 (by NAME).
    xfSubfileRow* data = model.GetRow(0);
    xfSubfileRow* inner = model.GetRow(1);
    xfSubfileRow* outer = model.GetRow(2);
    // Rows 1 and 2 are turned into folder rows by hand. The value in the first expected option,
    // CITY<Torino>, is therefore that of row 1, the inner folder, and not the Milano of row 0.
    data->SetParent(inner);
    inner->SetParent(outer);
    inner->SetGroupMainField(inner->GetField(2));
    outer->SetGroupMainField(outer->GetField(1));
    int row = -1;
    int column = -1;
    // Finds the grid cell of field 3, QTY, in record 0 and makes it current; the options start
    // from this cell.
    ASSERT_GE(grid->FindFieldCell(row, column, 3, 0), 0);
    grid->SetCurrentCell(row, column);

    std::vector<int> offered;
    int answer = 0;
    // Stands in for the popup menu: notes the number behind each action offered and returns the
    // prepared answer, where 0 means nothing was chosen. It holds references to local variables,
    // so it must be removed before the test ends.
    xfSetMenuChooser([&offered, &answer](QMenu& menu, const QPoint&) {
        offered.clear();
        for (QAction* action : menu.actions()) {
            offered.push_back(action->data().toInt());
        }
        return answer;
    });
    struct Case {
        const char* what;
        const wchar_t* version;
        bool collapsed; // both folders
        int answer;
        bool built;
        const wchar_t* options;
    };
    // With open folders the first choice labels by QTY within the city, the second by CITY. With
    // closed folders the answer is not used, and version 3.90 gets square brackets in place of <?
    // ?>.
    const std::vector<Case> cases = {
        {"two candidates, the first", L"4.10", false, 5001, true, L"  <?630=QTY;631=CITY<Torino>;?>"},
        {"two candidates, the second", L"4.10", false, 5002, true, L"  <?630=CITY;?>"},
        {"two candidates, none chosen", L"4.10", false, 0, false, L""},
        {"the folders closed: the outermost's field only", L"4.10", true, 0, true, L"  <?630=NAME;?>"},
        {"an older gateway", L"3.90", true, 0, true, L"  [630=NAME;]"},
    };
    for (const Case& c : cases) {
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = c.version;
        inner->SetCollapsed(c.collapsed ? 1 : 0);
        outer->SetCollapsed(c.collapsed ? 1 : 0);
        answer = c.answer;
        offered.clear();
        std::wstring text = L"Q";
        // The options are appended to the text passed in, so the Q must still stand before them.
        EXPECT_EQ(grid->BuildChartOptions(text), c.built) << c.what;
        if (c.built) {
            EXPECT_EQ(text, L"Q" + std::wstring(c.options)) << c.what;
        }
        // An empty list proves that no menu was opened for the closed folders.
        EXPECT_EQ(offered, c.collapsed ? std::vector<int>{} : (std::vector<int>{5001, 5002})) << c.what;
    }

    // A label the query excludes (615) is passed over.
    xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = L"4.10";
    inner->SetCollapsed(0);
    outer->SetCollapsed(0);
    field->SetValue(L"SELECT CUSTNO, NAME, CITY, QTY FROM ORDINI <?615=QTY;?>", false);
    // The model keeps the options it parsed from the earlier statement, so the new text has to be
    // parsed before the exclusion counts.
    model.ParseQueryText();
    std::wstring text = L"Q";
    // With QTY left out, CITY moves up to the first place and NAME becomes the second, so the same
    // answer 5002 that gave CITY before now gives NAME.
    answer = 5002;
    EXPECT_TRUE(grid->BuildChartOptions(text));
    EXPECT_EQ(text, L"Q  <?630=NAME;?>") << "CITY and NAME are offered";
    xfSetMenuChooser({});
}

} // namespace
