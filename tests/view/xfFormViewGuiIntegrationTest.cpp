// One session from start to end against the simulated gateway's order flow: a command opens the session
// window, the first screen's field takes the typed order number to the host with Enter, the second screen
// replaces it, its Enter opens the note window as a popup form, and F3 there ends the program, which
// closes the whole session. Screenshots of the form and of the popup are kept in the build folder.
#include "kvGatewaySessionFixture.h"
#include "kvControllerDoubles.h"
#include "kvGatewayLog.h"
#include "kvSessionHost.h"
#include "xfChildFrame.h"
#include "xfClock.h"
#include "xfDisplayFile.h"
#include "xfDoc.h"
#include "xfFieldControls.h"
#include "xfFormView.h"
#include "xfMessageBox.h"
#include "xfMultiDocTemplate.h"
#include "xfPopupForm.h"
#include "xfSessionTexts.h"
#include "xfText.h"
#include "xfXml.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

constexpr int kInputComponent = 1;

// A session of the demo's host application on the main frame, against the gateway's scenario.
class GatewaySession : public kvtest::GatewaySessionTest {
protected:
    static std::string Head(const kvtest::Json& entry, const std::string& name) {
        return kvtest::RequestHead(entry, name);
    }
    // The field's control stands where the view's grid puts the field.
    static void ExpectAtItsGridRectangle(xfFormatViewport& view, QWidget& control, xfFormatModel& record,
                                         const xfFieldModel& field) {
        xfPixelRect grid;
        view.GridToPixels({field.GetPosX(), field.GetPosY(), field.GetPosX() + field.GetSizeX(),
                           field.GetPosY() + field.GetSizeY()},
                          grid, kGridToPixels | kGridNoMargin);
        const xfControlAdjustment adjust = xfControlAdjustmentOf(kInputComponent);
        // A field's place counts from its record's place on the screen.
        const xfPixelRect& place = record.GetPixelRect();
        // An input line's frame lies around the field's characters, which take the grid's columns.
        const int left = grid.left + place.left + adjust.left;
        EXPECT_LE(control.x(), left);
        EXPECT_GE(control.x() + control.width(), left + (grid.right - grid.left));
        EXPECT_EQ(control.y(), grid.top + place.top + adjust.top);
    }
    static void SaveShot(const QWidget& window, const std::string& name) {
        const QPixmap shot = const_cast<QWidget&>(window).grab();
        const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
        fs::create_directories(folder);
        const fs::path file = folder / name;
        ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
        EXPECT_GT(fs::file_size(file), 1000u);
        EXPECT_EQ(shot.size(), QSize(1024, 768));
        // Not one flat colour: the screen's texts and fields are drawn.
        const QImage image = shot.toImage();
        const QRgb corner = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7) {
            for (int x = 0; x < image.width() && !varied; x += 7) {
                varied = image.pixel(x, y) != corner;
            }
        }
        EXPECT_TRUE(varied);
    }

};

// The first screen's display file comes with 50,000 fields in its first format: refused with the message
// a bad description gets, no window and nothing cached; the next start, with the host's good description,
// shows the screen.
TEST_F(GatewaySession, ADescriptionWithMoreFieldsThanTheScreenHoldsIsRefusedAndNotKept) {
    std::string many =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DSPFILE XFFMTN=\"CUSTDSPF\" XFTYPE=\"1\" "
        "XFSIZX=\"80\" XFSIZY=\"24\"><CHILDREN><FORMAT XFSTYP=\"0\" XFFMTN=\"KVENTRY\" "
        "XFTYPE=\"1\" XFPOSX=\"1\" XFPOSY=\"1\" XFSIZX=\"80\" XFSIZY=\"24\"><CHILDREN>";
    for (int i = 0; i < 50000; ++i) {
        many +=
            "<FIELD XFSTYP=\"1\" XFFLDN=\"F" + std::to_string(i) +
            "\" XFFLDT=\"A\" XFLEN=\"1\" XFCTYP=\"2\" XFPOSX=\"1\" XFPOSY=\"1\" XFSIZX=\"1\" XFSIZY=\"1\"/>";
    }
    many += "</CHILDREN></FORMAT></CHILDREN></DSPFILE>\n";
    gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{kvtest::WriteScenario(
        scratch.path() / "many", R"("rules": [{"action": "GETDSPF", "answer": "many.xml", "zip": true}])",
        {{"many.xml", many}})});
    ASSERT_TRUE(gateway->running());
    env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    const fs::path cached = xfDisplayFile(L"KVDEMO", L"CUSTDSPF").FormatLocalPath(L"wdf");
    ASSERT_FALSE(cached.empty());

    EXPECT_EQ(sessions.OpenDocumentFile(L"CALL PGM(KVDEMO/CUSTPGM)", true), nullptr);
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgDisplayFileLoadFailed});
    EXPECT_EQ(Requests("GETDSPF").size(), 1u);
    EXPECT_EQ(host->Sessions(), 0);
    EXPECT_FALSE(fs::exists(cached));

    StartGateway("");
    const std::size_t shownBefore = boxes.ShownIds().size();
    xfDoc* document = sessions.OpenDocumentFile(L"CALL PGM(KVDEMO/CUSTPGM)", true);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(boxes.ShownIds().size(), shownBefore);
    ASSERT_EQ(host->Sessions(), 1);
    auto* frame = qobject_cast<xfChildFrame*>(host->area->subWindowList()[0]);
    auto* view = qobject_cast<xfFormView*>(frame->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO"), nullptr);
    EXPECT_TRUE(fs::exists(cached));
    SaveShot(host->window, "goodDescriptionAfterRefusedOne.png");
}

class SessionFlow : public GatewaySession {
protected:
    void SetUp() override {
        GatewaySession::SetUp();
        StartGateway("sessionflow");
    }
};

TEST_F(SessionFlow, SessionRunsFromTheFirstScreenThroughItsWindowToTheEnd) {
    xfDoc* document = sessions.OpenDocumentFile(L"CALL PGM(KVDEMO/ORDPGM)", true);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(host->Sessions(), 1);
    auto* frame = qobject_cast<xfChildFrame*>(host->area->subWindowList()[0]);
    auto* view = qobject_cast<xfFormView*>(frame->GetView());
    ASSERT_NE(view, nullptr) << "the session template's view is the form view";
    // The first request's wait box had the activation; the desktop gives it back to the main frame.
    host->window.activateWindow();
    QApplication::processEvents();
    xfFormatModel& root = *document->GetRootFormat();

    // The first screen: its input field at its place, with the focus.
    auto* number = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"ORDNO"));
    ASSERT_NE(number, nullptr);
    ExpectAtItsGridRectangle(view->GetCanvas(), *number, *root.FindFormat(L"ORDERS"),
                             *root.FindField(L"ORDNO", true));
    EXPECT_EQ(QApplication::focusWidget(), number);
    SaveShot(host->window, "sessionFlowForm.png");

    QTest::keyClicks(number, "4711");
    QTest::keyClick(number, Qt::Key_Return);
    std::vector<kvtest::Json> sent = Requests("PROCEED");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"].text, "POST");
    EXPECT_EQ(Head(sent[0], "DSPAID"), "F1");
    EXPECT_EQ(Head(sent[0], "CURFLDN"), "ORDNO");
    EXPECT_NE(sent[0]["body"].text.find(">4711</ORDNO>"), std::string::npos) << sent[0]["body"].text;
    QApplication::processEvents();

    // The second screen, a new format, replaces the first.
    EXPECT_FALSE(number->isVisible());
    auto* quantity = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"QTY"));
    ASSERT_NE(quantity, nullptr);
    ExpectAtItsGridRectangle(view->GetCanvas(), *quantity, *root.FindFormat(L"DETAIL"),
                             *root.FindField(L"QTY", true));
    EXPECT_EQ(quantity->text().toStdString(), "12");

    // Its Enter opens the note window over it.
    quantity->setFocus();
    QTest::keyClick(quantity, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(view->GetPopupForms().size(), 1u);
    xfPopupForm* popup = view->GetPopupForms()[0];
    EXPECT_EQ(popup->parentWidget(), &view->GetCanvas());
    EXPECT_EQ(popup->GetTitle().toStdString(), "Nota ordine");
    auto* note = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(*popup, L"NOTE"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), note);
    EXPECT_EQ(note->text().toStdString(), "Consegna urgente");
    SaveShot(host->window, "sessionFlowPopup.png");

    // F3 in the popup ends the program: the whole session closes, and nothing more goes to the host.
    QSignalSpy viewGone(view, &QObject::destroyed);
    QTest::keyClick(note, Qt::Key_F3);
    sent = Requests("PROCEED");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Head(sent[2], "DSPAID"), "33");
    EXPECT_EQ(sent[2]["answer"].text, "quit.xml");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(viewGone.count(), 1);
    EXPECT_EQ(host->Sessions(), 0);
    EXPECT_EQ(host->openSessions, 0);
    EXPECT_TRUE(Requests("QUIT").empty());
    EXPECT_TRUE(boxes.ShownIds().empty());
}

TEST_F(SessionFlow, KeepAliveGoesToTheHostOnTheViewTimerOnceDue) {
    xfManualClock clock;
    xfScopedClock scopedClock(clock);
    ASSERT_NE(sessions.OpenDocumentFile(L"CALL PGM(KVDEMO/ORDPGM)", true), nullptr);
    auto* frame = qobject_cast<xfChildFrame*>(host->area->subWindowList()[0]);
    auto* view = qobject_cast<xfFormView*>(frame->GetView());
    ASSERT_NE(view, nullptr);
    xfFormCanvas& canvas = view->GetCanvas();
    ASSERT_TRUE(canvas.IsTimerRunning());
    const struct {
        long long seconds;
        std::size_t alives;
    } steps[] = {{599, 0}, {2, 1}, {300, 1}, {301, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.seconds);
        clock.AdvanceSeconds(step.seconds);
        QTimerEvent tick(canvas.GetTimerId());
        QApplication::sendEvent(&canvas, &tick);
        EXPECT_EQ(Requests("ALIVE").size(), step.alives);
    }
}

// The demo's customer screens: the entry screen with its two input fields, the list without an input field
// outside its subfile.
class DemoSession : public GatewaySession {
protected:
    // Keys as the window system delivers them: to the main frame's window, which hands them on to the
    // widget that has the focus.
    void Type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            QTest::keyClick(host->window.windowHandle(), *c);
        }
    }
    void Press(Qt::Key key) { QTest::keyClick(host->window.windowHandle(), key); }
};

TEST_F(DemoSession, AFullFieldMovesTheFocusToTheNextFieldWhereTypingGoesOn) {
    StartGateway("");
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    auto* number = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO"));
    auto* name = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNAME"));
    ASSERT_NE(number, nullptr);
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), number);
    Type("12345");
    EXPECT_EQ(QApplication::focusWidget(), number) << "five of six digits";
    Type("6");
    EXPECT_EQ(QApplication::focusWidget(), name);
    Type("AB");
    EXPECT_EQ(number->text().toStdString(), "123456");
    EXPECT_EQ(name->text().toStdString(), "AB") << "no key is lost";
}

TEST_F(DemoSession, TheListKeepsTheFocusAcrossActivationsAndF3StillReachesTheHost) {
    const struct {
        const char* how;
        std::function<void(kvtest::SessionHost&, QWidget& other)> loseAndRegain;
    } cases[] = {
        {"another window is activated, then the main frame again",
         [](kvtest::SessionHost& t, QWidget& other) {
             other.show();
             other.activateWindow();
             QApplication::processEvents();
             t.window.activateWindow();
             QApplication::processEvents();
         }},
        {"the main frame is activated once more while active",
         [](kvtest::SessionHost& t, QWidget& other) {
             other.show();
             QApplication::setActiveWindow(&other);
             QApplication::setActiveWindow(&t.window);
             t.window.activateWindow();
             QApplication::processEvents();
         }},
        {"the session window loses its place in the area and gets it back",
         [](kvtest::SessionHost& t, QWidget& /*other*/) {
             QMdiSubWindow* frame = t.area->subWindowList().back();
             t.area->setActiveSubWindow(nullptr);
             QApplication::processEvents();
             t.area->setActiveSubWindow(frame);
             QApplication::processEvents();
         }},
    };
    StartGateway("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        xfFormView* view = OpenEntryScreen();
        ASSERT_NE(view, nullptr);
        QSignalSpy viewGone(view, &QObject::destroyed);
        Press(Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(Head(Requests("PROCEED").back(), "MSTFMTN"), "KVENTRY");
        ASSERT_EQ(view->GetCanvas().GetFormat()->GetHeader().masterFormatName, L"KVLISTCTL");
        // No field takes the focus on the list: the session keeps it.
        EXPECT_EQ(QApplication::focusWidget(), &view->GetCanvas());

        QWidget other;
        other.resize(200, 100);
        c.loseAndRegain(*host, other);
        EXPECT_EQ(QApplication::activeWindow(), &host->window);
        EXPECT_EQ(QApplication::focusWidget(), &view->GetCanvas());

        const std::size_t before = Requests("PROCEED").size();
        Press(Qt::Key_F3);
        const std::vector<kvtest::Json> sent = Requests("PROCEED");
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(Head(sent.back(), "DSPAID"), "33");
        EXPECT_EQ(Head(sent.back(), "MSTFMTN"), "KVLISTCTL");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(viewGone.count(), 1) << "the program ended";
    }
}

TEST_F(DemoSession, AWindowWithoutInputFieldsTakesTheKeysOfItsScreen) {
    StartGateway("");
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    Press(Qt::Key_Return);
    QApplication::processEvents();
    // Enter on the list opens the customer's detail window, which has nothing to type in: its web link
    // takes the first focus, never the hidden call field, and the window's keys still reach the host.
    Press(Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(view->GetPopupForms().size(), 1u);
    xfPopupForm* detail = view->GetPopupForms()[0];
    EXPECT_EQ(QApplication::focusWidget(), kvtest::FieldWidgetOf(*detail, L"SITO"));
    Press(Qt::Key_F12);
    const std::vector<kvtest::Json> sent = Requests("PROCEED");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Head(sent.back(), "DSPAID"), "3C");
    EXPECT_EQ(Head(sent.back(), "MSTFMTN"), "KVDETAIL");
}

TEST_F(DemoSession, TheFocusComesBackToTheFieldThatHadIt) {
    StartGateway("");
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    QWidget* name = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNAME");
    ASSERT_NE(name, nullptr);
    Type("000042");
    ASSERT_EQ(QApplication::focusWidget(), name);
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    host->window.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(view->GetLastFocus(), name);
}

TEST_F(DemoSession, AnAnswerWithANewerDisplayFileDateLoadsTheDisplayFileAgain) {
    // The host's display file changes while the session runs: the list's answer carries its new date.
    StartGateway("dspfchange");
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Requests("GETDSPD").size(), 1u);
    Press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Requests("GETDSPD").size(), 2u) << "the display file is asked for again";
    EXPECT_EQ(view->GetCanvas().GetFormat()->GetHeader().masterFormatName, L"KVLISTCTL");
    EXPECT_NE(kvtest::FieldWidgetOf(view->GetCanvas(), L"TITLE"), nullptr) << "the list is shown";
    EXPECT_TRUE(boxes.ShownIds().empty());
}

// Each way an Enter's answer can fail: one message that says why in the user's language (the connection's
// own English words stay in the trace), the entry screen still there with what was typed, the Enter at the host once; the next Enter takes the typed values to the host and moves on.
TEST_F(DemoSession, AFailedEnterSaysWhyKeepsTheTypedValuesAndReachesTheHostOnce) {
    const std::string page = "<html><head><title>Manutenzione</title></head><body>Torniamo presto</body></html>\n";
    const struct {
        const char* name;
        std::string rulesAndFaults;
        std::string text; // a part of the message's text
    } cases[] = {
        {"cut XML", R"("faults": [{"action": "PROCEED", "cut": "close"}])", "risposta del sistema non è valida"},
        {"cut body", R"("faults": [{"action": "PROCEED", "cut": "length"}])", "si è interrotto"},
        {"HTML page with 200",
         R"("rules": [{"action": "PROCEED", "answer": "page.html", "type": "text/html", "count": 1}])",
         "risposta del sistema non è valida"},
        {"500", R"("faults": [{"action": "PROCEED", "status": 500}])", "Errore HTTP: 500"},
        {"401 after sign-on", R"("faults": [{"action": "PROCEED", "status": 401}])", "Errore HTTP: 401"},
        {"dropped connection", R"("faults": [{"action": "PROCEED", "drop": true}])",
         "la richiesta non è stata inviata di nuovo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway.reset();
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            kvtest::WriteScenario(scratch.path() / c.name, c.rulesAndFaults, {{"page.html", page}})});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        xfScriptedMessageBox script;
        xfScopedMessageBox scoped(script);
        xfFormView* view = OpenEntryScreen();
        ASSERT_NE(view, nullptr);
        xfFormatViewport& canvas = view->GetCanvas();
        const QPointer<QLineEdit> number = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(canvas, L"CUSTNO"));
        const QPointer<QLineEdit> name = qobject_cast<QLineEdit*>(kvtest::FieldWidgetOf(canvas, L"CUSTNAME"));
        ASSERT_FALSE(number.isNull());
        ASSERT_FALSE(name.isNull());
        Type("123456AB");
        Press(Qt::Key_Return);
        QApplication::processEvents();

        EXPECT_EQ(Requests("PROCEED").size(), 1u) << "the Enter reached the host once";
        EXPECT_EQ(script.Shown().size(), 1u);
        const xfMessageBoxRequest box = script.Shown().empty() ? xfMessageBoxRequest{} : script.Shown()[0];
        EXPECT_NE(box.text.find(xfFromUtf8(c.text)), std::wstring::npos) << xfToUtf8(box.text);
        EXPECT_EQ(box.text.find(L"the "), std::wstring::npos) << xfToUtf8(box.text);
        EXPECT_EQ(box.icon, xfMsgIcon::Error);
        EXPECT_EQ(canvas.GetFormat()->GetHeader().masterFormatName, L"KVENTRY");
        ASSERT_FALSE(number.isNull() || name.isNull()) << "the entry screen is gone";
        EXPECT_TRUE(number->isVisible());
        EXPECT_EQ(number->text().toStdString(), "123456");
        EXPECT_EQ(name->text().toStdString(), "AB");

        // The user gives Enter again: what was typed goes with it, and the list comes.
        name->setFocus();
        Press(Qt::Key_Return);
        QApplication::processEvents();
        const std::vector<kvtest::Json> sent = Requests("PROCEED");
        ASSERT_GE(sent.size(), 2u);
        EXPECT_NE(sent.back()["body"].text.find(">123456</CUSTNO>"), std::string::npos)
            << sent.back()["body"].text;
        EXPECT_NE(sent.back()["body"].text.find(">AB</CUSTNAME>"), std::string::npos) << sent.back()["body"].text;
        EXPECT_EQ(canvas.GetFormat()->GetHeader().masterFormatName, L"KVLISTCTL");
        EXPECT_EQ(script.Shown().size(), 1u);

        for (QMdiSubWindow* window : host->area->subWindowList()) {
            delete window;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
