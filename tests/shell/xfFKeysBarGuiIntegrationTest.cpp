// The demo's function-key and option buttons as a person uses them: the entry screen's keys on the bar,
// its Enter button opening the customer list, the second customer chosen and "5=Visualizza" clicked (the
// host gets the option on that record and Enter), the detail window closed, and the bar's F12 going back.
#include "kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "kvScreenshot.h"
#include "xfBarButton.h"
#include "xfFKeysBar.h"
#include "xfFormView.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfOptionsBar.h"
#include "xfPopupForm.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class KeysAndOptionsRun : public kvtest::ClientRunTest {
protected:
    [[nodiscard]] QMdiSubWindow* Session() const {
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        return windows.size() == 1 ? windows[0] : nullptr;
    }
    void Settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static std::vector<std::wstring> Captions(const xfCmdSrvBar& bar) {
        std::vector<std::wstring> out;
        for (int i = 0; i < bar.GetPoolSize(); ++i) {
            const xfBarButton* button = bar.GetButton(i);
            if (button != nullptr && button->width() > 0) {
                out.push_back(button->GetCaption().toStdWString());
            }
        }
        return out;
    }
    // Every shown button lies inside its bar: none is cut off or paged away.
    static void ExpectAllShown(const xfCmdSrvBar& bar) {
        for (int i = 0; i < bar.GetPoolSize(); ++i) {
            const xfBarButton* button = bar.GetButton(i);
            if (button != nullptr && button->width() > 0) {
                EXPECT_TRUE(bar.rect().contains(button->geometry()))
                    << button->GetCaption().toStdString() << " outside a bar of height " << bar.height();
            }
        }
    }
    void ClickCaption(xfCmdSrvBar& bar, const std::wstring& caption) {
        for (int i = 0; i < bar.GetPoolSize(); ++i) {
            xfBarButton* button = bar.GetButton(i);
            if (button != nullptr && button->width() > 0 && button->GetCaption().toStdWString() == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                Settle();
                return;
            }
        }
        ADD_FAILURE() << "no button " << QString::fromStdWString(caption).toStdString();
    }
    [[nodiscard]] std::string LastHead(const char* name) const {
        const std::vector<kvtest::Json> sent = kvtest::GatewayRequests(*gateway, "PROCEED");
        return sent.empty() ? std::string() : kvtest::RequestHead(sent.back(), name);
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(KeysAndOptionsRun, AnOptionOnTheSecondCustomerThenF12BackToTheEntryScreen) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    QApplication::setActiveWindow(app->GetMainFrame());
    Settle();
    xfFKeysBar* keys = app->GetMainFrame()->GetFKeysBar();
    xfOptionsBar* options = app->GetMainFrame()->GetOptionsBar();
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(options, nullptr);

    // The entry screen's legend line is on the bar.
    std::vector<std::wstring> shown = Captions(*keys);
    ASSERT_GE(shown.size(), 2U);
    EXPECT_EQ(shown[0], L"Enter");
    EXPECT_NE(std::find(shown.begin(), shown.end(), L"F3  =Fine"), shown.end());
    EXPECT_TRUE(Captions(*options).empty());

    ClickCaption(*keys, L"Enter");
    EXPECT_EQ(LastHead("MSTFMTN"), "KVENTRY");
    EXPECT_EQ(LastHead("DSPAID"), "F1");
    ASSERT_NE(Session(), nullptr);
    auto* grid = Session()->findChild<xfSubfileControl*>();
    ASSERT_NE(grid, nullptr);
    // The key fields of both legends of the list: F3 and F12, then F6 and F7 of its second.
    const std::vector<std::wstring> listKeys = {L"Enter", L"F3  =Fine", L"F6  =Vendite", L"F7  =Reparti",
                                                L"F12=Ritorno"};
    EXPECT_EQ(Captions(*keys), listKeys);
    EXPECT_EQ(Captions(*options), std::vector<std::wstring>{L"5=Visualizza"});
    // Docked at the left (their default place) the bars stack their buttons, every one in sight.
    ExpectAllShown(*keys);
    ExpectAllShown(*options);
    EXPECT_TRUE(kvtest::SaveScreenshot(*app->GetMainFrame(), "keys-and-options-bars.png"));

    // The second customer chosen, then the option button.
    const QRect cell = grid->visualRect(grid->IndexOfCell(3, grid->GetFieldColumn(2)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    Settle();
    ClickCaption(*options, L"5=Visualizza");
    const std::vector<kvtest::Json> sent = kvtest::GatewayRequests(*gateway, "PROCEED");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "MSTFMTN"), "KVLISTCTL");
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "DSPAID"), "F1");
    const std::string& body = sent.back()["body"].text;
    const std::size_t second = body.find("RRN\">2<");
    ASSERT_NE(second, std::string::npos) << body;
    const std::string row = body.substr(second, body.find("</KVROW>", second) - second);
    EXPECT_NE(row.find("<OPT O=\"OPT\">5</OPT>"), std::string::npos) << row;

    // The detail window opens; F12 closes it and the list comes back.
    auto* view = Session()->findChild<xfFormView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetPopupForms().size(), 1U);
    xfPopupForm* detail = view->GetPopupForms().front();
    QWidget* focus = detail->focusWidget() != nullptr ? detail->focusWidget() : detail;
    QTest::keyClick(focus, Qt::Key_F12);
    Settle();
    EXPECT_EQ(LastHead("MSTFMTN"), "KVDETAIL");
    EXPECT_TRUE(view->GetPopupForms().empty());

    ClickCaption(*keys, L"F12=Ritorno");
    EXPECT_EQ(LastHead("MSTFMTN"), "KVLISTCTL");
    EXPECT_EQ(LastHead("DSPAID"), "3C");
    shown = Captions(*keys);
    EXPECT_NE(std::find(shown.begin(), shown.end(), L"F3  =Fine"), shown.end());
    EXPECT_TRUE(Captions(*options).empty());
}

} // namespace
