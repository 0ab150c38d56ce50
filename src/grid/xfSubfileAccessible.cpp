// The subfile grid as a screen reader reads it: Qt's table interface asks the item model for the texts of
// the headings and cells, and the model takes them from here, composed as the grid paints them.
#include "xfSubfileControl.h"

#include "xfResourceString.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"

namespace {

// One line of text: a heading painted over several lines is read as one.
QString OneLine(const std::wstring& text) {
    return QString::fromStdWString(text).simplified();
}

} // namespace

QString xfSubfileControl::GetShownColumnHeading(int column) const {
    QStringList parts;
    const auto add = [&parts](const QString& text) {
        if (!text.isEmpty() && !parts.contains(text)) {
            parts.append(text);
        }
    };
    if (m_flat) {
        const std::size_t i = static_cast<std::size_t>(column - 1);
        // A column of its own shows one heading over both rows, a grouped one its group's over its own.
        const bool grouped = column >= 1 && i < m_groupHeadings.size() && !m_groupHeadings[i].bothRows;
        add(OneLine(ComposeCellStyleWithBase(0, column).value));
        if (grouped) {
            add(OneLine(ComposeCellStyleWithBase(1, column).value));
        }
        return parts.join(u" - ");
    }
    // The heading block is laid out as every record's block: each of its rows, a merged cell read once.
    for (int row = 0; row < GetHeadingRows(); ++row) {
        int r = row;
        int c = column;
        if (const std::optional<xfCellRange> range = GetCoveredCellsRowCol(row, column)) {
            r = range->top;
            c = range->left;
        }
        add(OneLine(ComposeCellStyleWithBase(r, c).value));
    }
    return parts.join(u" - ");
}

QString xfSubfileControl::GetShownRowHeading(int row) const {
    return QString::fromStdWString(GetRecordHeading(row));
}

QString xfSubfileControl::GetRowHeadingMarks(int row) const {
    const int record = GetRecordIndex(row, 0);
    if (m_subfile == nullptr || record < 0 || record >= m_subfile->GetRowCount() || GetRecordHeading(row).empty()) {
        return {};
    }
    // The attachments check paints the heading of a record that has attachments red.
    const xfSubfileRow* subfileRow = m_subfile->GetRow(record);
    return subfileRow != nullptr && subfileRow->GetAttachmentMark() == 1
               ? QString::fromStdWString(xfLoadString(57447, L"Allegati"))
               : QString();
}

QString xfSubfileControl::GetShownCellText(int row, int column) const {
    // A merged cell shows the text of its first cell.
    if (const std::optional<xfCellRange> range = GetCoveredCellsRowCol(row, column)) {
        row = range->top;
        column = range->left;
    }
    if (GetCellKind(row, column) != CellKind::Data) {
        return {};
    }
    return QString::fromStdWString(ComposeCellStyle(row, column).value);
}
