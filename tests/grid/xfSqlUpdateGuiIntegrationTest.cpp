// The record dialog of a query result on the demo program's screen, against the simulated gateway, when
// the host does not run its update program (the update that runs: xfSqlGridRunGuiIntegrationTest.cpp).
#include "../view/kvGatewaySessionFixture.h"
#include "kvSqlUpdateScript.h"
#include "xfDoc.h"
#include "xfDynamicSQLModel.h"
#include "xfJobModel.h"
#include "xfQQueryFile.h"
#include "xfSqlUpdateDlg.h"
#include "xfSubfileRow.h"

namespace {

constexpr const char* kUpload = "/KESTRAV400/temp/123456CUSTPGM00001UPD.xml";

class SqlUpdateEndToEnd : public kvtest::GatewaySessionTest {
protected:
    [[nodiscard]] std::vector<std::string> Asked(const std::string& action, const std::string& name) const {
        std::vector<std::string> values;
        for (const kvtest::Json& entry : Requests(action)) {
            values.push_back(entry["query"][name].text);
        }
        return values;
    }
    // The result of the entry screen's query, with the file its rows may update; nullptr when the screen
    // did not open.
    xfDynamicSQLModel* LoadResult() {
        xfFormView* view = OpenEntryScreen();
        if (view == nullptr) {
            return nullptr;
        }
        xfFormatModel& screen = *view->GetDocument().GetRootFormat();
        EXPECT_EQ(xfScreenHeader(screen).programKey, L"123456CUSTPGM00001");
        auto made = std::make_unique<xfDynamicSQLModel>();
        xfDynamicSQLModel* model = made.get();
        model->SetName(L"DSF_ORDSQL");
        screen.AddFormatModel(std::move(made));
        model->SetMasterFormat(&screen);
        xfQQueryFile reader;
        EXPECT_TRUE(reader.Load(KV_TEST_DATA_DIR "/grid/data/ordersResult.xml", &screen, false, L"DSF_ORDSQL"));
        query.SetValue(L"SELECT CUSTNO, NAME, CITY, QTY FROM ORDERS <?650(ORDERS:QTY;)?>", false);
        model->SetQueryField(&query);
        model->ParseQueryText();
        // As the grid shows it: every column visible.
        model->RebuildColumnMap();
        EXPECT_EQ(model->GetRowCount(), 2);
        return model;
    }
    // The dialog on the first record: the quantity typed, Save, Exit. Whether Save was clicked.
    bool SaveQuantity(xfDynamicSQLModel& model, const char* quantity) {
        bool saved = false;
        kvtest::ScriptSqlUpdateSave(3, QString::fromLatin1(quantity), saved);
        xfRunSqlUpdateDialog(&host->window, model, 0);
        return saved;
    }

    xfFieldModel query{L"ORDSQL", L'A'};
};

// The host does not run the command: nothing was applied, the user is told so, the upload is removed
// all the same, and the change stays marked for another Save while the dialog is open.
TEST_F(SqlUpdateEndToEnd, AnUpdateTheHostDidNotRunIsReportedAsNotSent) {
    kvtest::TestGateway::Options options;
    options.scenario = kvtest::WriteScenario(scratch.path() / "failing",
                                             R"("faults": [{"action": "EXECSCMD", "status": 500}])");
    gateway = std::make_unique<kvtest::TestGateway>(options);
    ASSERT_TRUE(gateway->running());
    env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    xfDynamicSQLModel* model = LoadResult();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(SaveQuantity(*model, "15"));

    EXPECT_EQ(Requests("*UPLOAD").size(), 1u);
    EXPECT_EQ(Requests("EXECSCMD").size(), 1u);
    EXPECT_TRUE(Asked("GETIFSOBJ", "IFSOBJNAME").empty());
    EXPECT_EQ(Asked("RMIFSOBJ", "IFSOBJNAME"), std::vector<std::string>{kUpload});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, kTextSqlUpdateNotSent);
    EXPECT_NE(boxes.Shown()[0].messageId, kMsgSqlUpdateDone);
    // The dialog has ended with Exit: the host never took the value typed, so the result shows the host's
    // again.
    EXPECT_EQ(model->GetRowCellField(0, 3)->GetValue(), L"12");
    EXPECT_EQ(model->GetRow(0)->GetChangeCode(), L' ');
}

} // namespace
