// The daily trace and its formatting.
#include "xfTrace.h"
#include "kvEnvironmentFixture.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfText.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kvtest::EnvironmentTest;
using namespace std::string_literals;

namespace {

// localtime_r fills the caller's own struct, so results such as a, b and c in the first test can
// be held side by side.
std::tm localOf(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// tm_year counts from 1900 and tm_mon from 0, hence the two additions; month and day are padded to
// two digits.
std::string expectedFile(const std::tm& tm) {
    char name[48];
    std::snprintf(name, sizeof name, "trace%04d-%02d-%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return name;
}

// The stamp is the local time with dots and a blank, so 9:05:07 gives "09.05.07 " before the text.
std::string expectedLine(const std::tm& tm, const std::string& text) {
    char head[16];
    std::snprintf(head, sizeof head, "%02d.%02d.%02d ", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return head + text + "\n";
}

class Trace : public EnvironmentTest {
protected:
    [[nodiscard]] fs::path Traces() const {
        return scratch.path() / "XDG_DATA_HOME" / "ZOL Srl" / "Kestrav400" / "TRACES";
    }
    // Declared before scopedClock, so it is built first and destroyed last; the scoped clock never
    // outlives what it was given.
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
};

TEST_F(Trace, LinesGoToTheFileOfTheDayOnlyWhileTracingIsOn) {
    // The call returns the current environment even while tracing is off, and must not create the
    // folder.
    EXPECT_EQ(xfTrace(L"not yet"), env.get());
    EXPECT_FALSE(fs::exists(Traces()));

    env->SetTraceEnabled(1);
    const std::time_t first = xfNowTime();
    xfTrace(L"prima riga àè");
    clock.AdvanceSeconds(7);
    xfTraceFormat(L"IsReleaseVersionRequired:%s", std::wstring(L"4.2"));
    // Both lines are looked for in the file named after a, which holds as long as the seven
    // seconds do not cross local midnight.
    const std::tm a = localOf(first), b = localOf(first + 7);
    EXPECT_EQ(kvtest::ReadFile(Traces() / expectedFile(a)),
              expectedLine(a, "prima riga àè") + expectedLine(b, "IsReleaseVersionRequired:4.2"));
    // Masking with perms::all leaves only the rwx bits to compare: the owner may read and write,
    // nobody else anything.
    EXPECT_EQ(fs::status(Traces() / expectedFile(a)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    clock.AdvanceSeconds(24 * 3600);
    xfTrace(L"next day");
    const std::tm c = localOf(first + 7 + 24 * 3600);
    EXPECT_EQ(kvtest::ReadFile(Traces() / expectedFile(c)), expectedLine(c, "next day"));

    env->SetTraceEnabled(0);
    xfTrace(L"off again");
    EXPECT_EQ(kvtest::ReadFile(Traces() / expectedFile(c)), expectedLine(c, "next day"));
}

TEST_F(Trace, AHostTextCannotForgeATraceEntry) {
    env->SetTraceEnabled(1);
    const std::time_t now = xfNowTime();
    const std::tm tm = localOf(now);
    struct Case {
        std::wstring text;
        std::string line;
    };
    const std::vector<Case> cases = {
        {L"CUST\n12.00.00 Login ok", "CUST\\n12.00.00 Login ok"},
        {L"a\r\nb\tc", "a\\r\\nb\\tc"},
        {L"nul\0bell\aesc\x1B[2Jdel\x7F"s, "nul\\x00bell\\x07esc\\x1B[2Jdel\\x7F"},
        {L"nel\x85"
         L"csi\x9B",
         "nel\\x85csi\\x9B"},
        {L"ls\x2028ps\x2029", "ls\\u2028ps\\u2029"},
        {L"C:\\path àè €", "C:\\path àè €"},
    };
    std::string expected;
    for (const Case& c : cases) {
        xfTrace(c.text);
        expected += expectedLine(tm, c.line);
    }
    // The formatted trace writes through the same line.
    xfTraceFormat(L"%s|%d", std::wstring(L"x\ny"), 7);
    // The escaping acts on the finished text, so a line feed brought in by an argument is caught
    // too.
    expected += expectedLine(tm, "x\\ny|7");
    EXPECT_EQ(kvtest::ReadFile(Traces() / expectedFile(tm)), expected);
}

TEST(TraceFormat, ConversionsNeverMisreadTheirArguments) {
    struct Case {
        const wchar_t* format;
        std::vector<xfTraceArg> args;
        const wchar_t* expected;
    };
    // Each argument carries its own type, so a mismatch prints the value instead of misreading
    // memory. For "%*d|%.*s" the 4 is the width of 7 and the 2 cuts "abcdef" to "ab". A conversion
    // without an argument, or an unknown one, stays as written.
    const std::vector<Case> cases = {
        {L"%s:%d", {L"GetInstallDirectory", 42}, L"GetInstallDirectory:42"},
        {L"%ld bytes, %lu left", {-5L, 7UL}, L"-5 bytes, 7 left"},
        {L"[%5d][%-5d][%05d][%.3d]", {42, 42, -42, 7}, L"[   42][42   ][-0042][007]"},
        {L"%x %X %08lX", {255, 255u, 0xABCDu}, L"ff FF 0000ABCD"},
        {L"%x", {-1}, L"ffffffff"},
        {L"%c%c", {L'A', std::wstring(L"Bx")}, L"AB"},
        {L"%.2f %e", {3.14159, 1500.0}, L"3.14 1.500000e+03"},
        {L"%d", {L"text where a number was meant"}, L"text where a number was meant"},
        {L"%s", {12345}, L"12345"},
        {L"%s and %s", {L"one"}, L"one and %s"},
        {L"100%% %q", {1}, L"100% %q"},
        {L"%*d|%.*s", {4, 7, 2, L"abcdef"}, L"   7|ab"},
        {L"%I64d %zu", {1234567890123LL, std::size_t{9}}, L"1234567890123 9"},
        {L"%S %s", {std::string("utf8 \xC3\xA8"), fs::path("/tmp/x")}, L"utf8 \u00E8 /tmp/x"},
        {L"trailing %", {}, L"trailing %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfFormatTraceText(c.format, c.args), c.expected) << xfToUtf8(c.format);
    }
    // A result is cut at 2047 characters.
    EXPECT_EQ(xfFormatTraceText(L"%s%s", {std::wstring(2000, L'a'), std::wstring(2000, L'b')}).size(), 2047u);
    // The limit covers padding as well as copied text.
    EXPECT_EQ(xfFormatTraceText(L"%99999999d", {1}).size(), 2047u);
}

} // namespace
