/*
 * Gives tests a private environment and a gateway process of their own. A scratch folder redirects
 * the environment variables that locate program data and puts them back when it is destroyed; the
 * gateway runs as a child process whose printed lines tell its port and certificate. Both clean up
 * in their destructors, so their lifetime decides how long the folders, variables and process
 * last. The small file helpers serve the tests as well as the scenario writer.
 */
#include "kvTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace kvtest {

namespace {

// Each name serves both as the variable to redirect and as the name of its subfolder in the
// scratch folder.
const char* const kRelocated[] = {"XDG_DATA_HOME",  "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                  "KV_MACHINE_DIR", "TMPDIR",          "HOME"};

// mkdtemp replaces the six X in place, so the template has to be a writable string; "kvtest-"
// under /tmp becomes "/tmp/kvtest-" and six generated characters. An empty path means the folder
// could not be made.
fs::path makeTempFolder(const char* prefix) {
    std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(templ.data())) {
        return {};
    }
    return fs::path(templ);
}

} // namespace

// The folder is made in the initialiser, before TMPDIR is redirected, so it lies in the temporary
// folder valid until then. A second ScratchFolder made while this one lives lands inside it, so
// the inner one must be destroyed first.
ScratchFolder::ScratchFolder() : m_path(makeTempFolder("kvtest-")) {
    for (const char* name : kRelocated) {
        const char* old = std::getenv(name);
        // The old value is copied before setenv can invalidate the pointer. The marker keeps an
        // unset variable apart from one set to empty text.
        m_saved.emplace_back(name, old ? std::string(old) : std::string("\x01"));
        fs::path dir = m_path / name;
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        setenv(name, dir.c_str(), 1);
    }
}

ScratchFolder::~ScratchFolder() {
    for (const auto& [name, value] : m_saved) {
        if (value == "\x01") {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

// The environment variable wins over the path compiled in, and the current folder is the last
// resort. A variable set to empty text counts as unset.
fs::path SourceFolder() {
    if (const char* s = std::getenv("KV_SOURCE_DIR"); s && *s) {
        return fs::path(s);
    }
#ifdef KV_SOURCE_DIR
    return fs::path(KV_SOURCE_DIR);
#else
    return fs::current_path();
#endif
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out from the zone's rules whether daylight saving time
    // applies.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A file that cannot be opened gives empty text, just like an empty file.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

namespace {

// Debian's own interpreter, which the test command installs: a version manager's "python3" in PATH is a shell
// script that starts a few dozen processes before the gateway, every time.
const char* GatewayPython() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

} // namespace

// A failure on the way returns early with m_port still 0, so callers learn of it through running()
// and not through an exception.
TestGateway::TestGateway(const Options& options) {
    m_dir = makeTempFolder("kvgateway-");
    m_log = m_dir / "requests.jsonl";
    std::vector<std::string> args = {GatewayPython(),
                                     (SourceFolder() / "tools" / "testhost").string(),
                                     "--port",
                                     "0",
                                     "--log",
                                     m_log.string(),
                                     "--exit-with-parent"};
    if (!options.scenario.empty()) {
        args.insert(args.end(), {"--scenario", options.scenario});
    }
    if (options.tls) {
        args.emplace_back("--tls");
    }
    // These pointers refer to the strings in args, so args must not change between here and the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end; otherwise the read loop would never see the
    // end of the pipe if the child died.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return;
    }
    m_pid = pid;
    // Read its announcements until it says where it listens; the child's
    // end of the pipe closing (it died) ends the wait too.
    FILE* f = fdopen(out[0], "r");
    char line[4096];
    while (f && fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
            s.pop_back();
        }
        // The certificate line has to come before the listening line, since the loop stops at the
        // latter. The 12 is the length of "certificate " with its space.
        if (s.rfind("certificate ", 0) == 0) {
            m_certificate = s.substr(12);
        } else if (auto p = s.find("listening on 127.0.0.1:"); p != std::string::npos) {
            m_port = std::atoi(s.c_str() + p + 23);
            break;
        }
    }
    // Keep the pipe open so later prints of the gateway never fail on a closed pipe;
    // it is closed when the gateway is stopped.
    if (f) {
        m_stdout = f;
    }
}

// The process is ended and waited for first, so it no longer writes to the pipe or the log when
// these are closed and removed.
TestGateway::~TestGateway() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    if (m_stdout) {
        fclose(static_cast<FILE*>(m_stdout));
    }
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

std::vector<std::string> TestGateway::logLines() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty()) {
            lines.push_back(l);
        }
    }
    return lines;
}

// The text is placed after a comma inside the object, so it must hold at least one member and no
// outer braces: "faults": [] gives {"base": "default", "faults": []}. File names may contain
// subfolders, which WriteFile creates.
std::string WriteScenario(const std::filesystem::path& folder, const std::string& rulesAndFaults,
                          const std::map<std::string, std::string>& files) {
    WriteFile(folder / "rules.json", "{\"base\": \"default\", " + rulesAndFaults + "}");
    for (const auto& [name, content] : files) {
        WriteFile(folder / name, content);
    }
    return folder.string();
}

} // namespace kvtest
