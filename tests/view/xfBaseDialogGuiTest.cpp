/*
 * Checks the dialog layer against real Qt widgets: captions and button texts, the wait window,
 * message boxes, the wait cursor and the return of keyboard focus. Most tests show a widget, drive
 * the event loop where the effect comes late, and read back the widget's state. The message box
 * handler, the wait cursor hook, the override cursor and the focus keeper are shared by the whole
 * process, so a test that changes one of them puts it back before the next test runs.
 */
#include "xfBaseDialog.h"
#include "xfFocusKeeper.h"
#include "xfKestrav400Session.h"
#include "xfQtMessageBox.h"
#include "xfWaitMessage.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace {

// The buttons start with the text "x" and are recognised only by their controlId property, so the
// texts the test finds later must have been set by the base class.
class ButtonsDialog : public xfBaseDialog {
public:
    explicit ButtonsDialog(unsigned templateId) : xfBaseDialog(templateId) {
        auto* ok = new QPushButton(QStringLiteral("x"), this);
        ok->setProperty("controlId", kIdOk);
        auto* cancel = new QPushButton(QStringLiteral("x"), this);
        cancel->setProperty("controlId", kIdCancel);
    }
};

// Template 2238 has a string, which wins over the caption given by the caller. Template 64000 has
// none, so the given caption stays, even when it is empty.
TEST(BaseDialogTest, CaptionAndButtonsComeFromTheStringTable) {
    struct Case {
        unsigned templateId;
        std::wstring given;
        QString caption;
    } cases[] = {
        {64000, L"Mia finestra", QStringLiteral("Mia finestra")}, // no string: the given caption stays
        {64000, L"", QString()},
        {2238, L"ignored", QStringLiteral("Riavviare l'applicazione.")},
    };
    for (const auto& c : cases) {
        ButtonsDialog dialog(c.templateId);
        dialog.SetCaptionText(c.given);
        // Captions and button texts are read only after the dialog has been shown.
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk))->text(),
                  QStringLiteral("Ok"));
        EXPECT_EQ(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdCancel))->text(),
                  QStringLiteral("Annulla"));
    }
}

// No controlId is set here: the base dialog has to find the standard buttons of the box by itself.
// An id that matches no control, such as 3, gives null.
TEST(BaseDialogTest, TheButtonsOfAButtonBoxAreTheDialogsOkAndCancel) {
    xfBaseDialog dialog(64000);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    dialog.show();
    EXPECT_EQ(dialog.GetDlgItem(xfBaseDialog::kIdOk), buttons->button(QDialogButtonBox::Ok));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Ok"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annulla"));
    EXPECT_EQ(dialog.GetDlgItem(3), nullptr);
}

// Finds the label by its controlId. A label without that property reads as 0 and is passed over.
// The wait window must exist, because GetWindow is dereferenced unchecked.
QLabel* MessageLabel(xfWaitMessage& wait) {
    for (QLabel* label : wait.GetWindow()->findChildren<QLabel*>()) {
        if (label->property("controlId").toInt() == 7039) {
            return label;
        }
    }
    return nullptr;
}

// Follows one wait message through its whole life: no window before the first text, the same
// window for the second text, none after Close, and a new start after that. The parent is disabled
// exactly while a message is up.
TEST(WaitMessageTest, OneWindowWhoseTextChangesAndWhoseParentIsDisabledMeanwhile) {
    // The box takes its title from the application name, so the name is set before the first
    // message.
    QApplication::setApplicationName(QStringLiteral("Kestrav400"));
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    {
        xfWaitMessage wait(&parent);
        EXPECT_EQ(wait.GetWindow(), nullptr);
        wait.SetMessage(L"Caricamento in corso ...");
        QDialog* box = wait.GetWindow();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        // Disabling the parent must not disable the box as well. The box is not modal, so the
        // disabled parent is what keeps input away.
        EXPECT_TRUE(box->isEnabled());
        EXPECT_FALSE(box->isModal());
        EXPECT_FALSE(parent.isEnabled());
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Kestrav400"));
        wait.SetMessage(L"Caricamento menu...");
        EXPECT_EQ(wait.GetWindow(), box);
        EXPECT_EQ(MessageLabel(wait)->text(), QStringLiteral("Caricamento menu..."));
        // A second SetMessage must not leave another top-level window behind.
        EXPECT_EQ(QApplication::topLevelWidgets().count(box), 1);
        const QImage shot = box->grab().toImage();
        EXPECT_TRUE(shot.save(kvtest::ScreenshotPath("wait-message.png")));
        EXPECT_GT(shot.width(), 0);
        wait.Close();
        EXPECT_TRUE(parent.isEnabled());
        EXPECT_EQ(wait.GetWindow(), nullptr);
        // Shown once more and left open on purpose, so that the destructor has to enable the
        // parent again without a call to Close.
        wait.SetMessage(L"again");
        EXPECT_FALSE(parent.isEnabled());
    } // destroyed while shown
    EXPECT_TRUE(parent.isEnabled());
}

TEST(WaitMessageTest, AParentDestroyedFirstIsNotTouchedAgain) {
    auto parent = std::make_unique<QWidget>();
    xfWaitMessage wait(parent.get());
    wait.SetMessage(L"Attendere prego...");
    // The pointer given to the constructor is dead from here on. Both the next message and Close,
    // which would normally enable the parent again, have to work without it.
    parent.reset();
    wait.SetMessage(L"still here");
    wait.Close();
    EXPECT_EQ(wait.GetWindow(), nullptr);
}

// The default button is a zero-based position among the buttons of the set: 1 in YesNo is No, 2 in
// YesNoCancel is Cancel. A position outside the set, like 9 with three buttons, falls back to the
// first one, here Abort.
TEST(QtMessageBoxTest, TheRequestBecomesThePlainTextBox) {
    struct Case {
        xfMsgButtons buttons;
        int defaultButton;
        xfMsgIcon icon;
        QMessageBox::StandardButtons expected;
        QMessageBox::StandardButton defaultExpected;
        QMessageBox::Icon iconExpected;
    } cases[] = {
        {xfMsgButtons::Ok, 0, xfMsgIcon::Information, QMessageBox::Ok, QMessageBox::Ok,
         QMessageBox::Information},
        {xfMsgButtons::YesNo, 1, xfMsgIcon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
         QMessageBox::Question},
        {xfMsgButtons::YesNoCancel, 2, xfMsgIcon::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Warning},
        {xfMsgButtons::AbortRetryIgnore, 9, xfMsgIcon::Error,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort,
         QMessageBox::Critical},
        {xfMsgButtons::RetryCancel, 1, xfMsgIcon::None, QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::Cancel, QMessageBox::NoIcon},
    };
    for (const auto& c : cases) {
        xfMessageBoxRequest request;
        request.text = L"<b>host</b> text";
        request.caption = L"Titolo";
        request.buttons = c.buttons;
        request.defaultButton = c.defaultButton;
        request.icon = c.icon;
        const auto box = xfQtMessageBox::Build(request);
        EXPECT_EQ(box->standardButtons(), c.expected);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultExpected);
        EXPECT_EQ(box->icon(), c.iconExpected);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // The tags must come through as literal characters, because text from the host is not to
        // be rendered as markup.
        EXPECT_EQ(box->text(), QStringLiteral("<b>host</b> text"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Titolo"));
    }
    EXPECT_EQ(xfQtMessageBox::AnswerOf(QMessageBox::Yes), IDYES);
    EXPECT_EQ(xfQtMessageBox::AnswerOf(QMessageBox::Ignore), IDIGNORE);
}

// A box closed without a button pressed (its window's close, the end of the run) answers its escape button:
// Cancel, else No, else the only one. A question nobody answered never says Yes.
TEST(QtMessageBoxTest, ABoxClosedUnansweredAnswersItsEscapeButton) {
    const struct {
        xfMsgButtons buttons;
        int expected;
    } cases[] = {
        {xfMsgButtons::Ok, IDOK},
        {xfMsgButtons::OkCancel, IDCANCEL},
        {xfMsgButtons::YesNo, IDNO},
        {xfMsgButtons::YesNoCancel, IDCANCEL},
        {xfMsgButtons::RetryCancel, IDCANCEL},
    };
    xfQtMessageBox boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        xfMessageBoxRequest request;
        request.text = L"Eseguire?";
        request.buttons = c.buttons;
        // The default is the first button, Yes in the YesNo case, while the expected answer is No.
        // This tells the escape button apart from the default one.
        request.defaultButton = 0;
        bool closed = false;
        QTimer closer;
        // Show blocks until the box is closed, so the closing has to come from inside its event
        // loop. A timer with interval 0 fires whenever that loop is idle and tries again until the
        // box is the active modal widget.
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                closer.stop();
                closed = true;
                // Rejecting closes the box without clicking a button.
                box->reject();
            }
        });
        closer.start();
        EXPECT_EQ(boxes.Show(request), c.expected);
        // Proves that the answer came from a box that was really up, not from a Show that returned
        // early.
        EXPECT_TRUE(closed);
    }
}

TEST(QtWaitCursorTest, NestedWaitsRestoreTheCursorInTurn) {
    // The nesting count is only meaningful from an empty cursor stack, so a wait cursor left by an
    // earlier test stops this one.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    xfQtWaitCursor(true);
    xfQtWaitCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    xfQtWaitCursor(false);
    // One of the two waits is still open, so the cursor must stay.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    xfQtWaitCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

TEST(QtDesktopHooksTest, InstallingPutsTheQtBoxAndTheWaitCursorInPlace) {
    xfInstallQtDesktopHooks();
    EXPECT_NE(dynamic_cast<xfQtMessageBox*>(&xfGetMessageBoxHandler()), nullptr);
    // Null brings back the default handler, which is the tracing box checked below. Without this
    // reset, later tests would open real boxes and block.
    xfSetMessageBoxHandler(nullptr);
    xfSetWaitCursorHook(nullptr);
    EXPECT_NE(dynamic_cast<xfTracingMessageBox*>(&xfGetMessageBoxHandler()), nullptr);
}

// The keys keep a home: when a modal dialog or a menu closes and leaves no window active (as without a
// window manager), the focus goes back to the field that had it; a focus the user has moved meanwhile is
// left where it is.
struct FocusScreen {
    FocusScreen() {
        xfInstallFocusKeeper(true);
        auto* layout = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        window.activateWindow();
        // An ASSERT cannot be used in a constructor, because it returns from the function, so a
        // failure here is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // The second field gets the focus, so a keeper that merely picked the first field of the
        // window would fail.
        second->setFocus();
    }
    // Switches the keeper off again, so it does not move the focus in other tests.
    ~FocusScreen() { xfInstallFocusKeeper(false); }
    FocusScreen(const FocusScreen&) = delete;
    FocusScreen& operator=(const FocusScreen&) = delete;

    QWidget window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
};

TEST(xfFocusKeeper, AClosedDialogOrMenuThatLeftNothingActiveGivesTheFocusBackToTheFieldThatHadIt) {
    FocusScreen screen;
    {
        QDialog dialog(&screen.window);
        dialog.setModal(true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.hide();
        // Nothing takes the keyboard once the dialog has gone.
        QApplication::setActiveWindow(nullptr);
        // The focus is gone at this moment and comes back only while the event loop runs, hence
        // the wait that follows.
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == screen.second; }));
        EXPECT_EQ(QApplication::activeWindow(), &screen.window);
    }
    {
        QMenu menu(&screen.window);
        menu.addAction(QStringLiteral("Copia"));
        // Unlike exec, popup returns at once, so the test can close the menu itself.
        menu.popup(screen.second->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        menu.close();
        QApplication::setActiveWindow(nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == screen.second; }));
    }
}

TEST(xfFocusKeeper, AFocusTheUserMovedIsLeftWhereItIs) {
    FocusScreen screen;
    QDialog dialog(&screen.window);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.hide();
    // The window is active again and the first field focused before any events are processed, so a
    // restore still pending from the closed dialog finds a focus that was moved on purpose.
    screen.window.activateWindow();
    screen.first->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == screen.first; }));
    // One more round of events gives a late restore the chance to show itself before the final
    // check.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), screen.first);
}

} // namespace
