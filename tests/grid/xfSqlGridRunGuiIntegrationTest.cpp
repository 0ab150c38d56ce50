// A whole run of the demo client against the simulated gateway's interactive SQL answers: F9 on the entry
// screen shows "Ordini (SQL)", whose grid hands its statement, with the customer shown put in, to the
// installed query program; the program runs it on the host for the form's job and the grid shows the
// orders under their headings. A click on an order's row heading opens the record dialog, where the
// quantity changed and saved reaches the host program that applies it, and its reply is shown.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "kvSqlUpdateScript.h"
#include "xfChildFrame.h"
#include "xfClock.h"
#include "xfDoc.h"
#include "xfDynamicSQLControl.h"
#include "xfDynamicSQLModel.h"
#include "xfFormView.h"
#include "xfInstallation.h"
#include "xfJobModel.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfProcess.h"
#include "xfSQLThread.h"
#include "xfServiceCredentials.h"
#include "xfSubfileRow.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

// The statement with the customer shown put in, as the request document carries it (escaped).
constexpr char kStatement[] =
    "SELECT CUSTNO, NAME, CITY, QTY FROM KVDEMO/ORDINI WHERE CUSTNO &gt;= 1 ORDER BY CUSTNO "
    "&lt;?650(KVDEMO/ORDINI:QTY;)?&gt;";
constexpr char kUpload[] = "/KESTRAV400/temp/123456CUSTPGM00001UPD.xml";
constexpr char kReply[] = "/KESTRAV400/temp/A1B2C3D4E5F6G7H8I9.xml";

class SqlGridRun : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        clock.SetTime(std::time(nullptr));
        // The query program this build made is the installed one.
        const std::filesystem::path program = KV_QUERY_PROGRAM;
        xfRegisterProgram(L"ROVIRIVUZID", xfFromPath(program.parent_path()), xfFromPath(program.filename()));
        kvtest::TestGateway::Options options;
        options.scenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/sqlgrid";
        gateway = std::make_unique<kvtest::TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
        ASSERT_TRUE(StartClient());
        Settle();
        ASSERT_NE(Session(), nullptr);
        QApplication::setActiveWindow(app->GetMainFrame());
        Settle();
    }

    [[nodiscard]] QMdiSubWindow* Session() const {
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        return windows.size() == 1 ? windows[0] : nullptr;
    }
    [[nodiscard]] xfDynamicSQLControl* Grid() const {
        for (auto* grid : Session()->findChildren<xfDynamicSQLControl*>()) {
            if (grid->isVisible()) {
                return grid;
            }
        }
        return nullptr;
    }
    static void Settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    [[nodiscard]] std::vector<kvtest::Json> Requests(const std::string& action) const {
        return kvtest::GatewayRequests(*gateway, action);
    }
    [[nodiscard]] std::vector<std::string> Asked(const std::string& action, const std::string& name) const {
        std::vector<std::string> values;
        for (const kvtest::Json& entry : Requests(action)) {
            values.push_back(entry["query"][name].text);
        }
        return values;
    }
    // The grid's job started by the main frame's tick, its program waited for to its end, then the grid's
    // poll a period later.
    void RunQuery(xfDynamicSQLControl& grid) {
        xfSQLThread* query = grid.GetQueryJob();
        ASSERT_NE(query, nullptr);
        app->GetMainFrame()->OnTimer();
        ASSERT_TRUE(query->IsStarted());
        ASSERT_FALSE(query->HasFailed()) << "the installed query program starts";
        ASSERT_GT(query->GetProcessId(), 0);
        EXPECT_EQ(xfGetProcessLauncher().Wait(query->GetProcessId()), 0);
        clock.AdvanceSeconds(2);
        grid.FireTimerEvents(grid.GetTimerId());
        Settle();
    }
    // The section of the row heading of the model's record.
    static int HeadingOf(const xfDynamicSQLControl& grid, int record) {
        for (int section = 0; section < grid.GetViewRowCount(); ++section) {
            if (grid.GetRecordIndex(grid.GridRowOfView(section), 0) == record) {
                return section;
            }
        }
        return -1;
    }

    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SqlGridRun, F9ShowsTheOrdersTheQueryProgramFetchedAndAQuantitySavedInTheRecordDialogReachesTheHost) {
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : Session(), Qt::Key_F9);
    Settle();
    ASSERT_EQ(kvtest::RequestHead(Requests("PROCEED").back(), "DSPAID"), "39");
    xfDynamicSQLControl* grid = Grid();
    ASSERT_NE(grid, nullptr);
    RunQuery(*grid);

    // The program asked the host for the statement with the customer shown, for the form's job.
    std::vector<kvtest::Json> statements;
    for (const kvtest::Json& sent : Requests("SQLI")) {
        if (kvtest::RequestHead(sent, "CMD").starts_with("SELECT CUSTNO")) {
            statements.push_back(sent);
        }
    }
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(kvtest::RequestHead(statements[0], "CMD"), kStatement);
    auto* view = qobject_cast<xfFormView*>(qobject_cast<xfChildFrame*>(Session())->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(kvtest::RequestHead(statements[0], "SRVJOB"),
              xfToUtf8(view->GetDocument().GetJob().GetJobName()));
    EXPECT_EQ(kvtest::RequestHead(statements[0], "SRVK18"), "A1B2C3D4E5F6G7H8I9");
    EXPECT_EQ(kvtest::RequestHead(statements[0], "SRVP18"), "123456CUSTPGM00001");

    // The orders under their headings.
    EXPECT_EQ(grid->GetQueryJob(), nullptr) << "collected";
    xfDynamicSQLModel& model = *grid->GetQueryModel();
    ASSERT_EQ(model.GetRowCount(), 5);
    EXPECT_EQ(grid->GetViewRowCount(), 5);
    QStringList headings;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        // As drawn: in capitals.
        const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString().trimmed().toUpper();
        if (!heading.isEmpty()) {
            headings << heading;
        }
    }
    EXPECT_EQ(headings, (QStringList{"CLIENTE", "RAGIONE SOCIALE", "CITTÀ", "QUANTITÀ"}));
    EXPECT_EQ(model.GetRow(1)->GetField(1)->GetShownText().substr(0, 19), L"Bianchi & Figli Spa");
    EXPECT_TRUE(Session()->grab().save(kvtest::ScreenshotPath("sqlOrdersRun.png")));

    // The second order's row heading: its dialog, the quantity changed and saved.
    const int section = HeadingOf(*grid, 1);
    ASSERT_GE(section, 0);
    QHeaderView* rows = grid->verticalHeader();
    bool saved = false;
    QString caption;
    kvtest::ScriptSqlUpdateSave(3, QStringLiteral("50"), saved, &caption);
    QTest::mouseClick(
        rows->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(rows->width() / 2, rows->sectionViewportPosition(section) + rows->sectionSize(section) / 2));
    Settle();
    ASSERT_TRUE(saved);
    EXPECT_EQ(caption, QStringLiteral("SQL Update"));

    const std::vector<kvtest::Json> uploads = Requests("*UPLOAD");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["upload_name"].text, kUpload);
    // The record as it was identifies it; only the quantity, the one field the statement lets change, is set.
    EXPECT_NE(
        kvtest::CompactXml(uploads[0]["body"].text)
            .find(
                "<SQLDOC><UPDATE><FILE NAME=\"ORDINI\" LIB=\"KVDEMO\"><SET FIELD=\"QTY\">50</SET></FILE>"
                "<WHERE><FIELD NAME=\"CUSTNO\">2</FIELD><FIELD NAME=\"NAME\">Bianchi &amp; Figli Spa</FIELD>"
                "<FIELD NAME=\"CITY\">Torino</FIELD><FIELD "
                "NAME=\"QTY\">45</FIELD></WHERE></UPDATE></SQLDOC>"),
        std::string::npos)
        << uploads[0]["body"].text;
    const std::vector<kvtest::Json> commands = Requests("EXECSCMD");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(kvtest::RequestHead(commands[0], "CMD"),
              std::string("CALL PGM(JXSQLUPD) PARM('") + kUpload + "' '" + kReply + "')");
    EXPECT_EQ(Asked("GETIFSOBJ", "IFSOBJNAME").back(), kReply);
    EXPECT_EQ(Asked("RMIFSOBJ", "IFSOBJNAME"), (std::vector<std::string>{kReply, kUpload}));
    // The host's message for the user, with the stop icon; the record is sent, the new quantity stays.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, L"Aggiornato 1 record\n");
    EXPECT_EQ(boxes.Shown()[0].icon, xfMsgIcon::Error);
    EXPECT_EQ(model.GetRow(1)->GetChangeCode(), L' ');
    EXPECT_EQ(model.GetRowCellField(1, 3)->GetValue(), L"50");
}

} // namespace
