// The status bar in a whole run of the client against the simulated gateway: Enter on the entry screen
// answers the list with three host messages, which the status bar shows and its arrows walk.
#include "kvClientRunFixture.h"
#include "xfMessageBox.h"
#include "xfStatusBar.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class StatusBarRun : public kvtest::ClientRunTest {
protected:
    void StartBarsGateway() {
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            (kvtest::SourceFolder() / "tools/testhost/scenarios/bars").string()});
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(StatusBarRun, EnterShowsTheMessagesOfTheAnswer) {
    StartBarsGateway();
    ASSERT_TRUE(StartClient());
    xfMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    xfStatusBar& bar = *frame->GetStatusBar();
    const auto text = [&bar](int pane) { return bar.GetPane(pane).enabledText; };
    const QList<QMdiSubWindow*> windows = frame->GetMdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    // The entry screen has no message: nothing shown, no arrow to follow; the job's pane names it.
    EXPECT_EQ(text(xfMainFrame::PaneMessage), L"");
    EXPECT_EQ(text(xfMainFrame::PaneNewer), L"ARROW_UP_INACTIVE");
    EXPECT_NE(text(xfMainFrame::PaneJob), L"");

    ASSERT_NE(windows[0]->focusWidget(), nullptr);
    QTest::keyClick(windows[0]->focusWidget(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(text(xfMainFrame::PaneMessage), L"Cliente 101 con fido superato");
    EXPECT_EQ(text(xfMainFrame::PaneOlder), L"ARROW_DOWN_INACTIVE");
    EXPECT_EQ(text(xfMainFrame::PaneNewer), L"ARROW_UP");
    EXPECT_EQ(text(xfMainFrame::PaneDisplayFile), L"CUSTDSPF");
    const QRect pane = bar.GetItemRect(xfMainFrame::PaneMessage);
    EXPECT_EQ(QColor(bar.grab().toImage().pixel(pane.right() - 3, pane.bottom() - 2)), QColor(255, 255, 128));

    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.GetItemRect(xfMainFrame::PaneNewer).center());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.GetItemRect(xfMainFrame::PaneNewer).center());
    EXPECT_EQ(text(xfMainFrame::PaneMessage), L"Listino 2024 scaduto");
    EXPECT_EQ(text(xfMainFrame::PaneNewer), L"ARROW_UP_INACTIVE");
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.GetItemRect(xfMainFrame::PaneOlder).center());
    EXPECT_EQ(text(xfMainFrame::PaneMessage), L"Ordine 35 in attesa di conferma");
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
