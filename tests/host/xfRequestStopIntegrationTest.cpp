// A termination signal stops the host requests: one in flight ends although its host never answers, new
// ones fail at once, and the requests the end is then allowed (the final QUIT) reach a host that answers and
// give up on one that does not. The silent host is a socket of the test that takes the request and never
// answers; should the stop not work, it cuts the connection after a minute so the test ends, and says so.
// A request has a time limit of its own: an answer that trickles in ends there, for the session's requests
// and a download alike. While a request waits, the wait hook runs; it can end the request at once and
// cannot start another.
#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfHostEnvironmentLink.h"
#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfProfile.h"
#include "xfRequestStop.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A host that reads one request and never answers. `onRequest` runs once the whole request head is in,
// so the client is certainly waiting for the answer then.
class SilentHost {
public:
    explicit SilentHost(std::function<void()> onRequest) : m_onRequest(std::move(onRequest)) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            listen(m_listener, 4) == 0 &&
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            m_port = ntohs(address.sin_port);
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~SilentHost() {
        Done();
        shutdown(m_listener, SHUT_RDWR); // ends an accept still waiting
        m_thread.join();
        close(m_listener);
    }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;

    [[nodiscard]] std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The client is through with its request.
    void Done() {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    }
    // Whether the host had to cut the connection because the client never gave up.
    [[nodiscard]] bool HadToCut() const { return m_cut; }

private:
    void Serve() {
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return;
        }
        std::string head;
        char bytes[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = read(connection, bytes, sizeof bytes);
            if (got <= 0) {
                break;
            }
            head.append(bytes, static_cast<std::size_t>(got));
        }
        m_onRequest();
        std::unique_lock lock(m_mutex);
        m_cut = !m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_done; });
        lock.unlock();
        close(connection);
    }

    std::function<void()> m_onRequest;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_cut = false;
};

class RequestStop : public kvtest::HostEnvironmentTest {
protected:
    void TearDown() override {
        xfResetRequestStop();
        xfSetRequestWaitHook(nullptr);
        xfWriteProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, 0);
        HostEnvironmentTest::TearDown();
    }
    static std::unique_ptr<xfKestrav400Session> Open(const std::string& hostAndPort) {
        auto session = std::make_unique<xfKestrav400Session>(L"KESTRAV400 2.0");
        EXPECT_TRUE(session->SetURL(xfFromUtf8("http://" + hostAndPort + "/kestrav400p/jxxhtml09.pgm")));
        session->SetUserName(L"DEMO");
        session->SetPassword(L"DEMO1234");
        EXPECT_TRUE(session->Connect(false));
        return session;
    }
    // A single-job run whose end quits its shared job on the host given, after a signal: the end's own
    // requests are let through for `time`.
    void EndAfterASignal(const std::string& hostAndPort, std::chrono::milliseconds time) {
        env->SetHost(xfFromUtf8(hostAndPort));
        env->SetSharedJobKey(L"0000000042");
        env->SetSharedProgramKey(L"KVDEMO 7");
        env->SetSharedJobName(L"123456/DEMO/QPADEV0001");
        env->SetHostLink(std::make_unique<xfHostEnvironmentLink>());
        env->GetSessionConfig().KVMSM = 1;
        xfAskRequestStop();
        xfAllowEndingRequests(time);
        env->Shutdown();
    }
};

TEST_F(RequestStop, ARequestInFlightEndsWhenTheStopIsAskedAndTheSessionWorksAgainAfterwards) {
    SilentHost host([] { xfAskRequestStop(); });
    auto session = Open(host.hostAndPort());
    EXPECT_EQ(session->Get(L"ACTION=ALIVE"), 0);
    host.Done();
    EXPECT_FALSE(host.HadToCut());
    EXPECT_TRUE(xfRequestStopAsked());

    // While the stop stands every new request fails at once, before it reaches the host.
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    auto answering = Open(gateway.hostAndPort());
    EXPECT_EQ(answering->Get(L"ACTION=ALIVE"), 0);
    EXPECT_TRUE(gateway.logLines().empty());

    // Forgotten, the same handle waits as long as a host takes again.
    xfResetRequestStop();
    EXPECT_EQ(xfRequestTimeLeftMs(), -1);
    EXPECT_GT(answering->Get(L"ACTION=ALIVE"), 0);
    EXPECT_EQ(gateway.logLines().size(), 1u);
}

TEST_F(RequestStop, TheEndsOwnQuitReachesAnAnsweringHost) {
    kvtest::TestGateway gateway;
    ASSERT_TRUE(gateway.running());
    EndAfterASignal(gateway.hostAndPort(), std::chrono::seconds(30));
    const auto log = kvtest::GatewayLog(gateway);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["query"]["ACTION"].text, "QUIT");
    EXPECT_EQ(log[0]["query"]["K18"].text, "0000000042");
}

TEST_F(RequestStop, TheEndsOwnQuitGivesUpOnASilentHost) {
    SilentHost host([] {});
    EndAfterASignal(host.hostAndPort(), std::chrono::milliseconds(300));
    host.Done();
    EXPECT_FALSE(host.HadToCut());
    EXPECT_TRUE(env->IsShutDown());
}

// The gateway with the first answer to ALIVE and to the download of the demo's customer list trickled, 2
// bytes a second; the environment's host.
std::unique_ptr<kvtest::TestGateway> TrickleGateway(const std::filesystem::path& folder,
                                                    za400EnvironmentControl& env) {
    auto gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
        kvtest::WriteScenario(folder, R"("faults": [{"action": "ALIVE", "trickle": 2},
                              {"method": "GET", "path": "/kvdemo/clienti.txt", "trickle": 2}])")});
    env.SetHost(xfFromUtf8(gateway->hostAndPort()));
    return gateway;
}

// The ways a request goes: the session's GET, and a download by address. Each gives what it got (0: failed).
struct RequestWay {
    const char* name;
    std::function<long()> run;
};

TEST_F(RequestStop, AnAnswerThatTricklesEndsAtTheTimeLimitOfTheSetting) {
    const auto gateway = TrickleGateway(scratch.path() / "trickle", *env);
    ASSERT_TRUE(gateway->running());
    xfWriteProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, 1);
    EXPECT_EQ(xfRequestTimeLimitMs(), 1000);
    auto session = Open(gateway->hostAndPort());
    const std::filesystem::path local = scratch.path() / "clienti.txt";
    const std::wstring address = xfFromUtf8("http://" + gateway->hostAndPort() + "/kvdemo/clienti.txt");

    EXPECT_EQ(session->Get(L"ACTION=ALIVE"), 0);
    EXPECT_EQ(session->GetLastError(), xfKestrav400Session::kErrorTimeout);
    EXPECT_NE(session->GetLastErrorText().find(L"did not come in time"), std::wstring::npos)
        << xfToUtf8(session->GetLastErrorText());
    EXPECT_EQ(xfDownloadUrl(address, local, L"DEMO", L"DEMO1234", false), 0);
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "clienti.txt.kvpart"));

    // The faults took only the first of each: the same requests then come whole within the limit.
    EXPECT_GT(session->Get(L"ACTION=ALIVE"), 0);
    EXPECT_GT(xfDownloadUrl(address, local, L"DEMO", L"DEMO1234", false), 0);
    EXPECT_EQ(
        kvtest::ReadFile(local),
        kvtest::ReadFile(kvtest::SourceFolder() / "tools/testhost/scenarios/default/ifs/kvdemo/clienti.txt"));
    EXPECT_EQ(gateway->logLines().size(), 4u);

    // Without the setting the limit is the connection's own six minutes.
    xfWriteProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, 0);
    EXPECT_EQ(xfRequestTimeLimitMs(), 360'000);
}

// What the wait hook of the test saw.
struct HookRecord {
    int calls = 0;
    int callsAtCancel = 0;
    bool waiting = false;
    long nested = -1; // what a download asked from inside the hook got
    std::wstring nestedAddress;
    std::filesystem::path nestedFile;
    const kvtest::TestGateway* gateway = nullptr;
    std::size_t loggedBefore = 0; // the gateway's log lines before the request
};
HookRecord g_hook;

// Cancels on the second call at the earliest, once the host has the request (a loaded machine may call the
// hook before the gateway has read it).
void RecordAndCancelOnceTheHostHasTheRequest() {
    ++g_hook.calls;
    g_hook.waiting = xfRequestWaiting();
    g_hook.nested = xfDownloadUrl(g_hook.nestedAddress, g_hook.nestedFile, L"DEMO", L"DEMO1234", false);
    if (g_hook.callsAtCancel == 0 && g_hook.calls >= 2 &&
        g_hook.gateway->logLines().size() > g_hook.loggedBefore) {
        g_hook.callsAtCancel = g_hook.calls;
        xfCancelWaitingRequest();
    }
}

TEST_F(RequestStop, TheWaitHookRunsWhileARequestWaitsStartsNoOtherAndItsCancelEndsTheRequestAtOnce) {
    const auto gateway = TrickleGateway(scratch.path() / "trickle", *env);
    ASSERT_TRUE(gateway->running());
    // A limit far off: had the cancel not ended the request, the hook would have run many more times.
    xfWriteProfileInt(xfGetProfileApplicationName(), kRequestTimeLimitKey, 30);
    auto session = Open(gateway->hostAndPort());
    const std::filesystem::path local = scratch.path() / "clienti.txt";
    const std::string address = "http://" + gateway->hostAndPort();
    xfSetRequestWaitHook(&RecordAndCancelOnceTheHostHasTheRequest);
    const RequestWay ways[] = {
        {"session", [&] { return session->Get(L"ACTION=ALIVE"); }},
        {"download",
         [&] {
             return xfDownloadUrl(xfFromUtf8(address + "/kvdemo/clienti.txt"), local, L"DEMO", L"DEMO1234",
                                  false);
         }},
    };
    for (const RequestWay& way : ways) {
        SCOPED_TRACE(way.name);
        g_hook = HookRecord{};
        g_hook.nestedAddress = xfFromUtf8(address + "/kvdemo/other.txt");
        g_hook.nestedFile = scratch.path() / "other.txt";
        g_hook.gateway = gateway.get();
        g_hook.loggedBefore = gateway->logLines().size();
        EXPECT_FALSE(xfRequestWaiting());
        EXPECT_EQ(way.run(), 0);
        // The cancel ended the request: the hook ran no more.
        EXPECT_GE(g_hook.callsAtCancel, 2);
        EXPECT_EQ(g_hook.calls, g_hook.callsAtCancel);
        EXPECT_TRUE(g_hook.waiting);
        EXPECT_EQ(g_hook.nested, 0);
        EXPECT_FALSE(xfRequestWaiting());
    }
    EXPECT_EQ(session->GetLastError(), xfKestrav400Session::kErrorCancelled);
    EXPECT_NE(session->GetLastErrorText().find(L"ended before the host's answer came"), std::wstring::npos)
        << xfToUtf8(session->GetLastErrorText());
    // The requests asked from inside the hook never reached the host; nothing of the cut download was kept.
    const std::vector<std::string> lines = gateway->logLines();
    EXPECT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("other.txt"), std::string::npos) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_FALSE(std::filesystem::exists(g_hook.nestedFile));

    // Once the hook is gone, requests wait as before.
    xfSetRequestWaitHook(nullptr);
    EXPECT_GT(session->Get(L"ACTION=ALIVE"), 0);
}

} // namespace
