// The query program run as the client runs it, against the simulated gateway: the parameter file the
// client writes, the password in the launcher's variable, the result in OUTFILE.
#include "kvGatewayLog.h"
#include "kvTestSupport.h"
#include "xfProcess.h"
#include "xfText.h"
#include "xfXmlCmdLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kK18 = "A1B2C3D4E5F6G7H8I9";
const std::string kP18 = "123456CUSTPGM00001";

// Runs against the scenario of the interactive SQL answers, one gateway for the whole test.
class QueryProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gateway.running()); }
    // The parameter file as the client writes it, the password left out.
    void WriteParameters(const std::wstring& query, const std::wstring& passwordInFile = {}) {
        xfXmlCmdLine file;
        file.AddArg(L"CGIURL", xfFromUtf8("http://" + gateway.hostAndPort() + "/kestrav400p/jxxhtml09.pgm"));
        file.AddArg(L"USER", L"DEMO");
        file.AddArg(L"PWD", passwordInFile);
        file.AddArg(L"K18", xfFromUtf8(kK18));
        file.AddArg(L"KPGM18", xfFromUtf8(kP18));
        file.AddArg(L"APPNAME", L"KVDEMO");
        file.AddArg(L"JOB", L"QPADEV0001");
        file.AddArg(L"QUERY", query);
        file.AddArg(L"OUTFILE", xfFromUtf8(outFile.string()));
        ASSERT_TRUE(file.Save(parameters));
    }
    // Runs the program to its end; its exit code.
    int Run(const std::optional<std::string>& password = "DEMO1234") {
        xfProcessRequest request;
        request.argv = {xfFromUtf8(KV_QUERY_PROGRAM), L"/F" + xfFromUtf8(parameters.string())};
        request.extraEnv.push_back(L"KV_QUERY_PAUSE_MS=0");
        if (password) {
            xfPassPassword(request, xfFromUtf8(*password));
        }
        xfSpawnLauncher launcher;
        const pid_t pid = launcher.Start(request);
        EXPECT_GT(pid, 0);
        return pid > 0 ? launcher.Wait(pid) : -1;
    }
    // The gateway's log entries after the first `from`.
    [[nodiscard]] std::vector<kvtest::Json> LogSince(std::size_t from) const {
        std::vector<kvtest::Json> log = kvtest::GatewayLog(gateway);
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())));
        return log;
    }

    kvtest::ScratchFolder scratch;
    kvtest::TestGateway gateway{{(kvtest::SourceFolder() / "tools/testhost/scenarios/sqlgrid").string()}};
    const fs::path parameters = scratch.path() / "params.xml";
    const fs::path outFile = scratch.path() / "out.xml";
};

// The statement goes to the host for the form's job, as the file gives it; OUTFILE receives the result
// file as the host wrote it, an SQL error's diagnostics as much as rows.
TEST_F(QueryProgram, RunsTheStatementForTheFormsJobAndWritesTheResult) {
    const struct {
        std::wstring statement;
        std::string cmd;
        std::string objects; // the ready marker, the result
        std::string result;
    } cases[] = {
        {L"SELECT CUSTNO, NAME, CITY, QTY FROM KVDEMO/ORDINI WHERE CITY IN ('L''AQUILA', 'FORLÌ') ORDER BY "
         L"CUSTNO",
         "SELECT CUSTNO, NAME, CITY, QTY FROM KVDEMO/ORDINI WHERE CITY IN ('L''AQUILA', 'FORLÌ') ORDER BY "
         "CUSTNO",
         "/kvdemo/query/ready /kvdemo/query/ordini.xml", "default/ifs/kvdemo/query/ordini.xml"},
        {L"SELECT * FROM KVDEMO/NOSUCHFILE", "SELECT * FROM KVDEMO/NOSUCHFILE",
         "/kvdemo/query/ready /kvdemo/sqlgrid/undefined.xml", "sqlgrid/ifs/kvdemo/sqlgrid/undefined.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        const std::size_t before = kvtest::GatewayLog(gateway).size();
        WriteParameters(c.statement);
        kvtest::WriteFile(outFile, "");
        EXPECT_EQ(Run(), 0);

        const std::vector<kvtest::Json> sent = LogSince(before);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0]["user"].text, "DEMO");
        EXPECT_EQ(kvtest::RequestHead(sent[0], "ACTION"), "SQLI");
        EXPECT_EQ(kvtest::RequestHead(sent[0], "CMD"), c.cmd);
        EXPECT_EQ(kvtest::RequestHead(sent[0], "SRVJOB"), "QPADEV0001");
        EXPECT_EQ(kvtest::RequestHead(sent[0], "SRVK18"), kK18);
        EXPECT_EQ(kvtest::RequestHead(sent[0], "SRVP18"), kP18);
        EXPECT_EQ(kvtest::RequestHead(sent[0], "BATCH"), "NO");
        EXPECT_EQ(sent[1]["query"]["IFSOBJNAME"].text + " " + sent[2]["query"]["IFSOBJNAME"].text, c.objects);
        EXPECT_EQ(kvtest::ReadFile(outFile),
                  kvtest::ReadFile(kvtest::SourceFolder() / "tools/testhost/scenarios" / c.result));
    }
}

// Every way a run fails leaves OUTFILE empty, whatever it held, and ends with a code other than 0.
TEST_F(QueryProgram, AFailedRunLeavesAnEmptyResult) {
    const struct {
        const char* what;
        std::wstring statement;
        std::optional<std::string> password;
        std::wstring passwordInFile;
        int exitCode;
        std::size_t requests;
        std::size_t resultFetches;
    } cases[] = {
        {"the sign-on is refused", L"SELECT 1 FROM SYSIBM/SYSDUMMY1", "wrong", L"", 1, 1, 0},
        // The password is taken from the launcher's variable alone: one in the file signs nobody on.
        {"no password but in the file", L"SELECT 1 FROM SYSIBM/SYSDUMMY1", std::nullopt, L"DEMO1234", 2, 0,
         0},
        // The statement, sixty looks for the marker, no fetch.
        {"the marker never comes", L"SELECT * FROM KVDEMO/LENTA", "DEMO1234", L"", 1, 61, 0},
        // The marker's bytes are never taken for the result.
        {"the result is gone after its marker", L"SELECT * FROM KVDEMO/PERSA", "DEMO1234", L"", 1, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = kvtest::GatewayLog(gateway).size();
        WriteParameters(c.statement, c.passwordInFile);
        kvtest::WriteFile(outFile, "an earlier result");
        EXPECT_EQ(Run(c.password), c.exitCode);
        EXPECT_TRUE(fs::exists(outFile));
        EXPECT_EQ(kvtest::ReadFile(outFile), "");
        const std::vector<kvtest::Json> sent = LogSince(before);
        EXPECT_EQ(sent.size(), c.requests);
        const std::size_t fetches = std::count_if(sent.begin(), sent.end(), [](const kvtest::Json& e) {
            const std::string& name = e["query"]["IFSOBJNAME"].text;
            return name.ends_with(".xml");
        });
        EXPECT_EQ(fetches, c.resultFetches);
    }
}

// A parameter file that is too large, declares an entity or is no parameter file sends nothing.
TEST_F(QueryProgram, AParameterFileThatDoesNotReadSendsNothing) {
    const std::string out = outFile.string();
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"an entity", "<?xml version=\"1.0\"?>\n<!DOCTYPE KVCMDLINE [<!ENTITY q \"SELECT 1\">]>\n"
                      "<KVCMDLINE><KVARGS><KVARG N=\"QUERY\">&q;</KVARG><KVARG N=\"OUTFILE\">" +
                          out + "</KVARG></KVARGS></KVCMDLINE>\n"},
        {"beyond a megabyte", "<?xml version=\"1.0\"?>\n<KVCMDLINE><KVARGS><KVARG N=\"QUERY\">SELECT '" +
                                  std::string(1024 * 1024, 'x') + "'</KVARG><KVARG N=\"OUTFILE\">" + out +
                                  "</KVARG></KVARGS></KVCMDLINE>\n"},
        {"another document", "<?xml version=\"1.0\"?>\n<KVDOC/>\n"},
        {"no file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(parameters);
        if (!c.content.empty()) {
            kvtest::WriteFile(parameters, c.content);
        }
        EXPECT_EQ(Run(), 2);
    }
    EXPECT_TRUE(kvtest::GatewayLog(gateway).empty());
}

} // namespace
