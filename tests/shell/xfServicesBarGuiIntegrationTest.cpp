// The services commands bar of a client started as a person starts it, against the simulated gateway's
// "bars" scenario: the customer number's focus shows "Visualizza cliente" with its icon (fetched once over
// two focus moves), a click on it starts the command on the host, and the customer number's drag command
// dropped on the bar's "Modifica" runs once as the first command of one start request.
#include "../view/kvControllerDoubles.h"
#include "kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "xfBarButton.h"
#include "xfChildFrame.h"
#include "xfClock.h"
#include "xfCmdSrvBar.h"
#include "xfEditControl.h"
#include "xfFormView.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"

#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class ServicesBarRun : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        clock.SetTime(std::time(nullptr));
        kvtest::TestGateway::Options options;
        options.scenario = std::string(KV_SOURCE_DIR) + "/tools/testhost/scenarios/bars";
        gateway = std::make_unique<kvtest::TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
        ASSERT_TRUE(StartClient());
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        ASSERT_EQ(windows.size(), 1);
        view = qobject_cast<xfFormView*>(qobject_cast<xfChildFrame*>(windows[0])->GetView());
        ASSERT_NE(view, nullptr);
        number = dynamic_cast<xfEditControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO"));
        name = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNAME");
        ASSERT_NE(number, nullptr);
        ASSERT_NE(name, nullptr);
        bar = xfGetCmdSrvBar();
        ASSERT_NE(bar, nullptr);
        // The desktop gives the main frame the activation, so the fields get the focus.
        QApplication::setActiveWindow(app->GetMainFrame());
        QApplication::processEvents();
    }
    void TearDown() override {
        xfSetDragRunner(nullptr);
        ClientRunTest::TearDown();
    }
    // The customer number takes the focus and its lookup runs when its timer is due.
    void FocusNumber() {
        // The focus leaves the customer number and comes back, as Tab and Shift+Tab move it (sent to the
        // control: the offscreen desktop activates no window).
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(number, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(number, &in);
        QApplication::processEvents();
        ASSERT_TRUE(number->IsLookupTimerRunning());
        clock.Advance(250ms);
        ASSERT_EQ(number->OnLookupTimer(), 1);
        number->JoinLookups();
        QApplication::processEvents();
    }
    xfBarButton* ButtonOf(const QString& caption) const {
        for (int i = 0; i < xfCmdSrvBar::kPoolSize; ++i) {
            xfBarButton* button = bar->GetButton(i);
            if (button != nullptr && button->width() > 0 && button->GetCaption() == caption) {
                return button;
            }
        }
        return nullptr;
    }
    std::size_t Fetches(const std::string& path) const {
        std::size_t count = 0;
        for (const kvtest::Json& entry : kvtest::GatewayLog(*gateway)) {
            count += entry["method"].text == "GET" && entry["path"].text == path ? 1 : 0;
        }
        return count;
    }
    std::size_t Started(const std::string& text) const {
        std::size_t count = 0;
        for (const kvtest::Json& request : kvtest::GatewayRequests(*gateway, "STARTSEC")) {
            count += request["body"].text.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    xfFormView* view = nullptr;
    xfEditControl* number = nullptr;
    QWidget* name = nullptr;
    xfCmdSrvBar* bar = nullptr;
};

TEST_F(ServicesBarRun, TheCustomerNumbersFocusShowsItsCommandWithItsIconFetchedOnce) {
    FocusNumber();
    xfBarButton* shown = ButtonOf(QStringLiteral("Visualizza cliente"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->HasIcon());
    FocusNumber();
    shown = ButtonOf(QStringLiteral("Visualizza cliente"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->HasIcon());
    EXPECT_EQ(Fetches("/KESTRAV400/RES/EDIT.WDF"), 1u);
}

TEST_F(ServicesBarRun, AClickOnTheCommandStartsItOnTheHost) {
    QTest::keyClicks(number, "42");
    FocusNumber();
    xfBarButton* shown = ButtonOf(QStringLiteral("Visualizza cliente"));
    ASSERT_NE(shown, nullptr);
    QTest::mouseClick(shown, Qt::LeftButton);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Started("CALL PGM(KVDEMO/CUSTDSP)"), 1u);
}

TEST_F(ServicesBarRun, TheDragCommandDroppedOnModificaRunsOnce) {
    QTest::keyClicks(number, "42");
    FocusNumber();
    xfFormCanvas& canvas = view->GetCanvas();
    const QPoint outside = name->geometry().center();
    bool dropped = false;
    // Qt's drag loop waits for a person: the drag leaves the field, then drops on the bar's button.
    xfSetDragRunner([&](QDrag& drag) {
        (void)canvas.OnDragOverPoint(outside.x(), outside.y());
        QApplication::processEvents();
        if (xfBarButton* edit = ButtonOf(QStringLiteral("Modifica"))) {
            (void)edit->GetDropTarget().OnDrop(*drag.mimeData(), QPoint(5, 5));
            dropped = true;
        }
        return Qt::CopyAction;
    });
    QTest::mousePress(number, Qt::LeftButton, {}, number->rect().center());
    const QPoint to = number->mapFrom(&canvas, outside);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(number->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(number, &move);
    QApplication::processEvents();
    ASSERT_TRUE(dropped);
    // The start request carries the text's commands one by one.
    EXPECT_EQ(Started("<CMD1>CALL PGM(KVDEMO/CUSTCPY) PARM('000042' '')</CMD1>"), 1u);
    EXPECT_EQ(Started("<CMD2>"), 0u);
}

} // namespace
