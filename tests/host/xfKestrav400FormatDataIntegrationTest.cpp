// Format requests posted to the simulated gateway and its answers decoded into the screen: the head the
// host receives for a ROLLNEXT, the next page it sends back, and documents whose names try to leave the
// temporary folder.
#include "kvFormatScreen.h"
#include "kvGatewayLog.h"
#include "kvRequestDocs.h"
#include "kvTestSupport.h"
#include "xfKestrav400Session.h"
#include "xfTempNames.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <sstream>

namespace {

class FormatDataIntegration : public kvtest::FormatScreenTest {
protected:
    void SetUp() override {
        kvtest::FormatScreenTest::SetUp();
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            (kvtest::SourceFolder() / "tools/testhost/scenarios/formatdata").string(), false});
        ASSERT_TRUE(gateway->running());
        session = std::make_unique<xfKestrav400Session>(L"KESTRAV400 2.0");
        ASSERT_TRUE(
            session->SetURL(xfFromUtf8("http://" + gateway->hostAndPort() + "/kestrav400p/jxxhtml09.pgm")));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        ASSERT_TRUE(session->Connect(false));
    }
    void TearDown() override {
        session.reset();
        gateway.reset();
        kvtest::FormatScreenTest::TearDown();
    }

    // Posts the format request of the master and decodes every format of the answer; the body the host
    // received.
    std::string Exchange(const wchar_t* action) {
        std::string body;
        EXPECT_GT(job->GetRequest().BuildFormatRequest(master, action, body), 0);
        EXPECT_GT(session->Post(body), 0);
        xfKestrav400Response& response = job->GetResponse();
        EXPECT_EQ(response.LoadBuffer(session->GetAnswer()), kActionProceed);
        for (xmlNodePtr e = xmlFirstElementChild(response.GetFormatsNode()); e != nullptr;
             e = xmlNextElementSibling(e)) {
            const std::wstring name = xfXmlGetPropW(e, "O").value_or(L"");
            EXPECT_GT(response.DecodeFormatData(e, master->FindFormat(name)), 0) << xfToUtf8(name);
        }
        return kvtest::Json::Parse(gateway->logLines().back())["body"].text;
    }

    std::unique_ptr<kvtest::TestGateway> gateway;
    std::unique_ptr<xfKestrav400Session> session;
};

TEST_F(FormatDataIntegration, RollNextBringsTheNextPage) {
    master->GetHeader().masterFormatName = L"KVLISTCTL";
    master->GetSubfilePosition().lastRrn = 2;
    job->GetRequest().GetFormatValues().roll = L"UP";
    const kvtest::Values head = kvtest::HeadValues(Exchange(L"ROLLNEXT"));
    std::vector<std::string> names;
    for (const auto& value : head) {
        names.push_back(value.first);
    }
    // No current field or format, no status or key: what the host receives, in its order.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "PRINTLOG",   "ACTION",    "K18",          "KPGM18",    "DSPFNAME",   "KVDSPFLIB",
                         "MSTFMTN",    "LANGID",    "CCSID",        "KVUUID",    "KVIND24",    "JOBNAME",
                         "CURPOSF",    "CURPOSX",   "CURPOSY",      "WRELPOSX",  "WRELPOSY",   "CURSFLRRN",
                         "TRRNDIST",   "KVSFLROLL", "KVSFLROLLTOP", "SFLTOPRRN", "SFLLASTRRN", "SFLLASTRSNT",
                         "SFLLASTREC", "ROLLUPIND"}));
    ASSERT_GE(head.size(), 7u);
    EXPECT_EQ(head[head.size() - 7], (std::pair<std::string, std::string>{"KVSFLROLL", "UP"}));
    EXPECT_EQ(head[head.size() - 4], (std::pair<std::string, std::string>{"SFLLASTRRN", "2"}));

    xfSubfileRows& rows = list->GetAllRows();
    ASSERT_EQ(rows.GetCount(), 4);
    EXPECT_EQ(rows.GetAt(2)->FindField(L"DESC")->GetValue(), L"Esposito Costruzioni");
    EXPECT_EQ(rows.GetAt(2)->FindField(L"ICON")->GetValue(), L"#IMG#3");
    EXPECT_EQ(rows.GetAt(3)->FindField(L"ICON")->GetValue(), L"#IMG#4");
    EXPECT_TRUE(rows.GetAt(3)->GetIndicators().IsOn(4));
    EXPECT_EQ(control->FindField(L"POS", false)->GetValue(), L"ROSSI");
    const xfSubfilePosition& position = list->GetSubfilePosition();
    EXPECT_EQ(position.topRrn, 3);
    EXPECT_EQ(position.lastRrn, 4);
    EXPECT_EQ(position.page, 2);
    EXPECT_EQ(position.endOfSubfile, 1);
}

TEST_F(FormatDataIntegration, DocumentsLandInTheTemporaryFolderOnly) {
    const std::filesystem::path temp = xfGetProcessTempFolder();
    Exchange(L"PROCEED");
    EXPECT_EQ(HeadField(L"TITLE")->GetValue(), L"Documenti");
    EXPECT_EQ(HeadField(L"DOC")->GetValue(), xfFromPath(temp / "x.pdf"));
    EXPECT_EQ(HeadField(L"SHEET")->GetValue(), xfFromPath(temp / "y"));
    EXPECT_EQ(kvtest::ReadFile(temp / "x.pdf"), "PDF-1.4 documento");
    EXPECT_EQ(kvtest::ReadFile(temp / "y"), "riga uno\nriga due\n");
    EXPECT_FALSE(std::filesystem::exists(temp.parent_path().parent_path() / "x.pdf"));
    EXPECT_FALSE(std::filesystem::exists("/a/b/y"));
}

// A whole subfile of rows whose descriptions are ten times longer than their field: every row is kept, each
// description cut to the field's 30 characters, the short values as they came.
TEST_F(FormatDataIntegration, OversizedRowValuesAreCutToTheirField) {
    master->GetHeader().masterFormatName = L"KVLISTCTL";
    Exchange(L"PROCEED");
    xfSubfileRows& rows = list->GetAllRows();
    ASSERT_EQ(rows.GetCount(), 120);
    for (int i = 0; i < rows.GetCount(); ++i) {
        wchar_t number[8];
        std::swprintf(number, 8, L"%03d", i + 1);
        const std::wstring description = rows.GetAt(i)->FindField(L"DESC")->GetValue();
        EXPECT_EQ(description,
                  (L"Cliente " + std::wstring(number) + L" Cliente " + number + L" Cliente ").substr(0, 30))
            << i;
        EXPECT_EQ(rows.GetAt(i)->FindField(L"NOTE")->GetValue(), L"Riga " + std::to_wstring(i + 1)) << i;
    }
    EXPECT_EQ(control->FindField(L"POS", false)->GetValue(), L"ROSSI");
}

} // namespace
