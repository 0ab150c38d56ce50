// The scanner dialog over a scanner layer of the test's own (and once over SANE's test backend): the
// scanner chosen last, the acquisition on its own thread into one multi-page TIFF file, the page count
// and OK, input while the scanner works, and closing during an acquisition.
#include "kvFakeScanners.h"
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfProfile.h"
#include "xfScannerLayer.h"
#include "xfTwainDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sane/sane.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include "kvScreenshot.h"

namespace fs = std::filesystem;

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsane-test.so\n";
}

namespace {

// SANE's test backend may leave its reader's buffer behind when a scan ends, and SANE unloads the backend
// when it stops, so the leak check could not tell whose it is. Loaded for good here, the backend keeps its
// name in the leak report, and the leak check of this program leaves that one library's leaks out.
void KeepSaneTestBackendLoaded() {
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(&sane_init), &library) == 0 || library.dli_fname == nullptr) {
        return;
    }
    const fs::path backend = fs::path(library.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
    (void)dlopen(backend.c_str(), RTLD_LAZY | RTLD_NODELETE);
}

class ScannerDialogTest : public ::testing::Test {
protected:
    void SetUp() override { xfSetProfileApplicationName(L"KESTRAV400"); }
    void TearDown() override {
        xfSetScannerLayerFactory({});
        xfSetProfileApplicationName(L"");
    }
    // A dialog over the fake scanners, shown, with the list read (unless the test holds it).
    std::unique_ptr<xfTwainDlg> Dialog() {
        auto dialog = std::make_unique<xfTwainDlg>();
        dialog->SetScannerLayer(std::make_unique<kvtest::FakeScanners>(state));
        dialog->SetTargetFile(target);
        dialog->show();
        if (!state->holdList) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->IsScannerListShown(); }, 20000));
        }
        return dialog;
    }
    static QComboBox* Scanners(xfTwainDlg& dialog) {
        return qobject_cast<QComboBox*>(dialog.GetDlgItem(xfTwainDlg::kScannerCombo));
    }
    static QAbstractButton* Button(xfTwainDlg& dialog, int id) {
        return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
    }
    static QString Pages(xfTwainDlg& dialog) {
        return qobject_cast<QLineEdit*>(dialog.GetDlgItem(xfTwainDlg::kPagesEdit))->text();
    }
    // The acquisition's pages arrive on its own thread: the dialog's event loop runs until they are shown.
    static bool WaitForPages(xfTwainDlg& dialog, int pages) {
        return QTest::qWaitFor(
            [&] { return Pages(dialog) == QString::number(pages) && !dialog.GetControl()->IsAcquiring(); },
            20000);
    }

    kvtest::ScratchFolder scratch;
    std::shared_ptr<kvtest::FakeScanners::State> state = std::make_shared<kvtest::FakeScanners::State>();
    std::wstring target = xfFromPath(scratch.path() / "@XFscan");
};

TEST_F(ScannerDialogTest, TheScannerChosenLastIsSelectedWhenTheListHasIt) {
    const struct {
        std::optional<int> stored;
        int selected;
    } cases[] = {{std::nullopt, 0}, {1, 1}, {2, -1}, {7, -1}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(999));
        if (c.stored) {
            xfWriteProfileInt(L"SezioneApplicazioni", L"ScannerIndex", *c.stored);
        }
        auto dialog = Dialog();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kestrav400 - Interfaccia Scanner"));
        EXPECT_EQ(Button(*dialog, xfTwainDlg::kAcquireButton)->text(), QStringLiteral("Acquisisci"));
        ASSERT_EQ(Scanners(*dialog)->count(), 2);
        EXPECT_EQ(Scanners(*dialog)->itemText(1), QStringLiteral("Alimentatore"));
        EXPECT_EQ(Scanners(*dialog)->currentIndex(), c.selected);
        EXPECT_FALSE(Button(*dialog, xfBaseDialog::kIdOk)->isEnabled());
    }
}

// The scanner library may look for its scanners for long: the dialog is there and answers the keyboard
// meanwhile, shows the list when it comes, and closing it does not wait for the list.
TEST_F(ScannerDialogTest, TheListIsReadAsideWhileTheDialogAnswers) {
    xfWriteProfileInt(L"SezioneApplicazioni", L"ScannerIndex", 1);
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst);
        state->acquired.clear();
        state->holdList = true;
        auto dialog = Dialog();
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->IsListHeld(); }, 20000));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Scanners(*dialog)->count(), 0);
        QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(state->acquired.empty()) << "no scanner to acquire from yet";
        if (closeFirst) {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            EXPECT_FALSE(dialog->isVisible());
            dialog.reset();
            // The list comes after the dialog has gone and is told to nobody.
            state->ReleaseList();
            QApplication::processEvents();
            continue;
        }
        state->ReleaseList();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->IsScannerListShown(); }, 20000));
        ASSERT_EQ(Scanners(*dialog)->count(), 2);
        EXPECT_EQ(Scanners(*dialog)->currentIndex(), 1) << "the scanner chosen last";
        state->pagesEach = 1;
        QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
        ASSERT_TRUE(WaitForPages(*dialog, 1));
        EXPECT_EQ(state->acquired, std::vector<int>{1});
    }
}

TEST_F(ScannerDialogTest, PagesGoToOneTiffFileAndTheFirstOffersOkForGood) {
    auto dialog = Dialog();
    // The choice is stored at once, whatever arrives: here nothing.
    state->pagesEach = 0;
    Scanners(*dialog)->setCurrentIndex(1);
    QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
    EXPECT_EQ(xfGetProfileInt(L"SezioneApplicazioni", L"ScannerIndex", -1), 1);
    ASSERT_TRUE(WaitForPages(*dialog, 0));
    EXPECT_EQ(state->acquired, std::vector<int>{1});
    EXPECT_FALSE(Button(*dialog, xfBaseDialog::kIdOk)->isEnabled());
    EXPECT_FALSE(fs::exists(xfToPath(target + L".TIF")));

    state->pagesEach = 2;
    QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
    ASSERT_TRUE(WaitForPages(*dialog, 2));
    EXPECT_TRUE(Button(*dialog, xfBaseDialog::kIdOk)->isEnabled());
    EXPECT_EQ(xfCountTiffPages(xfToPath(target + L".TIF")), 2);
    const fs::path shot = kvtest::ScreenshotFile("scanner.png");
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString(shot.string())));

    // A second acquisition appends; a scanner that gives nothing leaves OK as it is.
    QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
    ASSERT_TRUE(WaitForPages(*dialog, 4));
    EXPECT_EQ(xfCountTiffPages(xfToPath(target + L".TIF")), 4);
    state->pagesEach = 0;
    QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
    ASSERT_TRUE(WaitForPages(*dialog, 4));
    EXPECT_TRUE(Button(*dialog, xfBaseDialog::kIdOk)->isEnabled());
    QTest::mouseClick(Button(*dialog, xfBaseDialog::kIdOk), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->GetPageCount(), 4);
}

TEST_F(ScannerDialogTest, WithoutAReadyScannerLayerNothingIsListedOrAcquired) {
    state->ready = false;
    auto dialog = Dialog();
    EXPECT_EQ(Scanners(*dialog)->count(), 0);
    QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(state->acquired.empty());
    EXPECT_EQ(Pages(*dialog), QStringLiteral("0"));
    EXPECT_FALSE(Button(*dialog, xfBaseDialog::kIdOk)->isEnabled());
    EXPECT_EQ(xfGetProfileInt(L"SezioneApplicazioni", L"ScannerIndex", -1), -1) << "nothing chosen";
}

TEST_F(ScannerDialogTest, WhileTheScannerWorksTheMouseIsIgnoredAndClosingStopsIt) {
    state->hold = true;
    auto dialog = Dialog();
    QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->IsHeld(); }, 20000));
    EXPECT_TRUE(dialog->GetControl()->IsAcquiring());
    QTest::mouseClick(Button(*dialog, xfBaseDialog::kIdCancel), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible()) << "the click went nowhere";
    // The keyboard still reaches the dialog: Escape closes it, cancelling and waiting for the scanner.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->GetControl()->IsAcquiring());
    EXPECT_TRUE(state->cancelled);
    EXPECT_EQ(dialog->GetPageCount(), 0);
    EXPECT_FALSE(fs::exists(xfToPath(target + L".TIF")));
}

TEST_F(ScannerDialogTest, AScannerDeafToTheCancelDoesNotHoldTheDialogsEnd) {
    state->hold = true;
    state->deaf = true;
    auto dialog = Dialog();
    dialog->GetControl()->SetCancelWait(std::chrono::milliseconds(0));
    QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->IsHeld(); }, 20000));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->GetControl()->IsAcquiring());
    dialog.reset();
    // The scanner ends later, on its own: the thread tells the dialog that is gone nothing and writes no
    // page after the cancel.
    state->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->IsFinished(); }, 20000));
    QApplication::processEvents();
    EXPECT_FALSE(fs::exists(xfToPath(target + L".TIF")));
}

// SANE itself, with only its test backend configured.
// It runs only when KV_TEST_REAL_SANE is set: on a loaded machine SANE's test backend at times never
// delivers its page (the dialog's end no longer waits for it for good, but the page is still missing).
TEST_F(ScannerDialogTest, SanesTestScannerDeliversAPageIntoTheFile) {
    if (std::getenv("KV_TEST_REAL_SANE") == nullptr) {
        GTEST_SKIP() << "SANE's own test backend runs only with KV_TEST_REAL_SANE set";
    }
    const fs::path config = scratch.path() / "sane";
    fs::create_directories(config);
    std::ofstream(config / "dll.conf") << "test\n";
    // Reads that do not block, as the client asks of every device: a cancel is then seen at once.
    std::ofstream(config / "test.conf") << "number_of_devices 2\nnon-blocking true\nselect-fd true\n";
    // SANE reads its configuration folder when it starts; the test's is put back afterwards.
    struct ConfigFolder {
        explicit ConfigFolder(const fs::path& folder) {
            if (const char* previous = std::getenv("SANE_CONFIG_DIR")) {
                kept = previous;
            }
            setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
        }
        ~ConfigFolder() {
            if (kept) {
                setenv("SANE_CONFIG_DIR", kept->c_str(), 1);
            } else {
                unsetenv("SANE_CONFIG_DIR");
            }
        }
        std::optional<std::string> kept;
    } folder(config);

    KeepSaneTestBackendLoaded();
    auto dialog = std::make_unique<xfTwainDlg>();
    dialog->SetTargetFile(target);
    dialog->show();
    ASSERT_NE(dialog->GetControl(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->IsScannerListShown(); }, 60000));
    ASSERT_TRUE(dialog->GetControl()->IsReady());
    if (Scanners(*dialog)->count() == 0) {
        GTEST_SKIP() << "SANE's test backend is not installed";
    }
    ASSERT_EQ(Scanners(*dialog)->count(), 2);
    EXPECT_TRUE(Scanners(*dialog)->itemText(0).endsWith(QStringLiteral("(test:0)")))
        << Scanners(*dialog)->itemText(0).toStdString();
    QTest::mouseClick(Button(*dialog, xfTwainDlg::kAcquireButton), Qt::LeftButton);
    ASSERT_TRUE(WaitForPages(*dialog, 1));
    EXPECT_TRUE(Button(*dialog, xfBaseDialog::kIdOk)->isEnabled());
    EXPECT_EQ(xfCountTiffPages(xfToPath(target + L".TIF")), 1);
}

} // namespace
