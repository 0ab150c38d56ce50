// The grid's options, double clicks and column moves: an option value put into every selected record, a
// row heading's double click that puts the first option value and presses Enter, a cell's double click that
// runs the object its text names (only through the environment's object execution and its safeguards),
// and dragged columns, refused where the session or the locked columns forbid it and otherwise saved with
// their widths.
#include "xfSubfileControl.h"

#include "xfFieldModel.h"
#include "xfJobModel.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include <algorithm>
#include <set>
#include <utility>

namespace {

// The print list's display file: its cells call up spool files.
constexpr const wchar_t* kPrintListFile = L"KVPRTD";

// The wait cursor for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A record the host holds: a folder or total row of the tree is the grid's own.
xfSubfileRow* HostRecord(xfSubfileModelEx& subfile, int record) {
    xfSubfileRow* row = record >= 0 && record < subfile.GetRowCount() ? subfile.GetRow(record) : nullptr;
    return row != nullptr && row->IsGenerated() == 0 ? row : nullptr;
}

} // namespace

void xfSubfileControl::ConnectOptionHooks() {
    QObject::connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
                     [this](int section) { (void)OnDblClkCell(GridRowOfView(section), 0); });
}

void xfSubfileControl::SetOptionField(std::wstring name, std::vector<std::wstring> values) {
    m_optionField = std::move(name);
    m_optionValues = std::move(values);
}

// ---------------------------------------------------------------------------
// Options

void xfSubfileControl::SetOptionOnSelectedRows(const std::wstring& value) {
    if (m_subfile == nullptr || selectionModel() == nullptr) {
        return;
    }
    // Without a field of its own the grid puts options into the subfile's code field (keyword 2177).
    const std::wstring optionField = !m_optionField.empty() ? m_optionField : m_subfile->GetCodeFieldName();
    const xfFieldModel* rules = optionField.empty() ? nullptr : m_subfile->FindColumnField(optionField);
    if (rules == nullptr) {
        return;
    }
    // Each selected record once, however many of its cells are selected.
    std::set<int> records;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        records.insert(GetRecordIndex(GridRowOfView(index.row()), 1));
    }
    bool stored = false;
    for (const int record : records) {
        xfSubfileRow* row = HostRecord(*m_subfile, record);
        if (row == nullptr || xfConditionInForce(*rules, xfDisplayAttr::Protect, *row)) {
            continue;
        }
        if (xfFieldModel* field = row->FindField(optionField)) {
            row->SetFieldValue(field, value, true);
            stored = true;
        }
    }
    // Cells are composed from the records at every paint: the values show at once.
    if (stored) {
        viewport()->update();
    }
}

// ---------------------------------------------------------------------------
// Double click

void xfSubfileControl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index =
        event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    if (index.isValid() && OnDblClkCell(GridRowOfView(index.row()), index.column() + 1) != 0) {
        event->accept();
        return;
    }
    xfGridWnd::mouseDoubleClickEvent(event);
}

int xfSubfileControl::OnDblClkCell(int row, int column) {
    if (m_subfile == nullptr || row < 0 || column < 0) {
        return 0;
    }
    const WaitCursor wait;
    const int record = GetRecordIndex(row, std::max(column, 1));
    if (record >= 0) {
        m_clickedRecord = record + 1;
        m_clickedTopRecord = std::max(GetRecordIndex(GetTopRow(), 1), 0) + 1;
    }
    xfSubfileRow* subfileRow = HostRecord(*m_subfile, record);
    if (subfileRow == nullptr) {
        return 0;
    }

    if (column == 0) {
        // The row heading: the first option value into the record's option cell, then Enter for the form.
        const xfFieldModel* rules = m_optionField.empty() ? nullptr : m_subfile->FindColumnField(m_optionField);
        xfFieldModel* option = rules != nullptr ? subfileRow->FindField(m_optionField) : nullptr;
        if (option == nullptr) {
            return 0;
        }
        if (!xfConditionInForce(*rules, xfDisplayAttr::Protect, *subfileRow)) {
            const std::vector<std::wstring>& listed = rules->GetValueList();
            const std::wstring value = !m_optionValues.empty() ? m_optionValues.front()
                                       : !listed.empty()       ? listed.front()
                                                               : std::wstring();
            if (!value.empty()) {
                subfileRow->SetFieldValue(option, value, true);
                viewport()->update();
                (void)PressEnter();
            }
        }
        return 1;
    }

    // A data cell: its text (or the text keyword 2202 builds for the record) names an object.
    xfFieldModel* cell = GetCellField(row, column);
    const xfFieldModel* rules = GetColumnFieldAt(GetCellFieldIndex(row, column));
    if (rules == nullptr) {
        rules = cell;
    }
    if (rules == nullptr) {
        return 0;
    }
    std::wstring text;
    if (rules->FindAttribute(kKeywordReferencedField) != nullptr) {
        (void)rules->GetReferencedFieldValue(text, record);
    } else if (cell != nullptr) {
        text = cell->GetShownText();
    }
    if (text.empty()) {
        return 0;
    }
    const xfFormatHeader& header = xfScreenHeader(*m_subfile);
    if (header.displayFileName == kPrintListFile && text.starts_with(L"CALL")) {
        std::replace(text.begin(), text.end(), L'\\', L'/');
        ShowSpoolFile(text, 1);
        return 1;
    }
    // The text runs only as an object reference, with the object execution's own checks.
    if (auto* environment = dynamic_cast<za400UIEnvironmentControl*>(xfGetEnvironment())) {
        (void)environment->ExecuteObject(text, m_subfile);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Column moves

bool xfSubfileControl::AllowsColumnMoves() {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    return environment == nullptr || environment->GetSessionConfig().KVCSCOL != 0;
}

int xfSubfileControl::OnMoveColumns(int first, int last, int destination, int /*flags*/) {
    if (!AllowsColumnMoves() || m_subfile == nullptr || first < 1 || last < first) {
        return 0;
    }
    const auto columnField = [this](int column) {
        return GetColumnFieldAt(GetCellFieldIndex(GetFirstDataRow(), GetMappedCol(column)));
    };
    if (!m_lockedColumns.empty()) {
        // The locked columns stay in front: nothing moves in among them, and none of them moves.
        if (destination <= static_cast<int>(m_lockedColumns.size())) {
            return 0;
        }
        for (int column = first; column <= last; ++column) {
            const xfFieldModel* field = columnField(column);
            if (field != nullptr && std::find(m_lockedColumns.begin(), m_lockedColumns.end(), field->GetName()) !=
                                        m_lockedColumns.end()) {
                return 0;
            }
        }
    }
    if (!StoreMoveCols(first, last, destination)) {
        return 0;
    }
    // A grid that took the new order into its model itself (the tree) has emptied its column map.
    if (m_flat && !GetOrderMaps().GetColumnMap().empty()) {
        std::wstring old = m_subfile->GetColumnOrder();
        if (old.empty()) {
            (void)m_subfile->LoadFieldsOrder(old);
        }
        std::vector<xfLayoutColumn> columns;
        for (int column = 1; column <= GetGridColumnCount(); ++column) {
            if (const xfFieldModel* field = columnField(column)) {
                columns.push_back({field->GetName(), field->GetSizeX()});
            }
        }
        m_subfile->SaveFieldsOrder(xfRebuildColumnLayout(old, columns));
        GetOrderMaps().ClearColumns();
        ReapplyFieldsOrder();
    }
    xfTrace(L"xfSubfileControl::OnMoveColumns");
    return 1;
}
