// The application object's start without a gateway: the sign-on is the test's, the session windows it
// opens are recorded, the message boxes scripted. What the start does with the command line, the password's
// expiry and the user menu, and that every way out ends the environment's run.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "CKestrav400App.h"
#include "kvRecordingApp.h"
#include "xfClock.h"
#include "xfHostEnvironmentLink.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSignOnSwitches.h"
#include "xfText.h"

#include <QApplication>
#include <QWidget>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

class WinAppTest : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        app = std::make_unique<kvtest::RecordingApp>(env.get());
        app->SetInstallDesktopHooks(false);
        app->SetViewFactory([](xfDoc&) { return new QWidget; });
    }
    void TearDown() override {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UIEnvironmentTest::TearDown();
    }
    // A start whose sign-on reads the switches as the real one does and leaves what a host would: the
    // demo application, the days before the password expires, the gateway's build.
    bool Start(const std::wstring& line, int expiryDays = -1, const std::wstring& build = L"5.0.0.2") {
        app->SetProcessCommandLine(line);
        app->SetSignOn([this, expiryDays, build](std::wstring_view commandLine) {
            xfSignOnSwitches values;
            xfParseSignOnSwitches(commandLine, values);
            kvtest::UseDemoApplication(*env);
            env->SetPasswordExpiryDays(expiryDays);
            xfGetHostLink().GetServerEnvironment().KESTRAV_CGI_BUILD = build;
            return true;
        });
        return app->InitInstance();
    }
    void RunPosted() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    std::unique_ptr<kvtest::RecordingApp> app;
};

TEST_F(WinAppTest, ColonCommandOpensOneSessionForItsCommand) {
    ASSERT_TRUE(Start(L"/UDEMO /H127.0.0.1:1 /C:CALL PGM(X)"));
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_EQ(app->opened, std::vector<std::wstring>{L"CALL PGM(X)"});
    EXPECT_FALSE(app->GetStartFlags().menuTree);
    EXPECT_FALSE(app->GetStartFlags().prompt);
    EXPECT_EQ(app->GetCommandLine(), L"/UDEMO /H127.0.0.1:1 /C:CALL PGM(X)");
}

struct ExpiryCase {
    int days;
    const wchar_t* build;
    std::optional<int> answer; // the expiry question's answer; nothing when it must not be asked
    std::vector<std::wstring> opened;
    bool frameCloses;
};

TEST_F(WinAppTest, PasswordExpiryAsksOnOlderGatewaysAndOnlyARealZeroEndsTheStart) {
    const std::wstring first = L"CALL PGM(FIRST)";
    const ExpiryCase cases[] = {
        {2, L"5.0.0.1", IDNO, {first}, false},
        {2, L"5.0.0.1", IDYES, {L"CALL PGM(KVCHGPWDR)"}, false},
        {2, L"10.1", IDNO, {first}, false},
        {3, L"5.0.0.2", std::nullopt, {first}, false},
        {5, L"5.0.0.1", std::nullopt, {first}, false},
        {-1, L"5.0.0.1", std::nullopt, {first}, false},
        {0, L"5.0.0.1", IDNO, {}, true},
        {0, L"5.0.0.2", std::nullopt, {}, true},
    };
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " days, build " << xfToUtf8(c.build));
        // Each start is a run of its own, with a fresh environment.
        app.reset();
        env = std::make_unique<za400UIEnvironmentControl>();
        app = std::make_unique<kvtest::RecordingApp>(env.get());
        app->SetInstallDesktopHooks(false);
        boxes.Script({c.answer.value_or(IDOK)});
        const std::size_t before = boxes.Shown().size();
        env->SetFirstCommand(first);
        ASSERT_TRUE(Start(L"/UDEMO", c.days, c.build));
        const auto shown = boxes.Shown();
        if (c.answer) {
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back().messageId, 57351u);
            EXPECT_NE(shown.back().text.find(L"scade tra " + std::to_wstring(c.days) + L" giorno"),
                      std::wstring::npos);
            EXPECT_EQ(shown.back().buttons, xfMsgButtons::YesNo);
            EXPECT_EQ(xfButtonAnswer(shown.back().buttons, shown.back().defaultButton), IDNO);
        } else {
            EXPECT_EQ(shown.size(), before);
        }
        EXPECT_EQ(app->opened, c.opened);
        RunPosted();
        EXPECT_EQ(app->GetMainFrame() == nullptr, c.frameCloses);
        app->ExitInstance();
        RunPosted();
    }
}

TEST_F(WinAppTest, SingleMenuEntryStartsQuotedWithItsKey) {
    const std::filesystem::path menu = scratch.path() / "menu.xml";
    std::ofstream(menu)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XFMDOC>"
           "<XFMNODE TYPE=\"F\" TEXT=\"Menu\" KEY=\"MAIN\"><XFMNODE TYPE=\"D\" TEXT=\"Clienti\" "
           "KEY=\"CUST01\">call pgm(kvdemo/custpgm) parm(&amp;kvusrid)</XFMNODE></XFMNODE></XFMDOC>";
    env->SetMenuFile(xfFromPath(menu));
    ASSERT_TRUE(Start(L"/UO'NEIL"));
    EXPECT_EQ(app->opened, std::vector<std::wstring>{L"CALL PGM(KVDEMO/CUSTPGM) PARM('O''NEIL')@@@CUST01"});
    EXPECT_FALSE(app->GetStartFlags().menuTree);
}

// The temporary folder of the run: made private (0700) at start, gone after the run however it ended.
std::filesystem::path PrivateTempFolder(za400UIEnvironmentControl& env) {
    const std::filesystem::path folder = xfToPath(env.GetTempDirectory());
    struct stat info {};
    EXPECT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    return folder;
}

TEST_F(WinAppTest, NormalCloseShutsTheRunDown) {
    ASSERT_TRUE(Start(L"/UDEMO"));
    const std::filesystem::path temp = PrivateTempFolder(*env);
    ASSERT_TRUE(app->GetMainFrame()->close());
    RunPosted();
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(env->IsShutDown());
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(WinAppTest, CancelledSignOnShutsTheRunDown) {
    app->SetSignOn([](std::wstring_view) { return false; });
    const std::filesystem::path temp = PrivateTempFolder(*env);
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    app->ExitInstance();
    EXPECT_TRUE(env->IsShutDown());
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(WinAppTest, TerminationSignalClosesWithoutAskingAndShutsDown) {
    xfInstallSignalHandlers();
    ASSERT_TRUE(Start(L"/UDEMO"));
    const std::filesystem::path temp = PrivateTempFolder(*env);
    const std::size_t before = boxes.Shown().size();
    ASSERT_EQ(raise(SIGTERM), 0);
    // The handler only wrote to its pipe; the loop's next pass does the rest.
    for (int pass = 0; pass < 100 && app->GetMainFrame() != nullptr; ++pass) {
        QCoreApplication::processEvents();
        RunPosted();
    }
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(boxes.Shown().size(), before);
    EXPECT_TRUE(env->IsShutDown());
    EXPECT_FALSE(std::filesystem::exists(temp));
}

} // namespace
