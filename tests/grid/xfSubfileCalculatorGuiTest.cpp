// The calculator of a grid's numeric input cell: Alt+X on the current cell opens it, and the result goes
// into that cell's record, marked changed, as a typed value would; other cells open nothing.
#include "kvGridScreen.h"
#include "xfCalcolatrice.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class GridCalculator : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        xfCalcolatrice::SetBeepHook([this] { ++beeps; });
        MakeSubfile({{L"CODE", L'A', 1, 6, 1, 2}, {L"QTY", L'N', 1, 7, 1, 10}, {L"NOTE", L'N', 2, 7, 1, 20}});
        subfile->FindColumnField(L"QTY")->SetLength(7);
        subfile->FindColumnField(L"NOTE")->SetLength(7);
        AddRecords(2);
        ASSERT_NE(Show(), nullptr);
    }
    void TearDown() override {
        xfCalcolatrice::SetBeepHook(nullptr);
        GridScreenTest::TearDown();
    }
    // Alt+X on the cell of the second record's field; the calculator it opened.
    xfCalcolatrice* Open(const wchar_t* name) {
        int column = -1;
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                column = grid->GetFieldColumn(i);
            }
        }
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, column - 1));
        QTest::keyClick(grid, Qt::Key_X, Qt::AltModifier);
        return dynamic_cast<xfCalcolatrice*>(QApplication::activePopupWidget());
    }
    int beeps = 0;
};

TEST_F(GridCalculator, TheResultOfACellReachesItsRowMarkedChanged) {
    xfCalcolatrice* calculator = Open(L"QTY");
    ASSERT_NE(calculator, nullptr);
    QTest::keyClicks(calculator, "12+30");
    QTest::keyClick(calculator, Qt::Key_Return);
    const xfSubfileRow* second = subfile->GetRow(1);
    EXPECT_EQ(subfile->GetRowCellField(1, 1)->GetNumber(), 42.0);
    EXPECT_EQ(second->GetChangeCode(), L'C');
    // The first record is left as it was.
    EXPECT_EQ(subfile->GetRow(0)->GetChangeCode(), L' ');
    EXPECT_EQ(beeps, 0);

    // Neither a text cell nor a numeric output cell has a calculator.
    EXPECT_EQ(Open(L"CODE"), nullptr);
    EXPECT_EQ(Open(L"NOTE"), nullptr);
}

} // namespace
