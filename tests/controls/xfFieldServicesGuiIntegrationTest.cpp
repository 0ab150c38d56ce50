// The field services in a session against the simulated gateway: on the demo's entry screen the
// customer name's put rule offers its search values from the right-click menu, and the one chosen goes to
// the host with Enter.
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfChildFrame.h"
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

#include <gtest/gtest.h>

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

} // namespace
