#include "xfSubfileControlEx.h"

#include "SubfileColumnOrder.h"
#include "xfMessages.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfSubfileRows.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

namespace {

constexpr int kGridRowOffset = 2;

// Tree modes of the row store.
constexpr int kTreeByFields = 0;
constexpr int kTreeByLevels = 1;

} // namespace

xfSubfileControlEx::xfSubfileControlEx(QWidget* parent) : xfSubfileControl(parent) {
    QObject::connect(
        horizontalHeader(), &QHeaderView::sectionMoved, this,
        [this](int /*logical*/, int oldVisual, int newVisual) { OnHeadingMoved(oldVisual, newVisual); });
}

xfSubfileControlEx::~xfSubfileControlEx() = default;

void xfSubfileControlEx::LoadRowsFlat() {
    // The reload puts every row in the view; the tree's row index follows once the folders are set.
    m_indexed = false;
    m_shownRows.clear();
    m_shownOrdinals.clear();
    xfSubfileModelEx* model = GetSubfile();
    if (model != nullptr && model->GetRowCount() > 0) {
        model->RunGridPasses();
    }
    m_treeColumnCount = model != nullptr ? model->GetTreeColumnCount() : 0;
    xfSubfileControl::LoadRowsFlat();
}

bool xfSubfileControlEx::WritesTreeState() const {
    return GetSubfile() != nullptr && !GetSubfile()->GetRows().GetTreeStateFieldName().empty();
}

bool xfSubfileControlEx::HasSummaries() const {
    return GetSubfile() != nullptr && !GetSubfile()->GetSummaryDefinitions().IsEmpty() &&
           GetSubfile()->GetRowCount() > 0;
}

void xfSubfileControlEx::OnRowsLoaded() {
    xfSubfileModelEx* model = GetSubfile();
    m_levelFieldIndex = -1;
    // Headings move by dragging in the flat arrangement while the session allows it (a tree's data
    // columns only).
    horizontalHeader()->setSectionsMovable(IsFlat() != 0 && AllowsColumnMoves());
    if (model == nullptr || !IsFlat() || model->GetRowCount() == 0) {
        m_indexed = false;
        CountShownOrdinals();
        return;
    }
    xfSubfileRows& rows = model->GetRows();
    if (!rows.GetTreeLevelFieldName().empty() && model->GetRow(0) != nullptr) {
        m_levelFieldIndex = model->GetRow(0)->FindFirstFieldIndex(rows.GetTreeLevelFieldName());
    }
    const int initial = model->GetInitialLevel();
    if (rows.GetGroupingMode() == kTreeByFields) {
        // Every folder closed, then opened to the level a reload starts at.
        rows.CollapseGroups(kExpandAllGroups, false);
        if (initial > 0) {
            rows.ExpandGroups(kExpandAllGroups, initial, false);
        }
        model->SetShownLevel(std::max(initial, rows.GetMinimumLevel()));
    } else if (rows.GetGroupingMode() == kTreeByLevels && m_treeColumnCount > 0) {
        const int largest = rows.GetMaximumLevel();
        model->SetShownLevel(largest);
        HideUnusedLevelColumns();
        if (WritesTreeState()) {
            if (initial < 1) {
                rows.SetTreeStateOfRemainingRows(-1);
            } else {
                rows.SetTreeStateOfRemainingRows(initial);
                model->SetShownLevel(initial);
            }
            rows.CollapseGroups(kExpandAllGroups, false);
            rows.ExpandGroups(kExpandFromTreeStates, kNoLevelLimit, false);
        } else if (initial >= 0) {
            model->SetShownLevel(initial);
            rows.CollapseGroups(kExpandAllGroups, false);
            rows.ExpandGroups(kExpandAllGroups, initial, false);
        }
    }
    // The reload shows or hides every row, the first one included.
    m_indexed = HasTree();
    SyncRows(0, model->GetRowCount() - 1);
}

void xfSubfileControlEx::HideUnusedLevelColumns() {
    xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr || m_treeColumnCount <= 0 || model->GetRows().GetGroupingMode() != kTreeByLevels) {
        return;
    }
    // Tree columns 1 to L + 1 show (view column c - 1).
    const int largest = model->GetRows().GetMaximumLevel();
    for (int column = 1; column <= m_treeColumnCount; ++column) {
        setColumnHidden(column - 1, largest < m_treeColumnCount - 1 && column > largest + 1);
    }
}

int xfSubfileControlEx::GridRowOfView(int viewRow) const {
    if (!m_indexed) {
        return xfSubfileControl::GridRowOfView(viewRow);
    }
    const int shown = static_cast<int>(m_shownRows.size());
    if (viewRow >= 0 && viewRow < shown) {
        return m_shownRows[static_cast<std::size_t>(viewRow)] + kGridRowOffset;
    }
    // Below the records: the filler row or the end block, as many rows as without the tree.
    return static_cast<int>(m_shownOrdinals.size()) + kGridRowOffset + (viewRow - shown);
}

int xfSubfileControlEx::ViewRowOfGrid(int row) const {
    if (!m_indexed) {
        return xfSubfileControl::ViewRowOfGrid(row);
    }
    const int index = row - kGridRowOffset;
    const int records = static_cast<int>(m_shownOrdinals.size());
    if (index < 0) {
        return -1;
    }
    if (index < records) {
        return m_shownOrdinals[static_cast<std::size_t>(index)] - 1;
    }
    return static_cast<int>(m_shownRows.size()) + (index - records);
}

int xfSubfileControlEx::GetViewRowCount() const {
    const int all = xfSubfileControl::GetViewRowCount();
    if (!m_indexed) {
        return all;
    }
    // The rows below the records stay; of the records only the shown ones are in the view.
    return static_cast<int>(m_shownRows.size()) + std::max(all - static_cast<int>(m_shownOrdinals.size()), 0);
}

void xfSubfileControlEx::SyncRows(int first, int last) {
    xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr) {
        return;
    }
    if (m_indexed) {
        // One batch: the view takes the shown rows as its rows at once, whatever number of folders opened
        // or closed (hiding rows one by one costs the view far more than counting them again).
        RemapViewRows([this] { CountShownOrdinals(); });
        HideUnusedLevelColumns();
    } else {
        // One batch: the view lays its rows out once, when updates come back on. The rows' visibility is
        // read once, by the count of the shown rows (a row that counts is shown).
        CountShownOrdinals();
        setUpdatesEnabled(false);
        QHeaderView* header = verticalHeader();
        const bool blocked = header->blockSignals(true);
        const int headingRows = GetFirstDataRow() - kGridRowOffset;
        for (int i = std::max(first, 0); i <= last && i < model->GetRowCount(); ++i) {
            const bool hidden = GetShownOrdinal(i) == 0 && model->GetRow(i) != nullptr;
            // View row i is grid row i + 2.
            if (header->isSectionHidden(i + headingRows) != hidden) {
                header->setSectionHidden(i + headingRows, hidden);
            }
        }
        header->blockSignals(blocked);
        // The view heard nothing of each row: its scroll range follows once.
        updateGeometries();
        setUpdatesEnabled(true);
        header->viewport()->update();
    }
    viewport()->update();
    ++m_rowSyncs;
}

void xfSubfileControlEx::CountShownOrdinals() {
    const xfSubfileModelEx* model = GetSubfile();
    const int n = model != nullptr ? model->GetRowCount() : 0;
    m_shownOrdinals.assign(static_cast<std::size_t>(n), 0);
    m_shownRows.clear();
    // The rows lie scattered in memory after a sort: the ones a few places on are asked for early.
    constexpr int kFetchDistance = 12;
    for (int i = 0; i < n; ++i) {
        if (i + kFetchDistance < n) {
            xfSubfileRow::FetchTreeFlags(model->GetRow(i + kFetchDistance));
        }
        const xfSubfileRow* row = model->GetRow(i);
        if (row != nullptr && row->IsVisible() != 0) {
            m_shownRows.push_back(i);
            m_shownOrdinals[static_cast<std::size_t>(i)] = static_cast<int>(m_shownRows.size());
        }
    }
}

int xfSubfileControlEx::GetShownOrdinal(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_shownOrdinals.size()
               ? m_shownOrdinals[static_cast<std::size_t>(index)]
               : 0;
}

void xfSubfileControlEx::OnExpandAll() {
    xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr) {
        return;
    }
    xfSubfileRows& rows = model->GetRows();
    model->SetShownLevel(rows.GetGroupingMode() == kTreeByLevels ? rows.GetMaximumLevel()
                                                                 : model->GetGroupFieldCount());
    rows.ExpandGroups(kExpandAllGroups, kNoLevelLimit, WritesTreeState());
    SyncRows(1, model->GetRowCount() - 1);
}

void xfSubfileControlEx::OnCollapseAll() {
    xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr) {
        return;
    }
    xfSubfileRows& rows = model->GetRows();
    model->SetShownLevel(rows.GetMinimumLevel());
    rows.CollapseGroups(kExpandAllGroups, WritesTreeState());
    SyncRows(1, model->GetRowCount() - 1);
}

void xfSubfileControlEx::OnExpandLevel() {
    xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr) {
        return;
    }
    xfSubfileRows& rows = model->GetRows();
    const int mode = rows.GetGroupingMode();
    const int limit = mode == kTreeByLevels ? rows.GetMaximumLevel() : model->GetGroupFieldCount();
    const int current = model->GetShownLevel();
    if (mode == kTreeByFields && HasSummaries()) {
        // Closed summary folders of the current level open first; the level rises on the next command.
        bool opened = false;
        for (int i = 0; i < model->GetRowCount(); ++i) {
            xfSubfileRow* row = model->GetRow(i);
            if (row != nullptr && row->IsGroupRow() != 0 && row->IsGenerated() != 0 &&
                row->GetLevel() == current && row->IsCollapsed() != 0) {
                row->Expand(true, kNoLevelLimit, true);
                opened = true;
            }
        }
        if (opened) {
            SyncRows(1, model->GetRowCount() - 1);
            return;
        }
    }
    if (current < limit) {
        model->SetShownLevel(current + 1);
        rows.ExpandGroups(kExpandAllGroups, current + 1, true);
        SyncRows(1, model->GetRowCount() - 1);
    }
}

void xfSubfileControlEx::OnCollapseLevel() {
    xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr) {
        return;
    }
    xfSubfileRows& rows = model->GetRows();
    const int smallest = rows.GetMinimumLevel();
    int current = model->GetShownLevel();
    bool changed = false;
    const auto closeSummaryFolders = [&](int fromLevel) {
        for (int i = 0; i < model->GetRowCount(); ++i) {
            xfSubfileRow* row = model->GetRow(i);
            if (row != nullptr && row->IsGroupRow() != 0 && row->IsGenerated() != 0 &&
                row->GetLevel() >= fromLevel && row->IsCollapsed() == 0) {
                row->Collapse(true, true);
                changed = true;
            }
        }
    };
    if (current > smallest) {
        if (HasSummaries()) {
            closeSummaryFolders(current);
        }
        if (!changed) {
            current -= 1;
            model->SetShownLevel(current);
            for (int i = 0; i < model->GetRowCount(); ++i) {
                xfSubfileRow* row = model->GetRow(i);
                if (row == nullptr || row->IsGroupRow() == 0) {
                    continue;
                }
                const bool summary = row->IsGenerated() != 0;
                if ((!summary && row->GetLevel() == current) || (summary && row->GetLevel() > current)) {
                    if (summary && row->IsCollapsed() != 0) {
                        row->Hide(true);
                    }
                    row->Collapse(true, true);
                    changed = true;
                }
            }
        }
    } else if (current == smallest && HasSummaries()) {
        closeSummaryFolders(current);
    }
    if (changed) {
        SyncRows(1, model->GetRowCount() - 1);
    }
}

int xfSubfileControlEx::ClickableTreeColumns() const {
    xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr) {
        return 0;
    }
    const xfSubfileRows& rows = model->GetRows();
    switch (rows.GetGroupingMode()) {
    case kTreeByFields:
        return model->GetGroupFieldCount();
    case kTreeByLevels:
        return rows.GetMaximumLevel();
    default:
        return 0;
    }
}

bool xfSubfileControlEx::OnLButtonClickedRowCol(int row, int column) {
    xfSubfileModelEx* model = GetSubfile();
    const int trees = ClickableTreeColumns();
    if (model == nullptr || trees <= 0 || column < 1 || column > trees || !IsFlat()) {
        return false;
    }
    const int index = GetRecordIndex(row, column);
    xfSubfileRow* folder = index >= 0 && index < model->GetRowCount() ? model->GetRow(index) : nullptr;
    if (folder == nullptr || folder->IsGroupRow() == 0) {
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    xfSubfileRows& rows = model->GetRows();
    if (folder->IsCollapsed() != 0) {
        rows.ExpandGroups(index, kNoLevelLimit, true);
    } else {
        rows.CollapseGroups(index, true);
    }
    // Only the folder's own rows change: up to the next folder that is not deeper.
    int last = index + 1;
    while (last < model->GetRowCount()) {
        const xfSubfileRow* next = model->GetRow(last);
        if (next != nullptr && next->IsGroupRow() != 0 && next->GetLevel() <= folder->GetLevel()) {
            break;
        }
        ++last;
    }
    SyncRows(index + 1, last - 1);
    QApplication::restoreOverrideCursor();
    return true;
}

void xfSubfileControlEx::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            (void)OnLButtonClickedRowCol(GridRowOfView(index.row()), index.column() + 1);
        }
    }
    xfSubfileControl::mousePressEvent(event);
}

bool xfSubfileControlEx::HasTree() const {
    xfSubfileModelEx* model = GetSubfile();
    return model != nullptr && (model->GetGroupFieldCount() > 0 || !model->GetTreeLevelFieldName().empty());
}

void xfSubfileControlEx::SortByColumn(int column) {
    xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr || IsFlat() == 0 || HasTree()) {
        return;
    }
    const xfFieldModel* field = GetColumnFieldAt(GetCellFieldIndex(GetFirstDataRow(), column));
    if (field == nullptr) {
        return;
    }
    model->PutSortFieldFirst(field->GetName());
    // The reload sorts the rows by the model's sort fields, and builds what its passes build after a sort.
    DoDataExchange(0);
}

int xfSubfileControlEx::GetTreeColumnsBeforeData() const {
    const xfSubfileModelEx* model = GetSubfile();
    if (model == nullptr) {
        return 0;
    }
    return model->GetTreeLevelFieldName().empty() ? model->GetGroupFieldCount() : m_treeColumnCount;
}

bool xfSubfileControlEx::StoreMoveCols(int first, int last, int destination) {
    const int trees = GetTreeColumnsBeforeData();
    if (trees == 0) {
        return xfSubfileControl::StoreMoveCols(first, last, destination);
    }
    // The tree stays in front: no column moves onto it, and none of its own moves away.
    if (destination <= trees || first <= trees || last < first || last > GetGridColumnCount()) {
        return false;
    }
    if (!xfSubfileControl::StoreMoveCols(first, last, destination)) {
        return false;
    }
    xfSubfileModelEx* model = GetSubfile();
    if (IsFlat() != 0) {
        // The widths the user gave: the column order in use holds the model's own widths of the key and
        // label columns.
        std::wstring old;
        model->LoadFieldsOrder(old);
        if (old.empty()) {
            old = model->GetColumnOrder();
        }
        // The columns in their new order. A grouping's key columns are fields of the record and keep their
        // entries in front, so that the saved order counts every column the grid shows before the moved
        // one; a level tree's columns and the summary label column are the model's own, made again by it.
        std::vector<xfLayoutColumn> columns;
        const int from = model->GetTreeLevelFieldName().empty() ? 1 : trees + 1;
        for (int column = from; column <= GetGridColumnCount(); ++column) {
            const int shown = GetMappedCol(column);
            const xfFieldModel* field = GetColumnFieldAt(GetCellFieldIndex(GetFirstDataRow(), shown));
            if (field != nullptr && field->GetName() != kSummaryLabelColumn) {
                columns.push_back({field->GetName(), field->GetSizeX()});
            }
        }
        model->SaveFieldsOrder(xfRebuildColumnLayout(old, columns));
        xfSetColumnsMoved(*model, true);
    }
    GetOrderMaps().ClearColumns();
    // The columns change, not the rows: the folders stay as the user left them.
    std::vector<std::pair<int, int>> folders;
    folders.reserve(static_cast<std::size_t>(model->GetRowCount()));
    for (int i = 0; i < model->GetRowCount(); ++i) {
        const xfSubfileRow* row = model->GetRow(i);
        folders.emplace_back(row != nullptr ? row->IsCollapsed() : 0, row != nullptr ? row->IsVisible() : 1);
    }
    const int level = model->GetShownLevel();
    ReapplyFieldsOrder();
    if (static_cast<std::size_t>(model->GetRowCount()) == folders.size() && !folders.empty()) {
        for (int i = 0; i < model->GetRowCount(); ++i) {
            if (xfSubfileRow* row = model->GetRow(i)) {
                row->SetCollapsed(folders[static_cast<std::size_t>(i)].first);
                row->SetVisible(folders[static_cast<std::size_t>(i)].second, false);
            }
        }
        model->SetShownLevel(level);
        SyncRows(0, model->GetRowCount() - 1);
    }
    return true;
}

void xfSubfileControlEx::OnHeadingMoved(int oldVisual, int newVisual) {
    if (m_undoingMove) {
        return;
    }
    // The view's columns stay in grid order: the model's column order is what moves.
    m_undoingMove = true;
    horizontalHeader()->moveSection(newVisual, oldVisual);
    m_undoingMove = false;
    const int first = oldVisual + 1;
    (void)OnMoveColumns(first, first, TakeHeadingDropDestination(oldVisual, newVisual), 0);
}

int xfSubfileControlEx::OnOwnCommand(int id) {
    switch (id) {
    case kCommandExpandAll:
        OnExpandAll();
        return 1;
    case kCommandCollapseAll:
        OnCollapseAll();
        return 1;
    case kCommandCollapseLevel:
        OnCollapseLevel();
        return 1;
    case kCommandExpandLevel:
        OnExpandLevel();
        return 1;
    default:
        return xfSubfileControl::OnOwnCommand(id);
    }
}

void xfSubfileControlEx::OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) {
    if (message.GetMessageType() == xfMessageType::Subfile) {
        const int code = static_cast<const xfParamMessage&>(message).code;
        if (code >= kCommandExpandAll && code <= kCommandExpandLevel) {
            (void)OnOwnCommand(code);
            return;
        }
    }
    xfSubfileControl::OnModelUpdate(model, message);
}
