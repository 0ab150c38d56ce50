// The subfile grid's lookup, drops and timer events in a whole run of the client against the simulated
// gateway's customer list.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "xfClock.h"
#include "xfFormatViewport.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfTimerEvent.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace {

using namespace std::chrono_literals;

class GridTimersRun : public kvtest::ClientRunTest {
protected:
    void EndRun() override {
        xfSubfileControl::JoinLookupWorkers();
        xfSubfileControl::SetGridLookupWork(nullptr);
    }
    // The customer list of the grid scenario's program, or nullptr.
    xfSubfileControl* OpenCustomerList() {
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            (kvtest::SourceFolder() / "tools/testhost/scenarios/grid").string()});
        if (!gateway->running() || !xfSetServicePassword(L"KVSYS001") ||
            !StartClient(L" /C:CALL PGM(KVDEMO/CUSTPGM)")) {
            return nullptr;
        }
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        return windows.size() == 1 ? windows[0]->findChild<xfSubfileControl*>() : nullptr;
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(GridTimersRun, TheCustomerListLooksUpItsCellRefusesForeignDropsAndFiresItsEvents) {
    xfSubfileControl* grid = OpenCustomerList();
    ASSERT_NE(grid, nullptr);
    xfSubfileModelEx* subfile = grid->GetSubfile();
    ASSERT_NE(subfile, nullptr);
    ASSERT_EQ(subfile->GetRowCount(), 12);

    // With the option that turns the timer off, a cell's lookup runs at once on what the screen shows.
    xfGridLookupCopy seen;
    int lookups = 0;
    xfSubfileControl::SetGridLookupWork([&](const xfGridLookupCopy& copy) {
        ++lookups;
        seen = copy;
        return std::vector<xfFieldCommand>{};
    });
    env->SetOption(xfUiOption::DisableCmdSrvTimer, 1);
    grid->SetCurrentCell(4, 2);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(seen.record, 2);
    EXPECT_EQ(seen.recordCount, 12);
    EXPECT_EQ(seen.field.format, L"KVCUSTSFL");
    EXPECT_FALSE(seen.field.displayFile.empty());
    EXPECT_EQ(seen.field.shownText, grid->GetCellText(4, 2));
    EXPECT_FALSE(seen.field.shownText.empty());
    EXPECT_EQ(env->GetPendingLookups(), 0);
    EXPECT_EQ(env->IsLookupRunning(), 0);
    std::mutex& lock = za400EnvironmentControl::GetCommandsLock();
    ASSERT_TRUE(lock.try_lock());
    lock.unlock();

    // Another program drops the name of a commands file on the list: refused, nothing reaches the host.
    const std::size_t requests = kvtest::GatewayRequests(*gateway, "PROCEED").size();
    QMimeData foreign;
    foreign.setData(QString::fromLatin1(kDropCommandsMimeType), QByteArray("/tmp/KVC9999.tmp"));
    foreign.setText(QStringLiteral("/tmp/KVC9999.tmp"));
    const QPoint cell = grid->visualRect(grid->IndexOfCell(4, 2)).center();
    QDragEnterEvent enter(cell, Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(cell), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    QCoreApplication::processEvents();
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "PROCEED").size(), requests);

    // The grid's 1000 ms timer on the form's window hands the subfile's due events to the grid.
    xfManualClock clock(xfNow());
    xfScopedClock scopedClock(clock);
    xfTimerEventList& events = subfile->GetTimerEvents();
    const std::size_t before = events.GetSize();
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kMessagePoll, 0, 0, nullptr, 1, 0, 0));
    clock.Advance(2s);
    ASSERT_NE(grid->GetTimerId(), 0);
    QTimerEvent tick(grid->GetTimerId());
    QCoreApplication::sendEvent(grid->GetWindow(), &tick);
    EXPECT_EQ(events.GetSize(), before);
}

} // namespace
