// The screen loop end to end on the simulated gateway, without a window: the job starts the program, the
// display file is loaded under the job's master format, each answer is applied to the formats and each key
// goes back as a format request, through entry, list, detail window, list, entry and QUIT.
#include "kvFormatScreen.h"
#include "kvGatewayLog.h"
#include "kvJobScreen.h"
#include "xfDisplayFile.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfSubfileModel.h"
#include "xfSubfileRows.h"
#include "xfText.h"
#include "xfXml.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kEnter = 13;
constexpr int kF3 = 114;
constexpr int kF12 = 123;
constexpr int kPageDown = 34;

// Each format of the display file, with a field of its own whose displayed flag follows the format's
// (none for the subfile, whose fields live in its rows, and for the window, which holds only its record).
const std::vector<std::pair<std::wstring, std::wstring>> kFormats = {
    {L"KVENTRY", L"CUSTNAME"}, {L"KVLISTCTL", L"HEADING"}, {L"KVLIST", L""},
    {L"KVDETWIN", L""},        {L"KVDETAIL", L"PHONE"},
};

// What one screen shows: the master format the answer named, the active formats and the formats shown.
struct Screen {
    std::wstring master;
    std::vector<std::wstring> active;
    std::set<std::wstring> displayed;
    std::size_t messages = 0; // host messages the answer carries
};

const Screen kEntry = {L"KVENTRY", {L"KVENTRY"}, {L"KVENTRY"}};
// The demo's list answer carries two host messages.
const Screen kList = {L"KVLISTCTL", {L"KVLISTCTL", L"KVLIST"}, {L"KVLISTCTL", L"KVLIST"}, 2};
const Screen kWindow = {L"KVDETAIL",
                        {L"KVLISTCTL", L"KVLIST", L"KVDETAIL", L"KVDETWIN"},
                        {L"KVLISTCTL", L"KVLIST", L"KVDETWIN", L"KVDETAIL"}};

class ScreenLoop : public kvtest::JobScreenTest {
protected:
    void SetUp() override {
        JobScreenTest::SetUp();
        StartJob();
    }

    void ExpectScreen(const Screen& screen, const char* step) {
        SCOPED_TRACE(step);
        xfFormatModel& master = Master();
        EXPECT_EQ(master.GetHeader().masterFormatName, screen.master);
        ASSERT_NE(master.GetMasterFormat(), nullptr);
        EXPECT_EQ(master.GetMasterFormat()->GetName(), screen.master);
        EXPECT_EQ(master.GetActiveFormats(), screen.active);
        for (const auto& [name, fieldName] : kFormats) {
            xfFormatModel* format = master.FindFormat(name);
            ASSERT_NE(format, nullptr) << xfToUtf8(name);
            const bool shown = screen.displayed.count(name) == 1;
            EXPECT_EQ(format->GetDisplayedFlag() != 0, shown) << xfToUtf8(name);
            if (!fieldName.empty()) {
                xfFieldModel* field = format->FindField(fieldName, false);
                ASSERT_NE(field, nullptr) << xfToUtf8(fieldName);
                EXPECT_EQ(field->IsDisplayed() != 0, shown) << xfToUtf8(fieldName);
            }
        }
        EXPECT_EQ(job->GetMessages().GetSize(), screen.messages);
    }

    // The last request the gateway received: its action, its master format and its AID.
    struct Sent {
        std::string action, master, aid, answer;
        std::vector<std::string> formats; // the "O" of each element of the request's "KVFMTS"
        std::vector<std::string> job;     // K18, KPGM18, DSPFNAME, KVDSPFLIB, DSPFCCSID, JOBNAME
    };
    [[nodiscard]] Sent LastRequest() const {
        const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
        if (log.empty()) {
            return {};
        }
        const kvtest::Json& entry = log.back();
        const std::string& body = entry["body"].text;
        const auto head = [&entry](const std::string& name) { return kvtest::RequestHead(entry, name); };
        return {entry["query"]["ACTION"].text != "<missing>" ? entry["query"]["ACTION"].text : head("ACTION"),
                head("MSTFMTN"),
                head("DSPAID"),
                entry["answer"].text,
                SentFormats(body),
                {head("K18"), head("KPGM18"), head("DSPFNAME"), head("KVDSPFLIB"), head("DSPFCCSID"),
                 head("JOBNAME")}};
    }
    static std::vector<std::string> SentFormats(const std::string& body) {
        std::vector<std::string> names;
        for (const kvtest::Node& node : kvtest::FormatElements(body)) {
            names.push_back(node.attributes.count("O") != 0 ? node.attributes.at("O") : node.name);
        }
        return names;
    }
    void ExpectSent(const char* master, const char* aid, const std::vector<std::string>& formats,
                    const char* answer) {
        const Sent sent = LastRequest();
        EXPECT_EQ(sent.formats, formats);
        // What the answers named goes back with every key.
        EXPECT_EQ(sent.job, (std::vector<std::string>{"A1B2C3D4E5F6G7H8I9", "123456CUSTPGM00001", "CUSTDSPF",
                                                      "KVDEMO", "280", "QPADEV0001"}));
        EXPECT_EQ(sent.action, "PROCEED");
        EXPECT_EQ(sent.master, master);
        EXPECT_EQ(sent.aid, aid);
        EXPECT_EQ(sent.answer, answer);
    }
};

TEST_F(ScreenLoop, EntryListWindowListEntryAndQuit) {
    ASSERT_EQ(job->RunCommandString(L"CALL PGM(KVDEMO/CUSTPGM)"), 1);
    EXPECT_EQ(LastRequest().answer, "start.xml");
    ASSERT_EQ(ApplyAnswer(), 1);
    ExpectScreen(kEntry, "start");
    EXPECT_EQ(Master().GetHeader().displayFileName, L"CUSTDSPF");
    EXPECT_EQ(Master().GetHeader().jobKey, L"A1B2C3D4E5F6G7H8I9");

    ASSERT_EQ(Press(kEnter), kActionNewFormat);
    ExpectSent("KVENTRY", "F1", {"KVENTRY"}, "list.xml");
    ASSERT_EQ(ApplyAnswer(), 2);
    ExpectScreen(kList, "list");
    auto* list = dynamic_cast<xfSubfileModel*>(Master().FindFormat(L"KVLIST"));
    ASSERT_NE(list, nullptr);
    // The rows show because their control record is active.
    EXPECT_EQ(Master().FindFormatNaming(L"KVLIST"), Master().FindFormat(L"KVLISTCTL"));
    ASSERT_EQ(list->GetAllRows().GetCount(), 4);
    EXPECT_EQ(list->GetAllRows().GetAt(1)->FindField(L"CUSTNAME")->GetValue(), L"Bianchi & Figli");

    ASSERT_EQ(Press(kEnter), kActionNewFormat);
    ExpectSent("KVLISTCTL", "F1", {"KVLISTCTL", "KVLIST"}, "detail.xml");
    ASSERT_EQ(ApplyAnswer(), 3);
    ExpectScreen(kWindow, "window");
    EXPECT_EQ(Master().FindFormat(L"KVDETAIL")->FindField(L"PHONE", false)->GetValue(), L"02 1234567");
    EXPECT_EQ(list->GetAllRows().GetCount(), 4);

    ASSERT_EQ(Press(kPageDown), kActionNewFormat);
    ExpectSent("KVDETAIL", "F5", {"KVDETAIL", "KVLISTCTL", "KVLIST", "KVDETWIN"}, "list.xml");
    ASSERT_EQ(ApplyAnswer(), 2);
    ExpectScreen(kList, "back to the list");

    ASSERT_EQ(Press(kF12), kActionNewFormat);
    ExpectSent("KVLISTCTL", "3C", {"KVLISTCTL", "KVLIST"}, "entry.xml");
    ASSERT_EQ(ApplyAnswer(), 1);
    ExpectScreen(kEntry, "back to the entry");

    ASSERT_EQ(Press(kF3), kActionQuit);
    ExpectSent("KVENTRY", "33", {"KVENTRY"}, "quit.xml");
}

} // namespace
