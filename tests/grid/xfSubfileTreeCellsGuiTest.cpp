// The tree grid's cells on the grid the view's subfile creator makes: the built-in tree pictures chosen
// from each row's place in the tree, folder labels painted across their row, data rows shaded by their
// position among the rows shown, and the negative mark of numbers.
#include "kvGridScreen.h"
#include "xfAttribute.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileItemModel.h"
#include "xfSubfileRows.h"
#include "xfTreeBitmaps.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace {

using kvtest::GridField;
using B = xfTreeBitmap;

// Direzione (0) over Vendite (1, over Nord (2) over Milano (3)) and Acquisti (1).
const std::vector<std::vector<std::wstring>> kDepartments = {
    {L"0", L"Direzione"}, {L"1", L"Vendite"}, {L"2", L"Nord"}, {L"3", L"Milano"}, {L"1", L"Acquisti"},
};

class SubfileTreeCells : public kvtest::GridScreenTest {
protected:
    // Sales rows grouped by region, every folder open.
    xfSubfileControlEx* ShowSales(const std::wstring& summaries = L"") {
        MakeSubfile(
            {{L"REGION", L'A', 1, 5, 1, 2}, {L"NAME", L'A', 1, 12, 1, 10}, {L"AMOUNT", L'N', 1, 9, 1, 24}},
            L"KVSALES");
        subfile->AddAttribute(std::make_unique<xfAttribute>(kKeywordGroupFields, L"REGION;"));
        if (!summaries.empty()) {
            subfile->AddAttribute(std::make_unique<xfAttribute>(607, summaries));
        }
        const std::vector<std::vector<std::wstring>> records = {
            {L"NORD", L"Rossi", L"100"}, {L"NORD", L"Bianchi", L"-250"}, {L"SUD", L"Verdi", L"75"},
            {L"SUD", L"Neri", L"30"},    {L"SUD", L"Galli", L"12"},
        };
        AddValues(records);
        return ShowTree();
    }
    // A department tree by a level field.
    xfSubfileControlEx* ShowDepartments(const std::vector<std::vector<std::wstring>>& records) {
        MakeSubfile({{L"LEVEL", L'N', 1, 2, 1, 2}, {L"NAME", L'A', 1, 12, 1, 6}}, L"KVDEPTS");
        subfile->AddAttribute(std::make_unique<xfAttribute>(kKeywordTreeFields, L"LEVEL;"));
        AddValues(records);
        return ShowTree();
    }
    void AddValues(const std::vector<std::vector<std::wstring>>& records) {
        for (std::size_t r = 0; r < records.size(); ++r) {
            xfSubfileRow* row = subfile->NewRow(static_cast<int>(r) + 1);
            for (std::size_t f = 0; f < records[r].size(); ++f) {
                row->SetValue(static_cast<int>(f), records[r][f], false);
            }
        }
    }
    xfSubfileControlEx* ShowTree() {
        Show();
        auto* tree = dynamic_cast<xfSubfileControlEx*>(grid);
        if (tree != nullptr) {
            tree->resize(640, 300);
            tree->OnExpandAll();
            QCoreApplication::processEvents();
        }
        return tree;
    }
    // The model row whose NAME (field 1) is the given text.
    int RowNamed(const std::wstring& name) const {
        for (int i = 0; i < subfile->GetRowCount(); ++i) {
            const xfSubfileRow* row = subfile->GetRow(i);
            if (row->IsGroupRow() == 0 && row->IsGenerated() == 0 && row->GetValue(1) == name) {
                return i;
            }
        }
        return -1;
    }
    // The pictures of a model row's cells in grid columns 1 to count.
    static std::vector<B> Pictures(const xfSubfileControlEx& tree, int index, int count) {
        std::vector<B> out;
        for (int column = 1; column <= count; ++column) {
            out.push_back(tree.ComposeCellStyle(index + 2, column).bitmap);
        }
        return out;
    }
    // The grid's cells as painted now.
    static QImage Painted(xfSubfileControlEx& tree) {
        QCoreApplication::processEvents();
        return tree.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // Every opaque pixel of a folder picture shows in the cell, centred on the row at its left edge (the
    // cell's outer pixels are left to the grid lines and the focus frame).
    static bool CellShowsPicture(xfSubfileControlEx& tree, const QImage& shot, int index, int column,
                                 B bitmap) {
        const QRect cell = tree.visualRect(tree.IndexOfCell(index + 2, column));
        const QImage picture = xfTreeBitmapImage(bitmap).convertToFormat(QImage::Format_ARGB32);
        const QPoint origin(cell.left(), cell.top() + (cell.height() - picture.height()) / 2);
        int compared = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QPoint at = origin + QPoint(x, y);
                if (qAlpha(picture.pixel(x, y)) != 255 || !cell.adjusted(1, 1, -1, -1).contains(at)) {
                    continue;
                }
                if (shot.pixel(at) != picture.pixel(x, y)) {
                    return false;
                }
                ++compared;
            }
        }
        return compared > 20;
    }
    static QColor Background(const xfSubfileControlEx& tree, int index, int column) {
        return tree.IndexOfCell(index + 2, column).data(Qt::BackgroundRole).value<QColor>();
    }
};

TEST_F(SubfileTreeCells, TheBuiltInPicturesHaveTheirSizes) {
    struct Case {
        B bitmap;
        const char* name;
        int width;
        int height;
    };
    for (const Case c :
         {Case{B::FolderPlus, "FOLDER_PLUS", 40, 16}, Case{B::FolderMinus, "FOLDER_MINUS", 40, 16},
          Case{B::FolderSum, "FOLDER_SUM", 40, 16}, Case{B::TeeConn2, "TEE_CONN2", 40, 24},
          Case{B::AngleConn2, "ANGLE_CONN2", 40, 24}, Case{B::FolderClose, "FOLDER_CLOSE", 17, 15},
          Case{B::FolderOpen, "FOLDER_OPEN", 18, 15}, Case{B::TeeConn3, "TEE_CONN3", 20, 24},
          Case{B::AngleConn3, "ANGLE_CONN3", 24, 24}, Case{B::VertConn1, "VERT_CONN1", 16, 16},
          Case{B::HorzConn, "HORZ_CONN", 40, 16}}) {
        EXPECT_STREQ(xfTreeBitmapName(c.bitmap), c.name);
        EXPECT_EQ(xfTreeBitmapImage(c.bitmap).size(), QSize(c.width, c.height)) << c.name;
    }
    EXPECT_TRUE(xfTreeBitmapImage(B::None).isNull());
}

// A grouping: the folder picture in the folder's tree column, its label from the next column to the last,
// a connector in the last tree column of each data row (the last row of a group ends the line).
TEST_F(SubfileTreeCells, AGroupingShowsFolderPicturesLabelsAndConnectors) {
    xfSubfileControlEx* tree = ShowSales(L"AMOUNT<SUM>;");
    ASSERT_NE(tree, nullptr);
    const int last = tree->GetGridColumnCount();
    ASSERT_EQ(subfile->GetRow(0)->IsGroupRow(), 1);
    // The open folder: its picture, no label value under the picture, the label across the rest.
    const xfCellStyle picture = tree->ComposeCellStyle(2, 1);
    EXPECT_EQ(picture.bitmap, B::FolderMinus);
    EXPECT_TRUE(picture.value.empty());
    EXPECT_EQ(picture.bordersOff, kBordersOff);
    EXPECT_EQ(tree->ComposeCellStyle(2, 2).value, L"NORD");
    EXPECT_EQ(tree->GetCellText(2, 2), L"NORD");
    for (int column = 2; column <= last; ++column) {
        EXPECT_EQ(tree->GetCoveredCellsRowCol(2, column), (xfCellRange{2, 2, 2, last})) << column;
    }
    EXPECT_EQ(tree->GetCoveredCellsRowCol(2, 1), std::nullopt);
    // Data rows: a tee where the group goes on, an angle on its last row; no region text in the tree column.
    const int rossi = RowNamed(L"Rossi");
    const int bianchi = RowNamed(L"Bianchi");
    ASSERT_GE(rossi, 0);
    EXPECT_EQ(tree->ComposeCellStyle(rossi + 2, 1).bitmap, B::TeeConn2);
    EXPECT_EQ(tree->ComposeCellStyle(bianchi + 2, 1).bitmap, B::AngleConn2);
    EXPECT_TRUE(tree->GetCellText(rossi + 2, 1).empty());
    EXPECT_EQ(tree->GetCoveredCellsRowCol(rossi + 2, 2), std::nullopt);
    // A summary folder shows the sum picture; no data row of a grouping shows a folder.
    int sums = 0;
    for (int i = 0; i < subfile->GetRowCount(); ++i) {
        const xfSubfileRow* row = subfile->GetRow(i);
        const B shown = tree->ComposeCellStyle(i + 2, row->GetLevel() + 1).bitmap;
        if (row->IsGroupRow() != 0 && row->IsGenerated() != 0) {
            EXPECT_EQ(shown, B::FolderSum) << i;
            ++sums;
        } else if (row->IsGroupRow() == 0) {
            EXPECT_NE(shown, B::FolderPlus) << i;
            EXPECT_NE(shown, B::FolderMinus) << i;
        }
    }
    EXPECT_GT(sums, 0);
    // Painted: the open folder's picture, then the closed one after a click on it.
    EXPECT_TRUE(CellShowsPicture(*tree, Painted(*tree), 0, 1, B::FolderMinus));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(tree->IndexOfCell(2, 1)).center());
    EXPECT_EQ(tree->ComposeCellStyle(2, 1).bitmap, B::FolderPlus);
    EXPECT_TRUE(CellShowsPicture(*tree, Painted(*tree), 0, 1, B::FolderPlus));
}

// A level tree: per row and level column, the folder, the connector to the row, the lines of the
// ancestors that have later children, and the line from a leaf to its data.
TEST_F(SubfileTreeCells, ALevelTreeDrawsItsLinesPerLevel) {
    xfSubfileControlEx* tree = ShowDepartments(kDepartments);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(subfile->GetRows().GetMaximumLevel(), 3);
    struct Case {
        int index;
        std::vector<B> pictures; // level columns 1 to 4
    };
    const std::vector<Case> cases = {
        {0, {B::FolderOpen, B::None, B::None, B::None}},
        {1, {B::TeeConn3, B::FolderOpen, B::None, B::None}},
        {2, {B::VertConn1, B::AngleConn3, B::FolderOpen, B::None}},
        {3, {B::VertConn1, B::None, B::AngleConn3, B::HorzConn}},
        {4, {B::AngleConn3, B::HorzConn, B::HorzConn, B::HorzConn}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pictures(*tree, c.index, 4), c.pictures) << c.index;
    }
    // The tree cells join: all borders off, the last shown level column keeps its right border.
    EXPECT_EQ(tree->ComposeCellStyle(2, 1).bordersOff, kBordersOff);
    EXPECT_EQ(tree->ComposeCellStyle(2, 4).bordersOff, kBorderLeftOff | kBorderTopOff | kBorderBottomOff);
    EXPECT_TRUE(tree->GetCellText(2, 1).empty());
    // Closed, a folder shows the closed picture, painted.
    tree->OnCollapseAll();
    EXPECT_EQ(Pictures(*tree, 0, 1), std::vector<B>{B::FolderClose});
    EXPECT_TRUE(CellShowsPicture(*tree, Painted(*tree), 0, 1, B::FolderClose));
    tree->OnExpandAll();
    QCoreApplication::processEvents();
    // The level columns lead with their own width; the name keeps its width behind them.
    const int last = tree->GetGridColumnCount();
    EXPECT_EQ(subfile->GetColumnMainField(0)->GetName(), L"LEVEL0");
    EXPECT_EQ(tree->GetGridColumnWidth(1), tree->GetGridColumnWidth(2));
    EXPECT_EQ(subfile->GetColumnMainField(last - 1)->GetName(), L"NAME");
    EXPECT_GT(tree->GetGridColumnWidth(last), 3 * tree->GetGridColumnWidth(1));
    EXPECT_TRUE(tree->grab().save(kvtest::ScreenshotPath("grid-tree-levels.png")));
}

// Rows deeper than level 9 get no pictures at all.
TEST_F(SubfileTreeCells, NoPicturesAboveLevelNine) {
    xfSubfileControlEx* tree = ShowDepartments({{L"0", L"Radice"}, {L"9", L"Nove"}, {L"10", L"Dieci"}});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(subfile->GetRow(2)->GetLevel(), 10);
    EXPECT_EQ(Pictures(*tree, 2, 10), std::vector<B>(10, B::None));
    EXPECT_EQ(Pictures(*tree, 1, 10)[9], B::FolderOpen);
    EXPECT_EQ(Pictures(*tree, 1, 10)[8], B::AngleConn3);
}

// A level tree's data columns are shaded by each row's position among the rows shown: the first shown
// row white, the second the drawing style's alternate colour, and so on; closing a folder moves the rows
// below it to new positions. The tree columns stay white.
TEST_F(SubfileTreeCells, ALevelTreeShadesItsDataByThePositionAmongTheShownRows) {
    xfSubfileControlEx* tree = ShowDepartments(kDepartments);
    ASSERT_NE(tree, nullptr);
    const int data = tree->GetGridColumnCount();
    const QColor white(Qt::white);
    const QColor alternate(tree->GetAlternateBackground() & 0xFF,
                           (tree->GetAlternateBackground() >> 8) & 0xFF,
                           (tree->GetAlternateBackground() >> 16) & 0xFF);
    ASSERT_NE(alternate, white);
    const auto shades = [&] {
        std::vector<QColor> out;
        for (int i = 0; i < subfile->GetRowCount(); ++i) {
            out.push_back(Background(*tree, i, data));
        }
        return out;
    };
    EXPECT_EQ(shades(), (std::vector<QColor>{white, alternate, white, alternate, white}));
    EXPECT_EQ(Background(*tree, 1, 1), white);
    // Nord closed: Milano hidden, Acquisti becomes the fourth row shown.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(tree->IndexOfCell(4, 3)).center());
    ASSERT_FALSE(tree->IsGridRowShown(5));
    EXPECT_EQ(tree->GetShownOrdinal(4), 4);
    EXPECT_EQ(Background(*tree, 4, data), alternate);
    EXPECT_EQ(Background(*tree, 2, data), white);
}

// A grouping with easy reading: data rows beyond the tree column alternate between (250, 238, 198) on odd
// positions among the shown rows and the alternate colour on even ones; folders stay white.
TEST_F(SubfileTreeCells, AGroupingShadesItsDataRowsByTheirShownPosition) {
    xfSubfileControlEx* tree = ShowSales();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetEasyReading(), 0);
    const int data = tree->GetGridColumnCount();
    const QColor odd(250, 238, 198);
    const QColor alternate(tree->GetAlternateBackground() & 0xFF,
                           (tree->GetAlternateBackground() >> 8) & 0xFF,
                           (tree->GetAlternateBackground() >> 16) & 0xFF);
    // Shown: NORD 1, Rossi 2, Bianchi 3, SUD 4, Verdi 5...
    EXPECT_EQ(Background(*tree, 0, data), QColor(Qt::white));
    EXPECT_EQ(Background(*tree, RowNamed(L"Rossi"), data), alternate);
    EXPECT_EQ(Background(*tree, RowNamed(L"Bianchi"), data), odd);
    EXPECT_EQ(Background(*tree, RowNamed(L"Verdi"), data), odd);
    EXPECT_EQ(Background(*tree, RowNamed(L"Rossi"), 1), QColor(Qt::white));
    // NORD closed: Verdi becomes the third row shown.
    tree->OnLButtonClickedRowCol(2, 1);
    EXPECT_EQ(Background(*tree, RowNamed(L"Verdi"), data), odd);
    EXPECT_EQ(Background(*tree, RowNamed(L"Neri"), data), alternate);
    EXPECT_EQ(tree->GetShownOrdinal(RowNamed(L"Neri")), 4);
}

// A tree's view holds its shown rows only, in order, then the rows below the records; a hidden row has
// no view row, and the current cell stays on its row while folders open and close around it.
TEST_F(SubfileTreeCells, TheViewHoldsTheShownRowsOnly) {
    xfSubfileControlEx* tree = ShowSales();
    ASSERT_NE(tree, nullptr);
    const int records = subfile->GetRowCount();
    const int below = tree->model()->rowCount() - records;
    ASSERT_GE(below, 1);
    const int sud = 2 + 3; // the SUD folder's grid row
    ASSERT_EQ(subfile->GetRow(3)->IsGroupRow(), 1);
    tree->SetCurrentCell(sud, 2);
    tree->OnCollapseAll();
    EXPECT_EQ(tree->model()->rowCount(), 2 + below);
    EXPECT_EQ(tree->GridRowOfView(0), 2);
    EXPECT_EQ(tree->GridRowOfView(1), sud);
    EXPECT_EQ(tree->GridRowOfView(2), records + 2);
    EXPECT_EQ(tree->ViewRowOfGrid(3), -1);
    EXPECT_EQ(tree->ViewRowOfGrid(records + 2), 2);
    EXPECT_EQ(tree->GetCurrentCell(), (std::pair{sud, 2}));
    EXPECT_EQ(tree->IndexOfCell(sud, 2).data().toString(), QStringLiteral("SUD"));
    tree->OnExpandAll();
    EXPECT_EQ(tree->model()->rowCount(), records + below);
    EXPECT_EQ(tree->GetCurrentCell(), (std::pair{sud, 2}));
    EXPECT_EQ(tree->IndexOfCell(sud + 1, 2).data().toString(), QStringLiteral("Verdi"));
}

// Folders closing around a cell being edited keep what was typed in it.
TEST_F(SubfileTreeCells, ClosingTheTreeKeepsTheTextBeingTyped) {
    xfSubfileControlEx* tree = ShowSales();
    ASSERT_NE(tree, nullptr);
    const int rossi = RowNamed(L"Rossi");
    const int amount = tree->GetGridColumnCount();
    tree->setFocus();
    tree->SetCurrentCell(rossi + 2, amount);
    tree->edit(tree->IndexOfCell(rossi + 2, amount));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(tree->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("999"));
    tree->OnCollapseAll();
    const xfSubfileRow* row = subfile->GetRow(rossi);
    EXPECT_EQ(row->GetValue(2), L"999");
    EXPECT_EQ(row->GetChangeCode(), L'C');
}

// A number below zero carries the negative mark; zero, positive numbers and texts do not.
TEST_F(SubfileTreeCells, NegativeNumbersAreMarkedInTheirCells) {
    MakeSubfile({{L"CODE", L'A', 1, 6, 1, 2}, {L"AMOUNT", L'N', 1, 9, 1, 10}});
    const std::vector<std::pair<std::wstring, bool>> cases = {
        {L"-250", true}, {L"-0.5", true}, {L"250", false}, {L"0", false}, {L"-0", false}, {L"", false},
    };
    for (std::size_t r = 0; r < cases.size(); ++r) {
        xfSubfileRow* row = subfile->NewRow(static_cast<int>(r) + 1);
        row->SetValue(0, L"-1", false);
        row->SetValue(1, cases[r].first, false);
    }
    Show();
    ASSERT_NE(grid, nullptr);
    const int amount = grid->GetFieldColumn(1);
    const int code = grid->GetFieldColumn(0);
    for (std::size_t r = 0; r < cases.size(); ++r) {
        const QModelIndex index = grid->model()->index(static_cast<int>(r), amount - 1);
        EXPECT_EQ(index.data(kCellNegativeRole).toBool(), cases[r].second) << cases[r].first;
        EXPECT_FALSE(grid->model()->index(static_cast<int>(r), code - 1).data(kCellNegativeRole).toBool());
    }
}

} // namespace
