// The query program: runs one SQL statement on the host for the client and writes its result file.
//
//   KV_PASSWORD=<password> kestrav400-query /F<parameter file>
//
// The parameter file is the client's "KVCMDLINE" document: "CGIURL" (the gateway), "USER", "JOB", "K18"
// and "KPGM18" (the host job the statement runs for), "QUERY" (the statement and its option blocks) and
// "OUTFILE" (where the result goes); "PWD" and "APPNAME" are not used. The password comes only from
// KV_PASSWORD, wiped from the process's environment once read.
//
// The program signs on to the gateway as the user on a session of its own, posts the statement for the
// job, waits for the host's ready marker and fetches the result into OUTFILE. Exit code 0 when OUTFILE
// holds the result; otherwise OUTFILE is left empty and the exit code is 1 (the host gave no result) or
// 2 (the program was called wrongly or its parameter file does not read).
//
// KV_QUERY_PAUSE_MS (0 to 1000) shortens the pause between two looks for the ready marker, a second
// otherwise.
#include "xfClock.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfSignOnSwitches.h"
#include "xfSqlRequest.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr int kExitNoResult = 1;
constexpr int kExitUsage = 2;
// A statement with its option blocks is a few kilobytes; the file is refused well beyond that.
constexpr std::uintmax_t kParameterFileLimit = 1024 * 1024;
constexpr long long kLongestPauseMs = 1000;

// The real clock, with the pause between two looks for the marker shortened to at most `pause`.
class ShortPauseClock final : public xfClock {
public:
    explicit ShortPauseClock(std::chrono::milliseconds pause) : m_pause(pause) {}
    [[nodiscard]] time_point now() const override { return std::chrono::system_clock::now(); }
    void Pause(std::chrono::milliseconds d) const override {
        std::this_thread::sleep_for(std::min(d, m_pause));
    }

private:
    std::chrono::milliseconds m_pause;
};

std::optional<std::chrono::milliseconds> pauseFromEnvironment() {
    const char* text = std::getenv("KV_QUERY_PAUSE_MS");
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || value < 0 || value > kLongestPauseMs) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(value);
}

// The arguments of the parameter file by name (the first of a name counts); nothing when the file is too
// large or does not read as a "KVCMDLINE" document.
std::optional<std::map<std::string, std::wstring>> readParameterFile(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > kParameterFileLimit) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        return std::nullopt;
    }
    const xfXmlDocument doc(xfXmlParseMemory(bytes));
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!xfXmlIsElement(root, "KVCMDLINE")) {
        return std::nullopt;
    }
    std::map<std::string, std::wstring> args;
    for (xmlNodePtr list = root->children; list != nullptr; list = list->next) {
        if (!xfXmlIsElement(list, "KVARGS")) {
            continue;
        }
        for (xmlNodePtr arg = list->children; arg != nullptr; arg = arg->next) {
            if (!xfXmlIsElement(arg, "KVARG")) {
                continue;
            }
            const std::optional<std::wstring> name = xfXmlGetPropW(arg, "N");
            if (name && !name->empty()) {
                args.emplace(xfToUtf8(*name), xfXmlGetNodeTextW(arg).value_or(L""));
            }
        }
    }
    return args;
}

// The result file emptied (made when missing): a run without a result leaves nothing to be read as one.
void emptyResult(const std::filesystem::path& file) {
    if (!file.empty()) {
        std::ofstream(file, std::ios::binary | std::ios::trunc);
    }
}

int fail(const std::filesystem::path& outFile, int code, const char* why) {
    emptyResult(outFile);
    std::fprintf(stderr, "kestrav400-query: %s\n", why);
    return code;
}

int run(int argc, char** argv) {
    // Taken first, so that it is wiped from the environment whatever happens next.
    const std::optional<std::wstring> password = xfTakeInheritedPassword();
    if (argc != 2 || std::string_view(argv[1]).substr(0, 2) != "/F" || argv[1][2] == '\0') {
        std::fputs("usage: KV_PASSWORD=<password> kestrav400-query /F<parameter file>\n", stderr);
        return kExitUsage;
    }
    const std::optional<std::map<std::string, std::wstring>> args =
        readParameterFile(std::filesystem::path(argv[1] + 2));
    if (!args) {
        return fail({}, kExitUsage, "the parameter file does not read");
    }
    auto arg = [&](const char* name) {
        const auto found = args->find(name);
        return found == args->end() ? std::wstring() : found->second;
    };
    const std::wstring outName = arg("OUTFILE");
    if (outName.empty()) {
        return fail({}, kExitUsage, "the parameter file names no OUTFILE");
    }
    const std::filesystem::path outFile(xfToUtf8(outName));
    if (!password) {
        return fail(outFile, kExitUsage, "KV_PASSWORD is not set");
    }
    const std::wstring url = arg("CGIURL");
    const std::wstring user = arg("USER");
    const std::wstring statement = arg("QUERY");
    if (url.empty() || user.empty() || statement.empty()) {
        return fail(outFile, kExitUsage, "the parameter file lacks CGIURL, USER or QUERY");
    }

    xfKestrav400Session session(xfKestrav400Session::kAgentName);
    if (!session.SetURL(url)) {
        return fail(outFile, kExitUsage, "CGIURL is not a gateway address");
    }
    session.SetUserName(user);
    session.SetPassword(*password);
    if (!session.Connect(false)) {
        return fail(outFile, kExitNoResult, "no connection to the gateway");
    }
    const std::wstring job = arg("JOB");
    const std::wstring jobKey = arg("K18");
    const std::wstring programKey = arg("KPGM18");
    const std::wstring requester = xfGetEnvironment()->GetJobName();
    const xfSqlRequestParts parts{statement, requester, job, jobKey, programKey};
    xfKestrav400Response response;
    const int fetched = xfRunSqlRequest(session, response, parts, outFile, nullptr);
    std::error_code error;
    if (fetched == 0 || std::filesystem::file_size(outFile, error) == 0 || error) {
        return fail(outFile, kExitNoResult, "the host gave no result");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<ShortPauseClock> clock;
    if (const std::optional<std::chrono::milliseconds> pause = pauseFromEnvironment()) {
        clock.emplace(*pause);
        xfSetClock(&*clock);
    }
    const int code = run(argc, argv);
    xfSetClock(nullptr);
    xfRemoveProcessTempFolder();
    return code;
}
