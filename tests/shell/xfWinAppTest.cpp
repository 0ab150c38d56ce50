// The start-up's rules that need no window: the command line's apostrophes, the start modes, the first
// command of "/C:", the gateway builds that get the password-expiry question, the processor clock.
#include "xfWinApp.h"
#include "kvTestSupport.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(xfWinAppTest, DoubledApostrophesCollapseOnce) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/C:CALL PGM(X) PARM('A''B')", L"/C:CALL PGM(X) PARM('A'B')"},
        {L"''''", L"''"},
        {L"'''", L"''"},
        {L"'A'", L"'A'"},
        {L"", L""},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(xfCollapseApostrophes(line), expected) << xfToUtf8(line);
    }
}

struct StartModeCase {
    const wchar_t* line;
    bool menuTree;
    bool fullToolBar;
    bool prompt;
};

TEST(xfWinAppTest, StartModesCountOnlyAsWholeSwitches) {
    // What the client's start leaves before the command line is read: menu tree on, prompts off; the full
    // tool bar starts on here so that "/M" shows it clears it and "/E" does not.
    const StartModeCase cases[] = {
        {L"", true, true, false},
        {L"/E", true, true, false},
        {L"/E /M", true, true, false},
        {L"/M", true, false, false},
        {L"/P", true, true, true},
        {L"/E /P", true, true, true},
        {L"/P /C:CALL PGM(X)", false, true, false},
        {L"/CCALL PGM(X)", false, true, false},
        {L"/C", false, true, false},
        // A value that holds a marker is no start mode.
        {L"/UDEMO /Wab/Pcd", true, true, false},
        {L"/UDEMO /WX/C:Y /AKVDEMO", true, true, false},
        {L"/UDEMO/E/M", true, true, false},
        {L"/Hhost /Ccall x/P", false, true, false},
    };
    for (const StartModeCase& c : cases) {
        xfStartFlags flags;
        flags.fullToolBar = true;
        xfApplyStartModes(c.line, flags);
        EXPECT_EQ(flags.menuTree, c.menuTree) << xfToUtf8(c.line);
        EXPECT_EQ(flags.fullToolBar, c.fullToolBar) << xfToUtf8(c.line);
        EXPECT_EQ(flags.prompt, c.prompt) << xfToUtf8(c.line);
    }
}

TEST(xfWinAppTest, FirstCommandComesFromTheColonFormOnly) {
    EXPECT_EQ(xfFindStartCommand(L"/UDEMO /C:CALL PGM(X)"), L"CALL PGM(X)");
    EXPECT_EQ(xfFindStartCommand(L"/C:CALL PGM(X)  /AKVDEMO"), L"CALL PGM(X)");
    EXPECT_EQ(xfFindStartCommand(L"/UDEMO /WA/C:X"), std::nullopt);
    EXPECT_EQ(xfFindStartCommand(L"/CCALL PGM(X)"), std::nullopt);
}

TEST(xfWinAppTest, OlderGatewayBuildsAreComparedAsText) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"5.0.0.1", true}, {L"10.1", true}, {L"", true}, {L"5.0.0.2", false}, {L"5.1", false}, {L"6", false},
    };
    for (const auto& [build, older] : cases) {
        EXPECT_EQ(xfIsBuildBeforeExpiryWarning(build), older) << xfToUtf8(build);
    }
}

TEST(xfWinAppTest, ProcessorClockFromTheKernelsFilesBounded) {
    kvtest::ScratchFolder scratch;
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(scratch.path() / name) << text;
        return (scratch.path() / name).string();
    };
    const std::string maxFreq = write("max", "2400000\n");
    const std::string hugeFreq = write("huge", "99999999999999\n");
    const std::string cpuInfo = write("cpuinfo", "processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 1800.512\n");
    const std::string badInfo = write("bad", "cpu MHz\t\t: lots\n");
    const std::string missing = (scratch.path() / "none").string();
    EXPECT_EQ(xfReadProcessorSpeed(maxFreq.c_str(), cpuInfo.c_str()), 2400);
    EXPECT_EQ(xfReadProcessorSpeed(missing.c_str(), cpuInfo.c_str()), 1800);
    EXPECT_EQ(xfReadProcessorSpeed(hugeFreq.c_str(), cpuInfo.c_str()), 1800);
    EXPECT_EQ(xfReadProcessorSpeed(missing.c_str(), badInfo.c_str()), 0);
    EXPECT_EQ(xfReadProcessorSpeed(missing.c_str(), missing.c_str()), 0);
}

TEST(xfWinAppTest, WindowsVersionIsTheUnknownOne) {
    std::wstring name;
    int code = -1;
    EXPECT_TRUE(xfWinApp::GetWindowsVersion(name, code));
    EXPECT_EQ(name, L"unknown Windows version");
    EXPECT_EQ(code, 0);
}

} // namespace
