// The gateway's server environment at sign-on: read with the given session or with the service user, and
// the request encoding chosen by the gateway's version.
#include "xfLoadServerEnvironment.h"

#include "kvGatewayLog.h"
#include "kvScenarioGateway.h"
#include "xfHostEnvironmentLink.h"
#include "xfServiceCredentials.h"

#include <gtest/gtest.h>

namespace {

// Starts a simulated gateway whose GETSRVENV answer carries a chosen version, loads the server
// environment through it, and checks the stored version, the XML encoding flag and the user in the
// gateway's log. One test passes the fixture's session, the other a null session after setting the
// service password. A separate test covers the comparison of build numbers.
class LoadServerEnvironment : public kvtest::GatewaySessionTest {
protected:
    void StartWithVersion(const std::string& version) {
        Connect(kvtest::StartScenarioGateway(
            scratch.path() / "scenario",
            R"("rules": [{"method": "GET", "action": "GETSRVENV", "answer": "srv.xml"}])",
            {{"srv.xml", "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION><KESTRAV_VERSION>" +
                             version + "</KESTRAV_VERSION></KVHEAD></KVDOC>\n"}}));
    }
};

TEST_F(LoadServerEnvironment, DocumentsAreUtf8FromVersion400On) {
    struct Case {
        const char* version;
        int utf8;
    };
    for (const Case c : {Case{"4.10", 1}, Case{"4.00", 1}, Case{"3.90", 0}}) {
        StartWithVersion(c.version);
        // Sets the flag to the opposite of the expected value, so the check below passes only if
        // the load changed it.
        xfXmlSetUtf8(1 - c.utf8);
        EXPECT_EQ(xfLoadServerEnvironment(session.get()), 0);
        EXPECT_EQ(xfGetHostLink().GetServerEnvironment().KESTRAV_VERSION, xfFromUtf8(c.version));
        EXPECT_EQ(xfXmlIsUtf8(), c.utf8) << c.version;
        EXPECT_EQ(kvtest::GatewayLog(*gateway).back()["user"].text, "DEMO");
    }
}

TEST_F(LoadServerEnvironment, WithoutASessionTheServiceUserAsks) {
    StartWithVersion("4.10");
    // The password must be in place before the load, which has no session to take a user from.
    ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    EXPECT_EQ(xfLoadServerEnvironment(nullptr), 0);
    const kvtest::Json entry = kvtest::GatewayLog(*gateway).back();
    EXPECT_EQ(entry["query"]["ACTION"].text, "GETSRVENV");
    EXPECT_EQ(entry["user"].text, "KVSYSUSR");
    EXPECT_EQ(entry["status"].text, "200");
}

TEST(CgiBuild, ComparedAsPlainText) {
    // The text is compared character by character, not number by number: 10.1 is below because 1
    // sorts before 5. Equal text is not below.
    EXPECT_TRUE(xfIsCgiBuildBelow(L"5.0.0.1", kPasswordExpiryQuestionBuild));
    EXPECT_TRUE(xfIsCgiBuildBelow(L"10.1", kPasswordExpiryQuestionBuild));
    EXPECT_TRUE(xfIsCgiBuildBelow(L"", kPasswordExpiryQuestionBuild));
    EXPECT_FALSE(xfIsCgiBuildBelow(L"5.0.0.2", kPasswordExpiryQuestionBuild));
    EXPECT_FALSE(xfIsCgiBuildBelow(L"5.1", kPasswordExpiryQuestionBuild));
}

} // namespace
