// The frame's cache tools in whole runs of the client against the simulated gateway: the cache management
// empties the caches before it downloads the command list and the menu again, and the fix-pack installer
// sends the file, restores it on the host and opens its load command.
#include "../services/kvModalSteps.h"
#include "kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "kvScreenshot.h"
#include "xfCacheManagementDlg.h"
#include "xfClock.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfMessageBox.h"
#include "xfPtfInstallerDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Returns the digest as 64 lower-case hex digits, the form in which the gateway's log gives the
// hash of an upload, so the two can be compared as strings. The bytes stay unsigned so that "%02x"
// prints two digits for a value above 127; "two" has room for them and the closing zero.
std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// Runs the whole client against a gateway that is started in SetUp, so a test has only to start
// the client. A test notes the length of the gateway's log, opens a tool through Choose, lets the
// events run out with Settle and then reads through Steps what the tool has sent since.
class CacheToolsRun : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        StartScenarioGateway("shelltools");
    }
    // Picks a main-menu entry as a user would. A failed ASSERT here leaves this helper but not the
    // test that called it; the later checks of the test then fail on the requests they miss.
    void Choose(int id) {
        xfMainMenu* menu = xfGetMainMenu(*app->GetMainFrame());
        QAction* item = menu->GetAction(id);
        ASSERT_NE(item, nullptr);
        // The popups are told that they are about to show, because no menu is opened here:
        // whatever is connected to that signal has to run before the item's enabled state is read.
        for (QMenu* popup : menu->GetPopups()) {
            Q_EMIT popup->aboutToShow();
        }
        ASSERT_TRUE(item->isEnabled()) << id;
        item->trigger();
    }
    void Settle() {
        // Several rounds, since an event handled in one round can post another. The number is
        // fixed: this drains what is queued and does not wait for something that comes later.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // The requests after the first `from`, one word each: "profile", the action, "UPLOAD", and for a host
    // command "EXECR " with its command.
    std::vector<std::string> Steps(std::size_t from) const {
        // One log entry gives exactly one word, so steps[k] belongs to log[from + k]. With from at
        // 20 and 32 entries in the log there are 12 steps, and steps[10] is log[30]; the fix-pack
        // test counts on this to go back from a step to its full request.
        std::vector<std::string> steps;
        const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
        for (std::size_t i = from; i < log.size(); ++i) {
            const kvtest::Json& entry = log[i];
            // The profile program is told by its path before the method is looked at, so its
            // requests count as "profile" whether they are GET or POST.
            if (entry["path"].text == "/kestrav400p/kvsupgm.pgm") {
                steps.push_back("profile");
            } else if (entry["method"].text == "GET") {
                steps.push_back(entry["query"]["ACTION"].text);
            } else if (entry["upload_name"].text != "null" && entry["upload_name"].text != "<missing>") {
                // An entry without an upload shows as "null" or "<missing>", and both must be
                // ruled out; otherwise a plain POST would be listed as an upload and its action
                // lost.
                steps.push_back("UPLOAD " + entry["upload_name"].text + " " + entry["upload_sha256"].text);
            } else {
                const std::string action = kvtest::RequestHead(entry, "ACTION");
                // A host command gets its text appended because the action alone would be the same
                // word for a delete, a create and a restore.
                steps.push_back(action == "EXECR" ? action + " " + kvtest::RequestHead(entry, "CMD")
                                                  : action);
            }
        }
        return steps;
    }

    // The clock and the message boxes are declared before the scoped objects built from them.
    // Members are destroyed in reverse order, so the scoped ones go first, while what they were
    // given still exists.
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(CacheToolsRun, TheCachesAreEmptiedBeforeTheCommandsAndTheMenuAreDownloadedAgain) {
    ASSERT_TRUE(StartClient(L"", L"DEMO03"));
    xfMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    Settle();
    const fs::path user = xfToPath(env->GetXmlDirectory());
    const fs::path objects = xfToPath(env->GetObjectsCacheDirectory());
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // tool runs. The files are planted after the client's start, so that nothing in the start can
    // be what removed them.
    std::ofstream(user / "stale.xml") << "x";
    fs::create_directories(user / "Settings");
    std::ofstream(user / "Settings" / "grid.ini") << "x";
    fs::create_directories(objects / "KVDEMO");
    std::ofstream(objects / "KVDEMO" / "logo.jpg") << "x";
    // Hidden beforehand, so that finding it shown at the end proves that the refresh brought it
    // back.
    frame->GetWorkspaceWindow()->hide();

    // Taken after Settle, so that the requests of the client's start are not counted among those
    // of the tool.
    const std::size_t before = kvtest::GatewayLog(*gateway).size();
    // The dialog's handling is set up before the menu entry is chosen, as it has to run while the
    // modal dialog is open inside Choose.
    kvtest::WhenModal<xfCacheManagementDlg>([](xfCacheManagementDlg& dialog) {
        // The refreshes are ticked before the emptying, the reverse of the order in which they
        // must run. The checks below so show that the order of the ticks does not matter.
        for (int id : {xfCacheManagementDlg::kRefreshMenuId, xfCacheManagementDlg::kRefreshCommandsId,
                       xfCacheManagementDlg::kEmptyObjectsId, xfCacheManagementDlg::kEmptyUserId}) {
            QTest::mouseClick(qobject_cast<QCheckBox*>(dialog.GetDlgItem(id)), Qt::LeftButton);
        }
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)), Qt::LeftButton);
    });
    Choose(xfMainMenuCommand::kCacheManagement);
    Settle();

    // The command lists, then the menu (forced: both downloaded though today's copies existed).
    const std::vector<std::string> steps = Steps(before);
    // Gives the position of the first such step, or steps.size() when there is none. For three
    // steps a missing action gives 3, which is greater than the position of a step that was found.
    const auto at = [&steps](const std::string& action) {
        return std::find(steps.begin(), steps.end(), action) - steps.begin();
    };
    // The chain needs both ends: a missing first action would be caught here, and a missing last
    // one by the comparison with the size further down. The cast keeps both sides signed, as the
    // difference of two iterators is.
    ASSERT_LT(at("GETKVCMD"), static_cast<long>(steps.size())) << testing::PrintToString(steps);
    EXPECT_LT(at("GETKVCMD"), at("GETFQCMD"));
    EXPECT_LT(at("GETFQCMD"), at("GETUMNU"));
    EXPECT_LT(at("GETUMNU"), static_cast<long>(steps.size()));
    // The user cache went first: what the refreshes wrote is there, what was there before is gone.
    EXPECT_FALSE(fs::exists(user / "stale.xml"));
    // A Settings folder survives the emptying of the user cache, with its content.
    EXPECT_TRUE(fs::exists(user / "Settings" / "grid.ini"));
    // The command list may lie in either of two places; had the emptying run after the refresh, it
    // would be in neither.
    EXPECT_TRUE(fs::exists(user / "KVTREE" / "kvcmd.xml") || fs::exists(user / "kvcmd.xml"));
    EXPECT_TRUE(fs::exists(user / "jxfqrte.xml"));
    // The existence is asked first because is_empty throws for a path that does not exist.
    EXPECT_TRUE(fs::exists(user / "Menu") && !fs::is_empty(user / "Menu"));
    // This also asks that the folder itself is still there: without it is_empty would throw and
    // the test would fail.
    EXPECT_TRUE(fs::is_empty(objects));
    // The menu tree is shown again.
    EXPECT_FALSE(frame->GetWorkspaceWindow()->isHidden());
    EXPECT_TRUE(boxes.ShownIds().empty());

    // The answer is scripted after the check that no box was shown, so that a box of the closing
    // frame cannot be taken for one of the cache tool.
    boxes.Script({IDOK});
    ASSERT_TRUE(frame->close());
    // Objects given to deleteLater are destroyed here, while the fixture's clock, boxes and
    // gateway still exist; processEvents alone need not deliver these events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A menu of one entry downloaded again while its program runs in a session window: the window stays alone
// in front, with what was typed into it; no second start of the program hides it.
TEST_F(CacheToolsRun, AMenuOfOneEntryRefreshedLeavesItsOpenSessionAlone) {
    ASSERT_TRUE(StartClient());
    xfMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    Settle();
    const QList<QMdiSubWindow*> windows = frame->GetMdiArea()->subWindowList();
    // The menu of one entry has started its program by itself, so one session window is open
    // before the refresh.
    ASSERT_EQ(windows.size(), 1);

    const std::size_t before = kvtest::GatewayLog(*gateway).size();
    kvtest::WhenModal<xfCacheManagementDlg>([](xfCacheManagementDlg& dialog) {
        QTest::mouseClick(qobject_cast<QCheckBox*>(dialog.GetDlgItem(xfCacheManagementDlg::kRefreshMenuId)),
                          Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)), Qt::LeftButton);
    });
    Choose(xfMainMenuCommand::kCacheManagement);
    Settle();

    const std::vector<std::string> steps = Steps(before);
    EXPECT_NE(std::find(steps.begin(), steps.end(), "GETUMNU"), steps.end()) << testing::PrintToString(steps);
    // The menu was fetched again, yet no program was started: a START after "before" would be the
    // second session.
    EXPECT_EQ(std::find(steps.begin(), steps.end(), "START"), steps.end()) << testing::PrintToString(steps);
    // The lists hold pointers, so equality means the same window object and not just the same
    // number of windows.
    EXPECT_EQ(frame->GetMdiArea()->subWindowList(), windows);
    EXPECT_TRUE(boxes.ShownIds().empty());

    boxes.Script({IDOK});
    ASSERT_TRUE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CacheToolsRun, AFixPackIsSentRestoredAndItsLoadCommandOpened) {
    std::string package;
    // As 13 is odd, the pattern runs through all 256 byte values before it repeats: 0, 13, 26, and
    // at i = 20 it is 260 % 256 = 4. Zero bytes and line ends are among them, so a transfer that
    // treated the file as text would change its hash.
    for (int i = 0; i < 2000; ++i) {
        package.push_back(static_cast<char>(i * 13 % 256));
    }
    const fs::path good = scratch.path() / "KVFIX00001_Correzioni.kvptf";
    // The apostrophe in the description has to be doubled inside the quotes of the host command,
    // which the expected CRTLIB text checks.
    const fs::path failing = scratch.path() / "KVFAIL0001_L'Aquila.kvptf";
    std::ofstream(good, std::ios::binary) << package;
    std::ofstream(failing, std::ios::binary) << package;

    ASSERT_TRUE(StartClient());
    xfMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    Settle();
    const int windows = static_cast<int>(frame->GetMdiArea()->subWindowList().size());

    // A library the host cannot restore: the log ends with the failure, nothing is cleaned up, the dialog
    // stays open with its button.
    std::size_t before = kvtest::GatewayLog(*gateway).size();
    std::vector<std::string> failedSteps;
    std::wstring failedLog;
    bool buttonBack = false;
    // The handler captures by reference: it fills the variables above for the checks after Choose,
    // and moves "before" on to the start of the second installation.
    kvtest::WhenModal<xfPtfInstallerDialog>([&](xfPtfInstallerDialog& dialog) {
        auto* path = qobject_cast<QLineEdit*>(dialog.GetDlgItem(xfPtfInstallerDialog::kPathId));
        auto* install = qobject_cast<QPushButton*>(dialog.GetDlgItem(xfPtfInstallerDialog::kInstallId));
        path->setText(QString::fromStdWString(xfFromPath(failing)));
        QTest::mouseClick(install, Qt::LeftButton);
        // Read straight after the click, without Settle: the installation runs to its end inside
        // the click. The log and the button are also read here, between the two installations,
        // because the second would change them.
        failedSteps = Steps(before);
        failedLog = dialog.GetLog();
        buttonBack = install->isEnabled() && dialog.isVisible();
        (void)kvtest::SaveScreenshot(dialog, "ptfInstaller.png");

        // The good file next, in the same dialog.
        before = kvtest::GatewayLog(*gateway).size();
        path->setText(QString::fromStdWString(xfFromPath(good)));
        // The test does not press the exit button after this: a successful installation has to end
        // the dialog itself, or Choose would not return.
        QTest::mouseClick(install, Qt::LeftButton);
    });
    Choose(xfMainMenuCommand::kInstallFixPack);
    Settle();

    ASSERT_FALSE(failedSteps.empty());
    // The last five steps are enough, as the good run below checks the transfer that comes before
    // them. That they are the last shows that neither the save file nor the sent file was deleted
    // afterwards.
    const std::vector<std::string> failedTail(failedSteps.end() - 5, failedSteps.end());
    // Just the first 22 characters are compared, because the rest of the command names a file on
    // the host whose name is chosen during the run.
    EXPECT_EQ(failedTail[0].substr(0, 22), "EXECR RSYR05 LIB(QGPL)");
    EXPECT_EQ(failedTail[1], "EXECR DLTLIB LIB(KVFAIL0001)");
    EXPECT_EQ(failedTail[2], "EXECR CRTLIB LIB(KVFAIL0001) TYPE(*PROD) TEXT('L''Aquila')");
    const std::string restoreFailing =
        "EXECR RSTOBJ OBJ(*ALL) SAVLIB(KVFAIL0001) DEV(*SAVF) SAVF(QGPL/KVFAIL0001) "
        "MBROPT(*ALL) ALWOBJDIF(*ALL) RSTLIB(*SAVLIB)";
    EXPECT_EQ(failedTail[3], restoreFailing);
    // The restore is sent a second time even though the first attempt failed.
    EXPECT_EQ(failedTail[4], restoreFailing);
    const std::wstring failedEnd = L"Failed RSTOBJ\r\n";
    // Guards the subtraction in the next check: with a shorter log the unsigned difference would
    // wrap round.
    ASSERT_GE(failedLog.size(), failedEnd.size());
    EXPECT_EQ(failedLog.substr(failedLog.size() - failedEnd.size()), failedEnd);
    EXPECT_EQ(failedLog.find(L"Deleting"), std::wstring::npos);
    EXPECT_TRUE(buttonBack);

    // The good one: profile, transfer, extraction, library made anew, restored twice, clean-up, load.
    const std::vector<std::string> steps = Steps(before);
    // (the load command's session window then loads its display file)
    ASSERT_GE(steps.size(), 12u) << testing::PrintToString(steps);
    EXPECT_EQ(steps[0], "profile");
    EXPECT_EQ(steps[1], "IDLE");
    EXPECT_EQ(steps[2], "CHKIFSPATH");
    ASSERT_EQ(steps[3].substr(0, 28), "UPLOAD /kestrav400/temp/KVTA");
    // Cuts the host's file name out between "UPLOAD " (7 characters) and the next space. For
    // "UPLOAD /kestrav400/temp/KVTA1.zip ab12" the space is at 33, so 26 characters are taken from
    // position 7. The extraction and the removal must name this same file.
    const std::string hostFile = steps[3].substr(7, steps[3].find(' ', 7) - 7);
    EXPECT_EQ(hostFile.substr(hostFile.size() - 4), ".zip");
    // The hash is what follows the last space; equal hashes mean that the file arrived byte for
    // byte.
    EXPECT_EQ(steps[3].substr(steps[3].rfind(' ') + 1), Sha256Hex(package));
    EXPECT_EQ(steps[4], "EXECR RSYR05 LIB(QGPL) SAVF(KVFIX00001) FILE('" + hostFile + "') ACTION(X)");
    EXPECT_EQ(steps[5], "EXECR DLTLIB LIB(KVFIX00001)");
    EXPECT_EQ(steps[6], "EXECR CRTLIB LIB(KVFIX00001) TYPE(*PROD) TEXT('Correzioni')");
    const std::string restore = "EXECR RSTOBJ OBJ(*ALL) SAVLIB(KVFIX00001) DEV(*SAVF) SAVF(QGPL/KVFIX00001) "
                                "MBROPT(*ALL) ALWOBJDIF(*ALL) RSTLIB(*SAVLIB)";
    EXPECT_EQ(steps[7], restore);
    EXPECT_EQ(steps[8], restore);
    EXPECT_EQ(steps[9], "EXECR DLTF FILE(QGPL/KVFIX00001)");
    EXPECT_EQ(steps[10], "RMIFSOBJ");
    EXPECT_EQ(steps[11], "START");
    const std::vector<kvtest::Json> log = kvtest::GatewayLog(*gateway);
    // The START step carries just its action, so the command it runs is looked up in the full
    // request at the same offset.
    EXPECT_NE(log[before + 11]["body"].text.find("CALL KVPTFLOAD PARM('KVFIX00001')"), std::string::npos)
        << log[before + 11]["body"].text;
    EXPECT_EQ(log[before + 10]["query"]["IFSOBJNAME"].text, hostFile);
    EXPECT_EQ(static_cast<int>(frame->GetMdiArea()->subWindowList().size()), windows + 1);
    // A new manual clock stands at the starting time, so the difference is how far the run has
    // moved the test's clock: at least one second, without the test having to wait that long.
    EXPECT_GE(clock.now() - xfManualClock().now(), std::chrono::milliseconds(1000));

    boxes.Script({IDOK});
    ASSERT_TRUE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
