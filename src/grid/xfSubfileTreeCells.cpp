// The tree grid's cells: the tree columns in front of the data (folder pictures and labels, the
// connectors of a grouping, the lines of a level tree), the folder and summary colours and the shading of
// the data rows by their position among the rows shown.
#include "xfFieldModel.h"
#include "xfSubfileCell.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfSubfileRows.h"

namespace {

constexpr int kFolderText = 0x008000;    // dark green (0, 128, 0), as 0x00BBGGRR
constexpr int kSummaryText = 0x0000E0;   // (224, 0, 0)
constexpr int kWhite = 0xFFFFFF;
constexpr int kOddDataRow = 0xC6EEFA;    // (250, 238, 198)
// A level tree draws no pictures for rows deeper than this.
constexpr int kDeepestDrawnLevel = 9;
// Parent walks stop here whatever links a broken tree has.
constexpr int kMaxTreeDepth = 10000;

constexpr int kTreeByFields = 0;
constexpr int kTreeByLevels = 1;

// A static cell of the tree: no value of its own, not edited.
xfCellStyle TreeCell(int bordersOff) {
    xfCellStyle style;
    style.control = kCellControlStatic;
    style.readOnly = true;
    style.hasValue = true;
    style.bordersOff = bordersOff;
    return style;
}

// The label of a grouping's folder: its group cell's text (the group field's own when it has no cell),
// a plain folder's formatted as the field shows its values, a summary folder's as it stands.
std::wstring FolderLabel(const xfSubfileRow& folder) {
    xfFieldModel* main = folder.GetGroupMainField();
    xfSubfileCell* cell = folder.GetGroupCell();
    if (cell == nullptr && main == nullptr) {
        return {};
    }
    const std::wstring text = cell != nullptr ? cell->GetShownText() : main->GetShownText();
    if (folder.IsGenerated() != 0 || main == nullptr) {
        return text;
    }
    std::wstring shown;
    main->FormatForDisplay(shown, text);
    return shown;
}

// Whether a row after this one hangs from the row's nearest ancestor whose level is not above `level`:
// the ancestor's child on the way down to this row then has a next sibling.
bool AncestorHasLaterChild(const xfSubfileRow& row, int level) {
    const xfSubfileRow* child = &row;
    const xfSubfileRow* ancestor = row.GetParent();
    for (int depth = 0; ancestor != nullptr && ancestor->GetLevel() > level && depth < kMaxTreeDepth; ++depth) {
        child = ancestor;
        ancestor = ancestor->GetParent();
    }
    if (ancestor == nullptr) {
        return false;
    }
    const xfSubfileRow* next = child->GetNextSibling();
    return next != nullptr && next->GetParent() == ancestor;
}

} // namespace

xfCellStyle xfSubfileControlEx::ComposeFolderCell(const xfSubfileRow& folder, int /*row*/, int column) const {
    const int level = folder.GetLevel();
    const int groups = GetSubfile()->GetGroupFieldCount();
    const bool summary = folder.IsGenerated() != 0;
    const bool collapsed = folder.IsCollapsed() != 0;
    if (column == level + 1) {
        xfCellStyle style = TreeCell(kBordersOff);
        style.bitmap = summary ? xfTreeBitmap::FolderSum
                               : (collapsed ? xfTreeBitmap::FolderPlus : xfTreeBitmap::FolderMinus);
        return style;
    }
    if (column >= level + 2 && column <= groups + 1) {
        // The label, painted on across the rest of the row; the cell below joins it while the folder
        // shows its rows.
        const bool bottomOff = collapsed || level < groups - 1;
        xfCellStyle style = TreeCell(kBorderLeftOff | kBorderRightOff | kBorderTopOff |
                                     (bottomOff ? kBorderBottomOff : 0));
        style.value = FolderLabel(folder);
        return style;
    }
    if (summary && (collapsed || column <= level)) {
        return TreeCell(kBordersOff);
    }
    // A plain folder's other cells stay empty.
    xfCellStyle style;
    style.hasValue = true;
    style.control = kCellControlStatic;
    style.readOnly = true;
    return style;
}

xfCellStyle xfSubfileControlEx::ComposeGroupConnector(const xfSubfileRow& subfileRow, int /*row*/,
                                                     int column) const {
    const int groups = GetSubfile()->GetGroupFieldCount();
    const bool summary = subfileRow.IsGenerated() != 0;
    // The last tree column keeps its right border as the edge of the tree.
    int off = kBorderLeftOff | kBorderTopOff | kBorderBottomOff;
    if (column < groups || summary) {
        off |= kBorderRightOff;
    }
    xfCellStyle style = TreeCell(off);
    if (column == groups && !summary) {
        style.bitmap = subfileRow.GetNextSibling() != nullptr ? xfTreeBitmap::TeeConn2 : xfTreeBitmap::AngleConn2;
    }
    return style;
}

xfCellStyle xfSubfileControlEx::ComposeLevelCell(const xfSubfileRow& subfileRow, int column) const {
    const int largest = GetSubfile()->GetRows().GetMaximumLevel();
    xfCellStyle style = TreeCell(column == largest + 1 ? kBorderLeftOff | kBorderTopOff | kBorderBottomOff
                                                       : kBordersOff);
    style.background = kWhite;
    const int level = subfileRow.GetLevel();
    const bool hasLevel = m_levelFieldIndex >= 0 && m_levelFieldIndex < subfileRow.GetFieldCount();
    if (!hasLevel || level < 0 || level > kDeepestDrawnLevel) {
        return style;
    }
    const int e = column - 1;
    const bool folder = subfileRow.IsGroupRow() != 0;
    if (folder && e == level) {
        style.bitmap = subfileRow.IsCollapsed() != 0 ? xfTreeBitmap::FolderClose : xfTreeBitmap::FolderOpen;
    } else if (!folder && e >= level) {
        style.bitmap = xfTreeBitmap::HorzConn;
    } else if (e == level - 1) {
        const bool later = folder ? AncestorHasLaterChild(subfileRow, e) : subfileRow.GetNextSibling() != nullptr;
        style.bitmap = later ? xfTreeBitmap::TeeConn3 : xfTreeBitmap::AngleConn3;
    } else if (e < level - 1 && AncestorHasLaterChild(subfileRow, e)) {
        style.bitmap = xfTreeBitmap::VertConn1;
    }
    return style;
}

void xfSubfileControlEx::ShadeByOrdinal(const xfSubfileRow& subfileRow, int index, int column,
                                        xfCellStyle& style) const {
    xfSubfileModelEx* model = GetSubfile();
    const int mode = model->GetRows().GetGroupingMode();
    int shade = -1;
    if (mode == kTreeByLevels && column > m_treeColumnCount) {
        shade = GetShownOrdinal(index) % 2 == 0 ? GetAlternateBackground() : kWhite;
    } else if (mode == kTreeByFields && model->GetGroupFieldCount() > 0) {
        shade = kWhite;
        const bool data = subfileRow.IsGroupRow() == 0 && subfileRow.IsGenerated() == 0;
        if (data && column > model->GetGroupFieldCount() && GetEasyReading() != 0) {
            shade = GetShownOrdinal(index) % 2 == 1 ? kOddDataRow : GetAlternateBackground();
        }
    } else if (mode != kTreeByFields && mode != kTreeByLevels && subfileRow.IsGenerated() != 0) {
        shade = kWhite;
    }
    if (shade < 0) {
        return;
    }
    // Only the plain background gives way: a colour the field's attributes chose stays. Text drawn in
    // the background colour (a hidden value) stays hidden.
    const bool plain = style.background < 0 || style.background == GetDefaultBackground() ||
                       style.background == GetAlternateBackground();
    if (!plain) {
        return;
    }
    if (style.text >= 0 && style.text == style.background) {
        style.text = shade;
    }
    style.background = shade;
}

xfCellStyle xfSubfileControlEx::ComposeCellStyle(int row, int column, bool valueOnly) const {
    xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr || !IsFlat() || column < 1 || row < GetFirstDataRow()) {
        return xfSubfileControl::ComposeCellStyle(row, column, valueOnly);
    }
    const int index = GetRecordIndex(row, column);
    const xfSubfileRow* subfileRow = index >= 0 && index < model->GetRowCount() ? model->GetRow(index) : nullptr;
    if (subfileRow == nullptr) {
        return xfSubfileControl::ComposeCellStyle(row, column, valueOnly);
    }
    const int mode = model->GetRows().GetGroupingMode();
    const int groups = model->GetGroupFieldCount();
    const bool folder = subfileRow->IsGroupRow() != 0;
    const bool summary = subfileRow->IsGenerated() != 0;
    xfCellStyle style;
    if (mode == kTreeByFields && groups > 0 && folder) {
        style = ComposeFolderCell(*subfileRow, row, column);
    } else if (mode == kTreeByFields && groups > 0 && column <= groups) {
        style = ComposeGroupConnector(*subfileRow, row, column);
    } else if (mode == kTreeByLevels && m_treeColumnCount > 0 && column <= m_treeColumnCount) {
        style = ComposeLevelCell(*subfileRow, column);
    } else {
        style = xfSubfileControl::ComposeCellStyle(row, column, valueOnly);
        if (mode == kTreeByFields && groups > 0 && summary) {
            style.bordersOff |= kBorderRightOff;
        }
    }
    if (valueOnly) {
        return style;
    }
    ShadeByOrdinal(*subfileRow, index, column, style);
    if (mode == kTreeByFields && folder && !summary) {
        style.text = kFolderText;
        style.bold = true;
    } else if (summary) {
        style.text = kSummaryText;
    }
    return style;
}

std::optional<xfCellRange> xfSubfileControlEx::GetCoveredCellsRowCol(int row, int column) const {
    xfSubfileModelEx* model = GetSubfile();
    if (model != nullptr && IsFlat() && row >= GetFirstDataRow() && model->GetRows().GetGroupingMode() == kTreeByFields &&
        model->GetGroupFieldCount() > 0) {
        const int index = GetRecordIndex(row, column);
        const xfSubfileRow* subfileRow =
            index >= 0 && index < model->GetRowCount() ? model->GetRow(index) : nullptr;
        if (subfileRow != nullptr && subfileRow->IsGroupRow() != 0) {
            // The label runs from the column after the folder picture to the last column.
            const int first = subfileRow->GetLevel() + 2;
            const int last = GetGridColumnCount();
            if (column >= first && column <= last && first < last) {
                return xfCellRange{row, first, row, last};
            }
            return std::nullopt;
        }
    }
    return xfSubfileControl::GetCoveredCellsRowCol(row, column);
}
