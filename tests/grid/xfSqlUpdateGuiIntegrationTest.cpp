// The record dialog of a query result on the demo program's screen, against the simulated gateway: the
// quantity changed and saved reaches the host program JXSQLUPD as an uploaded update document, its reply
// is fetched and shown, and both host files are removed.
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
constexpr const char* kReply = "/KESTRAV400/temp/A1B2C3D4E5F6G7H8I9.xml";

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

TEST_F(SqlUpdateEndToEnd, ASavedQuantityIsAppliedByTheHostProgram) {
    StartGateway("sqlgrid");
    xfDynamicSQLModel* model = LoadResult();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(SaveQuantity(*model, "15"));

    const std::vector<kvtest::Json> uploads = Requests("*UPLOAD");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["upload_name"].text, kUpload);
    const std::string document = kvtest::CompactXml(uploads[0]["body"].text);
    EXPECT_NE(document.find("<SQLDOC><UPDATE><FILE NAME=\"ORDERS\" LIB=\"*LIBL\"><SET FIELD=\"QTY\">15</SET></FILE>"
                            "<WHERE><FIELD NAME=\"CUSTNO\">000101</FIELD><FIELD NAME=\"NAME\">Rossi Spa</FIELD>"
                            "<FIELD NAME=\"CITY\">Milano</FIELD><FIELD NAME=\"QTY\">12</FIELD></WHERE></UPDATE>"
                            "</SQLDOC>"),
              std::string::npos)
        << document;

    const std::vector<kvtest::Json> commands = Requests("EXECSCMD");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(kvtest::RequestHead(commands[0], "CMD"),
              std::string("CALL PGM(JXSQLUPD) PARM('") + kUpload + "' '" + kReply + "')");
    EXPECT_EQ(Asked("GETIFSOBJ", "IFSOBJNAME"), std::vector<std::string>{kReply});
    // The reply is removed once fetched, the upload once the command ran.
    EXPECT_EQ(Asked("RMIFSOBJ", "IFSOBJNAME"), (std::vector<std::string>{kReply, kUpload}));

    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, L"Aggiornato 1 record\n");
    EXPECT_EQ(boxes.Shown()[0].icon, xfMsgIcon::Error);
    // Sent: the row is no longer marked, the new quantity stays.
    EXPECT_EQ(model->GetRow(0)->GetChangeCode(), L' ');
    EXPECT_EQ(model->GetRowCellField(0, 3)->GetValue(), L"15");
}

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
    // The dialog has ended: its marks went with it; the value typed stays.
    EXPECT_EQ(model->GetRowCellField(0, 3)->GetValue(), L"15");
}

} // namespace
