// The session's form view and its popup forms without a host: sizing to the screen, the keypad keys of
// the session windows, the popups' place, titles and closing, activation between sessions, the
// navigation-bar command, the open-session count with what the last session's close does, the subfile
// stores, the view timer and Print Screen.
#include "../env/kvUIEnvironmentFixture.h"
#include "kvControllerDoubles.h"
#include "kvFlowSession.h"
#include "xfAttribute.h"
#include "xfClock.h"
#include "xfFieldControls.h"
#include "xfFormView.h"
#include "xfMessageBox.h"
#include "xfPopupForm.h"
#include "xfProcess.h"
#include "xfTimerEvent.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>
#include <QToolBar>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Feeds made-up measures to the sizing function alone, so no window is opened. The frame width is
// the view width plus 8 for the borders plus a slack of 20, or 10 on the 1024 screen, plus 196
// when the bar is visible.
TEST(xfFormViewSizing, FollowsTheColumnLimitsTheBarAndTheScreen) {
    // The expected widths can be worked out by hand. 160 columns are cut to 137 * 7 = 959 unless
    // full width or the bar lets the view take its whole 1100. With the bar, an extent of 1300
    // leaves the view at the client's 1200 and the frame grows by the missing 100; at 1600 the
    // missing 400 is capped at 215. With the 1024 option and no bar, the scroll width drops from
    // 990 to 133 * 7 = 931, which is under 959 and so is not cut.
    const struct {
        const char* name;
        int extentWidth;
        int columns;
        QSize screen;
        bool bar;
        bool maximised;
        bool fullWidth;
        bool option1024;
        int scrollWidth;
        int scrollHeight;
        int viewWidth;  // -1: not sized
        int frameWidth; // -1: not sized
    } cases[] = {
        // cell 7 x 10, client 1200 x 700, borders 8 x 30, bar 196
        {"80 columns fit", 563, 80, {1280, 1024}, false, false, false, false, 563, 400, 563, 563 + 8 + 20},
        {"wide screen cut at 137 columns",
         1100,
         160,
         {1280, 1024},
         false,
         false,
         false,
         false,
         1100,
         400,
         959,
         959 + 8 + 20},
        {"full width takes the client",
         1100,
         160,
         {1280, 1024},
         false,
         false,
         true,
         false,
         1100,
         400,
         1100,
         1100 + 8 + 20},
        {"bar beside takes the client",
         1100,
         160,
         {1280, 1024},
         true,
         false,
         false,
         false,
         1100,
         400,
         1100,
         1100 + 8 + 20 + 196},
        {"bar beside, wider than the client",
         1300,
         190,
         {1280, 1024},
         true,
         false,
         false,
         false,
         1300,
         400,
         1200,
         1200 + 8 + 20 + 196 + 100},
        {"bar beside, growth capped",
         1600,
         230,
         {1280, 1024},
         true,
         false,
         false,
         false,
         1600,
         400,
         1200,
         1200 + 8 + 20 + 196 + 215},
        {"133 columns at 1024 with the option",
         990,
         133,
         {1024, 768},
         false,
         false,
         false,
         true,
         931,
         400,
         931,
         931 + 8 + 10},
        {"133 columns at 1024 without the option",
         990,
         133,
         {1024, 768},
         false,
         false,
         false,
         false,
         990,
         400,
         959,
         959 + 8 + 10},
        {"133 columns at 1024 with the bar",
         990,
         133,
         {1024, 768},
         true,
         false,
         false,
         true,
         990,
         388,
         990,
         990 + 8 + 10 + 196},
        {"maximised: scroll sizes only",
         1100,
         160,
         {1280, 1024},
         false,
         true,
         false,
         false,
         1100,
         400,
         -1,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xfFormViewSizingInput in;
        in.extent = QRect(0, 0, c.extentWidth, 400);
        in.columns = c.columns;
        in.cellWidth = 7.0;
        in.client = QSize(1200, 700);
        in.screen = c.screen;
        in.frameBorders = QSize(8, 30);
        in.barWidth = 196;
        in.barVisible = c.bar;
        in.maximised = c.maximised;
        in.fullWidth = c.fullWidth;
        in.option1024 = c.option1024;
        const xfFormViewSizing out = xfComputeFormViewSizing(in);
        EXPECT_EQ(out.scroll, QSize(c.scrollWidth, c.scrollHeight));
        // A maximised window keeps the size it has, so the function must leave both sizes invalid
        // rather than return zeros or the extent.
        if (c.viewWidth < 0) {
            EXPECT_FALSE(out.view.isValid());
            EXPECT_FALSE(out.frame.isValid());
        } else {
            EXPECT_EQ(out.view.width(), c.viewWidth);
            EXPECT_EQ(out.frame.width(), c.frameWidth);
            // The 30 is the vertical frame border given above; the 35 is a fixed extra that the
            // function adds to the height.
            EXPECT_EQ(out.frame.height(), out.view.height() + 30 + 35);
        }
    }
}

class FormView : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        xfRegisterFieldControls();
    }
    void TearDown() override {
        // Deleting a window changes the area's own list, but subWindowList() returns a copy, so
        // the loop stays valid. The sessions go first because closing the last one still reads the
        // window options that are reset next.
        for (QMdiSubWindow* window : host.area->subWindowList()) {
            delete window;
        }
        // The options and the printer hook are reached through static access and outlive a test,
        // so whatever one test sets must be undone here or it would reach the next.
        xfGetSessionWindowOptions() = {};
        xfFormView::SetPrinterHook({});
        UIEnvironmentTest::TearDown();
    }
    kvtest::FlowSession Open(const std::string& answer = "start.xml") {
        return kvtest::OpenFlowSession(host, answer);
    }
    // The popup of the flow's note window, opened the way an answer opens it.
    static xfPopupForm* OpenNoteWindow(const kvtest::FlowSession& session) {
        // The container belongs to the session's root model, which is why no model is handed over
        // with it. The cast gives null if no popup form comes back, so callers check the result
        // before use.
        xfFormatModel* container = session.Root().FindFormat(L"NOTEWIN");
        container->SetEnabled(1);
        return dynamic_cast<xfPopupForm*>(session.view->CreatePopupForm(*container, nullptr));
    }
    static QWidget* Field(const xfFormatViewport& view, const wchar_t* name) {
        return kvtest::FieldWidgetOf(view, name);
    }

    kvtest::SessionHost host;
    xfScriptedMessageBox boxes;
    // Declared after the scripted box it refers to, so it is destroyed first and never refers to a
    // box that is gone.
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(FormView, InitialUpdateShowsTheScreenFocusedWithTheKeepAliveAndTheViewTimer) {
    // Qt reports a focus widget only in an active window. Without activating and showing the host
    // first, the focus check below would fail whatever the view did.
    QApplication::setActiveWindow(&host.window);
    host.window.show();
    const kvtest::FlowSession session = Open();
    auto* number = qobject_cast<QLineEdit*>(Field(session.view->GetCanvas(), L"ORDNO"));
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), number);
    EXPECT_TRUE(session.view->GetCanvas().IsTimerRunning());
    EXPECT_EQ(session.view->GetCanvas().GetTimerElapse(), 1000);
    // The list may hold other kinds of timer event, so the loop counts the keep-alives instead of
    // relying on a position. Two of them would mean that the opening registered the event twice.
    int keepAlives = 0;
    xfTimerEventList& events = session.Root().GetTimerEvents();
    for (std::size_t i = 0; i < events.GetSize(); ++i) {
        if (events[i]->GetKind() == xfTimerEvent::kKeepAlive) {
            ++keepAlives;
            EXPECT_EQ(events[i]->GetPeriod(), 600);
        }
    }
    EXPECT_EQ(keepAlives, 1);
    EXPECT_EQ(host.openSessions, 1);
}

TEST_F(FormView, ATimedScreenPressesEnterOnceHoweverOftenTheViewIsUpdated) {
    // The clock is replaced before the session opens, so every time the canvas notes comes from
    // the manual clock and the test needs no real waiting.
    xfManualClock clock;
    xfScopedClock scopedClock(clock);
    const kvtest::FlowSession session = Open();
    xfFormCanvas& canvas = session.view->GetCanvas();
    xfFormatModel* current = session.Root().GetCurrentFormat();
    ASSERT_NE(current, nullptr);
    // The attribute is added after the screen is up, and the 5 in its R() part is the delay in
    // seconds, as the next check confirms. The canvas takes notice of it at the UpdateState calls
    // below.
    current->AddAttribute(std::make_unique<xfAttribute>(605, L"T();R(5);E()"));
    ASSERT_EQ(current->GetKeyword605Value(), 5);
    // Counts the Return presses that reach the canvas and swallows them. Letting them through
    // would have the canvas act on the key and could change the screen under test.
    struct ReturnCounter final : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
                ++count;
                return true;
            }
            return QObject::eventFilter(watched, event);
        }
        int count = 0;
    } returns;
    canvas.installEventFilter(&returns);
    // Plays one beat of the view timer by sending the canvas an event with its own timer id. The
    // second call delivers at once a key press that the canvas has posted to itself, so the count
    // is up to date when tick returns.
    auto tick = [&] {
        QTimerEvent event(canvas.GetTimerId());
        QCoreApplication::sendEvent(&canvas, &event);
        QCoreApplication::sendPostedEvents(&canvas, QEvent::KeyPress);
    };
    // Every answer updates the view; some answers update it more than once.
    for (int update = 0; update < 3; ++update) {
        canvas.UpdateState();
        clock.AdvanceSeconds(2);
    }
    tick();
    EXPECT_EQ(returns.count, 0) << "the delay counts from the last update";
    // The clock now stands at 10, which is 6 seconds after the last update and past the delay of
    // 5.
    clock.AdvanceSeconds(4);
    tick();
    EXPECT_EQ(returns.count, 1);
    clock.AdvanceSeconds(60);
    tick();
    EXPECT_EQ(returns.count, 1) << "one Enter per screen";
    // The counter is a local of this test, while the canvas lives on until TearDown, so the filter
    // is taken off before the counter goes.
    canvas.removeEventFilter(&returns);
}

TEST_F(FormView, KeypadKeysFollowTheirOptions) {
    QApplication::setActiveWindow(&host.window);
    host.window.show();
    const kvtest::FlowSession session = Open();
    auto* number = qobject_cast<QLineEdit*>(Field(session.view->GetCanvas(), L"ORDNO"));
    ASSERT_NE(number, nullptr);
    // The plus key has two outcomes. As a field exit it types nothing and moves the focus on to
    // ORDREF; otherwise it is plain text and the focus stays.
    const struct {
        const char* name;
        bool comma;
        bool plusExit;
        Qt::Key key;
        const char* typed;
        bool movesOn;
    } cases[] = {
        {"decimal point as it is", false, false, Qt::Key_Period, ".", false},
        {"decimal point as comma", true, false, Qt::Key_Period, ",", false},
        {"plus as it is", false, false, Qt::Key_Plus, "+", false},
        {"plus as field exit", false, true, Qt::Key_Plus, "", true},
    };
    QWidget* reference = Field(session.view->GetCanvas(), L"ORDREF");
    ASSERT_NE(reference, nullptr);
    // The field is created before the options change, so the cases also show that the options are
    // read at the key press and not when the widget is built. Focus and text are reset each time
    // because the case before may have changed both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env->SetOption(xfUiOption::Point2Comma, c.comma ? 1 : 0);
        xfGetSessionWindowOptions().keypadPlusFieldExit = c.plusExit;
        number->setFocus();
        number->clear();
        // The keypad modifier is what tells these keys from the same characters on the main
        // keyboard, and the options are meant for the keypad.
        QTest::keyClick(number, c.key, Qt::KeypadModifier);
        EXPECT_EQ(number->text().toStdString(), c.typed);
        EXPECT_EQ(QApplication::focusWidget(), c.movesOn ? reference : number);
    }
}

TEST_F(FormView, WindowScreenOpensItsPopupAtItsGridOriginTitledAndFocused) {
    QApplication::setActiveWindow(&host.window);
    host.window.show();
    const kvtest::FlowSession session = Open("window.xml");
    ASSERT_EQ(session.view->GetPopupForms().size(), 1u) << "the first paint shows the answer's window";
    xfPopupForm* popup = session.view->GetPopupForms()[0];
    xfPixelRect origin;
    session.view->GetCanvas().GridToPixels({20, 10, 60, 16}, origin, kGridToPixels);
    EXPECT_EQ(popup->pos(), QPoint(origin.left, origin.top));
    EXPECT_EQ(popup->parentWidget(), &session.view->GetCanvas());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetTitle().toStdString(), "Nota ordine");
    auto* note = qobject_cast<QLineEdit*>(Field(*popup, L"NOTE"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), note);
    EXPECT_EQ(note->text().toStdString(), "Consegna urgente");
}

// A popup on a screen of the test's size.
class SmallScreenPopup final : public xfPopupForm {
public:
    // The canvas is the parent widget, as for the popups the view opens itself, so the positions
    // are in canvas coordinates.
    SmallScreenPopup(xfFormView& view, QRect screen)
        : xfPopupForm(view, view.GetCanvas(), &view), m_screen(screen) {}

protected:
    // The popup asks for the screen through this virtual method, so overriding it is enough to
    // test the fitting on a screen of any size.
    [[nodiscard]] QRect GetScreenRect() const override { return m_screen; }

private:
    QRect m_screen;
};

TEST_F(FormView, PopupMovesLeftOrUpToFitTheScreenAndStopsAtZeroWhenAllowed) {
    const kvtest::FlowSession session = Open("detail.xml");
    xfFormatModel* container = session.Root().FindFormat(L"NOTEWIN");
    xfPixelRect origin;
    session.view->GetCanvas().GridToPixels({20, 10, 60, 16}, origin, kGridToPixels);
    // The screens are built from the window's own origin, so the cases hold whatever the font size
    // is. Ending the screen 200 pixels right of the origin, or 40 below it, leaves less room than
    // the popup needs in that direction only.
    const struct {
        const char* name;
        QRect screen;
        bool allowNegative;
        bool clamped;
        bool leftAtZero;
        bool topAtZero;
    } cases[] = {
        {"room enough", QRect(0, 0, 2000, 2000), false, false, false, false},
        {"too far right", QRect(0, 0, origin.left + 200, 2000), false, true, false, false},
        {"too far down", QRect(0, 0, 2000, origin.top + 40), false, true, false, false},
        {"screen too small", QRect(0, 0, 150, 40), false, true, false, false},
        {"screen too small, allowed negative", QRect(0, 0, 150, 40), true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The popup lives on the stack and is created directly rather than through the view, so
        // each case gets a fresh one with its own screen.
        SmallScreenPopup popup(*session.view, c.screen);
        popup.SetAllowNegativePosition(c.allowNegative);
        ASSERT_TRUE(popup.Create(*container, nullptr));
        const QRect place = popup.geometry();
        EXPECT_EQ(popup.IsClamped(), c.clamped);
        if (!c.clamped) {
            EXPECT_EQ(place.topLeft(), QPoint(origin.left, origin.top));
        } else if (c.leftAtZero) {
            EXPECT_EQ(place.left(), 0);
            EXPECT_EQ(place.top(), 0);
        } else {
            // Without the flag the popup either fits inside the screen or has been pushed past
            // zero in the attempt. QRect::right() and bottom() are the last pixels inside, hence
            // <= and not <.
            EXPECT_TRUE(place.right() <= c.screen.right() || place.left() < 0);
            EXPECT_TRUE(place.bottom() <= c.screen.bottom() || place.top() < 0);
            EXPECT_TRUE(place.left() < origin.left || place.top() < origin.top);
        }
        // ClosePopup is not used here because it ends in a deferred delete, which must not happen
        // to a stack object. Closing the viewport and having the view forget the popup leaves no
        // pointer to it when the loop body ends.
        popup.CloseViewport();
        session.view->ForgetPopup(&popup);
    }
}

TEST_F(FormView, WindowTitleComesFromItsKeyword) {
    const kvtest::FlowSession session = Open("window.xml");
    xfFormatModel* container = session.Root().FindFormat(L"NOTEWIN");
    xfFormatModel* record = session.Root().FindFormat(L"NOTEREC");
    ASSERT_NE(container, nullptr);
    ASSERT_NE(record, nullptr);
    // A plain text is the title itself, and &NOTE is replaced by the value of that field. A text
    // starting with *FKEY: gives an empty title, with or without a key name after the colon, while
    // *FKEY without the colon is ordinary text. Markup is left as typed.
    const struct {
        const wchar_t* keyword; // nullptr: none
        const char* title;
    } cases[] = {
        {L"T();R(Nota ordine);E()", "Nota ordine"},
        {L"T();R(&NOTE);E()", "Consegna urgente"},
        {L"T();R(*FKEY:F3);E()", ""},
        {L"T();R(*FKEY:);E()", ""},
        {L"T();R(*FKEY);E()", "*FKEY"},
        {L"T();R(<b>Nota</b>);E()", "<b>Nota</b>"},
        {nullptr, "fallback"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.keyword == nullptr) {
            // An empty model has no title keyword and no record below it, which is the one case
            // where the fallback is returned.
            xfFormatModel bare;
            EXPECT_EQ(xfToUtf8(xfWindowTitleOf(bare, L"fallback")), c.title);
            continue;
        }
        // The keyword is set on the record while the title is asked of the container, so the
        // lookup has to go through the window's record. Replacing it keeps a keyword from an
        // earlier case from being found first.
        record->ReplaceAttribute(std::make_unique<xfAttribute>(kKeywordWindowTitle, c.keyword));
        EXPECT_EQ(xfToUtf8(xfWindowTitleOf(*container, L"fallback")), c.title);
    }
}

TEST_F(FormView, AltF4NeitherClosesNorFailsAPopup) {
    QApplication::setActiveWindow(&host.window);
    host.window.show();
    const kvtest::FlowSession session = Open("window.xml");
    ASSERT_EQ(session.view->GetPopupForms().size(), 1u);
    xfPopupForm* popup = session.view->GetPopupForms()[0];
    QWidget* note = Field(*popup, L"NOTE");
    ASSERT_NE(note, nullptr);
    // A simulated key press does not bring the close request that a window system would send for
    // Alt+F4, so close() follows to test that part. It returns false because the popup refuses the
    // close event.
    QTest::keyClick(note, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(popup->close());
    // Runs whatever the key or the refused close may have posted, so that a delayed effect would
    // show up in the checks below.
    QApplication::processEvents();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->IsClosed());
    EXPECT_TRUE(boxes.ShownIds().empty());
    EXPECT_EQ(session.view->GetPopupForms().size(), 1u);
}

// A separate format model that tells when it is deleted.
class TrackedModel final : public xfFormatModel {
public:
    // Only a reference to the flag is kept, so the flag has to outlive the model; the flag can
    // then still be read after the model is deleted.
    explicit TrackedModel(bool& deleted) : m_deleted(deleted) {}
    ~TrackedModel() override { m_deleted = true; }

private:
    bool& m_deleted;
};

TEST_F(FormView, ClosingAPopupOfAnotherDisplayFileDeletesItsModelOnly) {
    const kvtest::FlowSession session = Open("detail.xml");
    ASSERT_TRUE(session.view->GetPopupForms().empty());
    // The first pass opens the window from the session's own model and hands over nothing; the
    // second loads a separate model and gives it to the popup. Only the second popup may delete a
    // model when it closes.
    for (const bool otherFile : {false, true}) {
        SCOPED_TRACE(otherFile);
        bool deleted = false;
        std::unique_ptr<xfFormatModel> own;
        xfFormatModel* container = session.Root().FindFormat(L"NOTEWIN");
        if (otherFile) {
            own = std::make_unique<TrackedModel>(deleted);
            kvtest::LoadFlowScreen(*own, "window.xml");
            container = own->FindFormat(L"NOTEWIN");
        }
        // The container lies inside the model that is being moved. The reference stays good
        // because moving the unique_ptr passes on ownership without moving the model itself.
        auto* popup = dynamic_cast<xfPopupForm*>(session.view->CreatePopupForm(*container, std::move(own)));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->OwnsModel(), otherFile);
        QSignalSpy gone(popup, &QObject::destroyed);
        popup->ClosePopup(false);
        // The model is already gone when ClosePopup returns, while the popup widget itself waits
        // for its deferred delete.
        EXPECT_EQ(deleted, otherFile);
        EXPECT_TRUE(session.view->GetPopupForms().empty());
        // Qt does not handle deferred deletes in an ordinary processEvents() call made from here,
        // so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(gone.count(), 1);
        EXPECT_NE(session.Root().FindFormat(L"NOTEWIN"), nullptr) << "the session's own models stay";
    }
}

TEST_F(FormView, APopupOpenedFromAPopupTakesTheInputFromIt) {
    host.window.show();
    const kvtest::FlowSession session = Open();
    xfPopupForm* lower = OpenNoteWindow(session);
    ASSERT_NE(lower, nullptr);
    // Checked before the second popup opens, so that the disabled state found later must come from
    // that opening.
    ASSERT_TRUE(lower->GetBody()->isEnabled());

    // The window of another display file, opened by the popup itself rather than by the view.
    auto own = std::make_unique<xfFormatModel>();
    kvtest::LoadFlowScreen(*own, "window.xml");
    xfFormatModel* container = own->FindFormat(L"NOTEWIN");
    ASSERT_NE(container, nullptr);
    container->SetEnabled(1);
    auto* upper = dynamic_cast<xfPopupForm*>(lower->CreatePopupForm(*container, std::move(own)));
    ASSERT_NE(upper, nullptr);

    // The view lists both popups although the second was opened by the first, so there is one list
    // for closing and activation.
    EXPECT_EQ(session.view->GetPopupForms().size(), 2u);
    EXPECT_TRUE(upper->GetBody()->isEnabled()) << "the popup on top takes the keys";
    EXPECT_FALSE(lower->GetBody()->isEnabled()) << "the popup below waits";
}

// A window shows the whole area its description gives, however little its record holds, and a window
// opened from a window stands where its own description puts it on the screen, not offset by the window
// it was opened from.
TEST_F(FormView, AWindowShowsItsWholeAreaAndAWindowOverItStandsAtItsOwnPlace) {
    host.window.show();
    const kvtest::FlowSession session = Open();
    xfPopupForm* lower = OpenNoteWindow(session);
    ASSERT_NE(lower, nullptr);
    // The note window is 40 columns by 6 lines; its one field lies on line 2.
    EXPECT_GE(lower->GetBody()->width(), static_cast<int>(40 * lower->GetCellWidth()));
    EXPECT_GE(lower->GetBody()->height(), static_cast<int>(6 * lower->GetCellHeight()));

    auto own = std::make_unique<xfFormatModel>();
    kvtest::LoadFlowScreen(*own, "window.xml");
    xfFormatModel* container = own->FindFormat(L"NOTEWIN");
    ASSERT_NE(container, nullptr);
    // Moves the window from its usual 20, 10 to 12, 4 before the popup is created, so that the two
    // popups have different origins and an offset by the lower one would show.
    container->SetPosX(12);
    container->SetPosY(4);
    container->SetEnabled(1);
    auto* upper = dynamic_cast<xfPopupForm*>(lower->CreatePopupForm(*container, std::move(own)));
    ASSERT_NE(upper, nullptr);
    xfPixelRect origin;
    // Same size as before at the new origin: 12 + 40 = 52 and 4 + 6 = 10. The conversion is done
    // by the main canvas, since the position must not depend on the lower popup.
    session.view->GetCanvas().GridToPixels({12, 4, 52, 10}, origin, kGridToPixels);
    EXPECT_EQ(upper->pos(), QPoint(origin.left, origin.top));
    EXPECT_GE(upper->GetBody()->width(), static_cast<int>(40 * upper->GetCellWidth()));
    EXPECT_GE(upper->GetBody()->height(), static_cast<int>(6 * upper->GetCellHeight()));
}

TEST_F(FormView, ActivatingASessionHidesTheOtherSessionsPopupsAndShowsItsOwn) {
    host.window.show();
    const kvtest::FlowSession first = Open("detail.xml");
    xfPopupForm* firstPopup = OpenNoteWindow(first);
    const kvtest::FlowSession second = Open("detail.xml");
    xfPopupForm* secondPopup = OpenNoteWindow(second);
    ASSERT_NE(firstPopup, nullptr);
    ASSERT_NE(secondPopup, nullptr);

    host.area->setActiveSubWindow(first.frame);
    // Lets the activation reach both views before the popups are looked at.
    QApplication::processEvents();
    // isVisibleTo() tells whether the popup itself is shown within its canvas, even when the
    // session window around it is not on the screen. Plain isVisible() would mix the two.
    EXPECT_TRUE(firstPopup->isVisibleTo(&first.view->GetCanvas()));
    EXPECT_FALSE(secondPopup->isVisibleTo(&second.view->GetCanvas()));

    host.area->setActiveSubWindow(second.frame);
    QApplication::processEvents();
    EXPECT_FALSE(firstPopup->isVisibleTo(&first.view->GetCanvas()));
    EXPECT_TRUE(secondPopup->isVisibleTo(&second.view->GetCanvas()));
}

TEST_F(FormView, NavigationBarCommandTogglesTheBarRemembersItAndResizes) {
    host.window.show();
    const kvtest::FlowSession session = Open();
    QToolBar* bar = session.frame->GetNavigationBar();
    ASSERT_FALSE(bar->isVisibleTo(session.frame));
    // The width without the bar is kept so that switching the bar off again can be checked to give
    // back exactly that width, with no pixels gained over a round trip.
    const int narrow = session.frame->width();
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        EXPECT_EQ(session.view->OnCommand(kCommandNavigationBar), 1);
        EXPECT_EQ(bar->isVisibleTo(session.frame), visible);
        EXPECT_EQ(session.view->IsNavigationBarChecked(), visible);
        EXPECT_EQ(session.Root().GetNavigationBarVisible(), visible) << "kept for the user and the screen";
        if (visible) {
            EXPECT_GT(session.frame->width(), narrow);
        } else {
            EXPECT_EQ(session.frame->width(), narrow);
        }
    }
}

TEST_F(FormView, LastSessionToCloseEndsTheSessionEffects) {
    fs::create_directories(install);
    // The client programs are named in lower case; an upper-case file of the same name is not one.
    std::ofstream(install / "KESTRAV400") << "not the client";
    std::ofstream(install / "kestrav400") << "client";
    // In the first case the workspace and the persistent job are both set, yet only the close
    // request is expected: closing with the last session takes the place of the other two effects.
    // Restarting adds one started program to the close request.
    const struct {
        const char* name;
        bool closeWithLast;
        bool restart;
        bool workspace;
        bool persistentJob;
        int closes;
        int started;
        int toggles;
        int keepAlives;
    } cases[] = {
        {"close with the last session", true, false, true, true, 1, 0, 0, 0},
        {"close and restart", true, true, false, false, 1, 1, 0, 0},
        {"workspace back", false, false, true, false, 0, 0, 1, 0},
        {"persistent job kept alive", false, false, false, true, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xfGetSessionWindowOptions().closeWithLastSession = c.closeWithLast;
        xfGetSessionWindowOptions().restartOnClose = c.restart;
        host.workspaceEnabled = c.workspace;
        env->GetSessionConfig().KVMSM = c.persistentJob ? 1 : 0;
        // The host outlives the cases, so its counters start again from zero in each one.
        host.closeRequests = host.workspaceToggles = host.keepAliveAdded = 0;
        // Records what would be started, so the restart case launches no real program.
        xfRecordingLauncher launcher;
        xfScopedProcessLauncher scoped(launcher);
        const kvtest::FlowSession one = Open();
        const kvtest::FlowSession two = Open();
        EXPECT_EQ(host.openSessions, 2);
        // Deleting the frame is enough to count as closing the session, and the window is then no
        // longer in the area's list for TearDown to delete again.
        delete one.frame;
        EXPECT_EQ(host.openSessions, 1);
        EXPECT_EQ(host.closeRequests + host.workspaceToggles + host.keepAliveAdded, 0) << "one is still open";
        delete two.frame;
        EXPECT_EQ(host.openSessions, 0);
        EXPECT_EQ(host.closeRequests, c.closes);
        EXPECT_EQ(host.workspaceToggles, c.toggles);
        EXPECT_EQ(host.keepAliveAdded, c.keepAlives);
        const std::vector<xfProcessRequest> started = launcher.Started();
        ASSERT_EQ(static_cast<int>(started.size()), c.started);
        if (!started.empty()) {
            // The command line is the full path of the lower-case file and nothing more; no
            // arguments are passed on.
            EXPECT_EQ(started[0].argv, std::vector<std::wstring>{xfFromPath(install / "kestrav400")});
        }
    }
}

TEST_F(FormView, SubfileStoresKeepOneEntryPerDisplayFileFormatAndSubfile) {
    const kvtest::FlowSession session = Open();
    xfFormView& view = *session.view;
    const xfSflKey key{L"FLOWDSPF", L"LISTCTL", L"LIST"};
    // Each key differs from the stored one in a single part, and the last only in letter case, so
    // all three parts count and the comparison is case-sensitive.
    const xfSflKey others[] = {{L"OTHER", L"LISTCTL", L"LIST"},
                               {L"FLOWDSPF", L"OTHER", L"LIST"},
                               {L"FLOWDSPF", L"LISTCTL", L"OTHER"},
                               {L"flowdspf", L"LISTCTL", L"LIST"}};

    EXPECT_EQ(view.FindSflSettings(key), nullptr);
    xfSflSettings settings{{L"A", L"B"}, L"one", L"two", 1, 2, 3};
    view.StoreSflSettings(key, settings);
    // Storing under the same key with one changed value shows which version survives: the
    // comparison below passes only if number3 is 9.
    settings.number3 = 9;
    view.StoreSflSettings(key, settings);
    ASSERT_NE(view.FindSflSettings(key), nullptr);
    EXPECT_EQ(*view.FindSflSettings(key), settings) << "replaced, not added";

    // Counts the filters that are alive, which makes the ownership visible: up by one for each one
    // built, down by one for each one deleted.
    struct CountedFilter final : xfSflFilter {
        explicit CountedFilter(int& alive) : m_alive(alive) { ++m_alive; }
        ~CountedFilter() override { --m_alive; }
        int& m_alive;
    };
    int filters = 0;
    view.StoreSflFilter(key, std::make_unique<CountedFilter>(filters));
    // Two filters exist from here until the next store deletes the old one. The raw pointer is
    // kept to show that the store holds this very object.
    auto replacement = std::make_unique<CountedFilter>(filters);
    xfSflFilter* kept = replacement.get();
    view.StoreSflFilter(key, std::move(replacement));
    EXPECT_EQ(filters, 1) << "the old filter is deleted";
    EXPECT_EQ(view.FindSflFilter(key), kept);

    // A height that was never stored reads as 0, where the other two stores answer with null.
    EXPECT_EQ(view.FindSflFiltersHeight(key), 0);
    view.StoreSflFiltersHeight(key, 40);
    view.StoreSflFiltersHeight(key, 55);
    EXPECT_EQ(view.FindSflFiltersHeight(key), 55);

    for (const xfSflKey& other : others) {
        EXPECT_EQ(view.FindSflSettings(other), nullptr);
        EXPECT_EQ(view.FindSflFilter(other), nullptr);
        EXPECT_EQ(view.FindSflFiltersHeight(other), 0);
    }
    view.RemoveSflSettings(key);
    EXPECT_EQ(view.FindSflSettings(key), nullptr);
    // The view goes with its frame, so the view reference must not be used after this line. The
    // filter that was still stored is deleted on the way, which brings the count to 0.
    delete session.frame;
    EXPECT_EQ(filters, 0) << "the stores go with the session";
}

TEST_F(FormView, PrintScreenPrintsTheClientAreaOnTheHooksPrinter) {
    host.window.show();
    const kvtest::FlowSession session = Open();
    EXPECT_FALSE(session.view->PrintScreen()) << "no printer, nothing printed";
    const fs::path pdf = scratch.path() / "screen.pdf";
    // The hook stands in for choosing a printer and hands over a new one each time. It refers to a
    // local path, so it may be called only while this test runs; TearDown takes it out.
    xfFormView::SetPrinterHook([&pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf.string()));
        return printer;
    });
    const QPixmap shot = session.view->CaptureClientArea();
    EXPECT_EQ(shot.size(), session.view->viewport()->size());
    // Goes through the command rather than calling PrintScreen() directly, so the command's route
    // to the printing is covered too. The 1 means that the command was handled.
    EXPECT_EQ(session.view->OnCommand(kCommandPrintScreen), 1);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 1000u);
}

} // namespace

namespace {

TEST_F(FormView, DragsFromOtherProgramsAreRefusedOnTheFormAndOnPopups) {
    host.window.show();
    const kvtest::FlowSession session = Open("detail.xml");
    xfPopupForm* popup = OpenNoteWindow(session);
    ASSERT_NE(popup, nullptr);
    QMimeData text;
    text.setText(QStringLiteral("CALL PGM(QSYS/DANGER)"));
    QWidget* targets[] = {&session.view->GetCanvas(), popup};
    for (QWidget* target : targets) {
        SCOPED_TRACE(target->metaObject()->className());
        // Qt delivers drag events only to widgets that accept drops. Without this check the
        // refusals below would also pass if the target's own handlers had never run.
        ASSERT_TRUE(target->acceptDrops());
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_FALSE(enter.isAccepted());
        // In real use Qt sends no drop after a refused enter. It is sent here all the same, so
        // that the drop handler has to refuse by itself.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
}

} // namespace
