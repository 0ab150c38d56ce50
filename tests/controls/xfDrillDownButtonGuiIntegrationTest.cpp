// A drill-down button of the demo's entry screen against the simulated gateway: the catalogue's drill-down
// command sums a customer's orders; the button hands the statement with the screen's values to the query
// program as a job of the job's host job, polls it on its one-second event and, once the program has
// ended, shows the sum of its result in its caption and tooltip. A second lookup with the same values
// starts nothing; new values give the running job up. The program is the recording launcher's: the test
// writes the result it would write and ends its process.
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfButtonViewport.h"
#include "xfClock.h"
#include "xfDoc.h"
#include "xfDrillDownButton.h"
#include "xfDrillDownModel.h"
#include "xfFieldModel.h"
#include "xfHostEnvironmentLink.h"
#include "xfInstallation.h"
#include "xfJobModel.h"
#include "xfKvCmd.h"
#include "xfMessages.h"
#include "xfProcess.h"
#include "xfSQLThread.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "kvScreenshot.h"

namespace {

// What the query program writes for a drill-down: the aggregate of the statement.
void WriteSumResult(const std::filesystem::path& file, const char* sum) {
    std::ofstream out(file, std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DOCUMENT><QUERY><TEXT>SELECT</TEXT>"
           "<DIAGNOSTICS><SQLCODE>0</SQLCODE><SQLRECCNT>3</SQLRECCNT></DIAGNOSTICS>"
           "<DRILLDOWN><SUM>"
        << sum << "</SUM><COUNT>3</COUNT></DRILLDOWN></QUERY></DOCUMENT>";
}

class DrillDownButton : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        StartGateway("drilldown");
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = L"4.10";
        auto command = std::make_unique<xfKvCmd>();
        command->m_commandKey = L"ORDSUM";
        command->m_category = L"8";
        command->m_text = L"Ordini/Fatturato";
        command->m_command =
            L"SQLI://SELECT SUM(IMPORTO) FROM ORDINI WHERE CUSTNO = %1 AND NOTE <> '%2'<!ORDER BY 1!>";
        command->m_drillField = L"IMPORTO";
        command->m_drillFunction = L"SUM";
        command->m_parameterCount = 2;
        // The parameters as the catalogue describes them (V1 and V2 of the demo's customer commands).
        const auto describe = [&command](int slot, const wchar_t* name, const wchar_t* type,
                                         const wchar_t* length, const wchar_t* decimals) {
            xfKvCmdParameter& p = *command->GetParameter(slot);
            p.N = name;
            p.m_names = {name};
            p.T = type;
            p.LF = L"1";
            p.LT = length;
            p.D = decimals;
            p.LO = length;
        };
        describe(1, L"CUSTNO", L"N", L"6", L"0");
        describe(2, L"CUSTNAME", L"A", L"30", L"");
        const std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        xfGetHostLink().GetCommands().AddCommand(std::move(command));
        const std::filesystem::path program = scratch.path() / "bin" / "kestrav400-query";
        kvtest::WriteFile(program, "x");
        xfRegisterProgram(L"ROVIRIVUZID", xfFromPath(program.parent_path()), L"kestrav400-query");
    }
    void TearDown() override {
        xfGetHostLink().GetCommands().RemoveAll();
        xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION.clear();
        GatewaySessionTest::TearDown();
    }
    // The screen's values changed: the job gathers them for its drill-downs and tells the entry.
    static void ShowCustomer(xfJobModel& job, xfDrillDownModel& entry, const wchar_t* number) {
        job.GetMasterFormat()->FindField(L"CUSTNO", true)->SetValue(number, true);
        job.GetMasterFormat()->FindField(L"CUSTNAME", true)->SetValue(L"L'ORO", true);
        job.RefreshDrillDowns();
        entry.UpdateAllObservers(nullptr, xfModelEventMessage(1, 0, 0));
    }
    // One tick of the button's timer, a second later.
    void Tick(xfDrillDownButton& button) {
        clock.AdvanceSeconds(1);
        QTimerEvent tick(button.GetTimerId());
        QApplication::sendEvent(&button, &tick);
    }
    // The query program's process has written its result and ended.
    void EndQuery(xfSQLThread& query, const char* sum) {
        WriteSumResult(query.m_outputFile, sum);
        launcher.End(query.GetProcessId());
    }
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfRecordingLauncher launcher{300, 0, 1};
    xfScopedProcessLauncher scopedLauncher{launcher};
};

TEST_F(DrillDownButton, ShowsTheSumOfTheCustomersOrdersFromTheHost) {
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    xfJobModel& job = view->GetDocument().GetJob();
    ASSERT_EQ(job.GetDrillDowns().GetSize(), 1u);
    xfDrillDownModel& entry = *job.GetDrillDowns().GetAt(0);
    EXPECT_EQ(entry.m_button.m_caption, L"Fatturato");

    // The bar, standing in: it sits in the session's view and holds the button.
    xfButtonViewport bar;
    bar.SetParentViewport(&view->GetCanvas());
    xfDrillDownButton button;
    button.SetBarViewport(&bar);
    button.SetModel(&entry);
    button.resize(220, 24);
    button.show();
    (void)button.grab();

    ShowCustomer(job, entry, L"42");
    (void)button.grab();
    xfSQLThread* query = button.GetQueryJob();
    ASSERT_NE(query, nullptr);
    const std::wstring statement =
        L"SELECT SUM(IMPORTO) FROM ORDINI WHERE CUSTNO = 000042 AND NOTE <> 'L''ORO" +
        std::wstring(25, L' ') + L"'";
    EXPECT_EQ(query->m_query, statement + L"<?681=IMPORTO?>");
    EXPECT_EQ(query->m_job, job.GetJobName());
    EXPECT_EQ(query->m_jobKey, xfScreenHeader(*job.GetMasterFormat()).jobKey);
    EXPECT_EQ(query->m_programKey, xfScreenHeader(*job.GetMasterFormat()).programKey);
    EXPECT_EQ(entry.m_valueText, L" - ");
    EXPECT_TRUE(button.IsTimerRunning());

    // The same values again start nothing new.
    ShowCustomer(job, entry, L"42");
    (void)button.grab();
    EXPECT_EQ(button.GetQueryJob(), query);
    EXPECT_EQ(button.CountLookupEvents(), 1);

    EXPECT_TRUE(query->IsStarted());
    Tick(button);
    EXPECT_EQ(button.GetQueryJob(), query) << "the program still runs";
    EndQuery(*query, "1234.56");
    Tick(button);
    EXPECT_EQ(button.GetQueryJob(), nullptr);
    const std::wstring sum = std::wstring(L"1234") + xfGetEnvironment()->GetDecimalSeparator() + L"6";
    EXPECT_EQ(entry.m_valueText, sum);
    EXPECT_EQ(entry.m_tooltipText, L"Fatturato( " + sum + L" )");
    EXPECT_EQ(button.GetToolTipText().toStdWString(), entry.m_tooltipText);
    EXPECT_EQ(entry.m_lastQuery, statement);
    EXPECT_EQ(button.CountLookupEvents(), 0);
    EXPECT_FALSE(button.IsTimerRunning());
    ASSERT_EQ(launcher.Started().size(), 1u);
    button.grab().save(kvtest::ScreenshotPath("drillDownButton.png"));

    // A lookup whose statement ended already asks nothing.
    ShowCustomer(job, entry, L"42");
    (void)button.grab();
    EXPECT_EQ(button.GetQueryJob(), nullptr);

    // New values: a new job, and newer values give it up: it is freed once its work has ended and only
    // the newer job's value shows (the host has no orders for customer 44).
    xfSQLThreadManager& manager = xfGetEnvironment()->GetSQLThreadManager();
    ShowCustomer(job, entry, L"43");
    (void)button.grab();
    xfSQLThread* first = button.GetQueryJob();
    ASSERT_NE(first, nullptr);
    EndQuery(*first, "99");
    ShowCustomer(job, entry, L"44");
    (void)button.grab();
    ASSERT_NE(button.GetQueryJob(), nullptr);
    EXPECT_NE(button.GetQueryJob(), first);
    EXPECT_EQ(manager.GetCount(), 1u) << "the given-up job is freed";
    EXPECT_EQ(entry.m_valueText, L" - ");
    EndQuery(*button.GetQueryJob(), "0");
    Tick(button);
    EXPECT_EQ(entry.m_valueText, std::wstring(L"0") + xfGetEnvironment()->GetDecimalSeparator() + L"0")
        << "the given-up job's 99 never shows";
    EXPECT_EQ(launcher.Started().size(), 3u);
    manager.StartPending();
    EXPECT_EQ(manager.GetCount(), 0u) << "a collected job is freed too";
}

// A gateway before 4.00 reads the option in brackets; and a button outside a view looks nothing up.
TEST_F(DrillDownButton, AnOlderGatewayGetsTheOptionInBrackets) {
    xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION = L"3.90";
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    xfJobModel& job = view->GetDocument().GetJob();
    ASSERT_EQ(job.GetDrillDowns().GetSize(), 1u);
    xfDrillDownModel& entry = *job.GetDrillDowns().GetAt(0);
    xfButtonViewport bar;
    xfDrillDownButton button;
    button.SetBarViewport(&bar);
    button.SetModel(&entry);
    button.resize(220, 24);
    button.show();
    ShowCustomer(job, entry, L"42");
    (void)button.grab();
    EXPECT_EQ(button.GetQueryJob(), nullptr) << "the bar sits in no view";

    bar.SetParentViewport(&view->GetCanvas());
    ShowCustomer(job, entry, L"42");
    (void)button.grab();
    ASSERT_NE(button.GetQueryJob(), nullptr);
    const std::wstring& query = button.GetQueryJob()->m_query;
    EXPECT_EQ(query.substr(query.size() - 13), L"[681=IMPORTO]");
}

} // namespace
