// A companion component fetched from the simulated gateway through the host layer's link: kept and made
// executable only with a good signature, the user's credentials sent to the gateway alone.
#include "xfComponents.h"
#include "xfHostEnvironmentLink.h"

#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "kvSigner.h"
#include "xfRegistry.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs the same component download against three gateways that differ in the signature they offer,
// and checks what stays in the install folder. SetUp writes the fixture signer's public key to a
// file and names that file in the registry, so signatures from this signer are the ones expected
// to pass. Scenario builds the folder a gateway serves. The test points the environment at that
// gateway, calls EnsureComponent, then looks at the folder and at the gateway's log.
class ComponentDownload : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        install = scratch.path() / "install";
        fs::create_directories(install);
        const fs::path key = scratch.path() / "key.pem";
        signer.WritePublicKey(key);
        xfRegistrySetString(xfRegistryRoot::LocalMachine, kComponentKeyPath, kComponentKeyValue,
                            xfFromPath(key));
        env->SetHostLink(std::make_unique<xfHostEnvironmentLink>());
    }
    // An empty signature leaves the .sig entry out, so the gateway has nothing to answer with,
    // which is a different failure from a wrong signature. The counter gives each call a new
    // folder, so a .sig from an earlier case cannot be served in a later one.
    std::string Scenario(const std::string& signature) {
        std::map<std::string, std::string> files{{"applet/JXMAILAGNT.EXE", program}};
        if (!signature.empty()) {
            files["applet/JXMAILAGNT.EXE.sig"] = signature;
        }
        return kvtest::WriteScenario(scratch.path() / ("scenario" + std::to_string(++scenarios)),
                                     R"("rules": [])", files);
    }

    kvtest::Signer signer;
    fs::path install;
    const std::string program = "#!/bin/sh\necho mail agent\n";
    int scenarios = 0;
};

TEST_F(ComponentDownload, OnlyAVerifiedComponentIsKept) {
    const fs::path target = install / "JxMailAgnt.exe";
    struct Case {
        const char* what;
        std::string signature;
        int result;
    } cases[] = {
        {"signed by another key", kvtest::Signer().Sign(program), 1},
        {"no signature on the gateway", "", 1},
        {"a good signature", signer.Sign(program), 0},
    };
    // The good signature has to come last: the install folder is not emptied between cases, and a
    // kept program would break the checks for a refused one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TestGateway gateway({Scenario(c.signature)});
        ASSERT_TRUE(gateway.running());
        env->SetHost(xfFromUtf8(gateway.hostAndPort()));
        std::wstring path;
        EXPECT_EQ(env->EnsureComponent(3, path), c.result);
        EXPECT_EQ(fs::exists(target), c.result == 0);
        // Counting the entries also catches a partial download or a signature file left beside the
        // target.
        std::size_t left = 0;
        for (const auto& entry : fs::directory_iterator(install)) {
            ++left;
            EXPECT_EQ(entry.path(), target);
        }
        EXPECT_EQ(left, c.result == 0 ? 1u : 0u);
        const std::vector<kvtest::Json> log = kvtest::GatewayLog(gateway);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front()["path"].text, "/kestrav400/applet/JXMAILAGNT.EXE");
        EXPECT_EQ(log.front()["user"].text, "DEMO");
        if (c.result == 0) {
            EXPECT_EQ(kvtest::ReadFile(target), program);
            EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::none);
        }
    }
}

} // namespace
