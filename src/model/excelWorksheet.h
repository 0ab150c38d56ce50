#pragma once
// A worksheet of our own making in the Excel 2.x (BIFF2) record format, for exports that cannot rely on a
// spreadsheet program: the cells are collected in memory, then written as a beginning-of-file record, the
// number cells, the label cells and an end-of-file record. Texts are 8-bit (the ANSI code page, CP1252):
// converting them is the caller's.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a BIFF2 sheet can address: a row is one word below 16,384, a column one below 256. A cell beyond
// either is refused (and traced) rather than written with a row word that wraps onto another row.
inline constexpr int kBiffRowLimit = 16384;
inline constexpr int kBiffColumnLimit = 256;
// A label holds at most this many bytes; a longer text is cut.
inline constexpr std::size_t kBiffLabelLimit = 255;

// Record numbers of the format.
inline constexpr int kBiffRecordNumber = 0x0003;
inline constexpr int kBiffRecordLabel = 0x0004;
inline constexpr int kBiffRecordBof = 0x0009;
inline constexpr int kBiffRecordEof = 0x000A;

// Writes the values of the records to a file opened for binary writing ("wb"); every multi-byte value
// low byte first. Write errors are not detected: a short file is the caller's to notice.
class excelWriter {
public:
    explicit excelWriter(std::FILE* file) : m_file(file) {}
    void WriteByte(int value);
    void WriteWord(int value);
    // The 8 bytes of an IEEE 754 double, little-endian.
    void WriteDouble(double value);
    void WriteRecordHeader(int record, int length);
    // Closes the file; it is closed once only.
    void Close();

private:
    std::FILE* m_file;
};

// A record that knows how to write itself.
class BIFFRecord {
public:
    virtual ~BIFFRecord() = default;
    virtual void Write(excelWriter& writer) const = 0;
};

// The cell part shared by the two cell records: row, column and three attribute bytes (always 0).
struct excelValueAttributes {
    int row = 0;
    int column = 0;
    std::uint8_t attributes[3] = {0, 0, 0};
    void WriteAttributes(excelWriter& writer) const;
};

// Version 2, document type worksheet.
class excelBOF : public BIFFRecord {
public:
    void Write(excelWriter& writer) const override;
    int version = 2;
    int documentType = 0x0010;
};

class excelNUMBER : public BIFFRecord, public excelValueAttributes {
public:
    void Write(excelWriter& writer) const override;
    double value = 0;
};

// The text buffer holds 256 characters and a terminating zero; at most 255 are written.
class excelLABEL : public BIFFRecord, public excelValueAttributes {
public:
    // The text's first 255 bytes.
    void SetText(std::string_view text);
    void Write(excelWriter& writer) const override;
    char text[257] = {};
    std::size_t length = 0;
};

// Cell types.
inline constexpr int kExcelCellEmpty = 0;
inline constexpr int kExcelCellNumber = 1;
inline constexpr int kExcelCellLabel = 2;

// One cell: empty, a number or a label (8-bit text).
class excelCell {
public:
    excelCell() = default;
    // The text goes with a copy only when the source is a label.
    excelCell(const excelCell& other);
    excelCell& operator=(const excelCell& other);
    excelCell(excelCell&&) noexcept = default;
    excelCell& operator=(excelCell&&) noexcept = default;

    // A number; a text already held stays held.
    void SetNumber(double value);
    // A label of the cell's own copy of the text.
    void SetLabel(std::string_view text);
    // As a NUMBER or LABEL record, by type; an empty cell writes nothing.
    void Write(excelWriter& writer) const;

    int row = 0;
    int column = 0;
    std::uint8_t attributes[3] = {0, 0, 0};
    std::optional<std::string> text;
    double number = 0;
    int type = kExcelCellEmpty;
};

class excelWorksheet {
public:
    excelWorksheet() = default;

    // The cell at that place; rows are appended until the sheet has row + 1, and cells to that row until
    // it has column + 1. None (traced) for a place the format cannot address: below 0, or at
    // kBiffRowLimit rows or kBiffColumnLimit columns and beyond. The pointer holds until the next call.
    excelCell* Cell(int row, int column);
    // BOF, every number cell, every label cell (rows in order, columns in order within a row), EOF; the
    // file is closed in any case.
    void Save(std::FILE* file);

    [[nodiscard]] int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] int GetCellCount(int row) const {
        return row >= 0 && row < GetRowCount()
                   ? static_cast<int>(m_rows[static_cast<std::size_t>(row)].size())
                   : 0;
    }

private:
    std::vector<std::vector<excelCell>> m_rows;
    bool m_refusalTraced = false;
};
