// Office documents converted by the document converter: its argument vector, a non-blocking look at the
// process between pauses on the program clock, and the flags it leaves beside the source.
#include "xfHelpExchange.h"

#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfProcess.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A converter that, when started, leaves what a case asks for beside the source, and then reads as
// running for a number of looks.
class FakeConverter final : public xfProcessLauncher {
public:
    // Records the arguments and then creates the flags and the output at once, before the first
    // look, so a case decides only what is there and how long the process seems to run. A failed
    // start answers -1 and leaves nothing behind.
    pid_t Start(const xfProcessRequest& request) override {
        started.push_back(request.argv);
        if (!starts) {
            return -1;
        }
        // Each argument begins with a two-character switch such as /F, which substr(2) takes off.
        // The flags are bare names that belong in the source's folder, while the output is a full
        // path.
        const fs::path folder = xfToPath(request.argv.at(1).substr(2)).parent_path();
        if (writeReady) {
            fs::create_directories(folder / xfToPath(request.argv.at(3).substr(2)));
        }
        if (writeError) {
            fs::create_directories(folder / xfToPath(request.argv.at(4).substr(2)));
        }
        if (writeOutput) {
            kvtest::WriteFile(xfToPath(request.argv.at(2).substr(2)), "<html/>");
        }
        return 4242;
    }
    int Wait(pid_t) override { return 0; }
    int GetExitCode(pid_t) override {
        ++looks;
        // With runningLooks at 3, looks 1 to 3 read as still active and look 4 reads as ended with
        // exit code 0.
        return looks <= runningLooks ? kStillActive : 0;
    }

    bool starts = true, writeReady = false, writeError = false, writeOutput = false;
    int runningLooks = 0;
    int looks = 0;
    std::vector<std::vector<std::wstring>> started;
};

class HelpConversion : public kvtest::HostEnvironmentTest {
protected:
    // Pauses move this clock and do not really sleep, so a minute of waiting costs the test no
    // time. It is declared before scopedClock, which refers to it.
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
};

TEST_F(HelpConversion, TheFlagsAndTheOutputDecide) {
    const fs::path install = scratch.path() / "install";
    const fs::path converter = install / "PAGYN.EXE";
    const fs::path source = scratch.path() / "docs" / "guida.doc";
    kvtest::WriteFile(source, "doc");
    const struct Case {
        const char* name;
        bool installed, starts, ready, error, output;
        int running; // looks that read as running
        bool toHtml;
        int result;
        std::chrono::milliseconds waited;
    } cases[] = {
        {"ready with the output", true, true, true, false, true, 3, true, 1, std::chrono::milliseconds(1500)},
        {"ready without the output", true, true, true, false, false, 0, true, 0, {}},
        {"error flag", true, true, false, true, false, 0, false, 0, {}},
        {"neither after every look, to html", true, true, false, false, false, 1000, true, 0,
         std::chrono::milliseconds(120 * 500)},
        {"still running at the end though ready", true, true, true, false, true, 1000, false, 0,
         std::chrono::milliseconds(60 * 1000)},
        {"no start", true, false, false, false, false, 0, true, 0, {}},
        {"no component", false, true, true, false, true, 0, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The converter's file is what makes it count as installed, so the one an earlier case
        // wrote must go first.
        fs::remove(converter, ec);
        if (c.installed) {
            kvtest::WriteFile(converter, "x");
        }
        // Every case has an output name of its own; otherwise the output of an earlier case could
        // pass for this one's.
        const fs::path output = scratch.path() / "docs" / (std::string(c.name) + ".htm");
        FakeConverter fake;
        fake.starts = c.starts;
        fake.writeReady = c.ready;
        fake.writeError = c.error;
        fake.writeOutput = c.output;
        fake.runningLooks = c.running;
        xfScopedProcessLauncher scoped(fake);
        const auto before = clock.now();
        xfHelpExchange exchange;
        const int result = c.toHtml ? exchange.ConvertToHtml(xfFromPath(source), xfFromPath(output))
                                    : exchange.ConvertToDocument(xfFromPath(source), xfFromPath(output));
        EXPECT_EQ(result, c.result);
        // Three running looks cost three pauses of 500 ms, so 1500 ms. A process that never ends
        // uses up 120 pauses of 500 ms to html, or 60 of 1000 ms to a document: a minute either
        // way. One that has ended at the first look costs nothing.
        EXPECT_EQ(clock.now() - before, c.waited);
        if (!c.installed) {
            // Without the converter's file no start is even tried, so there are no arguments to
            // check.
            EXPECT_TRUE(fake.started.empty());
            continue;
        }
        ASSERT_EQ(fake.started.size(), 1u);
        const auto& argv = fake.started.front();
        ASSERT_EQ(argv.size(), 5u);
        EXPECT_EQ(argv[0], xfFromPath(converter));
        EXPECT_EQ(argv[1], L"/F" + xfFromPath(source));
        EXPECT_EQ(argv[2], L"/O" + xfFromPath(output));
        EXPECT_TRUE(argv[3].starts_with(L"/R@HL") && argv[3].ends_with(L"rdy")) << xfToUtf8(argv[3]);
        // The error flag is the ready flag with R turned into E and the last three letters
        // replaced: /R@HL1rdy would pair with /E@HL1err. The shared middle part ties both to one
        // conversion.
        EXPECT_EQ(argv[4], argv[3].substr(0, argv[3].size() - 3).replace(1, 1, L"E") + L"err");
        // The flags never stay beside the source.
        std::size_t entries = 0;
        // The fake makes its flags as folders, so a removal that could only handle plain files
        // would leave them here to be counted.
        for (const auto& e : fs::directory_iterator(source.parent_path())) {
            entries += e.path().filename().string().starts_with("@HL") ? 1 : 0;
        }
        EXPECT_EQ(entries, 0u);
    }
}

} // namespace
