// The cell controls in whole runs of the client against the simulated gateway: the DDS customer list's
// option cell (VALUES ' ' '5') is a drop-down list whose choice reaches the host with Enter, and the demo's
// sales subfile draws its trend column (value graphs, an icon of the host's resource folder and a picture
// downloaded once into the objects cache, the cell redrawn at the poll after it arrived).
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "kvGridRun.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfObjectFetch.h"
#include "xfSubfileCellControls.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfTimerEvent.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include "kvScreenshot.h"

namespace {

using namespace std::chrono_literals;

class CellControlsRun : public kvtest::ClientRunTest {
protected:
    [[nodiscard]] xfSubfileControl* Grid() const { return kvtest::ShownSessionGrid(app.get()); }
    static void Settle() { kvtest::SettleEvents(); }
    static int ColumnOf(xfSubfileControl& grid, const wchar_t* name) {
        return kvtest::GridColumnOf(grid, name);
    }
    static std::string RowOf(const std::string& body, const std::string& rrn) {
        for (std::size_t at = body.find("<KVROW>"); at != std::string::npos;
             at = body.find("<KVROW>", at + 1)) {
            const std::size_t end = body.find("</KVROW>", at);
            const std::string row = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (row.find("RRN\">" + rrn + "<") != std::string::npos ||
                row.find("RRN>" + rrn + "<") != std::string::npos) {
                return row;
            }
        }
        return {};
    }
    std::size_t Fetches(const std::string& name) const {
        std::size_t count = 0;
        for (const kvtest::Json& entry : kvtest::GatewayRequests(*gateway, "GETIFSOBJ")) {
            count += entry["query"]["IFSOBJNAME"].text == name ? 1 : 0;
        }
        return count;
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(CellControlsRun, TheCustomerListsOptionIsAListWhoseChoiceReachesTheHostWithEnter) {
    gateway = std::make_unique<kvtest::TestGateway>(
        kvtest::TestGateway::Options{(kvtest::SourceFolder() / "tools/testhost/scenarios/grid").string()});
    ASSERT_TRUE(gateway->running());
    ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    ASSERT_TRUE(StartClient(L" /C:CALL PGM(KVDEMO/CUSTPGM)"));
    Settle();
    xfSubfileControl* grid = Grid();
    ASSERT_NE(grid, nullptr);
    const int option = ColumnOf(*grid, L"OPT");
    ASSERT_GE(option, 1);
    // The second customer's option: "5" opens its list on that choice.
    grid->setFocus();
    grid->SetCurrentCell(3, option);
    QTest::keyClick(grid, Qt::Key_5);
    auto* combo = dynamic_cast<xfSubfileComboControl*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("5"));
    combo->showPopup();
    Settle();
    QPixmap shot = grid->window()->grab();
    if (QWidget* popup = combo->view() != nullptr ? combo->view()->window() : nullptr;
        popup != nullptr && popup->isVisible()) {
        QPainter painter(&shot);
        painter.drawPixmap(grid->window()->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    shot.save(kvtest::ScreenshotPath("grid-combo-open.png"));
    combo->hidePopup();
    // Enter: in the list while it is still open, else on the grid once the list has given its choice.
    if (QWidget* open = grid->indexWidget(grid->currentIndex())) {
        QTest::keyClick(open, Qt::Key_Return);
    } else {
        QTest::keyClick(grid, Qt::Key_Return);
    }
    Settle();

    const std::vector<kvtest::Json> sent = kvtest::GatewayRequests(*gateway, "PROCEED");
    ASSERT_FALSE(sent.empty());
    const std::string row = RowOf(sent.back()["body"].text, "2");
    ASSERT_FALSE(row.empty()) << sent.back()["body"].text;
    EXPECT_NE(row.find("READC\">C<"), std::string::npos) << row;
    EXPECT_NE(row.find(">5</OPT>"), std::string::npos) << row;
}

TEST_F(CellControlsRun, TheSalesTrendColumnDrawsItsPicturesAndFetchesTheDownloadedOneOnce) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    Settle();
    xfSubfileControl* grid = kvtest::ShowFromTheList(app.get(), Qt::Key_F6, L"KVSALES");
    ASSERT_NE(grid, nullptr);
    xfSubfileModelEx* subfile = grid->GetSubfile();
    const int trendIndex = [&] {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == L"TREND") {
                return i;
            }
        }
        return -1;
    }();
    ASSERT_GE(trendIndex, 0);
    // The record whose trend is the downloaded picture.
    int record = -1;
    for (int i = 0; i < subfile->GetRowCount(); ++i) {
        xfFieldModel* cell = subfile->GetRowCellField(i, trendIndex);
        if (cell != nullptr && cell->GetShownText() == L"/kvdemo/vendite/nord.jpg") {
            record = i;
        }
    }
    ASSERT_GE(record, 0);
    int gridRow = -1;
    int gridColumn = -1;
    // The events that wait for this picture (another sale names a picture the gateway has not).
    const auto pending = [&] {
        int n = 0;
        for (std::size_t i = 0; i < subfile->GetTimerEvents().GetSize(); ++i) {
            const xfTimerEvent* event = subfile->GetTimerEvents()[i];
            xfFieldModel* target = event->GetTarget<xfFieldModel>();
            n += event->GetKind() == xfTimerEvent::kPoll && target != nullptr &&
                         target->GetShownText() == L"/kvdemo/vendite/nord.jpg"
                     ? 1
                     : 0;
        }
        return n;
    };
    xfManualClock clock(xfNow());
    xfScopedClock scopedClock(clock);
    // The folders open, so that every sale shows.
    if (auto* tree = dynamic_cast<xfSubfileControlEx*>(grid)) {
        tree->OnExpandAll();
        Settle();
    }
    // The grid cell that shows it, as the grid maps its rows.
    gridColumn = grid->GetFieldColumn(trendIndex);
    for (int r = grid->GetFirstDataRow(); r <= grid->GetRowCount() && gridRow < 0; ++r) {
        xfFieldModel* shown = grid->GetCellField(r, gridColumn);
        if (shown != nullptr && shown->GetShownText() == L"/kvdemo/vendite/nord.jpg") {
            gridRow = r;
        }
    }
    ASSERT_GE(gridRow, 0);
    xfFieldModel* picture = grid->GetCellField(gridRow, gridColumn);
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(grid->IsGridRowShown(gridRow));
    grid->scrollTo(grid->IndexOfCell(gridRow, gridColumn));
    // Painted again and again while the picture is on its way: one event waits for it.
    for (int paint = 0; paint < 4; ++paint) {
        (void)grid->viewport()->grab();
    }
    EXPECT_EQ(pending(), picture->GetObjectFile().empty() ? 1 : 0);
    xfJoinObjectFetches();
    // The grid's poll finds the file and the cell is drawn with it.
    clock.Advance(4s);
    ASSERT_NE(grid->GetTimerId(), 0);
    QTimerEvent tick(grid->GetTimerId());
    QCoreApplication::sendEvent(grid->GetWindow(), &tick);
    Settle();
    for (int paint = 0; paint < 3; ++paint) {
        (void)grid->viewport()->grab();
    }
    EXPECT_EQ(pending(), 0);
    // The record's field keeps the cached copy it is drawn from.
    bool arrived = false;
    for (int i = 0; i < subfile->GetRowCount(); ++i) {
        xfFieldModel* cell = subfile->GetRowCellField(i, trendIndex);
        arrived = arrived || (cell != nullptr && !cell->GetObjectFile().empty() &&
                              std::filesystem::is_regular_file(xfToPath(cell->GetObjectFile())));
    }
    EXPECT_TRUE(arrived);
    EXPECT_EQ(Fetches("/kvdemo/vendite/nord.jpg"), 1U);
    grid->window()->grab().save(kvtest::ScreenshotPath("grid-image-cells.png"));
}

} // namespace
