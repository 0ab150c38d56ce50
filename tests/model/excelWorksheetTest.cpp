// The BIFF2 worksheet: the bytes it writes for each kind of cell, its growth and its limits.
#include "excelWorksheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The bytes Save writes, through an in-memory stream that Save itself closes.
Bytes Saved(excelWorksheet& sheet) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    // The stream sets buffer and size when it is flushed or closed, so both may be read only after
    // Save has returned. Closing the stream here as well would close it twice.
    sheet.Save(stream);
    Bytes bytes(buffer, buffer + size);
    // The memory of open_memstream belongs to the caller and is released with free, after the
    // bytes have been copied out.
    std::free(buffer);
    return bytes;
}

// Eight bytes, so the first cell record starts at offset 8. The tests that index into the saved
// bytes count on that.
const Bytes kBof = {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00};
const Bytes kEof = {0x0A, 0x00, 0x00, 0x00};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

Bytes Label(int row, int column, const std::string& text) {
    // The 8 covers what stands between the length field and the text: row and column at two bytes
    // each, three zero bytes and the text's length byte. For 255 characters the length is 263, or
    // 0x0107, written low byte first as 07 01.
    const std::size_t length = text.size() + 8;
    Bytes b = {0x04,
               0x00,
               static_cast<unsigned char>(length & 0xFF),
               static_cast<unsigned char>(length >> 8),
               static_cast<unsigned char>(row & 0xFF),
               static_cast<unsigned char>(row >> 8),
               static_cast<unsigned char>(column & 0xFF),
               static_cast<unsigned char>(column >> 8),
               0,
               0,
               0,
               static_cast<unsigned char>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

TEST(excelWorksheet, EmptySheetIsBofAndEof) {
    excelWorksheet sheet;
    // The bytes are spelled out here, so this check does not lean on kBof and kEof, which the
    // other tests compare with.
    EXPECT_EQ(Saved(sheet), (Bytes{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00, 0x0A, 0x00, 0x00, 0x00}));
}

TEST(excelWorksheet, NumbersComeBeforeLabels) {
    excelWorksheet sheet;
    // The label is set first and sits in the earlier row, yet the number is expected first: the
    // kind of record decides the order.
    sheet.Cell(0, 0)->SetLabel("A");
    sheet.Cell(1, 0)->SetNumber(1.5);
    // The length 0x0F counts row, column, three zero bytes and the eight-byte double, 15 in all;
    // with the four header bytes the record takes 19.
    const Bytes number = {0x03, 0x00, 0x0F, 0x00, 0x01, 0x00, 0x00, 0x00, 0,   0,
                          0,    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}; // 1.5, IEEE little-endian
    EXPECT_EQ(Saved(sheet), Concat({kBof, number, Label(0, 0, "A"), kEof}));
}

TEST(excelWorksheet, LabelLengths) {
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    } cases[] = {
        {"empty: n = 0, no text bytes", "", ""},
        {"255 bytes whole", std::string(255, 'x'), std::string(255, 'x')},
        {"300 bytes cut to the first 255", std::string(255, 'a') + std::string(45, 'b'),
         std::string(255, 'a')},
        {"8-bit bytes as they are", "caff\xE8", "caff\xE8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        excelWorksheet sheet;
        sheet.Cell(2, 1)->SetLabel(c.text);
        EXPECT_EQ(Saved(sheet), Concat({kBof, Label(2, 1, c.written), kEof}));
    }
}

TEST(excelWorksheet, LastSetterDecidesTheRecord) {
    excelWorksheet sheet;
    excelCell* cell = sheet.Cell(0, 0);
    cell->SetLabel("text");
    cell->SetNumber(2);
    const Bytes saved = Saved(sheet);
    // 8 + 19 + 4 bytes: one number record and no label. The assertion also guards the index below.
    ASSERT_EQ(saved.size(), kBof.size() + 19 + kEof.size());
    EXPECT_EQ(saved[8], 0x03); // NUMBER
}

TEST(excelWorksheet, CellGrowsRowsAndOnlyTheAskedRow) {
    excelWorksheet sheet;
    ASSERT_NE(sheet.Cell(5, 3), nullptr);
    EXPECT_EQ(sheet.GetRowCount(), 6);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(sheet.GetCellCount(r), 0) << r;
    }
    // Asking for column 3 makes the cells 0 to 3 of that row.
    EXPECT_EQ(sheet.GetCellCount(5), 4);
    // Empty cells write nothing.
    EXPECT_EQ(Saved(sheet), Concat({kBof, kEof}));
}

// Row 70000 cut to 16 bits would be row 4464, a valid place, so the range has to be checked on the
// full int.
TEST(excelWorksheet, PlacesBeyondTheFormatAreRefused) {
    struct Case {
        int row;
        int column;
        bool taken;
    } cases[] = {
        {16383, 255, true}, {16384, 0, false}, {0, 256, false},
        {-1, 0, false},     {0, -1, false},    {70000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        excelWorksheet sheet;
        excelCell* cell = sheet.Cell(c.row, c.column);
        EXPECT_EQ(cell != nullptr, c.taken);
        if (!c.taken) {
            // Nothing grew: a refused place never wraps onto a row the format can hold.
            EXPECT_EQ(sheet.GetRowCount(), 0);
            continue;
        }
        cell->SetLabel("z");
        const Bytes saved = Saved(sheet);
        // The record starts at 8 and its header takes four bytes, so row and column are at 12 to
        // 15: 16383 is 0x3FFF, written FF 3F, and 255 is written FF 00.
        EXPECT_EQ(Bytes(saved.begin() + 12, saved.begin() + 16), (Bytes{0xFF, 0x3F, 0xFF, 0x00}));
    }
}

TEST(excelCell, CopyTakesTheTextOnlyOfALabel) {
    excelCell label;
    label.SetLabel("L");
    const excelCell labelCopy(label);
    ASSERT_TRUE(labelCopy.text.has_value());
    EXPECT_EQ(*labelCopy.text, "L");

    excelCell number;
    number.SetLabel("kept");
    number.SetNumber(3);
    EXPECT_TRUE(number.text.has_value()); // still held by the cell itself
    excelCell assigned;
    assigned.SetLabel("old");
    // Assignment must also drop the text the target held before, or "old" would survive in a
    // number cell.
    assigned = number;
    EXPECT_FALSE(assigned.text.has_value());
    EXPECT_EQ(assigned.type, kExcelCellNumber);
    EXPECT_EQ(assigned.number, 3);
}

} // namespace
