// The grid's options, double clicks and column moves: an option value put into every selected record, a
// row heading's double click that puts the first option value and presses Enter, a cell's double click that
// runs the object its text names (only through the environment's object execution and its safeguards),
// and dragged columns, refused where the session or the locked columns forbid it and otherwise saved with
// their widths.
#include "xfSubfileControl.h"

#include "SubfileColumnOrder.h"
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

namespace {

// The point where a heading's drag ends: the header reports only the section it moved the heading to.
class xfHeadingReleaseFilter final : public QObject {
public:
    xfHeadingReleaseFilter(QObject* parent, QPoint& release) : QObject(parent), m_release(release) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            m_release = QPoint(-1, -1);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_release = static_cast<QMouseEvent*>(event)->position().toPoint();
        }
        return false;
    }

private:
    QPoint& m_release;
};

} // namespace

void xfSubfileControl::ConnectOptionHooks() {
    QObject::connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
                     [this](int section) { (void)OnDblClkCell(GridRowOfView(section), 0); });
    horizontalHeader()->viewport()->installEventFilter(new xfHeadingReleaseFilter(this, m_headingRelease));
}

int xfSubfileControl::TakeHeadingDropDestination(int from, int to) {
    const QHeaderView* header = horizontalHeader();
    const int x = m_headingRelease.x();
    const int under = x >= 0 ? header->visualIndexAt(x) : -1;
    m_headingRelease = QPoint(-1, -1);
    // Grid columns count from 1 after the row headings; the destination is the column it goes before.
    if (under < 0 || under == from) {
        return to > from ? to + 2 : to + 1;
    }
    // Dropped on a heading's right half the column goes after that heading, on its left half (its middle
    // point included) before it.
    const int logical = header->logicalIndex(under);
    const bool after = x > header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2;
    return (after ? under + 1 : under) + 1;
}

void xfSubfileControl::SetOptionField(std::wstring name, std::vector<std::wstring> values) {
    m_optionField = std::move(name);
    m_optionValues = std::move(values);
}

// The double click and the options bar's values reach the same field: the one named for the grid, else the
// subfile's code field (keyword 2177), whose codes are then the option values.
std::wstring xfSubfileControl::GetOptionFieldName() const {
    if (!m_optionField.empty() || m_subfile == nullptr) {
        return m_optionField;
    }
    return m_subfile->GetCodeFieldName();
}

std::vector<std::wstring> xfSubfileControl::GetOptionValues() const {
    if (!m_optionField.empty() || m_subfile == nullptr) {
        return m_optionValues;
    }
    return m_subfile->GetCodes();
}

// ---------------------------------------------------------------------------
// Options

void xfSubfileControl::SetOptionOnSelectedRows(const std::wstring& value) {
    if (m_subfile == nullptr || selectionModel() == nullptr) {
        return;
    }
    const std::wstring optionField = GetOptionFieldName();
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
        const std::wstring optionField = GetOptionFieldName();
        const xfFieldModel* rules = optionField.empty() ? nullptr : m_subfile->FindColumnField(optionField);
        xfFieldModel* option = rules != nullptr ? subfileRow->FindField(optionField) : nullptr;
        if (option == nullptr) {
            return 0;
        }
        if (!xfConditionInForce(*rules, xfDisplayAttr::Protect, *subfileRow)) {
            const std::vector<std::wstring>& listed = rules->GetValueList();
            const std::vector<std::wstring> values = GetOptionValues();
            const std::wstring value = !values.empty() ? values.front()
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
        xfSetColumnsMoved(*m_subfile, true);
        GetOrderMaps().ClearColumns();
        ReapplyFieldsOrder();
    }
    xfTrace(L"xfSubfileControl::OnMoveColumns");
    return 1;
}
