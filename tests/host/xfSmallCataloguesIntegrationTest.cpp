// The small host catalogues against the simulated gateway: image texts, file transfers, saved defaults
// and help classes, with their daily and every-time fetches; help classes also read from result files.
#include "xfKVHCL.h"
#include "xfKestrav400Session.h"
#include "xfKvDft.h"
#include "xfKvFtr.h"

#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfImgText.h"
#include "xfProfile.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

using kvtest::Json;

// True when every text stands in the body, each after the one before.
bool InOrder(const std::string& body, std::initializer_list<const char*> texts) {
    // Each search resumes where the previous text was found, so a text that stands only earlier in
    // the body counts as missing.
    std::size_t at = 0;
    for (const char* text : texts) {
        at = body.find(text, at);
        if (at == std::string::npos) {
            ADD_FAILURE() << text << " missing or out of order in " << body;
            return false;
        }
    }
    return true;
}

// Each test gets its own gateway and a session already connected to it, so request counts start
// afresh. The ASSERT checks in SetUp keep a test body from running when the gateway or the sign-on
// failed.
class SmallCatalogues : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        ASSERT_TRUE(gateway.running());
        // The environment must know the gateway's address before the session takes its URL from
        // GetCgiUrl below.
        env->SetHost(xfFromUtf8(gateway.hostAndPort()));
        UseDemoApplication();
        // This switch belongs to no object and would outlast the test, so TearDown sets it back to
        // 0.
        xfXmlSetUtf8(1);
        session = std::make_unique<xfKestrav400Session>();
        ASSERT_TRUE(session->SetURL(env->GetCgiUrl()));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        ASSERT_TRUE(session->Connect());
    }
    void TearDown() override {
        // The session goes first, while the environment that the base class takes down still
        // stands.
        session.reset();
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }
    // How many posts of that action the gateway saw.
    int Posted(const char* action) {
        int n = 0;
        for (const Json& entry : kvtest::GatewayLog(gateway)) {
            // The comparison adds 1 or 0, so a request counts once however often its body holds
            // the tag. The total runs from the gateway's start, which is why the tests expect
            // growing numbers rather than one number per call.
            n += entry["body"].text.find(std::string("<ACTION>") + action + "</ACTION>") != std::string::npos;
        }
        return n;
    }
    fs::path WriteScratch(const char* name, const std::string& text) const {
        const fs::path path = scratch.path() / name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is returned. A file of the same name is overwritten, and binary mode keeps the
        // bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Declared before the session so that it is destroyed after it.
    kvtest::TestGateway gateway;
    std::unique_ptr<xfKestrav400Session> session;
};

TEST_F(SmallCatalogues, ImageTextsAreAskedOnlyWhenTodaysCopyIsMissing) {
    // The clock moves only when advanced, so the first two loads cannot fall on different days
    // even if the test runs at midnight.
    xfManualClock clock(std::chrono::system_clock::now());
    xfScopedClock scopedClock(clock);
    xfImgTextMap& texts = env->GetImageTexts();
    EXPECT_EQ(texts.LoadFromHost(*session, L"KVDEMO", L"DEMO", L"KVDEMO"), 1);
    EXPECT_EQ(texts.GetLocalPath(), xfToPath(env->GetXmlDirectory()) / "KVDEMO" / "imgtext.xml");
    std::wstring text;
    EXPECT_TRUE(texts.Lookup(L"CLIENTE", text));
    EXPECT_EQ(text, L"Cliente");
    // The log's last entry is the load just made; this check has to come before the next request.
    EXPECT_TRUE(InOrder(kvtest::GatewayLog(gateway).back()["body"].text,
                        {"<LIBRARY>KVDEMO</LIBRARY>", "<USER>DEMO</USER>", "<APPNAME>KVDEMO</APPNAME>",
                         "<KVLANGID>ITA</KVLANGID>"}));
    EXPECT_EQ(Posted("GETIMGTEXT"), 1);
    texts.LoadFromHost(*session, L"KVDEMO", L"DEMO", L"KVDEMO");
    EXPECT_EQ(Posted("GETIMGTEXT"), 1); // today's copy serves
    // 86,400 seconds later the copy on disk is no longer today's, so the next load posts again and
    // the total goes from 1 to 2.
    clock.AdvanceSeconds(24 * 3600);
    texts.LoadFromHost(*session, L"KVDEMO", L"DEMO", L"KVDEMO");
    EXPECT_EQ(Posted("GETIMGTEXT"), 2);
    // A library that names no folder asks and writes nothing.
    EXPECT_EQ(texts.LoadFromHost(*session, L"../KVDEMO", L"DEMO", L"KVDEMO"), 0);
    EXPECT_EQ(Posted("GETIMGTEXT"), 2);
}

TEST_F(SmallCatalogues, FileTransfersAreAskedAtEveryLoadAndRunQuotedCommands) {
    xfKvFtrMap first;
    EXPECT_EQ(first.Load(), 1);
    xfKvFtrMap second;
    EXPECT_EQ(second.LoadFromHost(*session, L"KVDEMO", L"DEMO", L"ITA", L"GRP1", L"001", false), 1);
    // One post per load: unlike the image texts, a second load straight after the first does not
    // fall back on the file already fetched.
    EXPECT_EQ(Posted("GETKVFTR"), 2);
    EXPECT_EQ(second.GetLocalPath(), xfToPath(env->GetXmlDirectory()) / "KVDEMO" / "kvftr.xml");
    EXPECT_TRUE(InOrder(kvtest::GatewayLog(gateway).back()["body"].text,
                        {"<LIBRARY>KVDEMO</LIBRARY>", "<USER>DEMO</USER>", "<LANGID>ITA</LANGID>",
                         "<GRPID>GRP1</GRPID>", "<COMPID>001</COMPID>"}));
    ASSERT_EQ(second.GetList().GetSize(), 2u);
    // The builder's second argument fills the seventh parameter and the standard flag the eighth,
    // as 'S' or 'N'. An empty value is still written as '', since the called program takes its
    // parameters by position.
    EXPECT_EQ(xfBuildFileTransferCommand(*second.GetList()[0], L"KVDEMO"),
              L"CALL PGM(KVFTRPC) PARM('CLIENTI' 'ITA' '' '001' 'GRP1' 'DEMO' 'KVDEMO' 'S')");
    // No STDRD: not standard; the user's apostrophe is doubled.
    EXPECT_EQ(xfBuildFileTransferCommand(*second.GetList()[1], L"KV'LIB"),
              L"CALL PGM(KVFTRPC) PARM('ORDINI' '' 'ITA' '' '' 'O''HARA' 'KV''LIB' 'N')");
    // Both values go into the same object, so the second call has to turn the 0 left by NO into 1.
    // X shows that a value need not be an explicit yes to count as standard.
    xfKvFtr notStandard;
    ASSERT_TRUE(xfKvFtrMap::ParseEntry(notStandard, "STDRD", L"NO"));
    EXPECT_EQ(notStandard.m_standard, 0);
    ASSERT_TRUE(xfKvFtrMap::ParseEntry(notStandard, "STDRD", L"X"));
    EXPECT_EQ(notStandard.m_standard, 1);
}

TEST_F(SmallCatalogues, SavedDefaultsListBothEntriesAndMapTheLater) {
    xfKvDftMap defaults;
    // The key has to be set before Load, which sends it as DFTKEY; the last check of this test
    // finds it in the request.
    defaults.SetDefaultsKey(L"CUSTDSPF/KVENTRY");
    EXPECT_EQ(defaults.Load(), 1);
    EXPECT_EQ(defaults.GetFile().parent_path(), xfGetProcessTempFolder());
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(defaults.GetFile().filename().string().rfind("@DF", 0), 0u);
    EXPECT_TRUE(fs::exists(defaults.GetFile())); // left in the temporary folder
    // Both entries carry the id D1. The list keeps the two in order, the first with standard 1,
    // while Find returns the later one with standard 0.
    ASSERT_EQ(defaults.GetList().GetSize(), 2u);
    ASSERT_NE(defaults.Find(L"D1"), nullptr);
    EXPECT_EQ(defaults.Find(L"D1")->m_description, L"Seconda");
    EXPECT_EQ(defaults.Find(L"D1")->m_standard, 0);
    EXPECT_EQ(defaults.GetList()[0]->m_standard, 1);
    EXPECT_EQ(defaults.Find(L"D2"), nullptr);
    EXPECT_NE(kvtest::GatewayLog(gateway).back()["body"].text.find("<DFTKEY>CUSTDSPF/KVENTRY</DFTKEY>"),
              std::string::npos);
}

TEST_F(SmallCatalogues, HelpClassesAreQueriedOnceADay) {
    // Holding the clock still puts both queries on the same day, which the single post expected
    // below depends on.
    xfManualClock clock(std::chrono::system_clock::now());
    xfScopedClock scopedClock(clock);
    xfKVHCLList classes;
    EXPECT_EQ(session->GetHelpClasses(L"KVDEMO", classes), 3);
    const fs::path file = xfToPath(env->GetXmlDirectory()) / "KVDEMO" / "HelpCls.xml";
    EXPECT_TRUE(fs::exists(file));
    ASSERT_NE(classes.FindById(6002), nullptr);
    EXPECT_EQ(classes.FindById(6002)->m_code, L"Procedure");
    EXPECT_EQ(classes.FindById(6002)->m_path, L"/KVHKVDEMO/6002");
    EXPECT_EQ(classes.FindById(6001)->m_code, L"Generale");
    // The same day the file is read again, not queried: the list is rebuilt, not doubled.
    EXPECT_EQ(session->GetHelpClasses(L"KVDEMO", classes), 3);
    EXPECT_EQ(Posted("XFQQ03"), 1);
    EXPECT_EQ(classes.FindById(42), nullptr);
}

TEST_F(SmallCatalogues, HelpClassesListFromFiles) {
    // In the last case the n-th FIELD names the n-th child of a RECORD, whatever the child's tag:
    // a is XPATHA, b is OTHER, c is XHLPCL and d is XHLPCD. The first record therefore gives id
    // 12, code C12 and path /p. The second has no fourth child and no numeric id, yet still
    // counts, which makes 2.
    struct Case {
        const char* name;
        std::string text; // empty: no file
        long count;
    } cases[] = {
        {"missing file", "", 0},
        {"malformed", "<DOCUMENT><QUERY>", 0},
        {"other columns ignored, the three found by name in any order",
         "<DOCUMENT><FILE><DDS><FORMAT><FIELD n=\"XPATHA\" db=\"20\"/><FIELD n=\"OTHER\" db=\"3\"/>"
         "<FIELD n=\"XHLPCL\" t=\"decimal\" db=\"5\"/><FIELD n=\"XHLPCD\" db=\"10\"/></FORMAT></DDS>"
         "<RECORDS><RECORD><a>/p</a><b>zzz</b><c>12</c><d>C12</d></RECORD><RECORD><a/><b/><c>x</c></RECORD>"
         "</RECORDS></FILE></DOCUMENT>",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfKVHCLList classes;
        // With an entry already present, the two cases that expect 0 also show that a failed load
        // empties the list instead of leaving the old content.
        classes.Add(std::make_unique<xfKVHCL>()); // what the list held goes
        const fs::path path =
            c.text.empty() ? scratch.path() / "none.xml" : WriteScratch("classes.xml", c.text);
        EXPECT_EQ(classes.LoadFromQueryFile(path), c.count);
        EXPECT_EQ(static_cast<long>(classes.GetSize()), c.count);
    }
    // The lists of the loop are gone by now, so the third case is loaded once more to look at its
    // values; index 2 must keep pointing at the case with the shuffled columns.
    xfKVHCLList classes;
    classes.LoadFromQueryFile(WriteScratch("classes.xml", cases[2].text));
    ASSERT_NE(classes.FindById(12), nullptr);
    EXPECT_EQ(classes.FindById(12)->m_code, L"C12");
    EXPECT_EQ(classes.FindById(12)->m_path, L"/p");
    EXPECT_EQ(classes.GetAt(1)->m_id, 0); // "x" is no number
}

} // namespace
