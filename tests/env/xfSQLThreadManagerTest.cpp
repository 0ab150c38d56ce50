// The query jobs as processes of the query program: at most six run, a place is freed only by the owner's
// collection or a cancelled job's end, and the parameter file hands everything but the password over.
#include "xfSQLThreadManager.h"
#include "kvEnvironmentFixture.h"
#include "xfFileHelpers.h"
#include "xfInstallation.h"
#include "xfProcess.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the manager against a launcher that records starts instead of running programs. A test ends
// a process by its pid and calls StartPending for each tick, so every change of state happens at a
// known point.
class QueryJobs : public kvtest::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        Name();
        env->SetUser(L"ROSSI");
        env->SetPassword(L"S3cret!");
    }
    // The query program as the installation registers it.
    std::wstring InstallProgram() {
        // The returned path is what the tests expect as the first argument of a started process,
        // so the file name here and the registered one have to agree.
        const fs::path program = scratch.path() / "bin" / "kestrav400-query";
        kvtest::WriteFile(program, "x");
        xfRegisterProgram(L"ROVIRIVUZID", xfFromPath(program.parent_path()), L"kestrav400-query");
        return xfFromPath(program);
    }
    // The manager takes ownership and the returned pointer is only borrowed. It stays valid until
    // the manager drops the job, so a job that was collected, or cancelled and ended, must not be
    // touched after the next StartPending or Purge.
    xfSQLThread* Ask(const wchar_t* query = L"SELECT 1 FROM T") {
        auto job = std::make_unique<xfSQLThread>();
        job->m_query = query;
        job->PrepareConnection();
        return manager.Add(std::move(job));
    }
    [[nodiscard]] std::size_t Starts() const { return launcher.Started().size(); }

    // Pids count up from 100, so the first job started is 100 and the seventh 106. The order of
    // the members matters: the manager is destroyed first, while the launcher it may still use
    // exists.
    xfRecordingLauncher launcher{100, 0, 1};
    xfScopedProcessLauncher scopedLauncher{launcher};
    xfSQLThreadManager manager;
};

TEST_F(QueryJobs, AtMostSixRunAndAPlaceIsFreedByCollectionOrACancelledJobsEnd) {
    InstallProgram();
    std::vector<xfSQLThread*> jobs;
    for (int i = 0; i < 7; ++i) {
        jobs.push_back(Ask());
    }
    manager.StartPending();
    EXPECT_EQ(Starts(), 6u) << "six start on one tick";
    EXPECT_FALSE(jobs[6]->IsStarted());

    // Each step of the table, then the starts and jobs the next tick leaves.
    struct Step {
        const char* what;
        std::function<void()> act;
        // Starts counted since the beginning of the test, not for this step alone.
        std::size_t starts;
        std::size_t count;
    };
    // The steps build on each other, so one cannot be moved or removed without changing the
    // numbers after it. Seven jobs exist at the outset, six of them started.
    const std::vector<Step> steps = {
        {"every process ends: no place is freed until the owner has looked",
         [&] {
             for (pid_t pid = 100; pid < 106; ++pid) {
                 launcher.End(pid);
             }
         },
         6, 7},
        {"a collection frees a place: the seventh starts", [&] { jobs[0]->SetCollected(); }, 7, 6},
        {"a cancelled running job holds its place while it runs",
         [&] {
             // The seventh job, pid 106, is running by now. Cancelling it does not free its place,
             // so the new job waits: still 7 starts, and 6 jobs plus the new one make 7.
             Ask(); // the eighth waits
             jobs[6]->SetCancelled();
         },
         7, 7},
        {"its end frees the place", [&] { launcher.End(106); }, 8, 6},
        {"a cancelled waiting job goes without a start",
         [&] {
             // A ninth job is added and cancelled before any tick, while collecting jobs[1] frees
             // a place. Both go, so 7 jobs become 5, and the free place is not spent on the
             // cancelled job.
             Ask()->SetCancelled();
             jobs[1]->SetCollected();
         },
         8, 5},
    };
    for (const Step& step : steps) {
        step.act();
        // One call both drops the finished jobs and fills the places they leave, which is why a
        // collection and the start it allows show in the same step.
        manager.StartPending();
        EXPECT_EQ(Starts(), step.starts) << step.what;
        EXPECT_EQ(manager.GetCount(), step.count) << step.what;
    }
}

TEST_F(QueryJobs, WithoutTheProgramAJobFailsCountsForNothingAndGoesOnceCollected) {
    xfSQLThread* missing = Ask();
    EXPECT_FALSE(missing->IsFinished()) << "not started";
    manager.StartPending();
    // A failed start still counts as started and finished, so an owner waiting for the end is not
    // left waiting for a process that never ran.
    EXPECT_TRUE(missing->IsStarted());
    EXPECT_TRUE(missing->HasFailed());
    EXPECT_TRUE(missing->IsFinished());
    EXPECT_TRUE(missing->GetParameterFile().empty()) << "no parameter file without a program";
    EXPECT_EQ(Starts(), 0u);

    InstallProgram();
    for (int i = 0; i < 6; ++i) {
        Ask();
    }
    manager.StartPending();
    EXPECT_EQ(Starts(), 6u) << "the failed job holds no place";
    EXPECT_EQ(manager.GetCount(), 7u) << "it waits for its owner";
    missing->SetCollected();
    // Purge returns the number of jobs left, not the number removed: 7 less the collected one is
    // 6.
    EXPECT_EQ(manager.Purge(), 6);
    EXPECT_EQ(manager.GetCount(), 6u);
}

// A start that comes back into the manager (the program's download pumps messages) starts nothing more.
class ReenteringLauncher final : public xfProcessLauncher {
public:
    explicit ReenteringLauncher(xfSQLThreadManager& manager) : m_manager(manager) {}
    pid_t Start(const xfProcessRequest&) override {
        ++starts;
        busySeen = busySeen || m_manager.IsBusy();
        // Calls back into the manager in the middle of a start. If the manager did not refuse
        // this, the inner call could start the waiting jobs itself, and they would be counted
        // twice or nested in each other.
        m_manager.StartPending();
        return 200 + starts;
    }
    int Wait(pid_t) override { return 0; }
    // Reports every process as still running, so no job ends during the test.
    int GetExitCode(pid_t) override { return kStillActive; }
    int starts = 0;
    bool busySeen = false;

private:
    xfSQLThreadManager& m_manager;
};

TEST_F(QueryJobs, StartingPendingJobsAgainWhileAtItDoesNothing) {
    InstallProgram();
    ReenteringLauncher reentering(manager);
    xfScopedProcessLauncher scoped(reentering);
    Ask();
    Ask();
    manager.StartPending();
    // Two jobs give exactly two starts: the inner calls added none, and the outer call still went
    // on to the second job.
    EXPECT_EQ(reentering.starts, 2);
    EXPECT_TRUE(reentering.busySeen);
    EXPECT_FALSE(manager.IsBusy());
}

// The arguments of a parameter file, in order: name and value.
std::vector<std::pair<std::string, std::string>> ReadArguments(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> args;
    xmlDocPtr doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (doc == nullptr) {
        // Text that does not parse gives an empty list, so the comparison in the test fails and
        // prints the text instead of the test crashing.
        return args;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "KVCMDLINE");
    for (xmlNodePtr list = root->children; list != nullptr; list = list->next) {
        // Line breaks and indentation between elements are nodes of their own in libxml2 and are
        // skipped here and in the inner loop.
        if (list->type != XML_ELEMENT_NODE) {
            continue;
        }
        EXPECT_STREQ(reinterpret_cast<const char*>(list->name), "KVARGS");
        for (xmlNodePtr arg = list->children; arg != nullptr; arg = arg->next) {
            if (arg->type != XML_ELEMENT_NODE) {
                continue;
            }
            // Both calls return copies that the caller has to free, and either may be null; a
            // missing name or value is listed as an empty string.
            xmlChar* name = xmlGetProp(arg, BAD_CAST "N");
            xmlChar* value = xmlNodeGetContent(arg);
            args.emplace_back(name != nullptr ? reinterpret_cast<const char*>(name) : "",
                              value != nullptr ? reinterpret_cast<const char*>(value) : "");
            xmlFree(name);
            xmlFree(value);
        }
    }
    xmlFreeDoc(doc);
    return args;
}

TEST_F(QueryJobs, TheParameterFileHandsTheJobOverAndThePasswordOnlyGoesInTheEnvironment) {
    const std::wstring program = InstallProgram();
    // Left empty on purpose, to see how an argument without a value is written.
    env->SetApplicationName(L"");
    xfSQLThread* job = Ask(L"SELECT NAME FROM CUST WHERE CITY = 'L''AQUILA'");
    // These are set after the job was handed over but before the tick. The parameter file is
    // written at the start, so they still get into it.
    job->m_job = L"QPADEV0001";
    job->m_jobKey = L"K18K18K18K18K18K18";
    job->m_programKey = L"PGM18PGM18PGM18PGM";
    job->m_gatewayUrl = L"http://as400.example:4400/kestrav400p/jxxhtml09.pgm";
    manager.StartPending();
    ASSERT_EQ(Starts(), 1u);
    const fs::path file = job->GetParameterFile();
    ASSERT_FALSE(file.empty());

    const xfProcessRequest started = launcher.Started()[0];
    EXPECT_EQ(started.argv, (std::vector<std::wstring>{program, L"/F" + xfFromPath(file)}));
    // The password travels only in the environment of the new process; the file keeps the PWD
    // argument but leaves it empty.
    EXPECT_EQ(started.extraEnv, std::vector<std::wstring>{L"KV_PASSWORD=S3cret!"});

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CGIURL", "http://as400.example:4400/kestrav400p/jxxhtml09.pgm"},
        {"USER", "ROSSI"},
        {"PWD", ""},
        {"K18", "K18K18K18K18K18K18"},
        {"KPGM18", "PGM18PGM18PGM18PGM"},
        {"APPNAME", ""},
        {"JOB", "QPADEV0001"},
        {"QUERY", "SELECT NAME FROM CUST WHERE CITY = 'L''AQUILA'"},
        {"OUTFILE", job->m_outputFile.string()},
    };
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(ReadArguments(text.str()), expected) << text.str();
    EXPECT_EQ(text.str().find("S3cret!"), std::string::npos) << text.str();
    // Checked in the raw text because the parser gives the same empty value for a self-closed
    // element, which ReadArguments could not tell apart.
    EXPECT_NE(text.str().find("<KVARG N=\"APPNAME\"></KVARG>"), std::string::npos)
        << "an empty value keeps its name";
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask removes the file type bits. What remains has to be read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The job goes with its file once its owner is done and its process has ended.
    job->SetCancelled();
    // Cancelled but still running, so the job and its file stay; the process may still need to
    // read it. The tick after the process ends removes both.
    manager.StartPending();
    EXPECT_TRUE(fs::exists(file)) << "still running";
    launcher.End(100);
    manager.StartPending();
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
