// The drill-down, tool and output bars of a client started as a person starts it, against the demo's
// simulated gateway: Enter on the entry screen answers the list, whose two host messages the output bar
// lists on its "User Message" page; the drill-down bar opens by its command and its button starts the
// customer statistics on the host; the tool bar's print box starts the print-box program.
#include "kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "xfButton.h"
#include "xfChildFrame.h"
#include "xfDrillDownBar.h"
#include "xfMainFrame.h"
#include "xfMainFrameCommands.h"
#include "xfMessageBox.h"
#include "xfNavigationBarHook.h"
#include "xfOutputControlBar.h"
#include "xfText.h"
#include "xfToolBar.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

class SessionBarsRun : public kvtest::ClientRunTest {
protected:
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }
    [[nodiscard]] std::size_t Started(const std::string& text) const {
        std::size_t count = 0;
        for (const char* action : {"START", "STARTSEC"}) {
            for (const kvtest::Json& request : kvtest::GatewayRequests(*gateway, action)) {
                count += request["body"].text.find(text) != std::string::npos ? 1 : 0;
            }
        }
        return count;
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SessionBarsRun, TheListsMessagesTheDrillDownAndThePrintBox) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    xfMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    QApplication::setActiveWindow(frame);
    const QList<QMdiSubWindow*> windows = frame->GetMdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    auto* session = qobject_cast<xfChildFrame*>(windows[0]);
    ASSERT_NE(session, nullptr);

    ASSERT_NE(session->focusWidget(), nullptr);
    QTest::keyClick(session->focusWidget(), Qt::Key_Return);
    Settle();
    xfOutputControlBar* output = xfGetFrameOutputBar(*frame);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetTabWindow()->currentIndex(), xfOutputControlBar::kUserMessagePage);
    EXPECT_EQ(output->GetUserMessage()->toPlainText(),
              QStringLiteral(" 0  Elenco clienti aggiornato al 15/01/2024\n 1  Cliente 104 bloccato per insoluti"));

    // The drill-down bar is hidden until its command shows it, with the catalogue's drill-down.
    QToolBar* navigation = session->GetNavigationBar();
    ASSERT_NE(navigation, nullptr);
    EXPECT_FALSE(navigation->isVisible());
    EXPECT_TRUE(xfMainFrameOnCommand(*frame, 9130));
    Settle();
    EXPECT_TRUE(navigation->isVisible());
    auto* bar = dynamic_cast<xfDrillDownBar*>(xfGetNavigationContent(*session));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetItems().size(), 1u);
    xfButton* button = bar->GetButton(0);
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->GetCaption(), QStringLiteral("Statistiche cliente"));
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Started("CALL PGM(KVDEMO/CUSTSTA)"), 1u);

    xfToolBar* tools = xfGetFrameToolBar(*frame);
    ASSERT_NE(tools, nullptr);
    QTest::mouseClick(tools->GetCommandButton(9053), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Started("CALL KVPRTR PARM('*LOCAL' 'DEMO'"), 1u);
    // The host's answer to a start in its job is the only box: the command was started.
    for (const xfMessageBoxRequest& shown : boxes.Shown()) {
        EXPECT_EQ(shown.messageId, 57411u) << xfToUtf8(shown.text);
    }
}

} // namespace
