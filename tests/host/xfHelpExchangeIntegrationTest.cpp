// The help editor's host exchanges against the simulated gateway's help scenario: descriptors registered
// and removed, rules written and deleted with the display file's description brought up to date, the
// templates of a class, an html page uploaded with its companion folder, a companion folder removed, and
// the question whether any rule still links a document. What reaches the host is read from its log.
#include "xfHelpExchange.h"

#include "kvGatewayLog.h"
#include "kvHostEnvironmentFixture.h"
#include "kvRequestDocs.h"
#include "kvScenarioGateway.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfText.h"
#include "xfXml.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kvtest::Json;
using kvtest::Values;

// Runs xfHelpExchange against a simulated gateway and judges it by the requests in the gateway's
// log and by the descriptor it leaves behind. Start must come first in a test that talks to the
// host: it picks the scenario, connects the session and creates an exchange with library, class
// and CCSID set. A test then fills in key, descriptor, mode, path and title, which the exchange
// reads when an action is sent. Answers flow back into the same descriptor, so one action's result
// is the next one's input.
class HelpExchange : public kvtest::GatewaySessionTest {
protected:
    void TearDown() override {
        // The exchange goes before the base class takes down what Start connected.
        exchange.reset();
        GatewaySessionTest::TearDown();
    }
    // The help scenario, or a scenario of the test's own on top of it.
    void Start(const std::string& ownRules = "", const std::map<std::string, std::string>& files = {}) {
        kvtest::TestGateway::Options options{
            (kvtest::SourceFolder() / "tools/testhost/scenarios/help").string()};
        if (!ownRules.empty()) {
            const fs::path folder = scratch.path() / "scenario";
            kvtest::WriteFile(folder / "rules.json", "{\"base\": \"help\", " + ownRules + "}");
            for (const auto& [name, content] : files) {
                kvtest::WriteFile(folder / name, content);
            }
            // The options must be final before the gateway is built from them below.
            options.scenario = folder.string();
        }
        Connect(std::make_unique<kvtest::TestGateway>(options));
        exchange = std::make_unique<xfHelpExchange>();
        exchange->m_key.m_library = L"KVDEMO";
        exchange->m_key.m_folderLibrary = L"KVDEMO";
        exchange->m_classId = 6001;
        exchange->m_displayFileCcsid = 280;
    }
    std::vector<Json> Requests(const std::string& action) const {
        return kvtest::GatewayRequests(*gateway, action);
    }
    // The actions of the log in their order (an upload as "*UPLOAD").
    std::vector<std::string> Actions() const {
        std::vector<std::string> actions;
        for (const Json& entry : kvtest::GatewayLog(*gateway)) {
            // A field that is absent from a log entry reads as <missing> and an empty one as null,
            // so only an entry with a real name counts as an upload.
            if (entry["upload_name"].text != "null" && entry["upload_name"].text != "<missing>") {
                actions.push_back("*UPLOAD");
            } else if (entry["query"]["ACTION"].text != "<missing>") {
                // Some requests carry their action in the query, others in the head of a posted
                // document, where it has to be the first value.
                actions.push_back(entry["query"]["ACTION"].text);
            } else {
                const Values head = kvtest::HeadValues(entry["body"].text);
                actions.push_back(head.empty() ? "" : head.front().second);
            }
        }
        return actions;
    }
    std::vector<fs::path> TemporaryFiles(const std::string& prefix) const {
        std::vector<fs::path> files;
        std::error_code error;
        // With an error code, a temporary folder that does not exist gives an empty list and no
        // exception.
        for (const auto& entry : fs::directory_iterator(xfGetProcessTempFolder(), error)) {
            if (entry.path().filename().string().starts_with(prefix)) {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    // Starts at the real time and then stands still until something moves it.
    xfManualClock clock{std::chrono::system_clock::now()};
    xfScopedClock scopedClock{clock};
    std::unique_ptr<xfHelpExchange> exchange;
};

// The path is shortened to its file name only when the help folder and the class lead back to it:
// /HELPDOC/6001/name is registered as the name alone. Without a help folder, or for a document
// kept elsewhere, the full path is registered.
TEST_F(HelpExchange, ANewDocumentIsRegisteredAndTakesTheHostsKey) {
    const struct {
        const char* help;       // KVHPTH
        const wchar_t* path;    // the document on the host
        const char* registered; // XPATHD
    } cases[] = {
        {"", L"/KVHKVDEMO/6001/Offerta-Id(20261215.0930).HTM",
         "/KVHKVDEMO/6001/Offerta-Id(20261215.0930).HTM"},
        {"HELPDOC", L"/HELPDOC/6001/Offerta-Id(20261215.0930).HTM", "Offerta-Id(20261215.0930).HTM"},
        // A class with a folder of its own: its file name alone would not lead back to the document.
        {"HELPDOC", L"/DOCS/KVDEMO/6001/Offerta.HTM", "/DOCS/KVDEMO/6001/Offerta.HTM"},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registered);
        env->GetSessionConfig().KVHPTH = xfFromUtf8(c.help);
        const std::size_t before = Requests("KVHDCSAVE").size();
        exchange->m_mode = xfHelpExchange::kModeNew;
        exchange->m_descriptor = xfKVHDC{};
        // A value left over on purpose: registering must set the sequence back to 0, because a new
        // document has no rule yet.
        exchange->m_descriptor.m_attribute.sequence = 77;
        exchange->m_documentPath = c.path;
        exchange->m_title = L"L'offerta";
        exchange->m_key.m_standardFunction = false;
        EXPECT_TRUE(exchange->SendDocumentAction());

        const auto sent = Requests("KVHDCSAVE");
        // The log grows over the cases, so the new request is the last one and the count shows
        // that just one was sent.
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back()["agent"].text, "KESTRAV400 2.0");
        // XKEYUN goes out empty because the descriptor was just reset. The host chooses the key,
        // and the descriptor takes it from the answer.
        const Values expected = {{"ACTION", "KVHDCSAVE"},  {"DSPFLIB", "KVDEMO"}, {"XKEYUN", ""},
                                 {"XPATHD", c.registered}, {"XHLPCL", "6001"},    {"XTITLE", "L'offerta"},
                                 {"STDHLP", "N"}};
        EXPECT_EQ(kvtest::HeadValues(sent.back()["body"].text), expected);
        const xfKVHDC& descriptor = exchange->m_descriptor;
        EXPECT_EQ(descriptor.m_key, L"CUSTNO000000000009");
        EXPECT_EQ(xfToUtf8(descriptor.m_path), c.registered);
        EXPECT_EQ(descriptor.m_helpClass, 6001);
        EXPECT_EQ(descriptor.m_title, L"L'offerta");
        EXPECT_EQ(descriptor.m_attribute.sequence, 0);
    }

    // A removal sends the descriptor as it is; a changed document sends nothing.
    exchange->m_key.m_standardFunction = true;
    exchange->m_mode = xfHelpExchange::kModeChanged;
    EXPECT_FALSE(exchange->SendDocumentAction());
    exchange->m_mode = xfHelpExchange::kModeDelete;
    // A path that differs from the descriptor's, to show which of the two a removal sends: XPATHD
    // below is still the path registered by the last case.
    exchange->m_documentPath = L"/elsewhere/x.htm";
    EXPECT_TRUE(exchange->SendDocumentAction());
    const auto removed = Requests("KVHDCDEL");
    ASSERT_EQ(removed.size(), 1u);
    const Values expected = {{"ACTION", "KVHDCDEL"},
                             {"DSPFLIB", "KVDEMO"},
                             {"XKEYUN", "CUSTNO000000000009"},
                             {"XPATHD", "/DOCS/KVDEMO/6001/Offerta.HTM"},
                             {"XHLPCL", "6001"},
                             {"XTITLE", "L'offerta"},
                             {"STDHLP", "Y"}};
    EXPECT_EQ(kvtest::HeadValues(removed.front()["body"].text), expected);
    // Still one per case, so neither the changed document nor the removal sent a save.
    EXPECT_EQ(Requests("KVHDCSAVE").size(), 3u);
}

// A new rule sends sequence 0 and takes the host's number, while a deletion sends the descriptor's
// own class, sequence and title. After a successful rule action the display file's description is
// updated as a second request.
TEST_F(HelpExchange, RulesCarryTheSelectedPartsAndUpdateTheDisplayFile) {
    using Part = xfCustomKeys::Part;
    const struct Case {
        const char* name;
        int mode;
        bool standard;
        // A part is a selection flag and a text. In a rule only selected parts are sent, so the
        // second case gives texts for company, language and user that must not appear.
        Part company, language, group, user, displayFile, format, field, menuFunction;
        // The order matters too, since the whole list is compared. With both a field and a menu
        // function, XFFLDN is sent twice, the menu function marked by a leading plus.
        Values sent;
        int sequence;       // afterwards
        // What the descriptor's rule holds afterwards. An unselected format becomes N. The field
        // takes precedence for xfo, and +CLIENTI is stored only when no field is selected. A
        // deletion leaves all six texts alone.
        const wchar_t* xfc; // the rule's subject afterwards
        const wchar_t* xfl;
        const wchar_t* xfg;
        const wchar_t* xfu;
        const wchar_t* xff;
        const wchar_t* xfo;
    } cases[] = {
        {"customised, everything selected",
         xfHelpExchange::kModeNew,
         false,
         {true, L"001"},
         {true, L"ITA"},
         {true, L"GRP1"},
         {true, L"DEMO"},
         {true, L"CUSTDSPF"},
         {true, L"KVENTRY"},
         {true, L"CUSTNO"},
         {true, L"CLIENTI"},
         {{"ACTION", "KVWRTCATR"},
          {"XFCOMP", "001"},
          {"XFLANG", "ITA"},
          {"XFGRP", "GRP1"},
          {"XFUSER", "DEMO"},
          {"DSPFLIB", "KVDEMO"},
          {"XDSPFN", "CUSTDSPF"},
          {"XFFMTN", "KVENTRY"},
          {"XFFLDN", "CUSTNO"},
          {"XFFLDN", "+CLIENTI"},
          {"XFATYP", "6001"},
          {"XFSEQA", "0"},
          {"XFRULE", "CUSTNO000000000002::L'offerta"}},
         5007,
         L"001",
         L"ITA",
         L"GRP1",
         L"DEMO",
         L"KVENTRY",
         L"CUSTNO"},
        {"customised, group and a menu function",
         xfHelpExchange::kModeNew,
         false,
         {false, L"001"},
         {false, L"ITA"},
         {true, L"GRP1"},
         {false, L"DEMO"},
         {false, L"CUSTDSPF"},
         {false, L"KVENTRY"},
         {false, L"CUSTNO"},
         {true, L"CLIENTI"},
         {{"ACTION", "KVWRTCATR"},
          {"XFGRP", "GRP1"},
          {"DSPFLIB", "KVDEMO"},
          {"XFFLDN", "+CLIENTI"},
          {"XFATYP", "6001"},
          {"XFSEQA", "0"},
          {"XFRULE", "CUSTNO000000000002::L'offerta"}},
         5007,
         L"",
         L"",
         L"GRP1",
         L"",
         L"N",
         L"+CLIENTI"},
        {"standard: no company, group or user, the system's language",
         xfHelpExchange::kModeNew,
         true,
         {true, L"001"},
         {true, L"*SYSVAL"},
         {true, L"GRP1"},
         {true, L"DEMO"},
         {true, L"CUSTDSPF"},
         {false, L""},
         {true, L"CUSTNO"},
         {false, L""},
         {{"ACTION", "KVWRTATR"},
          {"XFLANG", ""},
          {"DSPFLIB", "KVDEMO"},
          {"XDSPFN", "CUSTDSPF"},
          {"XFFLDN", "CUSTNO"},
          {"XFATYP", "6001"},
          {"XFSEQA", "0"},
          {"XFRULE", "CUSTNO000000000002::L'offerta"}},
         4005,
         L"",
         L"",
         L"",
         L"",
         L"N",
         L"CUSTNO"},
        {"customised deletion of the rule as it is",
         xfHelpExchange::kModeDelete,
         false,
         {false, L""},
         {false, L""},
         {false, L""},
         {false, L""},
         {true, L"CUSTDSPF"},
         {false, L""},
         {true, L"CUSTNO"},
         {false, L""},
         {{"ACTION", "KVDELCATR"},
          {"DSPFLIB", "KVDEMO"},
          {"XDSPFN", "CUSTDSPF"},
          {"XFFLDN", "CUSTNO"},
          {"XFATYP", "6002"},
          {"XFSEQA", "5000"},
          {"XFRULE", "CUSTNO000000000002::Codice cliente (filiale)"}},
         5000,
         L"old",
         L"old",
         L"old",
         L"old",
         L"old",
         L"old"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfCustomKeys& key = exchange->m_key;
        // A standard rule goes out as KVWRTATR, not KVWRTCATR, and drops company, group and user
        // even when they are selected.
        key.m_standardFunction = c.standard;
        key.m_company = c.company;
        key.m_language = c.language;
        key.m_group = c.group;
        key.m_user = c.user;
        key.m_displayFile = c.displayFile;
        key.m_format = c.format;
        key.m_field = c.field;
        key.m_menuFunction = c.menuFunction;
        // Function-key and option texts never reach a rule.
        key.m_functionKey = {true, L"F4"};
        key.m_option = {true, L"5"};
        xfKVHDC descriptor;
        descriptor.m_key = L"CUSTNO000000000002";
        descriptor.m_title = L"Codice cliente (filiale)";
        descriptor.m_helpClass = 6002;
        descriptor.m_attribute.keywordId = 6002;
        // Class 6002 and sequence 5000 differ from what a new rule would use, so it shows whether
        // a request took its values from the descriptor or from the exchange.
        descriptor.m_attribute.sequence = 5000;
        for (std::wstring* text :
             {&descriptor.m_attribute.xfc, &descriptor.m_attribute.xfl, &descriptor.m_attribute.xfg,
              &descriptor.m_attribute.xfu, &descriptor.m_attribute.xff, &descriptor.m_attribute.xfo}) {
            *text = L"old";
        }
        exchange->m_descriptor = descriptor;
        exchange->m_mode = c.mode;
        exchange->m_documentPath = L"/KVHKVDEMO/6001/offerta.htm";
        exchange->m_title = L"L'offerta";
        const std::size_t before = kvtest::GatewayLog(*gateway).size();

        EXPECT_TRUE(exchange->SendRuleAction());

        const std::vector<Json> log = kvtest::GatewayLog(*gateway);
        // Exactly two more entries, the rule first and the update after it; the checks below rely
        // on that order.
        ASSERT_EQ(log.size(), before + 2);
        EXPECT_EQ(kvtest::HeadValues(log[before]["body"].text), c.sent);
        const Json& update = log[before + 1];
        EXPECT_EQ(kvtest::RequestHead(update, "ACTION"), "UPDDSPD");
        EXPECT_EQ(kvtest::RequestHead(update, "KVDSPFLIB"), "KVDEMO");
        // The name is sent even in the case where the display file is not selected: the selection
        // narrows the rule, not the file to be updated.
        EXPECT_EQ(kvtest::RequestHead(update, "DSPFNAME"), "CUSTDSPF");
        EXPECT_EQ(kvtest::RequestHead(update, "DSPFCCSID"), "280");
        const xfKVHDC& after = exchange->m_descriptor;
        const xfAttribute& rule = after.m_attribute;
        EXPECT_EQ(rule.sequence, c.sequence);
        EXPECT_EQ(rule.xfc, c.xfc);
        EXPECT_EQ(rule.xfl, c.xfl);
        EXPECT_EQ(rule.xfg, c.xfg);
        EXPECT_EQ(rule.xfu, c.xfu);
        EXPECT_EQ(rule.xff, c.xff);
        EXPECT_EQ(rule.xfo, c.xfo);
        if (c.mode == xfHelpExchange::kModeNew) {
            EXPECT_TRUE(after.m_new);
            // A new rule takes the exchange's class 6001 in place of the descriptor's 6002.
            EXPECT_EQ(rule.keywordId, 6001);
            EXPECT_EQ(after.m_helpClass, 6001);
            EXPECT_EQ(after.m_path, L"/KVHKVDEMO/6001/offerta.htm");
            EXPECT_EQ(after.m_title, L"L'offerta");
            // The rule's value is the document's key and title joined by two colons, the same text
            // CanDeleteDocument later searches for.
            EXPECT_EQ(rule.value, L"CUSTNO000000000002::L'offerta");
        } else {
            EXPECT_FALSE(after.m_new);
            // The exchange's title is L'offerta here as well, but a deletion keeps to the
            // descriptor's.
            EXPECT_EQ(after.m_title, L"Codice cliente (filiale)");
        }
    }
    // The system's language is emptied in the key itself.
    EXPECT_EQ(exchange->m_key.m_language.text, L"");
}

// Failure must leave the descriptor exactly as it was, because its key and sequence are what later
// requests refer to. The steps build on each other: the faults are used up in order, and the last
// try succeeds on the state the failed ones left.
TEST_F(HelpExchange, WithoutTheHostsKeyOrSequenceNothingChanges) {
    const std::string noKey = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<KVDOC><KVHEAD><ACTION>PROCEED</ACTION></KVHEAD></KVDOC>\n";
    // Each fault answers one request of its action with 503. The second KVHDCSAVE then reaches the
    // rule that answers without a key, and the second KVWRTCATR reaches the help scenario's normal
    // answer.
    Start("\"rules\": [{\"method\": \"POST\", \"action\": \"KVHDCSAVE\", \"answer\": \"nokey.xml\"}], "
          "\"faults\": [{\"action\": \"KVHDCSAVE\", \"status\": 503}, {\"action\": \"KVWRTCATR\", "
          "\"status\": 503}]",
          {{"nokey.xml", noKey}});
    exchange->m_key.m_field = {true, L"CUSTNO"};
    exchange->m_key.m_displayFile = {true, L"CUSTDSPF"};
    // Path, title, class and sequence all differ from what a successful registration would store,
    // so even a partly applied answer would be noticed.
    xfKVHDC untouched;
    untouched.m_path = L"earlier.htm";
    untouched.m_title = L"Prima";
    untouched.m_helpClass = 6002;
    untouched.m_attribute.sequence = 12;
    exchange->m_descriptor = untouched;
    exchange->m_mode = xfHelpExchange::kModeNew;
    exchange->m_documentPath = L"/KVHKVDEMO/6001/offerta.htm";
    exchange->m_title = L"L'offerta";
    // Compares with untouched by reference, so a key given to untouched later is expected from
    // then on as well.
    auto unchanged = [&] {
        const xfKVHDC& d = exchange->m_descriptor;
        EXPECT_EQ(d.m_key, untouched.m_key);
        EXPECT_EQ(d.m_path, untouched.m_path);
        EXPECT_EQ(d.m_title, untouched.m_title);
        EXPECT_EQ(d.m_helpClass, untouched.m_helpClass);
        EXPECT_EQ(d.m_attribute.sequence, untouched.m_attribute.sequence);
        EXPECT_EQ(d.m_attribute.keywordId, untouched.m_attribute.keywordId);
        EXPECT_FALSE(d.m_new);
    };

    // No answer, then an answer without a key: the document stays unregistered.
    EXPECT_FALSE(exchange->SendDocumentAction());
    unchanged();
    EXPECT_FALSE(exchange->SendDocumentAction());
    unchanged();
    EXPECT_EQ(Requests("KVHDCSAVE").size(), 2u);

    // A keyless descriptor gets no rule: "::title" would link nothing.
    EXPECT_FALSE(exchange->SendRuleAction());
    unchanged();
    EXPECT_TRUE(Requests("KVWRTCATR").empty());

    // With its key, a rule the host does not answer changes nothing and leaves the description alone.
    untouched.m_key = L"CUSTNO000000000009";
    exchange->m_descriptor = untouched;
    // This uses up the fault. Because the rule was not answered, no UPDDSPD follows it.
    EXPECT_FALSE(exchange->SendRuleAction());
    unchanged();
    EXPECT_EQ(Requests("KVWRTCATR").size(), 1u);
    EXPECT_TRUE(Requests("UPDDSPD").empty());

    // The next try is answered with the sequence.
    EXPECT_TRUE(exchange->SendRuleAction());
    EXPECT_EQ(exchange->m_descriptor.m_attribute.sequence, 5007);
    EXPECT_EQ(Requests("UPDDSPD").size(), 1u);
}

TEST_F(HelpExchange, TemplatesOfTheClass) {
    // The result tells an empty folder from a failed listing: class 6002 gives 1 with no
    // templates, class 6003 gives 0.
    const struct {
        int helpClass;
        int result;
        std::vector<std::wstring> templates;
    } cases[] = {
        {6001, 1, {L"/KVHKVDEMO/6001/Templates/scheda.dot", L"/KVHKVDEMO/6001/Templates/pagina.htm"}},
        {6002, 1, {}},
        {6003, 0, {}}, // the host fails the listing
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helpClass);
        exchange->m_classId = c.helpClass;
        // An old entry that must be gone in every case, the failed one included, so a caller never
        // sees another class's templates.
        std::vector<std::wstring> list{L"earlier"};
        EXPECT_EQ(exchange->ListTemplates(list), c.result);
        EXPECT_EQ(list, c.templates);
        const auto asked = Requests("GETDIRFL");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(kvtest::RequestHead(asked.back(), "PATH"),
                  "/KVHKVDEMO/" + std::to_string(c.helpClass) + "/Templates");
        // The downloaded listing is a temporary file and is removed even when the host fails.
        EXPECT_TRUE(TemporaryFiles("@XF").empty());
    }
    EXPECT_EQ(Requests("GETDIRFL").size(), 3u);
}

// The companion folder is the page's name without its extension plus _file, so Page.htm brings
// Page_file. Only regular files directly inside it go up; the themes subfolder stays behind.
TEST_F(HelpExchange, APageGoesUpWithTheRegularFilesOfItsCompanionFolder) {
    Start();
    const fs::path local = scratch.path() / "edit";
    kvtest::WriteFile(local / "Page.htm", "<html>pagina</html>");
    kvtest::WriteFile(local / "Page_file" / "image001.png", "png");
    kvtest::WriteFile(local / "Page_file" / "filelist.xml", "<xml/>");
    kvtest::WriteFile(local / "Page_file" / "themes" / "blue.css", "css");
    kvtest::WriteFile(scratch.path() / "secret.txt", "not for the host");
    // Both links lead out of the companion folder, and neither may be followed. The second points
    // to a folder that contains this one, so walking into it would go round in circles.
    fs::create_symlink(scratch.path() / "secret.txt", local / "Page_file" / "linked.txt");
    fs::create_directory_symlink(scratch.path(), local / "Page_file" / "up");
    exchange->m_hostFolder = L"/KVHKVDEMO/6001";

    EXPECT_EQ(exchange->UploadHtml(L"/KVHKVDEMO/6001/Page.htm", local / "Page.htm"), 1);

    std::vector<std::string> names;
    for (const Json& upload : Requests("*UPLOAD")) {
        names.push_back(upload["upload_name"].text);
    }
    // The page goes first, then the folder's files by name, although image001.png was written
    // before filelist.xml.
    const std::vector<std::string> expected = {"/KVHKVDEMO/6001/Page.htm",
                                               "/KVHKVDEMO/6001/Page_file/filelist.xml",
                                               "/KVHKVDEMO/6001/Page_file/image001.png"};
    EXPECT_EQ(names, expected);
    // The first upload is the page, and its text is 6 + 6 + 7 = 19 bytes.
    EXPECT_EQ(Requests("*UPLOAD").front()["upload_size"].text, "19");
    bool prepared = false;
    // Other folders may be checked as well, so it is enough that one of the checks names the
    // companion folder.
    for (const Json& check : Requests("CHKIFSPATH")) {
        prepared = prepared || check["query"]["IFSPATH"].text == "/KVHKVDEMO/6001/Page_file";
    }
    EXPECT_TRUE(prepared);

    // A page without a companion folder goes up alone.
    const std::size_t before = names.size();
    kvtest::WriteFile(local / "Solo.htm", "<html/>");
    EXPECT_EQ(exchange->UploadHtml(L"/KVHKVDEMO/6001/Solo.htm", local / "Solo.htm"), 1);
    // Three uploads before and four now: Solo.htm has no Solo_file beside it, and that is no
    // error.
    EXPECT_EQ(Requests("*UPLOAD").size(), before + 1);
}

TEST_F(HelpExchange, ACompanionFolderGoesWithEveryListedFileAsABareName) {
    Start();
    // The folder to remove is worked out from the descriptor's path: Page.htm gives Page_file in
    // the same host folder.
    exchange->m_descriptor.m_path = L"/KVHKVDEMO/6001/Page.htm";
    exchange->DeleteHostHtmlFolder();

    const auto listed = Requests("GETDIRFL");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(kvtest::RequestHead(listed.front(), "PATH"), "/KVHKVDEMO/6001/Page_file");
    std::vector<std::string> removed;
    for (const Json& entry : Requests("RMIFSOBJ")) {
        removed.push_back(entry["query"]["IFSOBJNAME"].text);
    }
    // Every removed name lies directly in the companion folder, whose path is put before the bare
    // file name, so nothing outside it can be named.
    const std::vector<std::string> expected = {"/KVHKVDEMO/6001/Page_file/image001.png",
                                               "/KVHKVDEMO/6001/Page_file/filelist.xml",
                                               "/KVHKVDEMO/6001/Page_file/altro.htm"};
    EXPECT_EQ(removed, expected);
    const auto folder = Requests("RMVIFSPATH");
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder.front()["query"]["IFSPATH"].text, "/KVHKVDEMO/6001/Page_file");
    // List, empty, then remove: the folder goes last, after the files in it. The whole log is
    // compared, so no other request may slip in.
    const std::vector<std::string> order = {"GETDIRFL", "RMIFSOBJ", "RMIFSOBJ", "RMIFSOBJ", "RMVIFSPATH"};
    EXPECT_EQ(Actions(), order);
    EXPECT_TRUE(TemporaryFiles("@XF").empty());
}

// The answer is yes only when a query really ran and found no rule. A library that cannot be used
// sends nothing and answers no, so in doubt the document stays.
TEST_F(HelpExchange, ADocumentMayGoOnlyWhenNoRuleLinksItAnyMore) {
    const struct {
        const char* name;
        const wchar_t* library;
        bool standard;
        const wchar_t* title;
        // The condition is the rule's value, key and title joined by two colons, with a quote in
        // the title doubled: L'offerta becomes L''offerta. Customised rules are looked up in
        // KVATRC, standard ones in KVATR, so the same title can be free in one and linked in the
        // other.
        const char* query; // nullptr: none sent
        bool deletable;
    } cases[] = {
        {"no rule left", L"KVDEMO", false, L"L'offerta",
         "SELECT XFSEQA FROM KVDEMO/KVATRC WHERE XFRULE = 'CUSTNO000000000002::L''offerta'", true},
        {"a rule left", L"KVDEMO", false, L"Codice cliente (filiale)",
         "SELECT XFSEQA FROM KVDEMO/KVATRC WHERE XFRULE = 'CUSTNO000000000002::Codice cliente (filiale)'",
         false},
        {"standard rules", L"KVDEMO", true, L"L'offerta",
         "SELECT XFSEQA FROM KVDEMO/KVATR WHERE XFRULE = 'CUSTNO000000000002::L''offerta'", false},
        {"a library that is no object name", L"KVDEMO/KVATRC WHERE 1=1 --", false, L"L'offerta", nullptr,
         false},
        {"no library", L"", false, L"L'offerta", nullptr, false},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = Requests("XFQQ03").size();
        // The library becomes part of the statement's text, where quoting does not help, so it has
        // to be a plain object name.
        exchange->m_key.m_library = c.library;
        exchange->m_key.m_standardFunction = c.standard;
        exchange->m_descriptor.m_key = L"CUSTNO000000000002";
        exchange->m_descriptor.m_title = c.title;
        EXPECT_EQ(exchange->CanDeleteDocument(), c.deletable);
        const auto queries = Requests("XFQQ03");
        if (c.query == nullptr) {
            // The count must not have moved: the refusal comes before the request.
            EXPECT_EQ(queries.size(), before);
            continue;
        }
        ASSERT_EQ(queries.size(), before + 1);
        EXPECT_EQ(kvtest::RequestHead(queries.back(), "QUERY"), c.query);
        // The query's result file is removed after it is read, whatever the answer was.
        EXPECT_TRUE(TemporaryFiles("@QQ").empty());
    }
}

// HasRecords is static and needs only a file, so this test neither starts a gateway nor creates an
// exchange.
TEST_F(HelpExchange, RecordsOfAQueryResult) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DOCUMENT><QUERY>";
    const std::string dds =
        "<DDS><RECORD><FIELD n=\"XFSEQA\" t=\"decimal\" db=\"5\" dp=\"0\"/></RECORD></DDS>";
    const struct {
        const char* name;
        std::string content;
        bool records;
    } cases[] = {
        {"one record",
         head + dds + "<RECORDS><RECORD><XFSEQA>5</XFSEQA></RECORD></RECORDS></QUERY></DOCUMENT>", true},
        {"none", head + dds + "<RECORDS/></QUERY></DOCUMENT>", false},
        {"not a result", "<html>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = scratch.path() / "result.xml";
        kvtest::WriteFile(file, c.content);
        // An empty result and a text that is no result both answer false, so false alone does not
        // prove that the query succeeded.
        EXPECT_EQ(xfHelpExchange::HasRecords(file), c.records);
    }
    // A file that does not exist also counts as having no records and raises no error.
    EXPECT_FALSE(xfHelpExchange::HasRecords(scratch.path() / "missing.xml"));
}

} // namespace
