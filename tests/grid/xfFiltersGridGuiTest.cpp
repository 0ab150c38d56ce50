// The filter pane above a subfile grid: 49 rows of filter cells in the grid's columns, typed text
// upper-cased where the field takes no lower case, Tab on to the grid at the same column, the two panes
// scrolled sideways together, and the drop-down list of a cell's column values.
#include "kvGridScreen.h"
#include "xfFiltersGrid.h"
#include "xfSplitterControl.h"
#include "xfSubfileControlEx.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include "kvScreenshot.h"

namespace {

class FilterPane : public kvtest::GridScreenTest {
protected:
    void ShowSales(int records = 4) {
        MakeSubfile({{L"REGION", L'A', 1, 10, 1, 2},
                     {L"CUSTNAME", L'A', 2, 30, 1, 13},
                     {L"AMOUNT", L'N', 1, 9, 1, 45},
                     {L"NOTE", L'A', 2, 40, 1, 56}});
        const wchar_t* regions[] = {L"NORD", L"SUD", L"Centro", L"NORD"};
        for (int r = 0; r < records; ++r) {
            xfSubfileRow* row = subfile->NewRow(r + 1);
            row->SetFieldValue(row->FindField(L"REGION"), regions[r % 4], false);
            row->SetFieldValue(row->FindField(L"CUSTNAME"), L"Cliente " + std::to_wstring(r + 1), false);
            row->SetFieldValue(row->FindField(L"AMOUNT"), std::to_wstring((r + 1) * 100), false);
        }
        Show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        QCoreApplication::processEvents();
        splitter = grid != nullptr ? dynamic_cast<xfSplitterControl*>(grid->parentWidget()) : nullptr;
        ASSERT_NE(splitter, nullptr);
        filters = splitter->GetFiltersGrid();
        ASSERT_NE(filters, nullptr);
    }
    [[nodiscard]] int ColumnOf(const wchar_t* name) const {
        for (int c = 1; c <= grid->GetGridColumnCount(); ++c) {
            if (const xfFieldModel* field = xfGridColumnField(*grid, c); field != nullptr && field->GetName() == name) {
                return c;
            }
        }
        return -1;
    }
    // Alt+F from the grid at that column: the pane open with the focus in its first filter cell there.
    void OpenAt(int column) {
        grid->setFocus();
        grid->SetCurrentCell(grid->GetFirstDataRow(), column);
        QCoreApplication::processEvents();
        QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
        QCoreApplication::processEvents();
    }
    // Each key to the widget that has the focus then: the first key opens the cell's editor.
    void Type(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QCoreApplication::processEvents();
        }
    }

    xfSplitterControl* splitter = nullptr;
    xfFiltersGrid* filters = nullptr;
};

TEST_F(FilterPane, FortyNineRowsOfTheGridsColumnsTakeFilters) {
    ShowSales();
    EXPECT_EQ(filters->GetGridColumnCount(), grid->GetGridColumnCount());
    EXPECT_EQ(filters->model()->rowCount(), 49);
    EXPECT_EQ(filters->GetFilterRowCount(), xfFiltersGrid::kFilterRowCount);
    EXPECT_EQ(filters->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(filters->verticalHeader()->defaultSectionSize(), 20);
    const int region = ColumnOf(L"REGION");
    ASSERT_GE(region, 1);
    const struct {
        int row;
        bool fillable;
    } cases[] = {{1, false}, {2, true}, {26, true}, {50, true}, {51, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(filters->OnCellModified(c.row, region, L"X"), c.fillable);
        EXPECT_EQ(filters->GetCellText(c.row, region), c.fillable ? L"X" : L"");
    }
    // The columns are the grid's, at the grid's widths.
    for (int c = 0; c < grid->GetGridColumnCount(); ++c) {
        EXPECT_EQ(filters->columnWidth(c), grid->columnWidth(c)) << c;
    }
}

TEST_F(FilterPane, TypedTextIsUpperCasedWhereTheFieldTakesNoLowerCaseAndTabGoesToTheGrid) {
    ShowSales();
    const struct {
        const wchar_t* field;
        const char* typed;
        const wchar_t* stored;
    } cases[] = {
        {L"REGION", "rossi", L"ROSSI"},      // an input field without CHECK(LC)
        {L"CUSTNAME", "Rossi", L"Rossi"},    // an output field keeps what was typed
        {L"AMOUNT", ">= 10", L">= 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int column = ColumnOf(c.field);
        ASSERT_GE(column, 1);
        OpenAt(column);
        ASSERT_EQ(QApplication::focusWidget(), filters);
        Type(QString::fromLatin1(c.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(filters->GetCellText(xfFiltersGrid::kFirstFilterRow, column), c.stored);
        // Tab took the focus to the grid, at the same column.
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(grid->GetCurrentCell().second, column);
        QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
        QCoreApplication::processEvents();
    }
    // Tab with nothing typed, the cell not in editing, goes to the grid too.
    const int column = ColumnOf(L"AMOUNT");
    OpenAt(column);
    ASSERT_EQ(QApplication::focusWidget(), filters);
    QTest::keyClick(filters, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->GetCurrentCell().second, column);
    QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
    QCoreApplication::processEvents();
    // The filled row names its fields for the grid's red headings.
    filters->BuildFilterList();
    EXPECT_TRUE(grid->IsFilteredField(L"REGION"));
    EXPECT_TRUE(grid->IsFilteredField(L"AMOUNT"));
    EXPECT_FALSE(grid->IsFilteredField(L"NOTE"));
    EXPECT_FALSE(filters->IsFilterChanged());
}

TEST_F(FilterPane, AFilterTypedIntoANarrowColumnShowsWholeAndReplacesWhatTheCellHeld) {
    ShowSales();
    const int region = ColumnOf(L"REGION");
    ASSERT_GE(region, 1);
    // The column as narrow as a grouping column (five characters) for a field of ten.
    const int narrow = grid->fontMetrics().horizontalAdvance(QString(5, QLatin1Char('W')));
    grid->horizontalHeader()->resizeSection(region - 1, narrow);
    QCoreApplication::processEvents();
    ASSERT_EQ(filters->columnWidth(region - 1), narrow);
    const struct {
        const char* typed;
        const wchar_t* stored;
    } cases[] = {
        {"NORD", L"NORD"},
        // Typed on the cell that holds NORD: the new filter in its place, not NORDSUD.
        {"SUD", L"SUD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        OpenAt(region);
        ASSERT_EQ(QApplication::focusWidget(), filters);
        Type(QString::fromLatin1(c.typed));
        auto* editor = dynamic_cast<xfFiltersGridComboControl*>(filters->indexWidget(filters->currentIndex()));
        ASSERT_NE(editor, nullptr);
        QLineEdit* line = editor->lineEdit();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QString::fromLatin1(c.typed));
        // Everything typed is in sight: nothing scrolled out at the left, the cursor after the whole text.
        EXPECT_GE(line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(),
                  line->fontMetrics().horizontalAdvance(line->text()));
        // Room for as many characters as the field holds, never less than the cell, inside the pane.
        EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(QString(10, QLatin1Char('X'))));
        EXPECT_GE(editor->width(), filters->visualRect(filters->currentIndex()).width());
        EXPECT_GE(editor->geometry().left(), 0);
        EXPECT_LE(editor->geometry().right(), filters->viewport()->width())
            << editor->geometry().x() << "+" << editor->geometry().width();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(filters->GetCellText(xfFiltersGrid::kFirstFilterRow, region), c.stored);
        QTest::keyClick(grid, Qt::Key_F, Qt::AltModifier);
        QCoreApplication::processEvents();
    }
    // A cell at the pane's right edge: its widened editor moves left to stay in the pane.
    window->resize(360, 400);
    splitter->resize(340, 300);
    QCoreApplication::processEvents();
    const QRect atEdge(filters->viewport()->width() - narrow, 0, narrow, xfFiltersGrid::kRowHeight);
    xfFiltersGridComboControl combo(filters);
    const QRect place = filters->GetEditorPlace(atEdge, region, combo);
    EXPECT_GT(place.width(), narrow);
    EXPECT_EQ(place.right(), atEdge.right());
}

TEST_F(FilterPane, ASidewaysScrollOfEitherPaneKeepsBothAligned) {
    ShowSales();
    window->resize(360, 400);
    splitter->resize(340, 300);
    splitter->SetFilterAreaHeight(60);
    QCoreApplication::processEvents();
    QScrollBar* gridBar = grid->horizontalScrollBar();
    ASSERT_GT(gridBar->maximum(), 0) << "the grid must be wider than its window";
    const int last = grid->GetGridColumnCount();
    // The grid scrolled: the pane follows.
    gridBar->setValue(gridBar->maximum() / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(filters->horizontalScrollBar()->value(), gridBar->value());
    for (int c = 0; c < last; ++c) {
        EXPECT_EQ(filters->columnViewportPosition(c), grid->columnViewportPosition(c)) << c;
    }
    // The pane's current cell went back to the first column: the grid follows.
    filters->setFocus();
    filters->SetCurrentCell(xfFiltersGrid::kFirstFilterRow, 1);
    filters->scrollTo(filters->model()->index(0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(gridBar->value(), filters->horizontalScrollBar()->value());
    EXPECT_EQ(filters->columnViewportPosition(0), grid->columnViewportPosition(0));
}

TEST_F(FilterPane, TheListOffersABlankAndTheColumnsValuesFormattedAndStaysOnTheScreen) {
    ShowSales();
    const int region = ColumnOf(L"REGION");
    const int amount = ColumnOf(L"AMOUNT");
    xfFiltersGridComboControl combo(filters);
    combo.SetCell(filters, region);
    EXPECT_EQ(combo.FillList(), 4);
    EXPECT_EQ(combo.GetListLines(),
              (QStringList{QStringLiteral(" "), QStringLiteral("NORD"), QStringLiteral("SUD"), QStringLiteral("Centro"),
                           QStringLiteral("NORD")}));
    // The cell's text picks its line: the same text, else the first it begins.
    combo.setEditText(QStringLiteral("SU"));
    combo.FillList();
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("SU"));
    // A numeric column's values as the grid shows them.
    combo.SetCell(filters, amount);
    combo.setEditText({});
    combo.FillList();
    QStringList shown;
    for (int r = 0; r < 4; ++r) {
        shown << QString::fromStdWString(grid->GetCellText(grid->GetFirstDataRow() + r, amount)).trimmed();
    }
    QStringList listed = combo.GetListLines().mid(1);
    for (QString& line : listed) {
        line = line.trimmed();
    }
    EXPECT_EQ(listed, shown);

    // Opened in the pane's cell: below it, at least 100 pixels wide, inside the work area.
    OpenAt(region);
    splitter->SetFilterAreaHeight(80);
    filters->edit(filters->currentIndex());
    QCoreApplication::processEvents();
    auto* editor = dynamic_cast<xfFiltersGridComboControl*>(filters->indexWidget(filters->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->showPopup();
    QCoreApplication::processEvents();
    QWidget* popup = editor->view()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_GE(popup->width(), 100);
    const QRect area = editor->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(popup->geometry())) << popup->geometry().x() << "," << popup->geometry().y();
    EXPECT_EQ(editor->GetListLines().value(0), QStringLiteral(" "));
    QPixmap shot = window->grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    QDir().mkpath(QStringLiteral(KV_BUILD_DIR));
    EXPECT_TRUE(shot.save(kvtest::ScreenshotPath("filter-combo-open.png")));
    // A line picked becomes the cell's text.
    editor->hidePopup();
    editor->setCurrentIndex(2);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(filters->GetCellText(xfFiltersGrid::kFirstFilterRow, region), L"SUD");
}

TEST_F(FilterPane, ThePaneWithTwoFilterRowsAsTheUserSeesIt) {
    ShowSales();
    splitter->SetFilterAreaHeight(70);
    const int region = ColumnOf(L"REGION");
    const int amount = ColumnOf(L"AMOUNT");
    filters->OnCellModified(2, region, L"NORD");
    filters->OnCellModified(2, amount, L"> 100");
    filters->OnCellModified(3, region, L"SUD OR CENTRO");
    filters->BuildFilterList();
    QCoreApplication::processEvents();
    grid->viewport()->update();
    grid->horizontalHeader()->viewport()->update();
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->IsFilteredField(L"REGION"));
    QDir().mkpath(QStringLiteral(KV_BUILD_DIR));
    EXPECT_TRUE(splitter->grab().save(kvtest::ScreenshotPath("filter-pane.png")));
}

} // namespace
