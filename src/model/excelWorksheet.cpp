// The BIFF2 worksheet: cells collected in rows, written record by record.
#include "excelWorksheet.h"

#include "xfTrace.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Takes the low 8 bits, so callers can pass a wider int unmasked. With a null file, whether given
// so or left by Close, the byte is dropped silently.
void excelWriter::WriteByte(int value) {
    if (m_file != nullptr) {
        std::fputc(value & 0xFF, m_file);
    }
}

// Two bytes, low one first: 0x0209 goes out as 09 02. Bits above the sixteenth are lost, which is
// why Cell bounds rows and columns beforehand.
void excelWriter::WriteWord(int value) {
    WriteByte(value);
    WriteByte(value >> 8);
}

void excelWriter::WriteDouble(double value) {
    // Shifting the bit pattern instead of copying memory keeps the file's byte order independent
    // of the machine's: 1.0 is 0x3FF0000000000000 and goes out as six zero bytes, then F0, 3F.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        WriteByte(static_cast<int>((bits >> (8 * i)) & 0xFF));
    }
}

// The length counts the body only, not these four header bytes. It must equal what the caller
// writes next, or a reader loses its place at the following record.
void excelWriter::WriteRecordHeader(int record, int length) {
    WriteWord(record);
    WriteWord(length);
}

void excelWriter::Close() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void excelValueAttributes::WriteAttributes(excelWriter& writer) const {
    writer.WriteWord(row);
    writer.WriteWord(column);
    for (const std::uint8_t a : attributes) {
        writer.WriteByte(a);
    }
}

void excelBOF::Write(excelWriter& writer) const {
    writer.WriteRecordHeader(kBiffRecordBof, 4);
    writer.WriteWord(version);
    writer.WriteWord(documentType);
}

void excelNUMBER::Write(excelWriter& writer) const {
    // 15 is the cell part of 7 bytes (row 2, column 2, attributes 3) plus the 8 of the double.
    writer.WriteRecordHeader(kBiffRecordNumber, 15);
    WriteAttributes(writer);
    writer.WriteDouble(value);
}

void excelLABEL::SetText(std::string_view source) {
    // A 300-byte text gives length 255, so the terminating zero lands at text[255], inside the
    // 257-byte buffer.
    length = std::min(source.size(), kBiffLabelLimit);
    std::memcpy(text, source.data(), length);
    text[length] = '\0';
}

void excelLABEL::Write(excelWriter& writer) const {
    // The 8 is the 7-byte cell part plus the length byte below; "abc" makes a body of 11. The
    // limit of 255 keeps the length within that one byte.
    writer.WriteRecordHeader(kBiffRecordLabel, static_cast<int>(length) + 8);
    WriteAttributes(writer);
    writer.WriteByte(static_cast<int>(length));
    for (std::size_t i = 0; i < length; ++i) {
        writer.WriteByte(static_cast<unsigned char>(text[i]));
    }
}

excelCell::excelCell(const excelCell& other)
    : row(other.row), column(other.column), number(other.number), type(other.type) {
    std::copy(std::begin(other.attributes), std::end(other.attributes), attributes);
    if (other.type == kExcelCellLabel) {
        text = other.text;
    }
}

excelCell& excelCell::operator=(const excelCell& other) {
    if (this != &other) {
        row = other.row;
        column = other.column;
        std::copy(std::begin(other.attributes), std::end(other.attributes), attributes);
        number = other.number;
        type = other.type;
        // A source that is not a label also clears the text this cell held before.
        text = other.type == kExcelCellLabel ? other.text : std::nullopt;
    }
    return *this;
}

void excelCell::SetNumber(double value) {
    number = value;
    type = kExcelCellNumber;
}

void excelCell::SetLabel(std::string_view value) {
    text = std::string(value);
    type = kExcelCellLabel;
}

void excelCell::Write(excelWriter& writer) const {
    if (type == kExcelCellNumber) {
        excelNUMBER record;
        record.row = row;
        record.column = column;
        std::copy(std::begin(attributes), std::end(attributes), record.attributes);
        record.value = number;
        record.Write(writer);
    } else if (type == kExcelCellLabel) {
        excelLABEL record;
        record.row = row;
        record.column = column;
        std::copy(std::begin(attributes), std::end(attributes), record.attributes);
        // A cell typed as label but without text becomes a label of length 0.
        record.SetText(text ? std::string_view(*text) : std::string_view());
        record.Write(writer);
    }
}

excelCell* excelWorksheet::Cell(int row, int column) {
    if (row < 0 || row >= kBiffRowLimit || column < 0 || column >= kBiffColumnLimit) {
        // Traced once per sheet: an export past the limits would otherwise trace every cell it drops.
        if (!m_refusalTraced) {
            m_refusalTraced = true;
            xfTraceFormat(L"excelWorksheet::Cell: row %d column %d lies beyond the %d rows and %d columns of "
                          L"the worksheet format, not written",
                          row, column, kBiffRowLimit, kBiffColumnLimit);
        }
        return nullptr;
    }
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    // Rows and cells only grow. On an empty sheet, Cell(5, 2) makes six rows, the first five
    // without cells, and three cells in the last. Either resize may move existing cells in memory.
    if (m_rows.size() < r + 1) {
        m_rows.resize(r + 1);
    }
    std::vector<excelCell>& cells = m_rows[r];
    if (cells.size() < c + 1) {
        cells.resize(c + 1);
    }
    return &cells[c];
}

void excelWorksheet::Save(std::FILE* file) {
    excelWriter writer(file);
    excelBOF().Write(writer);
    // One pass for the number cells, then one for the label cells.
    for (const int type : {kExcelCellNumber, kExcelCellLabel}) {
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            for (std::size_t c = 0; c < m_rows[r].size(); ++c) {
                excelCell& cell = m_rows[r][c];
                if (cell.type == type) {
                    // The place in the vectors decides: a row or column set on the cell from
                    // outside is overwritten here.
                    cell.row = static_cast<int>(r);
                    cell.column = static_cast<int>(c);
                    cell.Write(writer);
                }
            }
        }
    }
    writer.WriteRecordHeader(kBiffRecordEof, 0);
    // excelWriter has no destructor that closes, so this call is needed. The caller must not use
    // or close the file afterwards.
    writer.Close();
}
