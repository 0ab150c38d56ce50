// The extended subfile model's generated columns (tree levels, group keys, the summary label), its column
// order and the hidden columns of the grid settings.
#include "SubfileColumnOrder.h"
#include "xfSubfileModelEx.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr int kKindNoCell = 805;
constexpr int kTreeColumns = 10;
constexpr int kGroupKeyWidth = 5;
constexpr int kLabelWidth = 12;
constexpr int kNarrowLabel = 10;
constexpr const wchar_t* kSummaryLabelName = kSummaryLabelColumn;
// Columns states: -1 not built yet, 0 group columns built, 1 tree columns made.
constexpr int kColumnsUnbuilt = -1;
constexpr int kColumnsGrouped = 0;
constexpr int kColumnsTree = 1;

std::size_t FindEntry(const std::vector<std::wstring>& entries, std::wstring_view name) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (xfColumnOrderName(entries[k]) == name) {
            return k;
        }
    }
    return entries.size();
}

void InsertEntry(std::vector<std::wstring>& entries, std::size_t at, std::wstring entry) {
    if (entries.size() >= kMaxColumnOrderEntries) {
        return;
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(std::min(at, entries.size())),
                   std::move(entry));
}

bool IsOrderedCell(xfSubfileCell* cell) {
    const xfFieldModel* main = cell != nullptr ? cell->GetMainField() : nullptr;
    return main != nullptr && main->GetHiddenFlag() == 0 && main->GetComponentKind() != kKindNoCell;
}

} // namespace

void xfSubfileModelEx::ForEachRow(const std::function<void(xfSubfileRow&)>& change) {
    std::unordered_set<const xfSubfileRow*> seen;
    seen.reserve(static_cast<std::size_t>(m_allRows.GetCount()));
    for (xfSubfileRow* row : m_allRows) {
        seen.insert(row);
        change(*row);
    }
    // The group and summary rows of the view are in no other store.
    for (xfSubfileRow* row : m_viewRows) {
        if (!seen.contains(row)) {
            change(*row);
        }
    }
}

std::wstring xfSubfileModelEx::TreeColumnName(int level) const {
    return GetTreeLevelFieldName() + std::to_wstring(level);
}

xfFieldModel* xfSubfileModelEx::AddGeneratedColumn(const std::wstring& name, int width, int length) {
    auto field = std::make_unique<xfFieldModel>(name, L'A');
    field->SetSizeX(width);
    field->SetLength(length);
    xfFieldModel* column = field.get();
    if (!AddFieldModel(std::move(field))) {
        return nullptr;
    }
    // A row over shared fields shows the column itself; a row of its own gets its own copy.
    ForEachRow([column](xfSubfileRow& row) { row.AddColumnField(column); });
    return column;
}

void xfSubfileModelEx::RemoveGeneratedColumn(const std::wstring& name) {
    ForEachRow([&name](xfSubfileRow& row) { row.RemoveCell(row.FindCellIndex(name)); });
    m_templateRow.RemoveCell(m_templateRow.FindCellIndex(name));
    for (std::size_t i = 0; i < GetContainedModels().GetSize(); ++i) {
        const xfFieldModel* column = GetDescribedColumn(static_cast<int>(i));
        if (column != nullptr && column->GetName() == name) {
            (void)RemoveContainedModel(column);
            return;
        }
    }
}

void xfSubfileModelEx::BuildSummaryColumns(std::vector<std::wstring>& entries) {
    if (m_columnsState == kColumnsGrouped) {
        m_columnsState = kColumnsUnbuilt;
    }
    if (m_columnsState == kColumnsTree) {
        if (!GetTreeLevelFieldName().empty()) {
            for (int level = 0; level < m_treeColumnCount; ++level) {
                InsertEntry(entries, static_cast<std::size_t>(level), TreeColumnName(level) + L":W2");
            }
            return;
        }
        // The level field's name is gone with the tree keyword: its columns are found by the names they
        // were made with, wherever a reorder has put them.
        for (const std::wstring& name : m_treeColumnNames) {
            RemoveGeneratedColumn(name);
        }
        m_treeColumnNames.clear();
        m_treeColumnCount = 0;
        m_columnsState = kColumnsUnbuilt;
    }
    if (!GetTreeLevelFieldName().empty()) {
        m_columnsState = kColumnsTree;
        m_treeColumnCount = kTreeColumns;
        m_viewRows.SetTreeLevelField(GetTreeLevelFieldName());
        m_viewRows.SetTreeStateField(GetTreeStateFieldName());
        m_viewRows.SetGroupingMode(1);
        m_viewRows.SetTreeColumnCount(kTreeColumns);
        ForgetSortAndGroupFieldNames();
        for (int level = 0; level < kTreeColumns; ++level) {
            const std::wstring name = TreeColumnName(level);
            AddGeneratedColumn(name, 2, 1);
            m_treeColumnNames.push_back(name);
            InsertEntry(entries, static_cast<std::size_t>(level), name + L":W2");
        }
        return;
    }

    // The sort fields lead, in their order, unless the user has placed the columns himself: a heading
    // dragged behind a sort field's column stays where it was dropped.
    const std::size_t leading = xfGetColumnsMoved(*this) ? 0 : GetSortFieldNames().size();
    for (std::size_t k = 0; k < leading; ++k) {
        const std::size_t at = FindEntry(entries, GetSortFieldNames()[k]);
        if (at < entries.size()) {
            std::wstring entry = std::move(entries[at]);
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
            InsertEntry(entries, k, std::move(entry));
        }
    }

    const std::vector<std::wstring>& groups = GetGroupFieldNames();
    if (!groups.empty()) {
        m_columnsState = kColumnsGrouped;
        m_viewRows.SetGroupingMode(0);
        std::size_t lead = 0;
        for (const std::wstring& name : groups) {
            const std::size_t at = FindEntry(entries, name);
            std::wstring entry;
            if (at < entries.size()) {
                entry = std::move(entries[at]);
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
            }
            const auto group = std::find_if(m_groupFields.begin(), m_groupFields.end(),
                                            [&](const auto& g) { return g->GetFieldName() == name; });
            if (group != m_groupFields.end() && (*group)->IsSecondary()) {
                if (!entry.empty()) {
                    InsertEntry(entries, entries.size(), std::move(entry));
                }
            } else {
                InsertEntry(entries, lead++, xfColumnOrderEntry(name, kGroupKeyWidth));
            }
        }
    }

    xfSubfileSummaryFields& summaries = GetSummaryDefinitions();
    if (!summaries.IsEmpty()) {
        std::size_t first = entries.size();
        for (const auto& definition : summaries) {
            first = std::min(first, FindEntry(entries, definition->GetFieldName()));
        }
        const std::size_t g = groups.size();
        if (first < entries.size() && first >= 1 && g < first) {
            // The column before the first summed one holds the labels.
            const std::wstring label(xfColumnOrderName(entries[g]));
            summaries.SetLabel(label);
            const xfFieldModel* field = FindColumnField(label);
            if (first == g + 1 && field != nullptr && field->GetSizeX() < kNarrowLabel) {
                entries[g] = xfColumnOrderEntry(label, kLabelWidth);
            }
        } else {
            if (FindColumnField(kSummaryLabelName) == nullptr) {
                AddGeneratedColumn(kSummaryLabelName, kNarrowLabel, kNarrowLabel);
            }
            summaries.SetLabel(kSummaryLabelName);
            InsertEntry(entries, g, xfColumnOrderEntry(kSummaryLabelName, kLabelWidth));
        }
    }
    if ((!summaries.IsEmpty() || !groups.empty()) && !entries.empty()) {
        SetColumnOrder(xfJoinColumnOrder(entries));
    }
}

void xfSubfileModelEx::ApplyColumnOrder(std::vector<std::wstring>& entries, bool readTexts) {
    const std::size_t count = entries.size();
    std::vector<int> map(count, -1);
    for (int i = 0; i < m_templateRow.GetCellCount(); ++i) {
        xfSubfileCell* cell = m_templateRow.GetCell(i);
        if (!IsOrderedCell(cell)) {
            continue;
        }
        PlaceColumn(*cell->GetMainField(), i, entries, map, count, readTexts, false);
    }
    map.erase(std::remove(map.begin(), map.end(), -1), map.end());
    // An order that leaves every cell where it is changes no row, however many the subfile holds.
    bool unchanged = map.size() == static_cast<std::size_t>(m_templateRow.GetCellCount());
    for (std::size_t i = 0; unchanged && i < map.size(); ++i) {
        unchanged = map[i] == static_cast<int>(i);
    }
    if (!unchanged) {
        m_templateRow.ReorderCells(map);
        ForEachRow([&map](xfSubfileRow& row) { row.ReorderCells(map); });
    }
    std::vector<int> identity(map.size());
    for (std::size_t i = 0; i < identity.size(); ++i) {
        identity[i] = static_cast<int>(i);
    }
    SetVisibleColumns(identity);
}

void xfSubfileModelEx::ReorderColumns(std::vector<std::wstring>& entries) {
    ApplyColumnOrder(entries, false);
}

void xfSubfileModelEx::ApplyFieldsOrder() {
    if (IsFlatColumnModel() == 0) {
        xfSubfileModel::ApplyFieldsOrder();
        return;
    }
    SetColumnOrder({});
    BuildGroupFields();
    std::vector<xfFieldModel*> cells;
    for (int i = 0; i < m_templateRow.GetCellCount(); ++i) {
        cells.push_back(m_templateRow.GetCell(i)->GetMainField());
    }
    std::wstring text;
    LoadFieldsOrder(text);
    ConvertOldFieldsOrder(text, cells);
    if (text.empty()) {
        text = DefaultFieldsOrder(cells, false);
        SaveFieldsOrder(text);
    }
    // Entries of columns this record no longer has go, and the file follows.
    std::vector<std::wstring> entries;
    for (std::wstring& entry : xfSplitColumnOrder(text)) {
        const std::size_t colon = entry.rfind(L':');
        const std::wstring_view name = std::wstring_view(entry).substr(0, colon);
        const bool known = colon != std::wstring::npos &&
                           std::any_of(m_templateRow.GetCells().begin(), m_templateRow.GetCells().end(),
                                       [&](const auto& cell) { return cell->GetName() == name; });
        if (known) {
            entries.push_back(std::move(entry));
        }
    }
    if (const std::wstring kept = xfJoinColumnOrder(entries); kept != text) {
        SaveFieldsOrder(kept);
    }
    BuildSummaryColumns(entries);
    // A label column made while a summed column stood first is dropped once a column of the record holds
    // the labels again, or no total is left: it would stay as an empty, unnamed column for as long as the screen lives.
    if ((GetSummaryDefinitions().IsEmpty() || GetSummaryDefinitions().GetLabel() != kSummaryLabelName) &&
        FindColumnField(kSummaryLabelName) != nullptr) {
        std::erase_if(entries, [](const std::wstring& e) { return xfColumnOrderName(e) == kSummaryLabelName; });
        RemoveGeneratedColumn(kSummaryLabelName);
        SetColumnOrder(xfJoinColumnOrder(entries));
    }
    ApplyColumnOrder(entries, true);
}

void xfSubfileModelEx::LoadGridSettings() {
    xfSubfileModel::LoadGridSettings();
    for (int i = 0; i < m_templateRow.GetCellCount();) {
        const xfFieldModel* field = FindColumnField(m_templateRow.GetCell(i)->GetName());
        if (field != nullptr && field->GetHiddenFlag() != 0 && field->GetComponentKind() != kKindNoCell) {
            m_templateRow.DeleteCell(i);
            ForEachRow([i](xfSubfileRow& row) { row.DeleteCell(i); });
        } else {
            ++i;
        }
    }
}
