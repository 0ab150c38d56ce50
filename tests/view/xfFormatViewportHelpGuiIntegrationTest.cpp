// "Help" of the form's own right-click menu asks for the help entries of the screen's format, and of the
// nested format under the point where the menu opened.
#include "../view/kvControllerDoubles.h"
#include "kvGatewaySessionFixture.h"
#include "xfFormatModel.h"
#include "xfHelpPropertiesHook.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class FormHelp : public kvtest::GatewaySessionTest {};

TEST_F(FormHelp, TheFormsHelpAsksForTheFormatsHelpEntries) {
    StartGateway("");
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    xfFormCanvas& canvas = view->GetCanvas();
    QPoint point(-1, -1);
    for (int y = canvas.height() / 2; y < canvas.height() && point.x() < 0; y += 4) {
        for (int x = 2; x < canvas.width() / 2; x += 8) {
            if (canvas.ComponentFromPoint(x, y) == nullptr) {
                point = QPoint(x, y);
                break;
            }
        }
    }
    ASSERT_GE(point.x(), 0);
    std::vector<xfHelpPropertiesRequest> asked;
    xfSetHelpPropertiesOpener([&asked](const xfHelpPropertiesRequest& request) { asked.push_back(request); });
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            ADD_FAILURE() << "no context menu";
            return;
        }
        menu->setActiveAction(menu->actions().front());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, point);
    QApplication::processEvents();

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].model, canvas.GetFormat());
    EXPECT_EQ(asked[0].parent, canvas.GetWindow());
    // The entry screen has no nested format.
    EXPECT_EQ(asked[0].formatUnderMouse, nullptr);
    EXPECT_EQ(xfFormatFromPoint(canvas, point.x(), point.y()), nullptr);
}

} // namespace
