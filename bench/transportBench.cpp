// Download speed of the host session: a 20 MB object from the simulated gateway into a file, beside the
// same download by the curl command line in the same run. The counters give both rates and the ratio of
// the session's time to curl's.
#include "xfKestrav400Session.h"
#include "xfTempNames.h"
#include "xfText.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts a local gateway process, then downloads one object from it by turns through the session
// class and through a curl child process, and reports both rates. BenchGateway owns the scenario
// folder, the gateway process and its port. Its constructor returns once the port is known or
// startup has failed, which leaves the port at 0, so the benchmark checks the port before it
// connects. Both children are started by spawn, and whoever calls it must wait for the pid it
// returns.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kObjectSize = 20u << 20;
// Both downloads send this query; its object name must equal the one in the scenario rule that
// BenchGateway writes.
const char kQuery[] = "ACTION=GETIFSOBJ&IFSOBJNAME=/bench/big.bin&DELOBJ=NO&ZIP=N";

// A non-empty KV_SOURCE_DIR wins. Otherwise the walk climbs from the program's own folder until a
// parent holds the test host; the root itself is not tried, and the working directory is the last
// resort.
fs::path sourceFolder() {
    if (const char* s = std::getenv("KV_SOURCE_DIR"); s && *s) {
        return s;
    }
    std::error_code ec;
    for (fs::path p = fs::read_symlink("/proc/self/exe", ec).parent_path(); !p.empty() && p != p.root_path();
         p = p.parent_path()) {
        if (fs::exists(p / "tools" / "testhost" / "__main__.py")) {
            return p;
        }
    }
    return fs::current_path();
}

// The arguments are taken by value because argv needs writable strings that live until the spawn
// call returns. A negative stdoutFd leaves the child's output as inherited; a failed start gives
// -1.
pid_t spawn(std::vector<std::string> args, int stdoutFd) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The gateway with a scenario that serves the 20 MB object, for the whole run.
class BenchGateway {
public:
    BenchGateway() {
        char templ[] = "/tmp/kvbench-XXXXXX";
        if (!mkdtemp(templ)) {
            return;
        }
        m_dir = templ;
        const fs::path scenario = m_dir / "scenario";
        fs::create_directories(scenario / "ifs" / "bench");
        std::ofstream(scenario / "rules.json")
            << R"({"base": "default", "rules": [{"action": "GETIFSOBJ", "when": {"IFSOBJNAME": "/bench/big.bin"},)"
            << R"( "answer": "ifs/bench/big.bin", "type": "application/kv-binary-object"}]})";
        std::string data(kObjectSize, '\0');
        // The fixed seed gives the same bytes in every run, and random content leaves compression
        // nothing to gain.
        std::mt19937 random(42);
        for (char& c : data) {
            c = static_cast<char>(random());
        }
        std::ofstream(scenario / "ifs" / "bench" / "big.bin", std::ios::binary) << data;
        // curl reads the credentials from a file, never from its argument list.
        std::ofstream(m_dir / "netrc") << "machine 127.0.0.1 login DEMO password DEMO1234\n";
        fs::permissions(m_dir / "netrc", fs::perms::owner_read | fs::perms::owner_write);

        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        // Port 0 lets the system pick a free port, so the real number has to be read from the
        // child's output.
        m_pid = spawn({"python3", (sourceFolder() / "tools" / "testhost").string(), "--port", "0",
                       "--scenario", scenario.string()},
                      out[1]);
        // With the parent's write end closed, fgets sees the end of the pipe if the gateway exits
        // early instead of waiting forever.
        close(out[1]);
        m_stdout = fdopen(out[0], "r");
        char line[512];
        while (m_pid > 0 && m_stdout && std::fgets(line, sizeof line, m_stdout)) {
            const std::string s(line);
            if (const auto at = s.find("listening on 127.0.0.1:"); at != std::string::npos) {
                // The searched text is 23 characters long, so atoi starts at the first digit: a
                // line ending in :40123 gives 40123.
                m_port = std::atoi(s.c_str() + at + 23);
                break;
            }
        }
    }
    ~BenchGateway() {
        if (m_pid > 0) {
            // The gateway is ended and reaped first, so it is gone before its output pipe closes
            // and its folder is deleted.
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_stdout) {
            std::fclose(m_stdout);
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        xfRemoveProcessTempFolder();
    }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] const fs::path& dir() const { return m_dir; }
    [[nodiscard]] std::string cgiUrl() const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/kestrav400p/jxxhtml09.pgm";
    }

private:
    fs::path m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    std::FILE* m_stdout = nullptr;
};

BenchGateway& gateway() {
    static BenchGateway g;
    return g;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_Download20MB_SessionVersusCurl(benchmark::State& state) {
    BenchGateway& gw = gateway();
    if (gw.port() <= 0) {
        state.SkipWithError("the simulated gateway did not start");
        return;
    }
    xfKestrav400Session session;
    session.SetURL(xfFromUtf8(gw.cgiUrl()));
    session.SetUserName(L"DEMO");
    session.SetPassword(L"DEMO1234");
    session.Connect();
    const fs::path sessionTarget = gw.dir() / "session.bin";
    const fs::path curlTarget = gw.dir() / "curl.bin";
    double sessionTotal = 0;
    double curlTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const long size = session.Get(xfFromUtf8(kQuery), sessionTarget);
        const double sessionTime = seconds(std::chrono::steady_clock::now() - start);
        if (size != static_cast<long>(kObjectSize)) {
            state.SkipWithError("the session did not download the object");
            return;
        }

        start = std::chrono::steady_clock::now();
        // The -f option turns an HTTP error status into a failing exit code, so an error page
        // cannot count as a download. The time taken includes starting the process and waiting for
        // its end.
        const pid_t pid = spawn({"curl", "-s", "-f", "--netrc-file", (gw.dir() / "netrc").string(), "-o",
                                 curlTarget.string(), gw.cgiUrl() + "?" + kQuery},
                                -1);
        int status = -1;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the curl command line failed");
            return;
        }
        const double curlTime = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(sessionTime);
        sessionTotal += sessionTime;
        curlTotal += curlTime;
    }
    const double runs = static_cast<double>(state.iterations());
    // For example, totals of 2.0 s for the session and 2.5 s for curl over 10 rounds give 100 and
    // 80 MB/s and a ratio of 0.8; below 1 the session is the faster.
    state.counters["session_MB/s"] = static_cast<double>(kObjectSize) / (1 << 20) / (sessionTotal / runs);
    state.counters["curl_MB/s"] = static_cast<double>(kObjectSize) / (1 << 20) / (curlTotal / runs);
    state.counters["session/curl"] = sessionTotal / curlTotal;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kObjectSize));
}
// Manual time keeps curl's share of each round out of the reported time.
BENCHMARK(BM_Download20MB_SessionVersusCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
