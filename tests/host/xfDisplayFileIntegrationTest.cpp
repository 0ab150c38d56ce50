// The display-file cache against the simulated gateway: what is asked, when the description is
// downloaded again, the times the container takes, and the old container serving when a download fails.
#include "xfDisplayFile.h"

#include "WDFFile.h"
#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "kvScenarioGateway.h"
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfHostDates.h"
#include "xfKestrav400Session.h"
#include "xfText.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

using kvtest::Json;

// Loads one display file repeatedly and judges the cache by two things: the requests in the
// gateway's log and the modification time of the container on disk. A load asks for the host's
// date with GETDSPD and fetches the description with GETDSPF when the container's time does not
// match. Start connects the session to a gateway, Load runs the cache, and Posted and Modified
// read the outcome. Tests that need special dates put DateAnswer's document in a scenario.
std::string DateAnswer(const std::string& stamp) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION>" + stamp +
           "</KVHEAD></KVDOC>";
}

// The stamp is year, month, day and then hours, minutes, seconds, so 240115 and 093000 give 15
// January 2024, 09:30:00 local time. A stamp that cannot be converted gives 0.
std::time_t HostTime(const wchar_t* date, const wchar_t* time) {
    return xfHostStampToLocalTime(date, time).value_or(0);
}

class DisplayFileCache : public kvtest::GatewaySessionTest {
protected:
    // Calling this again within a test replaces both gateway and session, so Posted then counts
    // from the new gateway's own log. The environment and its XML folder stay, and with them a
    // container from before.
    void Start(const std::string& scenario = {}) {
        Connect(std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{scenario}));
    }
    std::string Scenario(const std::string& rulesAndFaults,
                         const std::map<std::string, std::string>& files = {}) {
        return kvtest::WriteScenario(scratch.path() / ("scenario" + std::to_string(++scenarios)),
                                     rulesAndFaults, files);
    }
    // Loads CUSTDSPF of KVDEMO into a fresh master format.
    int Load(const std::wstring& library = L"KVDEMO", const std::wstring& name = L"CUSTDSPF") {
        // A new master for each load means that a format found afterwards was read by this load,
        // while the xfDisplayFile object itself is kept from load to load.
        master = std::make_unique<xfFormatModel>();
        return file.Load(*session, library, name, 280, *master);
    }
    int Posted(const std::string& action) const {
        int n = 0;
        for (const Json& entry : kvtest::GatewayLog(*gateway)) {
            // The search is for the whole ACTION element in the request body, and the comparison
            // adds 1 or 0 to the count.
            n += entry["body"].text.find("<ACTION>" + action + "</ACTION>") != std::string::npos;
        }
        return n;
    }
    fs::path Container() const { return xfToPath(env->GetXmlDirectory()) / "KVDEMO" / "CUSTDSPF.wdf"; }
    std::time_t Modified() const {
        xfFileStatus status;
        // The -1 for a missing container cannot be mistaken for a host time.
        return xfGetFileStatus(Container(), status) ? status.modificationTime : -1;
    }

    std::unique_ptr<xfFormatModel> master;
    xfDisplayFile file;
    int scenarios = 0;
};

TEST_F(DisplayFileCache, DownloadsOnceAndStampsTheHostTime) {
    Start();
    const std::time_t host = HostTime(L"240115", L"093000");
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(Posted("GETDSPD"), 1);
    EXPECT_EQ(Posted("GETDSPF"), 1);
    EXPECT_EQ(file.GetContainerPath(), Container());
    EXPECT_EQ(Modified(), host);
    EXPECT_FALSE(fs::exists(file.GetDescriptionPath()));
    EXPECT_NE(master->FindFormat(L"KVLIST"), nullptr);
    EXPECT_NE(master->FindFormat(L"KVDETAIL"), nullptr);
    EXPECT_EQ(file.GetDescriptionTime(), host);

    ASSERT_EQ(Load(), 1);
    // The second load still asks for the date but fetches nothing, because the container's time
    // equals the host's: two GETDSPD in total, one GETDSPF.
    EXPECT_EQ(Posted("GETDSPD"), 2);
    EXPECT_EQ(Posted("GETDSPF"), 1);
    EXPECT_NE(master->FindFormat(L"KVENTRY"), nullptr);

    // A container whose time is one second off is not the host's copy.
    ASSERT_TRUE(xfSetFileTime(Container(), host + 1));
    // The container is now later than the host's copy and is still replaced, so the times have to
    // be equal; a check for "not older" would have kept it.
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(Posted("GETDSPF"), 2);
    EXPECT_EQ(Modified(), host);
}

TEST_F(DisplayFileCache, ANewHostDateDownloadsAgain) {
    // This scenario gives the same date for the first two loads and a new one for the third, so
    // three date requests lead to two downloads.
    Start((kvtest::SourceFolder() / "tools/testhost/scenarios/dspfchange").string());
    ASSERT_EQ(Load(), 1);
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(Posted("GETDSPF"), 1);
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(Posted("GETDSPD"), 3);
    EXPECT_EQ(Posted("GETDSPF"), 2);
    EXPECT_EQ(Modified(), HostTime(L"240301", L"101500"));
}

TEST_F(DisplayFileCache, WithoutAUsableHostTimeEveryLoadDownloads) {
    // The rule replaces the date answer alone; the description still comes from the default
    // scenario behind it.
    const std::string rule = R"("rules": [{"method": "POST", "action": "GETDSPD", "answer": "d.xml"}])";
    struct Case {
        const char* what;
        std::string answer;
    };
    // In 241345 the month is 13 and the day 45. The last answer has a good stamp inside KVHEAD,
    // but OTHER comes before it, so KVHEAD is not the first child of the root and the stamp does
    // not count.
    const Case cases[] = {
        {"no date", DateAnswer("<DSPFTIME>093000</DSPFTIME>")},
        {"no time", DateAnswer("<DSPFDATE>240115</DSPFDATE>")},
        {"no real date", DateAnswer("<DSPFDATE>241345</DSPFDATE><DSPFTIME>093000</DSPFTIME>")},
        {"not under KVHEAD",
         "<?xml "
         "version=\"1.0\"?><KVDOC><OTHER/><KVHEAD><DSPFDATE>240115</DSPFDATE><DSPFTIME>093000</DSPFTIME>"
         "</KVHEAD></KVDOC>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(Scenario(rule, {{"d.xml", c.answer}}));
        // The container of the previous case lies in the same folder. Removing it makes the time
        // read below that of a file written in this case; with no file there, the call does
        // nothing.
        fs::remove(Container());
        ASSERT_EQ(Load(), 1);
        const std::time_t written = Modified();
        ASSERT_EQ(Load(), 1);
        EXPECT_EQ(Posted("GETDSPF"), 2);
        EXPECT_GE(Modified(), written); // the time of its writing, not a host's
    }
}

TEST_F(DisplayFileCache, AnEarlyHostTimeIsNotStamped) {
    const std::string rule = R"("rules": [{"method": "POST", "action": "GETDSPD", "answer": "d.xml"}])";
    // 2001-01-01 lies below 1,000,000,000 seconds.
    Start(Scenario(rule, {{"d.xml", DateAnswer("<DSPFDATE>010101</DSPFDATE><DSPFTIME>000000</DSPFTIME>")}}));
    const std::time_t early = HostTime(L"010101", L"000000");
    // These two lines check the test's own premise: the stamp was converted, as a failure would
    // give 0, and it is not above the limit. The start of 2001 is about 978,307,200 seconds.
    ASSERT_GT(early, 0);
    ASSERT_LE(early, xfDisplayFile::kMinimumHostTime);
    ASSERT_EQ(Load(), 1);
    EXPECT_NE(Modified(), early);
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(Posted("GETDSPF"), 2);
}

TEST_F(DisplayFileCache, AFailedDownloadReadsTheOldContainer) {
    // The two loads below use up one failure each, so neither of them receives a description.
    Start(Scenario(R"("faults": [{"action": "GETDSPF", "status": 500, "count": 2}])"));
    // Without a container there is nothing to read.
    EXPECT_EQ(Load(), 0);
    EXPECT_FALSE(fs::exists(Container()));
    // An old container (its time not the host's) serves while the host fails.
    const fs::path description = scratch.path() / "CUSTDSPF.xml";
    fs::copy_file(kvtest::SourceFolder() / "tools/testhost/scenarios/default/CUSTDSPF.xml", description);
    WDFFile old;
    ASSERT_TRUE(old.Open(Container(), WDFFile::modeCreate | WDFFile::modeWrite));
    ASSERT_EQ(old.CreateFrom(description), 1);
    ASSERT_TRUE(old.Close());
    // The time is set after Close, since writing the file would change it again. 1,200,000,000
    // falls in January 2008, above the minimum host time but not equal to the host's date, so the
    // load has to try a download.
    ASSERT_TRUE(xfSetFileTime(Container(), 1200000000));
    const std::string before = kvtest::ReadFile(Container());
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(Posted("GETDSPF"), 2);
    EXPECT_NE(master->FindFormat(L"KVLIST"), nullptr);
    // Equal bytes and an equal time show that the failed download neither rewrote nor restamped
    // the container.
    EXPECT_EQ(kvtest::ReadFile(Container()), before);
    EXPECT_EQ(Modified(), 1200000000);
}

TEST_F(DisplayFileCache, HostNamesStayInsideTheXmlFolder) {
    // Both rules answer for the name exactly as it was given, a/CUSTDSPF, which is the name the
    // host has to receive even though the local file is called CUSTDSPF.
    Start(Scenario(R"("rules": [
        {"method": "POST", "action": "GETDSPD", "when": {"DSPFNAME": "a/CUSTDSPF"}, "answer": "dspd.xml"},
        {"method": "POST", "action": "GETDSPF", "when": {"DSPFNAME": "a/CUSTDSPF"}, "answer": "CUSTDSPF.xml", "zip": true}])"));
    // Names that leave nothing ask and write nothing.
    for (const auto& [library, name] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"..", L"CUSTDSPF"}, {L"KVDEMO", L".."}, {L"KVDEMO", L"/"}, {L"", L"CUSTDSPF"}}) {
        EXPECT_EQ(Load(library, name), 0);
    }
    // The log is empty even of date requests, so the names are refused before anything is sent.
    EXPECT_TRUE(kvtest::GatewayLog(*gateway).empty());
    // Others are reduced to their last part; the host still gets the names it gave.
    ASSERT_EQ(Load(L"../KVDEMO", L"a/CUSTDSPF"), 1);
    EXPECT_EQ(file.GetContainerPath(), Container());
    EXPECT_TRUE(fs::exists(Container()));
    EXPECT_EQ(Posted("GETDSPF"), 1);
    const fs::path xml = xfToPath(env->GetXmlDirectory());
    // The search covers the whole scratch folder, because ../KVDEMO joined on unreduced would land
    // beside the XML folder and not in it.
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
        if (entry.path().extension() == ".wdf") {
            EXPECT_EQ(entry.path(), Container());
        }
    }
}

} // namespace
