// The field services in a session against the simulated gateway: on the demo's entry screen the
// customer name's put rule offers its search values from the right-click menu, and the one chosen goes to
// the host with Enter; the customer number's catalogue commands fill the services bar when it takes the
// focus, its "Comandi" menu offers them and the one chosen runs on the host, a double click runs its help
// topic, and the marks of what each field offers are drawn on it.
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvRecordingBar.h"
#include "kvGatewayLog.h"
#include "xfChildFrame.h"
#include "xfClock.h"
#include "xfEditControl.h"
#include "xfHostEnvironmentLink.h"
#include "xfKestrav400Session.h"
#include "xfKvCmd.h"
#include "xfFieldControls.h"
#include "xfFieldMenu.h"
#include "xfFormView.h"
#include "xfMessageBox.h"
#include "xfMultiDocTemplate.h"
#include "xfText.h"
#include "xfXml.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <chrono>
#include <ctime>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace {

class FieldServicesSession : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        StartGateway("");
    }
    void TearDown() override {
        xfSetMenuChooser(nullptr);
        GatewaySessionTest::TearDown();
    }
};

TEST_F(FieldServicesSession, APutValueChosenFromTheMenuReachesTheHostWithEnter) {
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    auto* name = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNAME"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "ABC");
    std::vector<std::wstring> offered;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        for (QAction* action : menu.actions()) {
            if (action->menu() != nullptr) {
                for (QAction* entry : action->menu()->actions()) {
                    offered.push_back(entry->text().toStdWString());
                }
            }
        }
        return 9203;
    });
    const std::size_t before = kvtest::GatewayRequests(*gateway, "PROCEED").size();
    QTest::mousePress(name, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"%", L"%ABC", L"ABC%"}));
    EXPECT_EQ(name->text(), QStringLiteral("%ABC"));
    QApplication::processEvents();
    const std::vector<kvtest::Json> sent = kvtest::GatewayRequests(*gateway, "PROCEED");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "DSPAID"), "F1") << sent.back()["body"].text;
    EXPECT_NE(sent.back()["body"].text.find(">%ABC</CUSTNAME>"), std::string::npos)
        << sent.back()["body"].text;
}

// The demo session on a main frame that has a services bar, with the demo's commands catalogue loaded
// from the gateway as the sign-on loads it.
class FieldCommandsSession : public FieldServicesSession {
protected:
    void SetUp() override {
        // The frame with the bar replaces the bare one (the old one goes first: it unregisters itself).
        host.reset();
        host = std::make_unique<kvtest::FrameWithBar>();
        clock.SetTime(std::time(nullptr));
        FieldServicesSession::SetUp();
        env->GetSessionConfig().KVSCMD = 1;
        env->GetSessionConfig().KVDBLNKS = 1;
        xfKestrav400Session session;
        ASSERT_TRUE(session.SetURL(xfFromUtf8("http://" + gateway->hostAndPort() + "/kestrav400p/jxxhtml09.pgm")));
        session.SetUserName(L"DEMO");
        session.SetPassword(L"DEMO1234");
        ASSERT_TRUE(session.Connect());
        ASSERT_EQ(xfGetHostLink().GetCommands().LoadCommands(session, L"KVDEMO", L"DEMO", L"KVDEMO", true), 1);
    }
    void TearDown() override {
        xfGetHostLink().GetCommands().RemoveAll();
        FieldServicesSession::TearDown();
    }
    kvtest::RecordingBar& Bar() { return static_cast<kvtest::FrameWithBar&>(*host).bar; }
    // The STARTSEC requests whose body holds the text.
    std::size_t Started(const std::string& text) {
        std::size_t count = 0;
        for (const kvtest::Json& request : Requests("STARTSEC")) {
            count += request["body"].text.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    xfManualClock clock;
    xfScopedClock scopedClock{clock};
};

TEST_F(FieldCommandsSession, TheCustomerNumbersCommandsFillTheBarAndRunFromItsCommandsMenu) {
    using namespace std::chrono_literals;
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    auto* number = dynamic_cast<xfEditControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO"));
    ASSERT_NE(number, nullptr);
    if (!number->hasFocus()) {
        number->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    ASSERT_TRUE(number->IsLookupTimerRunning());
    // The view's timer ticks: the lookup is due 250 ms after the focus.
    clock.Advance(249ms);
    EXPECT_EQ(number->OnLookupTimer(), 0);
    clock.Advance(1ms);
    EXPECT_EQ(number->OnLookupTimer(), 1);
    number->JoinLookups();
    QApplication::processEvents();
    EXPECT_EQ(Bar().captions, (std::vector<std::wstring>{L"Scheda cliente", L"Visualizza cliente",
                                                          L"Documenti del cliente", L"Allegati cliente"}));

    // The menu offers the help topic first and "Comandi"; "Comandi" offers the commands the field can
    // run now, and the one chosen runs on the host with the number typed.
    QTest::keyClicks(number, "101");
    std::vector<std::vector<std::wstring>> menus;
    int chosen = 0;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        std::vector<std::wstring> texts;
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                texts.push_back(action->text().toStdWString());
            }
            if (action->text() == QStringLiteral("Visualizza cliente")) {
                chosen = action->data().toInt();
            }
        }
        menus.push_back(texts);
        return menus.size() == 1 ? kCmdCommands : chosen;
    });
    QTest::mousePress(number, Qt::RightButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    ASSERT_EQ(menus.size(), 2u);
    const auto topic = std::find(menus[0].begin(), menus[0].end(), L"Scheda cliente");
    const auto commands = std::find(menus[0].begin(), menus[0].end(), L"Comandi");
    EXPECT_TRUE(topic != menus[0].end() && commands != menus[0].end() && topic < commands)
        << xfToUtf8(menus[0].front());
    EXPECT_EQ(menus[1], std::vector<std::wstring>{L"Visualizza cliente"});
    EXPECT_EQ(Started("CALL PGM(KVDEMO/CUSTDSP) PARM("), 1u);
    EXPECT_EQ(Started("000101"), 1u);

    // A double click runs the field's help topic.
    QTest::mouseDClick(number, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(Started("CALL PGM(KVDEMO/CUSTINF) PARM("), 1u);
    EXPECT_EQ(Started("000101"), 2u);
}

TEST_F(FieldCommandsSession, EachFieldShowsTheMarksOfWhatItOffers) {
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    QWidget* number = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO");
    QWidget* name = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNAME");
    ASSERT_NE(number, nullptr);
    ASSERT_NE(name, nullptr);
    const QImage numberImage = number->grab().toImage();
    const QImage nameImage = name->grab().toImage();
    view->grab().save(kvtest::ScreenshotPath("fieldMarks.png"));
    const int right = number->width() - 2;
    const int bottom = number->height() - 2;
    // CUSTNO: commands (red, top right), links (green, top left), a help topic (blue, bottom left).
    EXPECT_EQ(numberImage.pixelColor(right, 0), QColor(255, 0, 0));
    EXPECT_EQ(numberImage.pixelColor(0, 0), QColor(71, 139, 83));
    EXPECT_EQ(numberImage.pixelColor(0, bottom), QColor(0, 0, 255));
    // CUSTNAME: only its put rule (orange, bottom right).
    EXPECT_EQ(nameImage.pixelColor(name->width() - 2, name->height() - 2), QColor(255, 156, 23));
    EXPECT_NE(nameImage.pixelColor(0, name->height() - 2), QColor(0, 0, 255));
}

} // namespace
