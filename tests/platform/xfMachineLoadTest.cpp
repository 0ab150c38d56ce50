// The machine's figures: the kernel's meminfo read into a load and a size in megabytes (rounded up), a
// file that is no meminfo giving no figures, and the rule that names a machine too weak for a worker.
#include "kvTestSupport.h"
#include "xfMachineLoad.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(xfMachineLoad, MeminfoGivesTheLoadAndTheMegabytesRoundedUp) {
    kvtest::ScratchFolder scratch;
    const auto write = [&](const char* name, const std::string& text) {
        const std::string path = (scratch.path() / name).string();
        std::ofstream(path) << text;
        return path;
    };
    const std::string half = write("half", "MemTotal:        262145 kB\nMemFree:  1 kB\nMemAvailable:    131000 kB\n");
    const xfMemoryStatus status = xfReadMemoryStatus(half.c_str());
    EXPECT_EQ(status.loadPercent, 50);
    EXPECT_EQ(status.totalMegabytes, 257);

    // Files that are no meminfo: no figures, so no rule is met by them.
    for (const std::string& text : {std::string("MemTotal: 100 kB\n"), std::string("MemTotal: x kB\nMemAvailable: 1 kB\n"),
                                    std::string("MemTotal: 10 kB\nMemAvailable: 20 kB\n"), std::string()}) {
        const std::string path = write("bad", text);
        const xfMemoryStatus bad = xfReadMemoryStatus(path.c_str());
        EXPECT_EQ(bad.totalMegabytes, 0) << text;
        EXPECT_FALSE(xfIsLowEndMachine(0, bad)) << text;
    }
    EXPECT_EQ(xfReadMemoryStatus((scratch.path() / "missing").string().c_str()).totalMegabytes, 0);
}

TEST(xfMachineLoad, AProbeInstalledReplacesTheKernelsFigures) {
    xfSetMemoryProbe([] { return xfMemoryStatus{77, 128}; });
    EXPECT_EQ(xfGetMemoryStatus().loadPercent, 77);
    EXPECT_EQ(xfGetMemoryStatus().totalMegabytes, 128);
    xfSetMemoryProbe(nullptr);
    EXPECT_GT(xfGetMemoryStatus().totalMegabytes, 0);
}

} // namespace
