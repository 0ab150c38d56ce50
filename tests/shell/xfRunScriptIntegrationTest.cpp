// The newcomer's command: scripts/run builds nothing here (the test hands it the built client), starts the
// simulated gateway, signs the client on as the demo user and shows the demo program's first screen. The
// run is watched through the gateway's log and ended by a signal to its process group once the client has
// asked for the first screen's data.
#include "kvFileWait.h"
#include "kvTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The built client beside this test program's folder.
std::filesystem::path ClientProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/app/kestrav400";
}

// Waits for the process to end, at most `limit`; its wait status, or -1 when it did not end.
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        pollfd wait{handle, POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(limit).count()));
        close(handle);
    }
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid ? status : -1;
}

TEST(xfRunScriptIntegrationTest, DemoStartReachesTheFirstScreenAndEndsOnSignal) {
    const std::filesystem::path client = ClientProgram();
    ASSERT_TRUE(std::filesystem::exists(client)) << client;
    const std::string script = (kvtest::SourceFolder() / "scripts/run").string();
    // SIGTERM as a service manager sends it, SIGINT as Ctrl-C in the terminal does: to the whole group.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        kvtest::ScratchFolder scratch;
        const std::filesystem::path log = scratch.path() / "gateway.log";

        std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen", "KV_CLIENT=" + client.string(),
                                              "KV_GATEWAY_LOG=" + log.string()};
        std::vector<char*> envp;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            if (!text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("KV_PASSWORD=")) {
                envp.push_back(*entry);
            }
        }
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        std::vector<char*> argv = {const_cast<char*>("bash"), const_cast<char*>(script.c_str()), nullptr};

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A test command started in the background has SIGINT ignored, and the script would inherit that.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawnp(&pid, "bash", nullptr, &attributes, argv.data(), envp.data()), 0);
        posix_spawnattr_destroy(&attributes);

        const bool reached = kvtest::WaitForFileText(log, "GETDSPF", std::chrono::seconds(120));
        kill(-pid, signal);
        int status = WaitForExit(pid, std::chrono::seconds(60));
        if (status == -1) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the run did not end on " << strsignal(signal);
        }
        ASSERT_TRUE(reached) << kvtest::ReadFile(log);
        const std::string requests = kvtest::ReadFile(log);
        EXPECT_EQ(requests.find("USRAUTH"), std::string::npos);
        // The script went on the signal, and the gateway and the client with it.
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), signal == SIGTERM ? 143 : 130);
        EXPECT_NE(kill(-pid, 0), 0);
    }
}

// The script's own arguments follow the demo's sign-on switches on the client's command line ("/P" offers
// the prompts); the password stays in the launcher's variable.
TEST(xfRunScriptIntegrationTest, PassesItsArgumentsOnToTheClient) {
    kvtest::ScratchFolder scratch;
    const std::filesystem::path seen = scratch.path() / "arguments.txt";
    const std::filesystem::path client = scratch.path() / "client";
    kvtest::WriteFile(client, "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"" + seen.string() +
                                  "\"\nprintf 'password %s\\n' \"${KV_PASSWORD:+set}\" >>\"" + seen.string() +
                                  "\"\nexit 3\n");
    std::filesystem::permissions(client, std::filesystem::perms::owner_all);
    const std::string script = (kvtest::SourceFolder() / "scripts/run").string();
    std::vector<std::string> variables = {"KV_CLIENT=" + client.string(),
                                          "KV_GATEWAY_LOG=" + (scratch.path() / "gateway.log").string()};
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("KV_PASSWORD=")) {
            envp.push_back(*entry);
        }
    }
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>("bash"), const_cast<char*>(script.c_str()),
                               const_cast<char*>("/P"), const_cast<char*>("/C:CALL PGM(X Y)"), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, "bash", nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = WaitForExit(pid, std::chrono::seconds(120));
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the run did not end";
    }
    // The script ends with the client's status.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const std::string arguments = kvtest::ReadFile(seen);
    EXPECT_NE(arguments.find("/UDEMO\n"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("/SDEMO01\n/P\n/C:CALL PGM(X Y)\npassword set\n"), std::string::npos) << arguments;
    EXPECT_EQ(arguments.find("DEMO1234"), std::string::npos);
}

} // namespace
