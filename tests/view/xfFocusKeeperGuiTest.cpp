// The keys keep a home: when a modal dialog or a menu closes and leaves no window active (as without a
// window manager), the focus goes back to the field that had it; a focus the user has moved meanwhile is
// left where it is.
#include "xfFocusKeeper.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Screen {
    Screen() {
        xfInstallFocusKeeper(true);
        auto* layout = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        second->setFocus();
    }
    ~Screen() { xfInstallFocusKeeper(false); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    QWidget window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
};

TEST(xfFocusKeeper, AClosedDialogOrMenuThatLeftNothingActiveGivesTheFocusBackToTheFieldThatHadIt) {
    Screen screen;
    {
        QDialog dialog(&screen.window);
        dialog.setModal(true);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.hide();
        // Nothing takes the keyboard once the dialog has gone.
        QApplication::setActiveWindow(nullptr);
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == screen.second; }));
        EXPECT_EQ(QApplication::activeWindow(), &screen.window);
    }
    {
        QMenu menu(&screen.window);
        menu.addAction(QStringLiteral("Copia"));
        menu.popup(screen.second->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        menu.close();
        QApplication::setActiveWindow(nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == screen.second; }));
    }
}

TEST(xfFocusKeeper, AFocusTheUserMovedIsLeftWhereItIs) {
    Screen screen;
    QDialog dialog(&screen.window);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.hide();
    screen.window.activateWindow();
    screen.first->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == screen.first; }));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), screen.first);
}

} // namespace
