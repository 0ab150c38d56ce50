// The workbook of an interactive SQL result with rows: headings in the first row, numbers of numeric
// columns as number cells, everything else as labels, and the downloaded file gone afterwards.
#include "kvTestSupport.h"
#include "xfObjectURLHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Row and column stay -1 for records that are not cells, and the text is filled for labels only.
// Numbers are told by type and place; their value is not kept.
struct Record {
    int type;
    int row;
    int column;
    std::string text; // a label's bytes
};

// Reads two bytes, low byte first: 0x0A 0x00 gives 10. The casts keep a byte from 0x80 up from
// turning negative. The caller must make sure that both bytes exist.
int Word(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The records of a BIFF2 sheet between BOF and EOF.
std::vector<Record> Records(const std::string& bytes) {
    std::vector<Record> records;
    // A record is a four-byte header, type and then body length, followed by the body. The
    // condition guarantees a whole header before Word reads it.
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        const int type = Word(bytes, at);
        const int length = Word(bytes, at + 2);
        // A body that runs past the end stops the walk without adding the record, so the check for
        // the closing record in the test fails on a truncated file.
        if (at + 4 + static_cast<std::size_t>(length) > bytes.size()) {
            break;
        }
        Record r{type, -1, -1, {}};
        if (type == 0x03 || type == 0x04) {
            r.row = Word(bytes, at + 4);
            r.column = Word(bytes, at + 6);
        }
        if (type == 0x04) {
            // In the body of a label the text length is byte 7 and the text starts at byte 8,
            // after row, column and three attribute bytes. For "Vite" the length byte is 4.
            r.text = bytes.substr(at + 4 + 8, static_cast<unsigned char>(bytes[at + 4 + 7]));
        }
        records.push_back(r);
        at += 4 + static_cast<std::size_t>(length);
    }
    return records;
}

TEST(ServiceResultExport, RowsBecomeCellsOfTheirKind) {
    kvtest::ScratchFolder scratch;
    const fs::path downloaded = scratch.path() / "result.xml";
    kvtest::WriteFile(downloaded, R"(<?xml version="1.0" encoding="UTF-8"?>
<DOCUMENT><QUERY><TEXT>SELECT PRICE, DESCR FROM ITEMS</TEXT>
<DIAGNOSTICS><SQLCODE>0</SQLCODE></DIAGNOSTICS>
<DDS><RECORD><FIELD n="PRICE" t="decimal" db="9" dp="2" tag="Prezzo"/><FIELD n="DESCR" t="char" db="20" tag="Descrizione"/></RECORD></DDS>
<RECORDS><RECORD><A>12.50</A><B>Vite</B></RECORD><RECORD><A>7</A><B>Dado</B></RECORD></RECORDS>
</QUERY></DOCUMENT>)");
    const fs::path target = scratch.path() / "result.xls";
    xfExportServiceResultToBiff(target, downloaded);
    EXPECT_FALSE(fs::exists(downloaded));

    const std::vector<Record> records = Records(kvtest::ReadFile(target));
    ASSERT_GE(records.size(), 2u);
    // Records also returns the opening and the closing record, so the first and last types prove
    // that the sheet is complete.
    EXPECT_EQ(records.front().type, 0x09);
    EXPECT_EQ(records.back().type, 0x0A);
    std::vector<std::tuple<int, int, int>> cells;
    std::vector<std::string> texts;
    for (const Record& r : records) {
        if (r.type == 0x03 || r.type == 0x04) {
            cells.emplace_back(r.type, r.row, r.column);
        }
        // Row 0 holds the headings, whose places are checked through cells but whose texts are
        // left out here.
        if (r.type == 0x04 && r.row > 0) {
            texts.push_back(r.text);
        }
    }
    // Two rows of two columns and a heading row give six cells. The comparison depends on order:
    // the number cells come first in the sheet, then the labels row by row.
    const std::vector<std::tuple<int, int, int>> expected = {{0x03, 1, 0}, {0x03, 2, 0}, {0x04, 0, 0},
                                                             {0x04, 0, 1}, {0x04, 1, 1}, {0x04, 2, 1}};
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(texts, (std::vector<std::string>{"Vite", "Dado"}));
}

TEST(ServiceResultExport, AnUnreadableResultLeavesAnEmptySheet) {
    kvtest::ScratchFolder scratch;
    const fs::path downloaded = scratch.path() / "result.xml";
    kvtest::WriteFile(downloaded, "<not xml");
    const fs::path target = scratch.path() / "result.xls";
    xfExportServiceResultToBiff(target, downloaded);
    // An empty sheet is a BIFF2 opening record of 4 + 4 bytes and a closing record of 4 bytes
    // without a body, 12 in all.
    EXPECT_EQ(kvtest::ReadFile(target).size(), 12u);
    EXPECT_FALSE(fs::exists(downloaded));
}

} // namespace
