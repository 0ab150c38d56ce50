// The QUIT of a record format against the simulated host gateway: a format that is shown and owns its
// session ends its host job when it goes, once, with every value reaching the host as data.
#include "../model/kvFormatTree.h"
#include "kvGatewayLog.h"
#include "kvTestSupport.h"
#include "xfFormatModel.h"
#include "xfSessionLink.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

// The query of a request-log line as the host read it, names in their order.
Query QueryOf(const std::string& line) {
    Query query;
    const kvtest::Json entry = kvtest::Json::Parse(line);
    for (const auto& [name, value] : entry["query"].members) {
        query.emplace_back(name, value.text);
    }
    return query;
}

const Query kQuit = {
    {"ACTION", "QUIT"},
    {"K18", "0000000042A&K18=X"},
    {"KPGM18", "PGM 50%"},
    {"JOBNAME", "123456/DEMO/QPADEV0001"},
};

class FormatQuit : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<za400EnvironmentControl>();
        xfSetEnvironment(env.get());
        xfInstallSessionLinkFactory();
    }
    void TearDown() override {
        borrowed.reset();
        xfSetFormatSessionFactory(nullptr);
        xfSetEnvironment(nullptr);
        env.reset();
        xfRemoveProcessTempFolder();
    }

    // A format of the job whose host job is running, with its session connected to the gateway.
    std::unique_ptr<xfFormatModel> RunningFormat(const kvtest::TestGateway& gateway, bool ownSession) {
        auto format = std::make_unique<xfFormatModel>();
        format->SetJobLink(&job);
        if (ownSession) {
            format->CreateSession(xfKestrav400Session::kAgentName);
        } else {
            borrowed = std::make_unique<xfSessionLink>(std::make_unique<xfKestrav400Session>());
            format->SetSession(borrowed.get());
        }
        auto* link = dynamic_cast<xfSessionLink*>(format->GetSession());
        EXPECT_NE(link, nullptr);
        xfKestrav400Session* session = link->GetKestravSession();
        EXPECT_TRUE(
            session->SetURL(xfFromUtf8("http://" + gateway.hostAndPort() + "/kestrav400p/jxxhtml09.pgm")));
        session->SetUserName(L"demo");
        session->SetPassword(L"DEMO1234");
        EXPECT_TRUE(session->Connect(false));
        format->GetHeader().jobKey = L"0000000042A&K18=X";
        format->GetHeader().programKey = L"PGM 50%";
        format->SetStarted(1);
        return format;
    }

    kvtest::ScratchFolder scratch;
    std::unique_ptr<za400EnvironmentControl> env;
    kvtest::FakeFormatJob job;
    std::unique_ptr<xfSessionLink> borrowed;
};

TEST_F(FormatQuit, AShownFormatThatOwnsItsSessionQuitsWhenItGoes) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    auto format = RunningFormat(gateway, true);
    format.reset();

    const std::vector<std::string> log = gateway.logLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(QueryOf(log[0]), kQuit);
    EXPECT_NE(log[0].find("\"status\": 200"), std::string::npos);
}

TEST_F(FormatQuit, ABorrowedSessionQuitsOnlyWhenForced) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    auto format = RunningFormat(gateway, false);
    format->Close(false);
    EXPECT_TRUE(gateway.logLines().empty());
    format->Close(true);
    format.reset(); // the QUIT went already
    const std::vector<std::string> log = gateway.logLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(QueryOf(log[0]), kQuit);
}

} // namespace
