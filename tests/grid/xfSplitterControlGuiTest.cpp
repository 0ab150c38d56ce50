// The splitter a subfile grid sits in: Alt+F opens the filter pane above the grid at 20 pixels with the
// focus in it and closes it again with the focus back in the grid at the same column; a splitter of one
// row leaves Alt+F alone; the grid's load reaches the filter pane; and only a splitter with both panes
// answers for its grid.
#include "kvGridScreen.h"
#include "xfFiltersGrid.h"
#include "xfSplitterControl.h"
#include "xfSubfileControlEx.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include "kvScreenshot.h"

namespace {

class SplitterPanes : public kvtest::GridScreenTest {
protected:
    xfSplitterControl* ShowList() {
        MakeSubfile(
            {{L"CODE", L'A', 1, 6, 1, 2}, {L"NAME", L'A', 2, 20, 1, 10}, {L"CITY", L'A', 2, 12, 1, 32}});
        AddRecords(4);
        Show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        QCoreApplication::processEvents();
        return grid != nullptr ? dynamic_cast<xfSplitterControl*>(grid->parentWidget()) : nullptr;
    }
};

TEST_F(SplitterPanes, AltFOpensTheFilterPaneAndAgainClosesItBackInTheSameColumn) {
    xfSplitterControl* splitter = ShowList();
    ASSERT_NE(splitter, nullptr);
    xfFiltersGrid* filters = splitter->GetFiltersGrid();
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(splitter->GetSubfileGrid(), grid);
    EXPECT_EQ(splitter->handleWidth(), 2);
    EXPECT_EQ(splitter->GetFilterAreaHeight(), 0) << "the filter pane starts closed";
    // The grid's load hands its left column to the filter pane.
    EXPECT_GE(filters->GetRowModelCalls(), 1);

    const struct {
        const char* name;
        int column; // 0: no current cell yet
        int expectedColumn;
    } cases[] = {
        {"from the second column", 2, 2}, {"from the third column", 3, 3}, {"without a current cell", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.column > 0) {
            grid->SetCurrentCell(3, c.column);
        } else {
            grid->setCurrentIndex({});
        }
        grid->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
        EXPECT_EQ(splitter->GetFilterAreaHeight(), xfSplitterControl::kOpenFilterHeight);
        EXPECT_EQ(QApplication::focusWidget(), filters);
        EXPECT_EQ(filters->GetCurrentCell(),
                  std::make_pair(xfFiltersGrid::kFirstFilterRow, c.expectedColumn));
        if (c.column == 3) {
            EXPECT_TRUE(
                splitter->grab().save(kvtest::ScreenshotPath("splitterFilters.png")));
        }

        QTest::keyClick(filters, Qt::Key_F, Qt::AltModifier);
        EXPECT_EQ(splitter->GetFilterAreaHeight(), 0);
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(grid->GetCurrentCell().second, c.expectedColumn);
        if (c.column > 0) {
            EXPECT_EQ(grid->GetCurrentCell().first, 3) << "the grid keeps its own row";
        }
    }
}

TEST_F(SplitterPanes, OnlyASplitterWithBothPanesTakesAltFAndAnswersForItsGrid) {
    xfSplitterControl* splitter = ShowList();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->FindComponentByControlId(12345), grid);
    EXPECT_EQ(splitter->FindFormatView(L"ANY"), grid);

    // A splitter of one row and no pane: Alt+F passes on, and no view answers for the format.
    std::unique_ptr<xfSplitterControl> single = xfSplitterControl::CreateDynamic(*subfile, *view);
    ASSERT_NE(single, nullptr);
    single->show();
    QKeyEvent altF(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    EXPECT_FALSE(single->PreTranslateMessage(&altF));
    EXPECT_EQ(single->FindComponentByControlId(0), nullptr);
    EXPECT_EQ(single->FindFormatView(subfile->GetName()), nullptr);
    single->SetFilterAreaHeight(35);
    EXPECT_EQ(single->GetFilterAreaHeight(), 0);
}

TEST_F(SplitterPanes, TheFilterHeightSetStaysUntilTheUserMovesIt) {
    xfSplitterControl* splitter = ShowList();
    ASSERT_NE(splitter, nullptr);
    const int total = splitter->height();
    ASSERT_GT(total, 60);
    for (const int height : {35, 20, 0}) {
        SCOPED_TRACE(height);
        splitter->SetFilterAreaHeight(height);
        EXPECT_EQ(splitter->GetFilterAreaHeight(), height);
        EXPECT_EQ(splitter->sizes().value(1), total - height - splitter->handleWidth());
    }
}

} // namespace
