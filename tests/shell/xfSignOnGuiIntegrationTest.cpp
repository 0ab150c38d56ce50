// The sign-on against the simulated gateway: the sign-on dialog driven as a user drives it (typing, OK)
// through the gateway's refusals, the expiry question, and the automatic sign-on from the switches.
#include "xfAuthenticationRequestDialog.h"
#include "xfChgPwdDlg.h"
#include "xfSignOn.h"

#include "../env/kvUIEnvironmentFixture.h"
#include "../services/kvModalSteps.h"
#include "kvGatewayActions.h"
#include "xfHostEnvironmentLink.h"
#include "xfMessageBox.h"
#include "xfPlatformTrace.h"
#include "xfServiceCredentials.h"
#include "xfSessionChoice.h"
#include "za400UIEnvironmentControl.h"
#include "xfXml.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs the sign-on against a local test gateway and checks the boxes shown, the state left in the
// dialog and the environment, and the requests in the gateway's log. The constants and answer
// builders produce XML documents that scenario rules serve in place of the default answers. Each
// test calls Start first, which creates the gateway, sets the service password and empties the
// environment's host and password. It then fills in the dialog and presses OK, or passes
// command-line switches to xfSignOn. Message boxes are scripted, so their answers come from the
// test.
constexpr const char* kOneConfiguration = R"(<?xml version="1.0" encoding="UTF-8"?>
<SRVCFGDOC><SESCFG><KVUSRI>DEMO</KVUSRI><KVSESI>DEMO01</KVSESI><KVAPPN>KVDEMO</KVAPPN>
<KVALIB>KVDEMO</KVALIB><KVADLIB>KVDEMO</KVADLIB><KVMNUN>MAIN</KVMNUN><KVMNUL>KVDEMO</KVMNUL>
<KVINPR>*NONE</KVINPR><KVLANGID>ITA</KVLANGID><KVGRPID>*ALL</KVGRPID><KVCCSID>280</KVCCSID>
<KVINFSN>N</KVINFSN><KVSCMD>Y</KVSCMD></SESCFG></SRVCFGDOC>
)";
// A bare rule without the enclosing "rules" array, so that tests can join it with rules of their
// own. The file it names is added to the scenario by Start.
constexpr const char* kOneConfigurationRule =
    R"({"method": "POST", "action": "GETSRVCFG", "answer": "onecfg.xml"})";

// Only the days are filled in here; the {{PORT}} and {{SSL}} marks go into the scenario file as
// they stand.
std::string profileAnswer(int days) {
    return "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION><PWDEXPDAYS>" +
           std::to_string(days) +
           "</PWDEXPDAYS></KVHEAD><KVUSRDTA><AODAZI><XODHTP>{{PORT}}</XODHTP><XODSSL>{{SSL}}</XODSSL>"
           "</AODAZI></KVUSRDTA></KVDOC>\n";
}

// Only the build varies, which lets the password expiry test place the gateway on either side of
// build 5.0.0.2.
std::string serverAnswer(const std::string& build) {
    return "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION><KESTRAV_VERSION>4.10"
           "</KESTRAV_VERSION><KESTRAV_LIBRARY>KESTRAV400</KESTRAV_LIBRARY><KESTRAV_CGI_BUILD>" +
           build + "</KESTRAV_CGI_BUILD></KVHEAD></KVDOC>\n";
}

// Serves as the answer to USRAUTH. With PROCEED the sign-on goes on and the days end up in the
// environment; with ERROR the tests expect box 57394 and an open dialog.
std::string authAnswer(const std::string& action, int days) {
    return "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>" + action + "</ACTION><PWDEXPDAYS>" +
           std::to_string(days) + "</PWDEXPDAYS></KVHEAD></KVDOC>\n";
}

// Chooses the first item offered.
class FirstChoice final : public xfSessionChooser {
public:
    // Needs at least one item, since front() on an empty vector is undefined. The choice is
    // appended to chosen, and true reports that one was made.
    bool Choose(const std::vector<std::wstring>& items, std::vector<std::wstring>& chosen) override {
        ++calls;
        chosen.push_back(items.front());
        return true;
    }
    // Lets a test prove that the chooser was not consulted: the automatic sign-on expects 0.
    int calls = 0;
};

class SignOnWithGateway : public kvtest::UIEnvironmentTest {
protected:
    // The base class goes first because env is used right after it. The sign-on flags live outside
    // the fixture, so they are cleared here to keep one test's outcome from reaching the next.
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        env->SetOption(xfUiOption::SaveLastUser, 1);
        xfGetSignOnFlags() = {};
    }
    // Modal steps that never ran are cancelled and the gateway is stopped before the base class
    // takes its environment down. The XML UTF-8 setting is global and is put back to 0 for later
    // tests.
    void TearDown() override {
        kvtest::CancelModalSteps();
        gateway.reset();
        xfXmlSetUtf8(0);
        UIEnvironmentTest::TearDown();
    }
    // The gateway with these rules and faults in front of the default scenario, and the service password.
    void Start(const std::string& rulesAndFaults, std::map<std::string, std::string> files = {}) {
        // emplace does not replace an existing key, so a test that passes its own onecfg.xml keeps
        // it.
        files.emplace("onecfg.xml", kOneConfiguration);
        // make_unique builds the new gateway before the assignment destroys the old one. Tests
        // that call Start in a loop therefore reset the pointer after each case, so that two
        // gateways never run side by side.
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            kvtest::WriteScenario(scratch.path() / "scenario", rulesAndFaults, files)});
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
        // Emptied so that a host or password found in the environment afterwards was put there by
        // this sign-on, not left by an earlier case.
        env->SetHost(L"");
        env->SetPassword(L"");
    }
    // Types the system, user and password into the dialog and presses OK.
    void SignOn(xfAuthenticationRequestDialog& dialog, const char* password = "demo1234") {
        // The fields are cleared first because keyClicks adds to the text already there, and the
        // refusal cases call this up to five times on one dialog.
        dialog.GetSystemCombo()->setEditText(QString());
        dialog.GetEdit(7014)->clear();
        dialog.GetEdit(7017)->clear();
        QTest::keyClicks(dialog.GetSystemCombo()->lineEdit(), QString::fromStdString(gateway->hostAndPort()));
        QTest::keyClicks(dialog.GetEdit(7014), "demo");
        QTest::keyClicks(dialog.GetEdit(7017), password);
        QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(1)), Qt::LeftButton);
    }
    // The action of each request in the gateway's log: "profile" for the user-profile query, the query's
    // ACTION for a GET, the document's ACTION for a POST.
    std::vector<std::string> Actions() const { return kvtest::GatewayActions(*gateway); }
    [[nodiscard]] long Count(const std::string& action) const {
        const std::vector<std::string> actions = Actions();
        return std::count(actions.begin(), actions.end(), action);
    }

    xfScriptedMessageBox boxes;
    // Declared after boxes, so it is destroyed before the object it refers to. Keep this order.
    xfScopedMessageBox scopedBoxes{boxes};
    std::unique_ptr<kvtest::TestGateway> gateway;
    FirstChoice chooser;
};

TEST_F(SignOnWithGateway, EachRefusalIsShownAndCountedUntilTheSignOnEnds) {
    struct Case {
        const char* name;
        std::string faults;
        std::map<std::string, std::string> files;
        int attempts;
        std::vector<unsigned> ids; // the boxes, all attempts together (0: a box of its own text)
        // False means the dialog must still be open, ready for another attempt.
        bool cancelled;            // after the last attempt
    };
    // The JSON object is left open on purpose of joining: each case that uses it appends its
    // answer and the closing brace.
    const std::string usrauth = R"({"method": "POST", "action": "USRAUTH")";
    // The fourth counted 401 closes the dialog. In the unreachable case the dropped third request
    // shows 57473 without counting, so two refusals before it and two after it reach four only at
    // the fifth attempt. 403 and 500 close the dialog at once, while 404, 407, 408 and unusable
    // answers leave it open.
    const Case cases[] = {
        {"four 401",
         R"("faults": [{"action": "USRAUTH", "status": 401, "count": 4}])",
         {},
         4,
         {57389, 57389, 57389, 57389},
         true},
        {"three 401 leave it open",
         R"("faults": [{"action": "USRAUTH", "status": 401, "count": 3}])",
         {},
         3,
         {57389, 57389, 57389},
         false},
        {"unreachable is not counted",
         R"("faults": [{"action": "USRAUTH", "status": 401, "count": 2}, {"action": "USRAUTH", "drop": true},
                       {"action": "USRAUTH", "status": 401, "count": 2}])",
         {},
         5,
         {57389, 57389, 57473, 57389, 57389},
         true},
        {"403", R"("faults": [{"action": "USRAUTH", "status": 403}])", {}, 1, {57390}, true},
        {"404", R"("faults": [{"action": "USRAUTH", "status": 404}])", {}, 1, {57391}, false},
        {"407", R"("faults": [{"action": "USRAUTH", "status": 407}])", {}, 1, {57392}, false},
        {"408", R"("faults": [{"action": "USRAUTH", "status": 408}])", {}, 1, {57393}, false},
        {"500", R"("faults": [{"action": "USRAUTH", "status": 500}])", {}, 1, {57474}, true},
        {"broken answer",
         R"("rules": [)" + usrauth + R"(, "answer": "broken.txt"}])",
         {{"broken.txt", "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>PROC"}},
         1,
         {0},
         false},
        {"not PROCEED",
         R"("rules": [)" + usrauth + R"(, "answer": "error.xml"}])",
         {{"error.xml", authAnswer("ERROR", 30)}},
         1,
         {57394},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rules = c.faults;
        // A case brings either rules or faults, and the configuration rule must be added to both
        // kinds. An existing array ends in its bracket, so inserting at size() - 1 turns "rules":
        // [X] into "rules": [X, R]; a case with faults gets a separate array in front.
        if (rules.rfind("\"rules\"", 0) == 0) {
            rules.insert(rules.size() - 1, std::string(", ") + kOneConfigurationRule);
        } else {
            rules = std::string(R"("rules": [)") + kOneConfigurationRule + "], " + rules;
        }
        Start(rules, c.files);
        // Hides the fixture's member of the same name, so each case starts with no boxes recorded
        // and ShownIds covers that case alone.
        xfScriptedMessageBox boxes;
        xfScopedMessageBox scopedBoxes{boxes};
        xfAuthenticationRequestDialog dialog;
        dialog.SetSessionChooser(&chooser);
        dialog.show();
        for (int attempt = 1; attempt <= c.attempts; ++attempt) {
            // Checked before every attempt, so a dialog that closes one refusal too early fails
            // here with the number of the attempt.
            ASSERT_TRUE(dialog.isVisible()) << attempt;
            SignOn(dialog);
        }
        EXPECT_EQ(boxes.ShownIds(), c.ids);
        EXPECT_EQ(dialog.isVisible(), !c.cancelled);
        if (c.cancelled) {
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
        }
        for (const xfMessageBoxRequest& box : boxes.Shown()) {
            EXPECT_EQ(box.icon, xfMsgIcon::Error);
            // Three kinds of box must say more than their id: 0 names the invalid response, 57474
            // the status 500 and 57473 the port that was tried.
            const std::wstring expected = box.messageId == 0       ? L"Invalid Server Response"
                                          : box.messageId == 57474 ? L"500"
                                          : box.messageId == 57473 ? std::to_wstring(gateway->port())
                                                                   : L"";
            EXPECT_NE(box.text.find(expected), std::wstring::npos) << xfToUtf8(box.text);
        }
        // The server environment is read with the service user before the user's credentials are tried.
        const std::vector<std::string> actions = Actions();
        // Guards the begin() + 3 below, which would run past the end of a shorter log.
        ASSERT_GE(actions.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(actions.begin(), actions.begin() + 3),
                  (std::vector<std::string>{"profile", "GETSRVENV", "USRAUTH"}));
        // Entry 1 is GETSRVENV, the second of the three requests just compared.
        EXPECT_EQ(kvtest::GatewayLog(*gateway)[1]["user"].text, "KVSYSUSR");
        // The dropped request is logged too: the unreachable case makes five attempts and expects
        // five USRAUTH.
        EXPECT_EQ(Count("USRAUTH"), c.attempts);
        gateway.reset();
    }
}

TEST_F(SignOnWithGateway, ProceedSignsOnAndLoadsConfigurationMenuAndDictionaries) {
    Start(std::string(R"("rules": [)") + kOneConfigurationRule + "]");
    // Tracing is switched on before the sign-on so that the password checks at the end have a
    // trace to search.
    env->SetTraceEnabled(1);
    std::vector<std::wstring> traced;
    // The sink holds a reference to the local vector, so it must be removed before this test
    // returns.
    xfSetPlatformTraceSink([&traced](std::wstring_view line) { traced.emplace_back(line); });
    xfAuthenticationRequestDialog dialog;
    dialog.SetSessionChooser(&chooser);
    dialog.show();
    const std::string typedHost = gateway->hostAndPort();
    dialog.GetSystemCombo()->setEditText(QString());
    // The gateway's port typed with the host: a host without one is looked for on port 4400.
    QTest::keyClicks(dialog.GetSystemCombo()->lineEdit(), QString::fromStdString(typedHost) + "  ");
    QTest::keyClicks(dialog.GetEdit(7014), "demo");
    QTest::keyClicks(dialog.GetEdit(7017), "demo1234");
    QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(1)), Qt::LeftButton);

    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Two blanks were typed after the host; neither the dialog's text nor the environment's host
    // may keep them.
    EXPECT_EQ(dialog.GetSystemText(), xfFromUtf8(typedHost));
    EXPECT_EQ(env->GetHost(), xfFromUtf8(typedHost));
    // Typed as demo and demo1234: user and password reach the environment in upper case.
    EXPECT_EQ(env->GetUser(), L"DEMO");
    EXPECT_EQ(env->GetPassword(), L"DEMO1234");
    EXPECT_EQ(env->GetPasswordExpiryDays(), 30);
    EXPECT_EQ(env->GetSessionConfig().KVSESI, L"DEMO01");
    std::vector<std::wstring> history;
    env->LoadHostHistory(history);
    // The history holds the host without the port that was typed with it.
    EXPECT_EQ(history.front(), L"127.0.0.1");
    for (const char* action :
         {"USRAUTH", "GETSRVCFG", "GETENVS", "GETMNUINF", "GETUMNU", "GETIMGTEXT", "GETKVCMD"}) {
        EXPECT_GE(Count(action), 1) << action;
    }
    // Neither the service user's password nor the user's reaches the trace.
    xfSetPlatformTraceSink(nullptr);
    std::string trace;
    for (const std::wstring& line : traced) {
        trace += xfToUtf8(line) + "\n";
    }
    const std::filesystem::path traces =
        scratch.path() / "XDG_DATA_HOME" / "ZOL Srl" / "Kestrav400" / "TRACES";
    // Iterating over a missing directory would throw, so its existence is asserted first.
    ASSERT_TRUE(std::filesystem::is_directory(traces));
    for (const auto& file : std::filesystem::recursive_directory_iterator(traces)) {
        trace += kvtest::ReadFile(file.path());
    }
    // Shows that the sign-on really was traced; without this line, an empty trace would pass the
    // two password checks below.
    EXPECT_NE(trace.find("xfAuthenticationRequestDialog Status Code:200"), std::string::npos);
    EXPECT_EQ(trace.find("KVSYS001"), std::string::npos);
    EXPECT_EQ(trace.find("DEMO1234"), std::string::npos);
}

// The gateway announces a newer client, but the updater that is to replace it does not verify (here it is
// not even there): the user is told, the sign-on goes on, and the next sign-on offers the update again.
TEST_F(SignOnWithGateway, AnUpdaterThatDoesNotVerifyIsToldAndTheSignOnGoesOn) {
    Start(std::string(R"("rules": [)") + kOneConfigurationRule + "]",
          {{"applet/kestrav400.ver", "[CHECK_VERSION]\nKESTRAV400=7\n"}});
    xfAuthenticationRequestDialog dialog;
    dialog.SetSessionChooser(&chooser);
    dialog.show();
    env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    SignOn(dialog);

    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgUpdaterRefused});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(env->GetSessionConfig().KVSESI, L"DEMO01");
    EXPECT_GE(Count("GETUMNU"), 1);
    // No version file is left in the install folder, so nothing there records the announced
    // version 7 as installed.
    EXPECT_FALSE(std::filesystem::exists(install / "kestrav400.ver"));
}

TEST_F(SignOnWithGateway, DisabledUserIsToldAndNothingIsCounted) {
    // The rule replaces the answer to the user-profile query, the first request of a sign-on. The
    // refusal thus comes before USRAUTH is sent, and the count of failed attempts stays 0. No
    // chooser is set because no session is reached.
    Start(
        R"("rules": [{"method": "GET", "path": "/kestrav400p/kvsupgm.pgm", "action": "1", "answer": "dis.xml"}])",
        {{"dis.xml", "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>EDISUSR</ACTION></KVHEAD></KVDOC>\n"}});
    xfAuthenticationRequestDialog dialog;
    dialog.show();
    SignOn(dialog);
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{57388});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetFailedAttempts(), 0);
    EXPECT_EQ(Count("USRAUTH"), 0);
}

TEST_F(SignOnWithGateway, ExpiringPasswordIsAskedAboutOnNewGatewaysAndItsDaysAreKept) {
    struct Case {
        // The days from the profile query are the ones the question quotes; answerDays come later,
        // with USRAUTH, and are what the environment must hold at the end.
        int profileDays;
        const char* build;
        int answerDays;
        bool asked;
    };
    // The question is expected at 0 and 2 days but not at 4, and only when the build does not sort
    // before 5.0.0.2. As text, 10.1 sorts before it because the character 1 precedes 5.
    const Case cases[] = {
        {2, "5.0.0.3", 2, true},  {0, "5.0.0.2", 0, true},
        {2, "5.0.0.1", 2, false}, // older gateways leave the question to the start-up
        {2, "10.1", 2, false},    // compared as text, "10.1" is older than "5.0.0.2"
        {4, "5.0.0.3", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.build) + " " + std::to_string(c.profileDays));
        Start(
            std::string(R"("rules": [)") + kOneConfigurationRule +
                R"(, {"method": "GET", "path": "/kestrav400p/kvsupgm.pgm", "action": "1", "answer": "prf.xml"},
                   {"method": "GET", "action": "GETSRVENV", "answer": "srv.xml"},
                   {"method": "POST", "action": "USRAUTH", "answer": "auth.xml"}])",
            {{"prf.xml", profileAnswer(c.profileDays)},
             {"srv.xml", serverAnswer(c.build)},
             {"auth.xml", authAnswer("PROCEED", c.answerDays)}});
        xfScriptedMessageBox boxes;
        xfScopedMessageBox scopedBoxes{boxes};
        boxes.Script({IDNO});
        xfAuthenticationRequestDialog dialog;
        dialog.SetSessionChooser(&chooser);
        dialog.show();
        SignOn(dialog);
        if (c.asked) {
            // An assertion rather than an expectation, since the lines below call front() and need
            // a box to be there.
            ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{57351});
            EXPECT_NE(boxes.Shown().front().text.find(std::to_wstring(c.profileDays) + L" giorno"),
                      std::wstring::npos);
            EXPECT_EQ(boxes.Shown().front().buttons, xfMsgButtons::YesNo);
            // Translates the default button into the answer it gives: pressing Enter without
            // thinking must mean No.
            EXPECT_EQ(xfButtonAnswer(boxes.Shown().front().buttons, boxes.Shown().front().defaultButton), IDNO);
        } else {
            EXPECT_TRUE(boxes.Shown().empty());
        }
        // No goes on with the sign-on; the days stay as the host sent them (2 is not taken for 0).
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(env->GetPasswordExpiryDays(), c.answerDays);
        EXPECT_FALSE(xfGetSignOnFlags().passwordChanged);
        gateway.reset();
    }
}

TEST_F(SignOnWithGateway, AChangeOfPasswordLeftUnfinishedKeepsTheDialogOpen) {
    Start(
        std::string(R"("rules": [)") + kOneConfigurationRule +
            R"(, {"method": "GET", "path": "/kestrav400p/kvsupgm.pgm", "action": "1", "answer": "prf.xml"}])",
        {{"prf.xml", profileAnswer(1)}});
    boxes.Script({IDYES});
    bool changeOffered = false;
    // Must be set up before SignOn: the password dialog is modal and opens inside the click on OK,
    // which does not return until this step rejects it.
    kvtest::WhenModal<xfChgPwdDlg>([&changeOffered](xfChgPwdDlg& change) {
        changeOffered = true;
        change.reject();
    });
    xfAuthenticationRequestDialog dialog;
    dialog.SetSessionChooser(&chooser);
    dialog.show();
    SignOn(dialog);
    // Proves that the step ran, so the checks below describe an abandoned change and not a dialog
    // that never appeared.
    EXPECT_TRUE(changeOffered);
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{57351});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetFailedAttempts(), 0);
    // The attempt stops before the credentials are sent, which is also why it does not count as a
    // failure.
    EXPECT_EQ(Count("USRAUTH"), 0);
    EXPECT_FALSE(xfGetSignOnFlags().passwordChanged);
}

TEST_F(SignOnWithGateway, AutomaticSignOnLoadsEverythingWithoutUsrauth) {
    Start(R"("rules": [])");
    // The switches carry user, password, host and session, so neither the dialog nor the chooser
    // has anything to ask.
    const std::wstring commandLine =
        L"/UDEMO /WDEMO1234 /H" + xfFromUtf8(gateway->hostAndPort()) + L" /AKVDEMO /SDEMO01";
    ASSERT_TRUE(xfSignOn(commandLine, &chooser));
    EXPECT_TRUE(xfGetSignOnFlags().automatic);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(chooser.calls, 0);
    EXPECT_EQ(env->GetSessionConfig().KVSESI, L"DEMO01");
    // The demo session types its column-separated fields over prompts (the order screen's agent code).
    EXPECT_EQ(env->GetSessionConfig().KVENCS, 1);
    EXPECT_EQ(xfGetHostLink().GetServerEnvironment().KESTRAV_CGI_BUILD, L"5.0.0.3");

    // First occurrences, in order.
    std::vector<std::string> first;
    // Repeated requests are dropped, so the comparison fixes the order in which the actions first
    // appear and not how often each is sent. USRAUTH is missing from the expected list, as no
    // separate check of the credentials is made.
    for (const std::string& action : Actions()) {
        if (std::find(first.begin(), first.end(), action) == first.end()) {
            first.push_back(action);
        }
    }
    EXPECT_EQ(first, (std::vector<std::string>{"profile", "GETSRVENV", "GETSRVCFG", "GETENVS", "GETMNUINF",
                                               "GETUMNU", "GETIMGTEXT", "GETKVCMD", "GETFQCMD"}));
    // The requests after the profile go with the user's own credentials.
    const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
    // Starts at 1 to leave out the profile query, which is entry 0.
    for (std::size_t i = 1; i < log.size(); ++i) {
        EXPECT_EQ(log[i]["user"].text, "DEMO") << i;
    }
}

TEST_F(SignOnWithGateway, AutomaticSignOnWithAWrongPasswordIsToldAndEnds) {
    Start(R"("rules": [])");
    // Differs from the successful automatic sign-on only in the password.
    const std::wstring commandLine =
        L"/UDEMO /WWRONG /H" + xfFromUtf8(gateway->hostAndPort()) + L" /AKVDEMO /SDEMO01";
    EXPECT_FALSE(xfSignOn(commandLine, &chooser));
    ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{57389});
    EXPECT_EQ(boxes.Shown().front().icon, xfMsgIcon::Error);
    // The log ends with GETSRVENV: the refusal comes there, and no configuration or menu is
    // requested after it.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"profile", "GETSRVENV"}));
}

} // namespace
