// The fix-pack installer's host link against the simulated gateway: the profile first, then one session
// per operation, in the order the installer needs them.
#include "xfPtfHostLink.h"

#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "kvScenarioGateway.h"
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfServiceCredentials.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

using kvtest::Json;

// Two lower-case digits per byte, leading zero included (10 gives 0a), so the text can be compared
// with the digest in the gateway's log. The buffer's third character holds the terminator.
std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// Both values are passed as text so that a test can also supply a port that is not a number.
std::string Profile(const std::string& port, const std::string& ssl) {
    return "<?xml version=\"1.0\" "
           "encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><ACTION>PROCEED</ACTION></KVHEAD><KVUSRDTA>"
           "<AODUSE><XODUSR>{{USER}}</XODUSR></AODUSE><AODAZI><XODHTP>" +
           port + "</XODHTP><XODSSL>" + ssl + "</XODSSL></AODAZI></KVUSRDTA></KVDOC>\n";
}

// Every test gets the same package and a clean user and password, but starts its own gateway.
// Start has to come before Parameters, which reads the gateway's port.
class PtfHostLink : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        // The base comes first because the lines below use its environment and scratch folder.
        HostEnvironmentTest::SetUp();
        env->SetUser(L"");
        env->SetPassword(L"");
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
        xfXmlSetUtf8(1);
        // Every byte value, so the upload is checked for translation as well as for length.
        for (int i = 0; i < 3000; ++i) {
            package.push_back(static_cast<char>(i * 7 % 256));
        }
        kvtest::WriteFile(scratch.path() / "PTF001.zip", package);
    }
    // The reverse of SetUp: the gateway goes while the scratch folder holding its scenario is
    // still there, and the UTF-8 setting is put back before the base cleans up.
    void TearDown() override {
        gateway.reset();
        xfXmlSetUtf8(0);
        HostEnvironmentTest::TearDown();
    }
    // The first argument is a piece of scenario JSON with rules or faults, the second maps the
    // names of answer files to their content.
    void Start(const std::string& rulesAndFaults = "", const std::map<std::string, std::string>& files = {}) {
        gateway = kvtest::StartScenarioGateway(scratch.path() / "scenario", rulesAndFaults, files);
        ASSERT_TRUE(gateway->running());
    }
    void Parameters(xfPtfHostLink& link, const std::wstring& host, const wchar_t* password = L"DEMO1234") {
        link.SetParameters(host, L"DEMO", password, xfFromPath(scratch.path() / "PTF001.zip"),
                           L"/KESTRAV400/temp/PTF001.zip", L"KESTRAV400", 7, gateway->port());
    }

    // Kept in memory to compare with the size and digest the gateway logs. Since 7 and 256 share
    // no factor, i * 7 % 256 passes through all 256 values before it repeats.
    std::string package;
    std::unique_ptr<kvtest::TestGateway> gateway;
};

TEST_F(PtfHostLink, ProfileUploadCommandAndRemovalInOrder) {
    Start();
    xfPtfHostLink link;
    Parameters(link, L"127.0.0.1");
    // No Connect is needed first: Upload fetches the profile itself and leaves the link prepared.
    EXPECT_EQ(link.Upload(), 1);
    EXPECT_EQ(link.GetLastStatus(), 200);
    EXPECT_EQ(link.IsPrepared(), 1);
    EXPECT_TRUE(link.RunRemoteCommand(L"RSTOBJ OBJ(*ALL) SAVLIB(KVPTF)"));
    // The refused command is still sent, as entry 5 shows, and the removal after it still works.
    EXPECT_FALSE(link.RunRemoteCommand(L"KVFAIL"));
    EXPECT_GT(link.RemoveRemoteObject(), 0);
    EXPECT_EQ(env->GetHost(), L"127.0.0.1:" + std::to_wstring(gateway->port()));
    EXPECT_EQ(env->GetApplicationName(), L"KESTRAV400");

    const std::vector<Json> log = kvtest::GatewayLog(*gateway);
    // Four entries up to and including the upload, two commands and one removal. The check is
    // fatal because the lines below index up to entry 6.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0]["path"].text, "/kestrav400p/kvsupgm.pgm");
    EXPECT_EQ(log[0]["query"]["U"].text, "DEMO");
    EXPECT_EQ(log[1]["query"]["ACTION"].text, "IDLE");
    EXPECT_EQ(log[2]["query"]["ACTION"].text, "CHKIFSPATH");
    // The folder checked is the upload's path up to and including its last slash.
    EXPECT_EQ(log[2]["query"]["IFSPATH"].text, "/KESTRAV400/temp/");
    EXPECT_EQ(log[3]["upload_name"].text, "/KESTRAV400/temp/PTF001.zip");
    EXPECT_EQ(log[3]["upload_size"].text, std::to_string(package.size()));
    EXPECT_EQ(log[3]["upload_sha256"].text, Sha256Hex(package));
    EXPECT_NE(log[4]["body"].text.find("<CMD>RSTOBJ OBJ(*ALL) SAVLIB(KVPTF)</CMD>"), std::string::npos);
    EXPECT_NE(log[4]["body"].text.find("<ACTION>EXECR</ACTION>"), std::string::npos);
    EXPECT_NE(log[5]["body"].text.find("<CMD>KVFAIL</CMD>"), std::string::npos);
    EXPECT_EQ(log[6]["query"]["ACTION"].text, "RMIFSOBJ");
    EXPECT_EQ(log[6]["query"]["IFSOBJNAME"].text, "/KESTRAV400/temp/PTF001.zip");
    // Starts at 1 because entry 0 is the profile request, whose user is checked above through U in
    // its query.
    for (std::size_t i = 1; i < log.size(); ++i) {
        EXPECT_EQ(log[i]["user"].text, "DEMO");
        EXPECT_EQ(log[i]["agent"].text, "KESTRAV400 2.0");
    }
}

TEST_F(PtfHostLink, HostFolderOfThePath) {
    // Everything up to and including the last slash is the folder, and a name without a slash
    // gives an empty one.
    EXPECT_EQ(xfPtfHostLink::HostFolder(L"/a/b/c.zip"), L"/a/b/");
    EXPECT_EQ(xfPtfHostLink::HostFolder(L"c.zip"), L"");
    EXPECT_EQ(xfPtfHostLink::HostFolder(L"/c.zip"), L"/");
}

TEST_F(PtfHostLink, TheProfileGivesPortAndSecurity) {
    Start(R"("rules": [{"path": "/kestrav400p/kvsupgm.pgm", "action": "1", "answer": "p.xml"}])",
          {{"p.xml", Profile("4455", "S")}});
    xfPtfHostLink link;
    Parameters(link, L"127.0.0.1:" + std::to_wstring(gateway->port()));
    link.Connect();
    EXPECT_EQ(link.IsPrepared(), 1);
    EXPECT_EQ(link.GetPort(), 4455);
    // The port from the profile replaces the one already in the host text instead of being added
    // after it.
    EXPECT_EQ(link.GetHost(), L"127.0.0.1:4455");
    EXPECT_EQ(env->GetHost(), L"127.0.0.1:4455");
    EXPECT_EQ(env->IsSecure(), 1);
    // SetUp emptied the environment's password, so this value can only have arrived through the
    // link.
    EXPECT_EQ(env->GetPassword(), L"DEMO1234");
    EXPECT_EQ(xfToPath(env->GetUserProfileFile()), xfToPath(env->GetTempDirectory()) / "usrprf.xml");

    // A new password alone keeps the link prepared; another user does not.
    link.SetParameters(link.GetHost(), L"DEMO", L"OTHER", L"", L"", L"KESTRAV400", 0, 4455);
    EXPECT_EQ(link.IsPrepared(), 1);
    link.SetParameters(link.GetHost(), L"DEMO2", L"OTHER", L"", L"", L"KESTRAV400", 0, 4455);
    EXPECT_EQ(link.IsPrepared(), 0);
    // Losing the prepared state does not reset the port: the 4455 passed in stays.
    EXPECT_EQ(link.GetPort(), 4455);
    link.SetParameters(link.GetHost(), L"DEMO2", L"OTHER", L"", L"", L"KESTRAV400", 0, 0);
    // A port of 0 selects 4400 and does not keep the 4455 of the call before.
    EXPECT_EQ(link.GetPort(), 4400);
}

TEST_F(PtfHostLink, APortlessProfileMeans4400AndPlainHttpNeverTurnsSecureOff) {
    Start(R"("rules": [{"path": "/kestrav400p/kvsupgm.pgm", "action": "1", "answer": "p.xml"}])",
          {{"p.xml", Profile("x", "N")}});
    xfPtfHostLink link;
    Parameters(link, L"127.0.0.1");
    link.Connect();
    EXPECT_EQ(link.IsPrepared(), 1);
    // The profile's x is no number, so 4400 is used, even though Parameters passed the gateway's
    // own port.
    EXPECT_EQ(link.GetHost(), L"127.0.0.1:4400");
    EXPECT_EQ(env->IsSecure(), 0);
}

TEST_F(PtfHostLink, FailuresGiveZeroWithTheStatus) {
    // Each fault strikes once: the first profile request fails and the second passes, then the
    // first upload fails.
    Start(R"("faults": [{"path": "/kestrav400p/kvsupgm.pgm", "status": 500, "count": 1},
                        {"action": "*UPLOAD", "status": 500, "count": 1}])");
    xfPtfHostLink link;
    Parameters(link, L"127.0.0.1");
    link.Connect();
    EXPECT_EQ(link.IsPrepared(), 0);
    EXPECT_EQ(link.GetLastStatus(), 500);
    // The next operation asks for the profile again.
    EXPECT_EQ(link.Upload(), 0);
    EXPECT_EQ(link.IsPrepared(), 1);
    // The status belongs to the last request, the upload, and not to the profile fetched
    // successfully just before it. A link can therefore be prepared although its operation failed.
    EXPECT_EQ(link.GetLastStatus(), 500);
    const std::vector<Json> log = kvtest::GatewayLog(*gateway);
    // The failed profile request, then the same four steps as a normal upload: profile, IDLE,
    // CHKIFSPATH and the upload itself.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1]["path"].text, "/kestrav400p/kvsupgm.pgm");
    EXPECT_EQ(log[1]["status"].text, "200");
}

} // namespace
