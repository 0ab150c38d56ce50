// Host services that need no host: the service account's sealed password, the daily freshness test,
// the trust-file names and the addresses a download refuses.
#include "xfHostServices.h"
#include "xfHostCertificate.h"
#include "xfServiceCredentials.h"

#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFolders.h"
#include "xfProfile.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// Each test runs against its own environment, which the code under test reaches through a
// process-wide pointer rather than an argument. Tests must therefore not leave that pointer or the
// application name behind.
class HostServices : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<za400EnvironmentControl>();
        xfSetEnvironment(env.get());
        env->SetApplicationName(L"KESTRAV400");
    }
    void TearDown() override {
        // The pointer is cleared before the environment is destroyed, so nothing can reach a
        // deleted object through it.
        xfSetEnvironment(nullptr);
        env.reset();
        xfSetProfileApplicationName(L"");
        xfRemoveProcessTempFolder();
    }
    kvtest::ScratchFolder scratch;
    std::unique_ptr<za400EnvironmentControl> env;
};

TEST_F(HostServices, ServicePasswordIsKeptSealed) {
    EXPECT_EQ(xfGetServiceUser(), L"KVSYSUSR");
    EXPECT_EQ(xfGetServicePassword(), L""); // no built-in value
    ASSERT_TRUE(xfSetServicePassword(L"S3rv!zio àè"));
    EXPECT_EQ(xfGetServicePassword(), L"S3rv!zio àè");
    // Reading the raw profile entry bypasses the unsealing, so the test sees what is really
    // stored: a text with the v1: prefix and no trace of the password.
    const std::wstring stored = xfGetProfileString(L"SezioneClientServer", L"ServicePassword", L"");
    EXPECT_EQ(stored.find(L"S3rv"), std::wstring::npos);
    EXPECT_EQ(stored.rfind(L"v1:", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat((xfUserConfigFolder() / "kestrav400" / "service.key").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions; 0600 lets only the owner read
    // or write the key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A damaged value or another user's key opens to nothing rather than to garbage.
    std::wstring damaged = stored;
    // Choosing between A and B guarantees a real change, whatever character stood there.
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == L'A' ? L'B' : L'A';
    xfWriteProfileString(L"SezioneClientServer", L"ServicePassword", damaged);
    EXPECT_EQ(xfGetServicePassword(), L"");
    // A plain text without the v1: prefix is not handed back as if it were a password.
    xfWriteProfileString(L"SezioneClientServer", L"ServicePassword", L"in chiaro");
    EXPECT_EQ(xfGetServicePassword(), L"");
    EXPECT_TRUE(xfSetServicePassword(L""));
    EXPECT_EQ(xfGetServicePassword(), L"");
}

TEST_F(HostServices, FileFromTodayComparesTheWholeLocalDate) {
    const fs::path file = scratch.path() / "HelpCls.xml";
    kvtest::WriteFile(file, "x");
    // The file was written at 10:00 local time on 15 March 2026.
    std::tm tm{};
    // The tm fields count years from 1900 and months from 0, so 126 and 2 mean March 2026.
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 15;
    tm.tm_hour = 10;
    // A value of -1 lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t written = std::mktime(&tm);
    const utimbuf times{written, written};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    xfManualClock clock;
    xfScopedClock scoped(clock);
    // The cases separate the calendar date from elapsed time. 23:30 on the 14th is only 10.5 hours
    // before the write yet is another day, while 23:30 on the 15th is 13.5 hours after it and
    // still today. The other years catch a comparison of day and month alone.
    struct Case {
        int year, month, day, hour;
        bool today;
    } cases[] = {
        {2026, 3, 15, 0, true},   {2026, 3, 15, 23, true},  {2026, 3, 16, 0, false},
        {2026, 3, 14, 23, false}, {2025, 3, 15, 10, false}, {2027, 3, 15, 10, false},
    };
    for (const Case& c : cases) {
        std::tm now{};
        now.tm_year = c.year - 1900;
        now.tm_mon = c.month - 1;
        now.tm_mday = c.day;
        now.tm_hour = c.hour;
        now.tm_min = 30;
        now.tm_isdst = -1;
        clock.SetTime(std::mktime(&now));
        EXPECT_EQ(xfIsFileFromToday(file), c.today)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
    }
    EXPECT_FALSE(xfIsFileFromToday(scratch.path() / "missing.xml"));
    EXPECT_FALSE(xfIsFileFromToday({}));
}

TEST_F(HostServices, TrustFilesNeverShareAName) {
    // The set merges equal paths, so a size of 8 proves that no two hosts or ports collide. The
    // pair a/b and a%2Fb would collide if the slash were escaped but the percent sign were not.
    const std::set<fs::path> files = {
        xfHostTrustFile(L"srv", 4400),       xfHostTrustFile(L"srv", 4401),
        xfHostTrustFile(L"[::1]", 4400),     xfHostTrustFile(L"[::2]", 4400),
        xfHostTrustFile(L"a/b", 4400),       xfHostTrustFile(L"a%2Fb", 4400),
        xfHostTrustFile(L"../../etc", 4400), xfHostTrustFile(L"srv.example", 4400),
    };
    EXPECT_EQ(files.size(), 8u);
    for (const fs::path& f : files) {
        // Even ../../etc must stay one file name directly inside the trust folder.
        EXPECT_EQ(f.parent_path().filename(), "trust");
        EXPECT_EQ(f.filename().string().find('/'), std::string::npos);
    }
    EXPECT_EQ(xfHostTrustFile(L"SRV", 4400), xfHostTrustFile(L"srv", 4400)); // host names ignore case
    EXPECT_TRUE(xfHostTrustFile(L"", 4400).empty());
    // Ports outside 1 to 65535 give an empty path, as does an empty host.
    EXPECT_TRUE(xfHostTrustFile(L"srv", 0).empty());
    EXPECT_TRUE(xfHostTrustFile(L"srv", 70000).empty());
}

TEST_F(HostServices, DownloadsRefuseOtherSchemesAndCredentialsInTheAddress) {
    const fs::path target = scratch.path() / "logo.png";
    // The old content shows that a refused download leaves an existing target untouched.
    kvtest::WriteFile(target, "old");
    // Besides foreign schemes, the list covers a missing scheme, a user and password, a port above
    // 65535 and a missing host.
    for (const wchar_t* url : {L"ftp://srv/logo.png", L"file:///etc/passwd", L"logo.png",
                               L"http://user:pw@srv/logo.png", L"http://srv:99999/logo.png", L"http:///x"}) {
        EXPECT_EQ(xfDownloadUrl(url, target, L"DEMO", L"DEMO1234", false), 0) << xfToUtf8(url);
    }
    EXPECT_EQ(kvtest::ReadFile(target), "old");
}

} // namespace
