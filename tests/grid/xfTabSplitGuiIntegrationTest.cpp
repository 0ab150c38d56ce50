// Whole runs of the demo client against the simulated gateway: F11 on the entry screen shows the
// statistics screen with its two query tabs, the first tab's query started and a clicked tab's query after
// it; and Alt+F on the customer list opens its filter pane and closes it again, while the height the pane
// was left at stays through the host's next answers.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "xf3DTabControl.h"
#include "xfDynamicSQLControl.h"
#include "xfDynamicSQLModel.h"
#include "xfFiltersGrid.h"
#include "xfFormView.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSplitterControl.h"
#include "xfSubfileControlEx.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TabSplitRun : public kvtest::ClientRunTest {
protected:
    void SetUp() override {
        ClientRunTest::SetUp();
        xfDynamicSQLControl::SetStartObserver(
            [this](xfDynamicSQLControl& grid) { starts.push_back(grid.GetQueryModel()->GetName()); });
    }
    void EndRun() override { xfDynamicSQLControl::SetStartObserver({}); }

    [[nodiscard]] QMdiSubWindow* Session() const {
        if (app == nullptr || app->GetMainFrame() == nullptr) {
            return nullptr;
        }
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        return windows.size() == 1 ? windows[0] : nullptr;
    }
    // The shown widget of that class in the session window, or nullptr.
    template <typename T> [[nodiscard]] T* Find() const {
        QMdiSubWindow* session = Session();
        if (session == nullptr) {
            return nullptr;
        }
        for (T* found : session->findChildren<T*>()) {
            if (found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }
    void Settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void Press(Qt::Key key) {
        ASSERT_NE(Session(), nullptr);
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Session();
        QTest::keyClick(target, key);
        Settle();
    }
    void Open() {
        StartDemoGateway();
        ASSERT_TRUE(StartClient());
        Settle();
        ASSERT_NE(Session(), nullptr);
        QApplication::setActiveWindow(app->GetMainFrame());
        Settle();
    }
    [[nodiscard]] std::string LastKey() const {
        const std::vector<kvtest::Json> sent = kvtest::GatewayRequests(*gateway, "PROCEED");
        return sent.empty() ? std::string() : kvtest::RequestHead(sent.back(), "DSPAID");
    }

    std::vector<std::wstring> starts;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(TabSplitRun, F11ShowsTheStatisticsWithTwoQueryTabsAndAChosenTabStartsItsQuery) {
    Open();
    Press(Qt::Key_F11);
    EXPECT_EQ(LastKey(), "3B");
    auto* tabs = Find<xf3DTabControl>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Vendite per regione"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Ordini del cliente"));
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(starts, std::vector<std::wstring>{L"DSF_QRYREGION"});
    xfDynamicSQLControl* orders = tabs->GetQueryGrid(1);
    ASSERT_NE(orders, nullptr);
    // The statement names the screen's customer number, which the grid puts in when it runs it.
    EXPECT_NE(orders->GetQueryModel()->GetQueryField()->GetShownText().find(L"= &KVSTATS.CUSTNO"),
              std::wstring::npos);

    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());
    Settle();
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());
    Settle();
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"DSF_QRYREGION", L"DSF_QRYORDERS"}));

    // F12 goes back to the entry screen, without the tabs.
    Press(Qt::Key_F12);
    EXPECT_EQ(LastKey(), "3C");
    EXPECT_EQ(Find<xf3DTabControl>(), nullptr);
    EXPECT_EQ(starts.size(), 2U);
}

TEST_F(TabSplitRun, AltFOnTheCustomerListOpensAndClosesTheFilterPaneWhoseHeightOutlivesAnAnswer) {
    Open();
    Press(Qt::Key_Return);
    auto* grid = Find<xfSubfileControlEx>();
    ASSERT_NE(grid, nullptr);
    auto* splitter = dynamic_cast<xfSplitterControl*>(grid->parentWidget());
    ASSERT_NE(splitter, nullptr);
    xfFiltersGrid* filters = splitter->GetFiltersGrid();
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(splitter->GetFilterAreaHeight(), 0);

    grid->setFocus();
    grid->SetCurrentCell(3, 2);
    Settle();
    QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
    Settle();
    EXPECT_EQ(splitter->GetFilterAreaHeight(), 20);
    EXPECT_EQ(QApplication::focusWidget(), filters);
    EXPECT_EQ(filters->GetCurrentCell().second, 2);
    QTest::keyClick(filters, Qt::Key_F, Qt::AltModifier);
    Settle();
    EXPECT_EQ(splitter->GetFilterAreaHeight(), 0);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->GetCurrentCell(), std::make_pair(3, 2));

    // The pane left at 35 pixels: Enter opens the customer's window over the list, F12 comes back to the
    // list; the pane keeps its height through both answers.
    splitter->SetFilterAreaHeight(35);
    Press(Qt::Key_Return);
    splitter = Find<xfSplitterControl>();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->GetFilterAreaHeight(), 35);
    Press(Qt::Key_F12);
    EXPECT_EQ(LastKey(), "3C");
    splitter = Find<xfSplitterControl>();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->GetFilterAreaHeight(), 35);
}

} // namespace
