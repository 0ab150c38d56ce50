// Subfile rows: their fields and cells, copies of rows, the grouping tree's visibility and states, and
// the filter tests.
#include "xfSubfileRow.h"

#include "xfSflFilterList.h"

namespace {

// Component kind of the fields that never get a cell of their own.
constexpr int kFieldKindNoCell = 805;

} // namespace

xfSubfileRow::xfSubfileRow() = default;

xfSubfileRow::~xfSubfileRow() {
    m_subRows.RemoveAndDeleteAll();
    RemoveAllFieldsAndCells();
}

// ---------------------------------------------------------------------------
// Fields and cells

void xfSubfileRow::AddField(xfFieldModel* field) {
    if (field == nullptr) {
        return;
    }
    m_fields.Add(field);
    if (field->GetHiddenFlag() != 0 || field->GetComponentKind() == kFieldKindNoCell) {
        return;
    }
    // Fields that share a screen position and are conditioned by "D" are alternatives of one cell.
    if (field->HasDisplayAttr(xfDisplayAttr::HiddenWhile)) {
        for (const auto& cell : m_cells) {
            if (cell->GetPosX() == field->GetPosX() && cell->GetPosY() == field->GetPosY()) {
                cell->AddField(field);
                return;
            }
        }
    }
    auto cell = std::make_unique<xfSubfileCell>(*field);
    xfSubfileCell* added = cell.get();
    AddCell(std::move(cell));
    added->AddField(field);
}

void xfSubfileRow::AddCell(std::unique_ptr<xfSubfileCell> cell) {
    if (cell == nullptr) {
        return;
    }
    cell->SetRow(this);
    m_cells.Add(std::move(cell));
}

void xfSubfileRow::RemoveCell(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= m_cells.GetSize()) {
        return;
    }
    std::unique_ptr<xfSubfileCell> cell = m_cells.RemoveAt(static_cast<std::size_t>(i));
    if (m_groupCell == cell.get()) {
        m_groupCell = nullptr;
    }
    xfFieldModel* field = m_fields.RemoveAt(FindFirstFieldIndex(cell->GetName()));
    if (field != nullptr) {
        DropField(field);
    }
}

void xfSubfileRow::DropField(xfFieldModel* field) {
    // Another cell may still show the field as an alternative or a secondary group name.
    for (const auto& cell : m_cells) {
        cell->ForgetField(field);
    }
    if (m_groupMainField == field) {
        m_groupMainField = nullptr;
    }
    if (m_ownsFields != 0) {
        delete field;
    }
}

xfFieldModel* xfSubfileRow::FindField(std::wstring_view name) const {
    for (int i = m_fields.GetCount() - 1; i >= 0; --i) {
        if (m_fields.GetAt(i)->MatchesName(name)) {
            return m_fields.GetAt(i);
        }
    }
    return nullptr;
}

int xfSubfileRow::FindFirstFieldIndex(std::wstring_view name) const {
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        if (m_fields.GetAt(i)->MatchesName(name)) {
            return i;
        }
    }
    return -1;
}

void xfSubfileRow::CopyFrom(xfSubfileRow& other) {
    if (&other == this) {
        return;
    }
    RemoveAllFieldsAndCells();
    // Copies are made here and nowhere else holds them: whatever other's flag says, this row deletes them.
    m_ownsFields = 1;
    m_fields.Reserve(other.m_fields.GetSize());
    m_cells.Reserve(other.m_cells.GetSize());
    for (xfFieldModel* field : other.m_fields) {
        const xfFieldModel& source = field->GetSource() != nullptr ? *field->GetSource() : *field;
        auto copy = std::make_unique<xfFieldModel>(source);
        copy->SetValue(field->GetShownText(), false);
        m_fields.Add(copy.release());
    }
    for (const auto& otherCell : other.m_cells) {
        xfSubfileCell* cell = nullptr;
        for (const xfFieldModel* otherField : otherCell->GetFields()) {
            xfFieldModel* mine = GetField(FindFirstFieldIndex(otherField->GetName()));
            if (mine == nullptr) {
                continue;
            }
            if (cell == nullptr) {
                auto made = std::make_unique<xfSubfileCell>(*mine);
                cell = made.get();
                AddCell(std::move(made));
            }
            cell->AddField(mine);
        }
    }
    m_recordNumber = other.m_recordNumber;
    m_changeCode = other.m_changeCode;
    if (m_fields.IsEmpty()) {
        m_ownsFields = other.m_ownsFields;
    }
    m_groupRow = other.m_groupRow;
    m_generated = other.m_generated;
    m_collapsed = other.m_collapsed;
    m_visible = other.m_visible;
    m_level = other.m_level;
    m_groupNumber = other.m_groupNumber;
    m_groupMainField = other.m_groupMainField;
    m_groupCell = other.m_groupCell;
}

void xfSubfileRow::ClearValues() {
    for (xfFieldModel* field : m_fields) {
        field->SetValue(std::wstring(), false);
    }
}

void xfSubfileRow::SetFieldValue(xfFieldModel* field, const std::wstring& text, bool mark) {
    if (field == nullptr) {
        return;
    }
    field->SetValue(text, true);
    MarkChanged(field, mark);
}

void xfSubfileRow::SetFieldNumber(xfFieldModel* field, double number, bool mark) {
    if (field == nullptr) {
        return;
    }
    field->SetNumber(number, true);
    MarkChanged(field, mark);
}

void xfSubfileRow::MarkChanged(xfFieldModel* field, bool mark) {
    if (mark) {
        field->SetChanged(true);
        m_changeCode = L'C';
    }
}

void xfSubfileRow::AttachGroupFields(const xfSubfileGroupFieldList& groupFields) {
    for (const auto& group : groupFields) {
        if (!group->IsSecondary()) {
            continue;
        }
        xfSubfileCell* cell = GetCell(group->GetColumnIndex());
        xfFieldModel* field = GetField(group->GetFieldIndex());
        if (cell != nullptr && field != nullptr) {
            cell->AddSecondaryField(field);
        }
    }
}

void xfSubfileRow::RemoveAllFieldsAndCells() {
    m_groupMainField = nullptr;
    m_groupCell = nullptr;
    // The cells go first: none of them may show a field already deleted.
    m_cells.RemoveAndDeleteAll();
    xfFieldsList fields = m_fields;
    m_fields.RemoveAll();
    if (m_ownsFields != 0) {
        for (xfFieldModel* field : fields) {
            delete field;
        }
    }
}

int xfSubfileRow::MoveHiddenCellsLast() {
    std::vector<std::unique_ptr<xfSubfileCell>> hidden;
    std::vector<std::unique_ptr<xfSubfileCell>> shown;
    while (!m_cells.IsEmpty()) {
        std::unique_ptr<xfSubfileCell> cell = m_cells.RemoveAt(0);
        (cell->GetHiddenFlag() != 0 ? hidden : shown).push_back(std::move(cell));
    }
    const int count = static_cast<int>(shown.size());
    for (auto* part : {&shown, &hidden}) {
        for (auto& cell : *part) {
            m_cells.Add(std::move(cell));
        }
    }
    return count;
}

// ---------------------------------------------------------------------------
// Visibility and the grouping tree

void xfSubfileRow::SetVisible(int visible, bool write) {
    m_visible = visible;
    if (write) {
        SetTreeState(visible != 0 ? kTreeStateShown : kTreeStateHidden, false);
    }
}

void xfSubfileRow::Hide(bool write) {
    SetVisibleDownTheTree(0, write);
}

void xfSubfileRow::Show(bool write) {
    SetVisibleDownTheTree(1, write);
}

void xfSubfileRow::SetVisibleDownTheTree(int visible, bool write) {
    SetVisible(visible, write);
    if (m_groupRow != 0 && m_collapsed == 0) {
        for (xfSubfileRow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
            child->SetVisibleDownTheTree(visible, write);
        }
    }
}

int xfSubfileRow::Collapse(bool recursive, bool write) {
    if (m_groupRow == 0) {
        return 0;
    }
    m_collapsed = 1;
    for (xfSubfileRow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        const bool nestedGroup = child->m_groupRow != 0 && child->m_generated == 0;
        // Hidden while still open, so a nested group takes its whole subtree, summary rows included, with it.
        if (child->m_groupRow == 0 || nestedGroup) {
            child->Hide(write);
        }
        if (recursive && nestedGroup) {
            child->Collapse(true, write);
        }
    }
    return 1;
}

int xfSubfileRow::Expand(bool recursive, int levelLimit, bool write) {
    if (m_groupRow == 0 || m_level >= levelLimit) {
        return 0;
    }
    m_collapsed = 0;
    for (xfSubfileRow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->Show(write);
        if (recursive && child->m_groupRow != 0) {
            child->Expand(true, levelLimit, write);
        }
    }
    return 1;
}

int xfSubfileRow::SetTreeState(int state, bool noMark) {
    xfFieldModel* field = GetTreeStateField();
    if (field == nullptr) {
        return m_treeState;
    }
    if (state == kTreeStateRead) {
        state = xfReadDecimal(field->GetShownText());
    } else if (state != m_treeState && state != kTreeStateNone) {
        SetFieldNumber(field, state, !noMark);
    }
    m_treeState = state;
    return m_treeState;
}

void xfSubfileRow::ResetTreeState() {
    xfFieldModel* field = GetTreeStateField();
    if (field == nullptr || m_treeState == kTreeStateNone) {
        return;
    }
    m_treeState = kTreeStateNone;
    SetFieldNumber(field, kTreeStateNone, true);
}

// ---------------------------------------------------------------------------
// Filter tests

bool xfSubfileRow::MatchesFilter(const xfSflFilterList* filter) {
    if (filter == nullptr || filter->GetRows().IsEmpty()) {
        return true;
    }
    for (const auto& filterRow : filter->GetRows()) {
        if (MatchesFilterRow(filterRow.get())) {
            return true;
        }
    }
    return false;
}

bool xfSubfileRow::MatchesFilterRow(const xfSflFilterRow* filterRow) {
    if (filterRow == nullptr) {
        return true;
    }
    for (const auto& filterField : filterRow->GetFields()) {
        if (!MatchesFilterField(*filterField)) {
            return false;
        }
    }
    return true;
}

bool xfSubfileRow::MatchesFilterField(const xfSflFilterField& filterField) {
    xfFieldModel* field = GetField(FindFirstFieldIndex(filterField.GetName()));
    if (field == nullptr) {
        return false;
    }
    for (const auto& alternative : filterField.GetOrRules()) {
        if (MatchesFilterValues(&alternative->GetAndRules(), field)) {
            return true;
        }
    }
    return false;
}

bool xfSubfileRow::MatchesFilterValues(const xfAndRulesArray* rules, xfFieldModel* field) {
    if (rules == nullptr || field == nullptr) {
        return true;
    }
    for (const std::wstring& rule : *rules) {
        if (!field->EvaluateCondition(rule)) {
            return false;
        }
    }
    return true;
}

void xfSubfileRow::DeleteCell(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= m_cells.GetSize()) {
        return;
    }
    std::unique_ptr<xfSubfileCell> cell = m_cells.RemoveAt(static_cast<std::size_t>(i));
    if (m_groupCell == cell.get()) {
        m_groupCell = nullptr;
    }
}

void xfSubfileRow::ReorderCells(const std::vector<int>& order) {
    std::vector<std::unique_ptr<xfSubfileCell>> taken;
    taken.reserve(m_cells.GetSize());
    while (m_cells.GetSize() > 0) {
        taken.push_back(m_cells.RemoveAt(0));
    }
    for (const int i : order) {
        if (i >= 0 && static_cast<std::size_t>(i) < taken.size() && taken[static_cast<std::size_t>(i)]) {
            m_cells.Add(std::move(taken[static_cast<std::size_t>(i)]));
        }
    }
    for (const auto& left : taken) {
        if (left && m_groupCell == left.get()) {
            m_groupCell = nullptr;
        }
    }
}

int xfSubfileRow::FindCellIndex(std::wstring_view name) const {
    for (std::size_t i = 0; i < m_cells.GetSize(); ++i) {
        if (m_cells.GetAt(i)->MatchesName(name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
