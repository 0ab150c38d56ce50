// What a screen reader reads of the subfile grid through Qt's table interface: the column headers carry
// the headings as the grid shows them (a group's over the column's own), the row headers the record
// numbers and the attachments mark, the cells the texts shown.
#include "kvGridScreen.h"
#include "xfSubfileRow.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace {

using kvtest::Add;

class AccessibleGrid : public kvtest::GridScreenTest {
protected:
    // The table's child for a header or cell: row -1 is the headings, column -1 the row headings.
    QAccessibleInterface* Child(int row, int column) const {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        const int columns = grid->model()->columnCount() + 1;
        return table != nullptr ? table->child((row + 1) * columns + column + 1) : nullptr;
    }
    std::string Read(int row, int column, QAccessible::Text t = QAccessible::Name) const {
        QAccessibleInterface* child = Child(row, column);
        return child != nullptr ? child->text(t).toStdString() : "<none>";
    }
};

TEST_F(AccessibleGrid, HeadersAndCellsReadAsTheGridShowsThem) {
    MakeSubfile({{L"NET", L'A', 2, 9, 1, 2},
                 {L"GROSS", L'A', 2, 9, 1, 12},
                 {L"ART", L'A', 2, 10, 1, 22},
                 {L"QTY", L'A', 2, 9, 1, 34}});
    Add(*subfile->FindColumnField(L"NET"), 2176, L"Importi//Netto");
    Add(*subfile->FindColumnField(L"GROSS"), 2176, L"Importi//Lordo");
    Add(*subfile->FindColumnField(L"ART"), 2176, L"Codice articolo cliente");
    Add(*subfile->FindColumnField(L"QTY"), 2176, L"Quantita");
    AddRecords(3);
    ASSERT_NE(Show(), nullptr);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    ASSERT_NE(table->tableInterface(), nullptr);

    const struct {
        int row;
        int column;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        // Both levels of a grouped column, the one heading of a column of its own as it is cut.
        {-1, 0, QAccessible::ColumnHeader, "IMPORTI - NETTO"},
        {-1, 1, QAccessible::ColumnHeader, "IMPORTI - LORDO"},
        {-1, 2, QAccessible::ColumnHeader, "CODICE ARTICOLO.."},
        {-1, 3, QAccessible::ColumnHeader, "QUANTITA"},
        {0, -1, QAccessible::RowHeader, "1"},
        {2, -1, QAccessible::RowHeader, "3"},
        {0, 0, QAccessible::Cell, "NET1"},
        {1, 2, QAccessible::Cell, "ART2"},
        {2, 3, QAccessible::Cell, "QTY3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* child = Child(c.row, c.column);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), c.role);
        EXPECT_EQ(child->text(QAccessible::Name).toStdString(), c.name);
    }
    // The table's own cell lookup finds the same texts.
    EXPECT_EQ(table->tableInterface()->cellAt(1, 2)->text(QAccessible::Name).toStdString(), "ART2");
}

TEST_F(AccessibleGrid, TheAttachmentsMarkOfARowHeadingIsRead) {
    MakeSubfile({{L"ART", L'A', 2, 10, 1, 2}});
    AddRecords(2);
    ASSERT_NE(Show(), nullptr);
    EXPECT_EQ(Read(1, -1, QAccessible::Description), "");
    // The attachments check marks the records that have some.
    subfile->GetRow(1)->SetAttachmentMark(1);
    subfile->GetRow(0)->SetAttachmentMark(2);
    EXPECT_EQ(Read(1, -1, QAccessible::Description), "Allegati");
    EXPECT_EQ(Read(0, -1, QAccessible::Description), "");
    EXPECT_EQ(Read(1, -1), "2");
}

} // namespace
