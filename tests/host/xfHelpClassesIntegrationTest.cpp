// The help classes list: read from a query result file, and fetched by the session once a day with its
// count as the answer.
#include "xfKVHCL.h"
#include "xfKestrav400Session.h"

#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Loads the help classes in two ways: through a session that queries the simulated gateway, and
// straight from result files written by the test. The session test counts the posted queries to
// show that a second call on the same day reads the file kept from the first. The file test shows
// how columns are found by name and what a missing or malformed file leaves in the list.
class HelpClasses : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        ASSERT_TRUE(gateway.running());
        env->SetHost(xfFromUtf8(gateway.hostAndPort()));
        UseDemoApplication();
        xfXmlSetUtf8(1);
        session = std::make_unique<xfKestrav400Session>();
        // The address comes from the environment, so the host and the application are set before
        // it is asked for.
        ASSERT_TRUE(session->SetURL(env->GetCgiUrl()));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        ASSERT_TRUE(session->Connect());
    }
    void TearDown() override {
        session.reset();
        // The XML encoding switch is shared by the whole process, so it is put back for the tests
        // that follow.
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }
    int Posted(const std::string& action) const {
        int n = 0;
        for (const kvtest::Json& entry : kvtest::GatewayLog(gateway)) {
            // The comparison counts as 1 or 0, so n ends as the number of logged bodies that hold
            // this action element.
            n += entry["body"].text.find("<ACTION>" + action + "</ACTION>") != std::string::npos;
        }
        return n;
    }
    fs::path Write(const char* name, const std::string& text) const {
        const fs::path path = scratch.path() / name;
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when a caller reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    kvtest::TestGateway gateway;
    std::unique_ptr<xfKestrav400Session> session;
};

TEST_F(HelpClasses, SessionAnswersTheCountOfTheQueriedClasses) {
    // The clock stands still, so both calls fall on one day even when the test runs across
    // midnight.
    xfManualClock clock(std::chrono::system_clock::now());
    xfScopedClock scopedClock(clock);
    xfKVHCLList classes;
    EXPECT_EQ(session->GetHelpClasses(L"KVDEMO", classes), 2);
    ASSERT_NE(classes.FindById(7), nullptr);
    EXPECT_EQ(classes.FindById(7)->m_code, L"ORD");
    EXPECT_EQ(classes.FindById(7)->m_path, L"/kvhelp/ord");
    EXPECT_EQ(classes.FindById(1)->m_code, L"GEN");
    // The same day the file is read again, not queried: the list is rebuilt, not doubled.
    EXPECT_EQ(session->GetHelpClasses(L"KVDEMO", classes), 2);
    // Two calls, one query: the second answer came from the file.
    EXPECT_EQ(Posted("XFQQ03"), 1);
    EXPECT_EQ(classes.GetSize(), 2u);
}

TEST_F(HelpClasses, ListFromFiles) {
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
        classes.Add(std::make_unique<xfKVHCL>()); // what the list held goes
        // A case with empty text writes nothing and names a file that does not exist.
        const fs::path path = c.text.empty() ? scratch.path() / "none.xml" : Write("classes.xml", c.text);
        EXPECT_EQ(classes.LoadFromQueryFile(path), c.count);
        // The list starts with one entry, so a size of 0 after a missing or malformed file shows
        // that it is emptied even when nothing can be read.
        EXPECT_EQ(static_cast<long>(classes.GetSize()), c.count);
    }
    xfKVHCLList classes;
    // Columns are matched by the field names' positions: XPATHA is first, so the path is /p;
    // XHLPCL is third, so the id is 12; XHLPCD is fourth, so the code is C12. The second field,
    // OTHER, is skipped.
    classes.LoadFromQueryFile(Write("classes.xml", cases[2].text));
    ASSERT_NE(classes.FindById(12), nullptr);
    EXPECT_EQ(classes.FindById(12)->m_code, L"C12");
    EXPECT_EQ(classes.FindById(12)->m_path, L"/p");
    // The second record has no path or code and an unreadable id, yet it still counts as an entry,
    // with id 0.
    EXPECT_EQ(classes.GetAt(1)->m_id, 0); // "x" is no number
}

} // namespace
