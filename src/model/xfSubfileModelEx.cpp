// The extended subfile model: both row stores, the template row and its cells as columns, the filter and
// the grid's passes over the view rows.
#include "xfSubfileModelEx.h"

#include "xfSflFilterMatcher.h"

#include <memory>
#include <vector>

namespace {

constexpr int kKindFormatLevel803 = 803;
constexpr int kKindFormatLevel804 = 804;

} // namespace

xfSubfileModelEx::xfSubfileModelEx() {
    // The template row shows the column field models themselves; the format owns them.
    m_templateRow.SetOwnsFields(0);
}

xfSubfileModelEx::~xfSubfileModelEx() {
    StopReusingRows();
    xfSubfileModelEx::DeleteAllRows();
    m_templateRow.RemoveAllFieldsAndCells();
}

bool xfSubfileModelEx::AddFieldModel(std::unique_ptr<xfFieldModel> field) {
    if (!field) {
        return false;
    }
    const int kind = field->GetComponentKind();
    if (kind == kKindFormatLevel803 || kind == kKindFormatLevel804) {
        return AddField(std::move(field));
    }
    xfFieldModel* column = field.get();
    if (!AddContainedModel(std::move(field))) {
        return false;
    }
    m_templateRow.AddField(column);
    return true;
}

void xfSubfileModelEx::DeleteContainedModels() {
    ForgetRowLayout();
    m_templateRow.RemoveAllFieldsAndCells();
    xfSubfileModel::DeleteContainedModels();
}

void xfSubfileModelEx::RechooseCellFields() {
    for (xfSubfileRow* row : m_viewRows) {
        for (const auto& cell : row->GetCells()) {
            cell->ChooseMainField(true);
        }
    }
}

void xfSubfileModelEx::DeleteAllRows() {
    xfSubfileModel::DeleteAllRows();
    m_viewRows.RemoveGroupRows();
    m_viewRows.RemoveAll();
    KeepRowsForReuse(m_allRows);
    m_filterValues.reset();
}

xfSubfileRow* xfSubfileModelEx::NewRow(int recordNumber) {
    std::unique_ptr<xfSubfileRow> row = TakeSpareRow();
    // A copy of the template row, as CopyFrom makes it, that keeps its values until somebody asks for its
    // field models: each field takes its column's shown text.
    const std::shared_ptr<const xfSubfileRowLayout>& layout = LayoutOf(m_templateRow);
    std::vector<const std::wstring*> values;
    values.reserve(static_cast<std::size_t>(m_templateRow.GetFieldCount()));
    for (xfFieldModel* field : m_templateRow.GetFields()) {
        values.push_back(&field->GetShownText());
    }
    row->InitFromLayout(layout, values);
    row->CopyRowStateFrom(m_templateRow);
    row->SetRecordNumber(recordNumber);
    row->SetOwnsFields(1);
    m_viewRows.AddRow(row.get());
    m_allRows.AddRow(row.get());
    return row.release();
}

void xfSubfileModelEx::AddViewRowsFromBaseRows() {
    for (xfSubfileRow* base : xfSubfileModel::GetAllRows()) {
        auto row = std::make_unique<xfSubfileRow>();
        row->SetOwnsFields(0);
        for (int k = 0; k < GetVisibleColumnCount(); ++k) {
            row->AddField(base->GetField(GetVisibleColumnMap()[static_cast<std::size_t>(k)]));
        }
        m_viewRows.AddRow(row.get());
        // Kept with every row received, so the model deletes it like any other.
        m_allRows.AddRow(row.release());
    }
}

void xfSubfileModelEx::RebuildColumnMap() {
    xfSubfileModel::RebuildColumnMap();
    const int shown = m_templateRow.MoveHiddenCellsLast();
    if (IsFlatColumnModel() != 0) {
        std::vector<int> cells(static_cast<std::size_t>(shown));
        for (int i = 0; i < shown; ++i) {
            cells[static_cast<std::size_t>(i)] = i;
        }
        SetVisibleColumns(cells);
    }
}

xfFieldModel* xfSubfileModelEx::GetColumnField(int i) const {
    if (IsFlatColumnModel() == 0) {
        return xfSubfileModel::GetColumnField(i);
    }
    return m_templateRow.GetField(i);
}

xfFieldModel* xfSubfileModelEx::FindColumnField(std::wstring_view name) const {
    for (xfFieldModel* field : m_templateRow.GetFields()) {
        if (field->MatchesName(name)) {
            return field;
        }
    }
    return nullptr;
}

xfFieldModel* xfSubfileModelEx::GetColumnMainField(int i) const {
    if (IsFlatColumnModel() == 0) {
        return xfSubfileModel::GetColumnMainField(i);
    }
    xfSubfileCell* cell = m_templateRow.GetCell(i);
    return cell != nullptr ? cell->GetMainField() : nullptr;
}

xfFieldModel* xfSubfileModelEx::GetRowCellField(int row, int column) const {
    if (IsFlatColumnModel() == 0) {
        return xfSubfileModel::GetRowCellField(row, column);
    }
    const xfSubfileRow* found = GetRow(row);
    if (found == nullptr || column < 0 || column >= GetVisibleColumnCount()) {
        return nullptr;
    }
    xfSubfileCell* cell = found->GetCell(column);
    return cell != nullptr ? cell->GetMainField() : nullptr;
}

xfFieldModel* xfSubfileModelEx::ReadRowCell(int row, int column, const std::wstring*& shown) const {
    shown = nullptr;
    if (IsFlatColumnModel() == 0) {
        xfFieldModel* field = xfSubfileModel::GetRowCellField(row, column);
        shown = field != nullptr ? &field->GetShownText() : nullptr;
        return field;
    }
    const xfSubfileRow* found = GetRow(row);
    if (found == nullptr || column < 0 || column >= GetVisibleColumnCount()) {
        return nullptr;
    }
    return found->ReadCellValue(column, shown);
}

xfFieldModel* xfSubfileModelEx::GetCellField(int row, int column) const {
    if (row < 0) {
        return GetColumnMainField(column);
    }
    if (column < 0 || column >= m_templateRow.GetCellCount()) {
        return nullptr;
    }
    const xfFieldModel* field = GetRowCellField(row, column);
    return field != nullptr ? field->GetSource() : nullptr;
}

xfFieldModel* xfSubfileModelEx::FindRowCellFieldByName(int row, std::wstring_view name) const {
    const xfSubfileRow* found = GetRow(row);
    if (found == nullptr) {
        return nullptr;
    }
    for (int k = 0; k < GetVisibleColumnCount(); ++k) {
        xfSubfileCell* cell = found->GetCell(GetVisibleColumnMap()[static_cast<std::size_t>(k)]);
        xfFieldModel* main = cell != nullptr ? cell->GetMainField() : nullptr;
        if (main != nullptr && main->MatchesName(name)) {
            return main;
        }
    }
    return nullptr;
}

int xfSubfileModelEx::BuildGroupFields() {
    m_groupFields.RemoveAndDeleteAll();
    xfBuildSubfileGroupFields(GetGroupFieldNames(), m_templateRow, m_groupFields);
    return static_cast<int>(m_groupFields.GetSize());
}

void xfSubfileModelEx::ApplyFilter(const xfSflFilterList* filter) {
    if (m_allRows.GetCount() <= 1) {
        m_viewRows.RemoveGeneratedRows();
        return;
    }
    // The generated rows go with the group rows.
    m_viewRows.RemoveGroupRows();
    m_viewRows.RemoveAll();
    // Each condition is read once for all the rows, and the values read are kept: a filter typed again
    // over the same rows reads them one after another.
    if (filter != nullptr) {
        if (m_filterValues == nullptr) {
            m_filterValues = std::make_unique<xfSflFilterValues>();
        }
        m_filterValues->Check(m_allRows);
    }
    xfSflFilterMatcher matcher(filter, m_filterValues.get());
    // The rows lie scattered in memory: where a value is still read from its row, the row some places
    // ahead is asked for, and the value of the one halfway there.
    constexpr int kAhead = 16;
    const int count = m_allRows.GetCount();
    const char* kept = matcher.GetKeptMarks(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i + 2 * kAhead < count && (kept == nullptr || kept[i + 2 * kAhead] == 0)) {
            xfSubfileRow::FetchLayout(m_allRows.GetAt(i + 2 * kAhead));
        }
        if (i + kAhead < count && (kept == nullptr || kept[i + kAhead] == 0)) {
            matcher.Fetch(*m_allRows.GetAt(i + kAhead));
        }
        xfSubfileRow* row = m_allRows.GetAt(i);
        if (matcher.Matches(*row, static_cast<std::size_t>(i))) {
            m_viewRows.AddDataRow(row);
        }
    }
}

void xfSubfileModelEx::RunGroupPass() {
    m_viewRows.NumberGroups(GetGroupFieldNames());
    m_viewRows.BuildGroups();
    if (!GetSummaryDefinitions().IsEmpty()) {
        m_viewRows.BuildTotalRow(GetSummaryDefinitions());
        m_viewRows.BuildSummaryRows();
    }
}

void xfSubfileModelEx::RunGridPasses() {
    // What an earlier pass generated goes first, so each pass starts from the data rows.
    m_viewRows.RemoveGroupRows();
    if (!GetTreeLevelFieldName().empty()) {
        m_viewRows.SetGroupColumns({});
        m_viewRows.BuildGroups();
        return;
    }
    if (GetSortFieldCount() > 0) {
        m_viewRows.Sort(GetSortFieldNames());
        if (GetGroupFieldCount() > 0) {
            RunGroupPass();
        }
        return;
    }
    if (GetGroupFieldCount() > 0) {
        RunGroupPass();
        return;
    }
    if (!GetSummaryDefinitions().IsEmpty()) {
        m_viewRows.SetGroupColumns({});
        m_viewRows.BuildTotalRow(GetSummaryDefinitions());
        m_viewRows.BuildSummaryRows();
    }
}
