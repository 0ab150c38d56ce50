// Subfile rows: their fields and cells, copies of rows, the grouping tree's visibility and states, and
// the filter tests.
#include "xfSubfileRow.h"

#include "xfSflFilterList.h"

#include <algorithm>

namespace {

// Component kind of the fields that never get a cell of their own.
constexpr int kFieldKindNoCell = 805;

} // namespace

xfSubfileRow::xfSubfileRow() {
    ValuesChanged();
}

// ---------------------------------------------------------------------------
// Layouts and rows that hold values only

namespace {

// Whether a field joins a cell already made (the "D" alternatives at one position), and which; -1 for a
// new cell, -2 for no cell at all. `cells` lists the first field of each cell made so far.
int CellForField(const xfFieldModel& field, const std::vector<const xfFieldModel*>& cellFirsts) {
    // A hidden field or one of the no-cell kind is turned away before its position is looked at,
    // so it neither starts a cell nor joins one as an alternative.
    if (field.GetHiddenFlag() != 0 || field.GetComponentKind() == kFieldKindNoCell) {
        return -2;
    }
    // Only the joining field needs the attribute; the cell's first field is not asked for it. With
    // a plain field at (4,2) as cell 0, a "D" field at (4,2) answers 0, while a second plain field
    // there answers -1 and starts a cell of its own.
    if (field.HasDisplayAttr(xfDisplayAttr::HiddenWhile)) {
        for (std::size_t c = 0; c < cellFirsts.size(); ++c) {
            if (cellFirsts[c]->GetPosX() == field.GetPosX() && cellFirsts[c]->GetPosY() == field.GetPosY()) {
                return static_cast<int>(c);
            }
        }
    }
    return -1;
}

// The template's fields, then per cell a null mark, the cell and its fields.
template <class Visit> void WalkShape(const xfSubfileRow& row, Visit&& visit) {
    for (const xfFieldModel* field : row.GetFields()) {
        visit(field);
    }
    // The null mark keeps the parts apart in the flat list: fields f0 and f1 with one cell c0
    // showing f1 give f0, f1, null, c0, f1. Without it, a field at the end of one cell could not
    // be told from the start of the next part.
    for (const auto& cell : row.GetCells()) {
        visit(nullptr);
        visit(cell.get());
        for (const xfFieldModel* field : cell->GetFields()) {
            visit(field);
        }
    }
}

// The shape is a list of addresses that Describes compares one by one. It shows whether fields or
// cells were added, dropped, replaced or moved, but not whether a field was altered in place.
std::vector<const void*> ShapeOf(const xfSubfileRow& row) {
    std::vector<const void*> shape;
    WalkShape(row, [&shape](const void* item) { shape.push_back(item); });
    return shape;
}

// What decides the cell a column's copy gets.
void AddColumnTraits(std::vector<int>& traits, const xfFieldModel& column) {
    // These five values are exactly what CellForField reads. A property added to that decision has
    // to be added here too, or DescribesColumns would accept a layout whose cells no longer fit
    // the columns.
    traits.push_back(column.GetHiddenFlag());
    traits.push_back(column.GetComponentKind());
    traits.push_back(column.HasDisplayAttr(xfDisplayAttr::HiddenWhile) ? 1 : 0);
    traits.push_back(column.GetPosX());
    traits.push_back(column.GetPosY());
}

} // namespace

// Turns a template row into indexes: a field's place in the row becomes its place in sources, and
// a cell becomes the list of the indexes it shows. Rows made from the layout keep their values in
// the same order, so one index serves sources and values alike.
std::shared_ptr<const xfSubfileRowLayout> xfSubfileRowLayout::FromTemplate(const xfSubfileRow& row) {
    auto layout = std::make_shared<xfSubfileRowLayout>();
    for (xfFieldModel* field : row.GetFields()) {
        // A field that is itself a copy is replaced by the column it came from; a template field
        // without a source stands for itself.
        layout->sources.push_back(field->GetSource() != nullptr ? field->GetSource() : field);
    }
    // As CopyFrom rebuilds them: each of the template's cells, with the first field of each name.
    for (const auto& cell : row.GetCells()) {
        std::vector<int> fields;
        for (const xfFieldModel* field : cell->GetFields()) {
            // Looked up by name, not by address, so two fields of one name both lead to the first
            // of them, just as CopyFrom resolves them.
            const int index = row.FindFirstFieldIndex(field->GetName());
            if (index >= 0) {
                fields.push_back(index);
            }
        }
        // An empty list must not get into the layout: GetCellValueField, FindCellIndex and
        // WithField take front() of a cell's list without testing it.
        if (!fields.empty()) {
            layout->cells.push_back(std::move(fields));
        }
    }
    layout->shape = ShapeOf(row);
    return layout;
}

// Plans the cells AddField would make if copies of the columns were added one after another. For A
// at (1,1), a hidden B and a "D" field C at (1,1), sources holds all three and cells holds the
// single list {0, 2}.
std::shared_ptr<const xfSubfileRowLayout>
xfSubfileRowLayout::FromColumns(const std::vector<xfFieldModel*>& columns) {
    auto layout = std::make_shared<xfSubfileRowLayout>();
    // The mark sends MakeFieldsAndCells through AddField, and makes the change methods below
    // answer null unless the change is the one they remember, so the row makes its models and
    // carries out the change itself.
    layout->cellsAlongFields = true;
    std::vector<const xfFieldModel*> cellFirsts;
    for (xfFieldModel* column : columns) {
        const int index = static_cast<int>(layout->sources.size());
        layout->sources.push_back(column);
        // A copy keeps the column's place, flags and kind, so the column answers for it.
        const int cell = CellForField(*column, cellFirsts);
        if (cell == -1) {
            cellFirsts.push_back(column);
            layout->cells.push_back({index});
        } else if (cell >= 0) {
            layout->cells[static_cast<std::size_t>(cell)].push_back(index);
        }
    }
    // Here the shape is just the column addresses, with no null marks or cells; DescribesColumns
    // is the test that goes with it.
    layout->shape.assign(columns.begin(), columns.end());
    for (const xfFieldModel* column : columns) {
        AddColumnTraits(layout->columnTraits, *column);
    }
    return layout;
}

// Tells whether the template row still has the fields and cells this layout was made from, so that
// the layout can serve further rows.
bool xfSubfileRowLayout::Describes(const xfSubfileRow& row) const {
    if (cellsAlongFields) {
        return false;
    }
    std::size_t at = 0;
    bool same = true;
    WalkShape(row, [&](const void* item) {
        // The bounds test comes before the read, since the row may have grown past the recorded
        // shape. The walk runs on after a mismatch, but once same is false nothing more is
        // compared.
        same = same && at < shape.size() && shape[at] == item;
        ++at;
    });
    // The count catches a row that has become shorter: if three items all match a shape of five,
    // same is still true, but 3 is not 5.
    return same && at == shape.size();
}

bool xfSubfileRowLayout::DescribesColumns(const std::vector<xfFieldModel*>& columns) const {
    // The sizes are compared first because std::equal with three iterators reads as many items
    // from shape as there are columns.
    if (!cellsAlongFields || columns.size() != shape.size() ||
        !std::equal(columns.begin(), columns.end(), shape.begin())) {
        return false;
    }
    // The same column objects may have been moved or hidden since the layout was made. Their
    // addresses would still match, so the traits are gathered again and compared by value.
    std::vector<int> traits;
    traits.reserve(columnTraits.size());
    for (const xfFieldModel* column : columns) {
        AddColumnTraits(traits, *column);
    }
    return traits == columnTraits;
}

// Answers the first and the last field of a name from one map, so that rows sharing the layout
// need not compare names field by field. The map is filled at the first question, even though the
// method is const, and is not refreshed: the names of the sources have to stay as they were then.
std::pair<int, int> xfSubfileRowLayout::FindFieldsNamed(std::wstring_view name) const {
    if (!fieldNamesMade) {
        fieldNamesMade = true;
        for (int i = 0; i < static_cast<int>(sources.size()); ++i) {
            const xfField& field = *sources[static_cast<std::size_t>(i)];
            // The names MatchesName compares, each kept with its first and last field.
            for (const std::wstring* known : {&field.GetName(), &field.GetExternalName(),
                                              &field.GetAlternativeName(), &field.GetXmlSafeName()}) {
                // try_emplace leaves an existing entry alone, so the first index stays and only
                // the second moves on. A name met at fields 1 and 4 ends as {1, 4}, and one met
                // once at field 2 as {2, 2}.
                const auto [at, made] = fieldNames.try_emplace(*known, i, i);
                at->second.second = i;
            }
        }
    }
    const auto found = fieldNames.find(name);
    return found != fieldNames.end() ? found->second : std::pair<int, int>{-1, -1};
}

// The answer holds for the whole layout: a single column with texts A makes FindShownValue answer
// null for all fields of its rows, and they are then read through their field models.
bool xfSubfileRowLayout::ValuesAreShown() const {
    // A copy takes the texts A of its column, and they replace the value it shows.
    return std::all_of(sources.begin(), sources.end(),
                       [](const xfFieldModel* source) { return source->GetTextsA().empty(); });
}

namespace {

// The change of a layout as one key: a kind, then its arguments.
enum class LayoutChange : std::intptr_t { Reorder = 1, DeleteCell, AddField, RemoveCell };

// The kind leads the key so that equal arguments of different changes stay apart: deleting cell 1
// gives {2, 1}, removing cell 1 with its field gives {4, 1}, and the order 2, 0 gives {1, 2, 0}.
std::vector<std::intptr_t> ChangeKey(LayoutChange kind, std::initializer_list<std::intptr_t> arguments) {
    std::vector<std::intptr_t> key{static_cast<std::intptr_t>(kind)};
    key.insert(key.end(), arguments.begin(), arguments.end());
    return key;
}

// A layout with the change applied: a copy of the layout without what told it from its template.
std::shared_ptr<xfSubfileRowLayout> ChangedCopy(const xfSubfileRowLayout& layout) {
    // The shape stays empty, so Describes does not take the changed layout for that of a template
    // that has fields. The name map is not copied either, because the changes that add or drop a
    // source shift what it would say.
    auto changed = std::make_shared<xfSubfileRowLayout>();
    changed->sources = layout.sources;
    changed->cells = layout.cells;
    changed->cellsAlongFields = layout.cellsAlongFields;
    return changed;
}

} // namespace

// Remembers the last change and its result, as the other change methods do. When many rows share a
// layout and get the same change in turn, the first builds the new layout and the rest are handed
// the same one. Null tells the row to make its models and reorder its own cells.
std::shared_ptr<const xfSubfileRowLayout>
xfSubfileRowLayout::WithCellsReordered(const std::vector<int>& order) const {
    std::vector<std::intptr_t> key = ChangeKey(LayoutChange::Reorder, {});
    key.insert(key.end(), order.begin(), order.end());
    if (key == lastChange) {
        return lastChanged;
    }
    // Cells made field by field are the row's to make.
    if (cellsAlongFields) {
        return nullptr;
    }
    // As ReorderCells: each cell taken once, in the order given; the cells not named go.
    std::shared_ptr<xfSubfileRowLayout> changed = ChangedCopy(*this);
    changed->cells.clear();
    std::vector<bool> taken(cells.size(), false);
    for (const int i : order) {
        // With cells a, b, c and the order 2, 0, 2, 7 the result is c, a: the second 2 is already
        // taken, 7 is out of range, and b is not named. The sources are left alone, so the rows'
        // values need no move.
        if (i >= 0 && static_cast<std::size_t>(i) < cells.size() && !taken[static_cast<std::size_t>(i)]) {
            taken[static_cast<std::size_t>(i)] = true;
            changed->cells.push_back(cells[static_cast<std::size_t>(i)]);
        }
    }
    lastChange = std::move(key);
    lastChanged = changed;
    return changed;
}

// Drops the cell but not the fields it showed, so field indexes and the rows' values stay valid.
// An index out of range gives an unchanged copy, not null, because null would make the row build
// its models for nothing.
std::shared_ptr<const xfSubfileRowLayout> xfSubfileRowLayout::WithoutCell(int cell) const {
    std::vector<std::intptr_t> key = ChangeKey(LayoutChange::DeleteCell, {cell});
    if (key == lastChange) {
        return lastChanged;
    }
    if (cellsAlongFields) {
        return nullptr;
    }
    std::shared_ptr<xfSubfileRowLayout> changed = ChangedCopy(*this);
    if (cell >= 0 && static_cast<std::size_t>(cell) < cells.size()) {
        changed->cells.erase(changed->cells.begin() + cell);
    }
    lastChange = std::move(key);
    lastChanged = changed;
    return changed;
}

// Appends a column as a new last field and places it in a cell by the rule AddField uses. Null,
// for a missing source or for cells made field by field, sends the row back to AddField.
std::shared_ptr<const xfSubfileRowLayout> xfSubfileRowLayout::WithField(xfFieldModel* source) const {
    std::vector<std::intptr_t> key =
        ChangeKey(LayoutChange::AddField, {reinterpret_cast<std::intptr_t>(source)});
    if (key == lastChange) {
        return lastChanged;
    }
    // Cells made field by field are the row's to make.
    if (source == nullptr || cellsAlongFields) {
        return nullptr;
    }
    std::shared_ptr<xfSubfileRowLayout> changed = ChangedCopy(*this);
    // The old size is the new field's index. AddColumnField appends the value to match, so both
    // lists stay the same length.
    const int index = static_cast<int>(changed->sources.size());
    changed->sources.push_back(source);
    // A cell and its first field are copies of that field's column: the column answers for both.
    std::vector<const xfFieldModel*> cellFirsts;
    for (const std::vector<int>& fields : cells) {
        cellFirsts.push_back(sources[static_cast<std::size_t>(fields.front())]);
    }
    // At -2 the source is kept without a cell: the field has a value and can be found by name, but
    // no column shows it.
    const int cell = CellForField(*source, cellFirsts);
    if (cell == -1) {
        changed->cells.push_back({index});
    } else if (cell >= 0) {
        changed->cells[static_cast<std::size_t>(cell)].push_back(index);
    }
    lastChange = std::move(key);
    lastChanged = changed;
    return changed;
}

// Works out which field leaves together with a cell and numbers the remaining ones anew. The
// caller has to erase the value at the index it gets in field, and -1 means no value goes.
std::shared_ptr<const xfSubfileRowLayout> xfSubfileRowLayout::WithoutCellAndField(int cell,
                                                                                  int& field) const {
    std::vector<std::intptr_t> key = ChangeKey(LayoutChange::RemoveCell, {cell});
    if (key == lastChange) {
        // The index is remembered with the layout, since a row that is handed the ready layout
        // still has its own value to erase.
        field = lastRemovedField;
        return lastChanged;
    }
    field = -1;
    if (cellsAlongFields) {
        return nullptr;
    }
    std::shared_ptr<xfSubfileRowLayout> changed = ChangedCopy(*this);
    if (cell >= 0 && static_cast<std::size_t>(cell) < cells.size()) {
        // As RemoveCell: the first field whose name matches the cell's goes with it.
        const xfFieldModel* named =
            sources[static_cast<std::size_t>(cells[static_cast<std::size_t>(cell)].front())];
        changed->cells.erase(changed->cells.begin() + cell);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sources[i]->MatchesName(named->GetName())) {
                field = static_cast<int>(i);
                break;
            }
        }
        if (field >= 0) {
            changed->sources.erase(changed->sources.begin() + field);
            for (std::vector<int>& fields : changed->cells) {
                std::erase(fields, field);
                // A cell left without a field is no cell a layout can make.
                if (fields.empty()) {
                    // Leaves before the change is remembered, with field back at -1, so no
                    // half-changed layout is kept. The row then makes its models and removes the
                    // cell there.
                    field = -1;
                    return nullptr;
                }
                // Indexes behind the removed field move down by one. With cells {0}, {1}, {2, 3},
                // removing cell 1 takes field 1 along and leaves {0}, {1, 2}.
                for (int& index : fields) {
                    index -= index > field ? 1 : 0;
                }
            }
        }
    }
    lastChange = std::move(key);
    lastChanged = changed;
    lastRemovedField = field;
    return changed;
}

// Adds a column to a row in whichever form the row has at the moment: a new layout and an empty
// value while it keeps values only, otherwise a field model.
void xfSubfileRow::AddColumnField(xfFieldModel* column) {
    ValuesChanged();
    if (m_layout != nullptr && column != nullptr) {
        if (std::shared_ptr<const xfSubfileRowLayout> changed = m_layout->WithField(column)) {
            // A new copy is empty and unchanged.
            m_layout = std::move(changed);
            m_values.emplace_back();
            if (m_mAttributes) {
                // The attribute list does not exist while all texts are empty; once it does, it
                // must have one entry per value, so even an empty text is appended.
                m_mAttributes->emplace_back(column->GetMAttribute());
            } else if (!column->GetMAttribute().empty()) {
                // m_values already counts the new slot here, so back() is the entry of the new
                // column and the entries before it are empty.
                m_mAttributes = std::make_unique<std::vector<std::wstring>>(m_values.size());
                m_mAttributes->back() = column->GetMAttribute();
            }
            return;
        }
    }
    // A row that owns its fields gets a copy it may delete later; one that does not shares the
    // column itself. Passing the column to an owning row would let the row delete it.
    AddField(OwnsFields() != 0 && column != nullptr ? new xfFieldModel(*column) : column);
}

// Brings a used row back to the state of a new one but keeps the room of its value texts. A member
// that is added to the row and changes in use needs its starting value here as well, or it carries
// over into the next record.
void xfSubfileRow::ResetForReuse() {
    ValuesChanged();
    m_subRows.RemoveAndDeleteAll();
    // The values' texts stay, emptied, so the next ones fill their room.
    std::vector<Value> values = std::move(m_values);
    RemoveAllFieldsAndCells();
    for (Value& slot : values) {
        slot.value.clear();
        slot.previous.clear();
        slot.changed = slot.displayed = slot.commandFlags = slot.cellDisplayed = false;
    }
    // The row now has slots but no layout. m_layout alone tells whether a row keeps values only;
    // until InitFromLayout sets it, these slots are just spare room and the row has no fields.
    m_values = std::move(values);
    // Set only now: RemoveAllFieldsAndCells has just used the old flag to decide whether the
    // fields were the row's to delete.
    m_ownsFields = 1;
    m_recordNumber = 0;
    m_changeCode = L' ';
    m_indicators = xfInd99Model();
    m_groupRow = 0;
    m_generated = 0;
    m_collapsed = 0;
    m_visible = 1;
    m_wantsSummary = 1;
    m_groupOptionD = 1;
    m_groupNumber = 0;
    m_level = 0;
    m_positionInGroup = 0;
    m_treeState = kTreeStateNone;
    m_treeStateFieldIndex = -1;
    m_summaryFunction = 0;
    m_childCount = 0;
    m_accumulatedCount = 0;
    m_parent = nullptr;
    m_firstChild = nullptr;
    m_previousSibling = nullptr;
    m_nextSibling = nullptr;
    m_totals.clear();
}

// Makes the row a values-only copy of the template. The layout must not be null, and values runs
// parallel to its sources; a null entry, or a list that is too short, leaves an empty value.
void xfSubfileRow::InitFromLayout(std::shared_ptr<const xfSubfileRowLayout> layout,
                                  const std::vector<const std::wstring*>& values) {
    ValuesChanged();
    // Put aside while the old content goes, as in ResetForReuse, so that resize and assign below
    // can fill the texts already there.
    std::vector<Value> kept = std::move(m_values);
    RemoveAllFieldsAndCells();
    m_values = std::move(kept);
    m_ownsFields = 1;
    const std::size_t count = layout->sources.size();
    m_values.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Value& slot = m_values[i];
        // A new copy starts empty, unchanged, then takes the value.
        const std::wstring* text = i < values.size() ? values[i] : nullptr;
        if (text != nullptr) {
            slot.value.assign(*text);
        } else {
            slot.value.clear();
        }
        slot.previous.clear();
        slot.changed = false;
        slot.displayed = false;
        slot.commandFlags = false;
        slot.cellDisplayed = false;
    }
    // A copy takes its column's host attribute text.
    m_mAttributes.reset();
    // The list is made at the first column that has such a text, and at full length, so that its
    // indexes match those of the values. Rows without any carry no list.
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring& text = layout->sources[i]->GetMAttribute();
        if (!text.empty()) {
            if (!m_mAttributes) {
                m_mAttributes = std::make_unique<std::vector<std::wstring>>(count);
            }
            (*m_mAttributes)[i] = text;
        }
    }
    // Moved in last, since the loops above still read the sources through the parameter.
    m_layout = std::move(layout);
}

// Turns a values-only row into one with field models and cells: first the copies of the columns,
// then the cells over them, then the kept values and marks. Pointers and references into m_values
// are no longer valid afterwards.
void xfSubfileRow::MakeFieldsAndCells() {
    ValuesChanged();
    // The layout leaves the row before the first model is made. AddField and AddCell call
    // Materialize, and they must meet a row that already counts as having its models. The local
    // pointer keeps the layout alive to the end.
    const std::shared_ptr<const xfSubfileRowLayout> layout = std::move(m_layout);
    m_layout.reset();
    const std::size_t count = layout->sources.size();
    m_fields.Reserve(count);
    m_cells.Reserve(layout->cells.size());
    if (layout->cellsAlongFields) {
        for (xfFieldModel* source : layout->sources) {
            AddField(new xfFieldModel(*source));
        }
    } else {
        // All fields are made before any cell, because a cell may list fields from anywhere in the
        // row by index.
        for (xfFieldModel* source : layout->sources) {
            m_fields.Add(new xfFieldModel(*source));
        }
        for (const std::vector<int>& fields : layout->cells) {
            auto made = std::make_unique<xfSubfileCell>(*m_fields.GetAt(fields.front()));
            xfSubfileCell* cell = made.get();
            AddCell(std::move(made));
            for (const int index : fields) {
                cell->AddField(m_fields.GetAt(index));
            }
        }
    }
    // The cells were copied from the fields as they were made; what the row was given comes after.
    for (std::size_t i = 0; i < count; ++i) {
        Value& slot = m_values[i];
        std::wstring mAttribute = m_mAttributes ? std::move((*m_mAttributes)[i]) : std::wstring();
        xfFieldModel* field = m_fields.GetAt(static_cast<std::ptrdiff_t>(i));
        field->RestoreRowValue(std::move(slot.value), std::move(slot.previous), slot.changed,
                               std::move(mAttribute));
        if (slot.displayed) {
            field->SetDisplayed(1);
        }
        // The same test as in SetFieldDisplayed, held back until there is a model to ask: flags
        // that are no longer -1 are left as they are.
        if (slot.commandFlags && field->GetCommandFlag(1) == -1) {
            field->UpdateCommonActionFlags();
        }
    }
    for (std::size_t c = 0; c < layout->cells.size() && c < m_cells.GetSize(); ++c) {
        const std::vector<int>& fields = layout->cells[c];
        // Only a cell with one field can carry the kept mark, since SetCellDisplayed turns to the
        // cell itself when there are alternatives.
        if (fields.size() == 1 && m_values[static_cast<std::size_t>(fields.front())].cellDisplayed) {
            m_cells.GetAt(c)->SetDisplayed(1);
        }
    }
    // Emptied only after the cell marks have been read. From here on the field models hold the
    // values.
    m_values.clear();
    m_mAttributes.reset();
}

void xfSubfileRow::SetValue(int i, const std::wstring& text, bool notify) {
    ValuesChanged();
    if (m_layout == nullptr) {
        if (xfFieldModel* field = m_fields.GetAt(i)) {
            field->SetValue(text, notify);
        }
        return;
    }
    if (i < 0 || static_cast<std::size_t>(i) >= m_values.size()) {
        return;
    }
    // Nobody observes a field that has no model yet, and a copy carries no settings keyword: the value
    // and, before the first change, the previous value are all SetValue would change.
    Value& slot = m_values[static_cast<std::size_t>(i)];
    // The swap saves a copy and keeps both texts' room. The changed flag is not set here, so from
    // "5", setting "7" and then "9" leaves "7" as the previous value; once SetFieldChanged has set
    // the flag, the previous value stays.
    if (!slot.changed) {
        slot.previous.swap(slot.value);
    }
    slot.value.assign(text);
}

// Answers the value itself, which need not be the shown text; FindShownValue makes that
// distinction. An index out of range gives a shared empty text, so the reference is always valid
// to read.
const std::wstring& xfSubfileRow::GetValue(int i) const {
    static const std::wstring none;
    if (m_layout == nullptr) {
        const xfFieldModel* field = m_fields.GetAt(i);
        return field != nullptr ? field->GetValue() : none;
    }
    return i >= 0 && static_cast<std::size_t>(i) < m_values.size()
               ? m_values[static_cast<std::size_t>(i)].value
               : none;
}

void xfSubfileRow::SetMAttribute(int i, const std::wstring& text) {
    if (m_layout == nullptr) {
        if (xfFieldModel* field = m_fields.GetAt(i)) {
            field->SetMAttribute(text);
        }
        return;
    }
    // An empty text is what a missing list already stands for, so it does not cause one to be
    // made. If the list exists, the empty text is written, to replace an earlier one.
    if (i < 0 || static_cast<std::size_t>(i) >= m_values.size() || (text.empty() && !m_mAttributes)) {
        return;
    }
    if (!m_mAttributes) {
        m_mAttributes = std::make_unique<std::vector<std::wstring>>(m_values.size());
    }
    (*m_mAttributes)[static_cast<std::size_t>(i)] = text;
}

bool xfSubfileRow::IsFieldChanged(int i) const {
    if (m_layout == nullptr) {
        const xfFieldModel* field = m_fields.GetAt(i);
        return field != nullptr && field->IsChanged();
    }
    return i >= 0 && static_cast<std::size_t>(i) < m_values.size() &&
           m_values[static_cast<std::size_t>(i)].changed;
}

// Changes the field's flag only. The row's change code is left alone, unlike in MarkChanged, which
// sets both.
void xfSubfileRow::SetFieldChanged(int i, bool changed) {
    if (m_layout == nullptr) {
        if (xfFieldModel* field = m_fields.GetAt(i)) {
            field->SetChanged(changed);
        }
        return;
    }
    if (i >= 0 && static_cast<std::size_t>(i) < m_values.size()) {
        m_values[static_cast<std::size_t>(i)].changed = changed;
    }
}

void xfSubfileRow::SetFieldDisplayed(int i, bool commands) {
    if (m_layout == nullptr) {
        if (xfFieldModel* field = m_fields.GetAt(i)) {
            field->SetDisplayed(1);
            if (commands && field->GetCommandFlag(1) == -1) {
                field->UpdateCommonActionFlags();
            }
        }
        return;
    }
    if (i >= 0 && static_cast<std::size_t>(i) < m_values.size()) {
        Value& slot = m_values[static_cast<std::size_t>(i)];
        slot.displayed = true;
        // A later call without commands does not take back an earlier request; the flags are
        // updated when the models are made.
        slot.commandFlags = slot.commandFlags || commands;
    }
}

// GetCellValueField answers -1 for a row with models, so m_layout is read only when it exists. For
// a cell of alternatives the mark goes to the cell object, as a kept mark belongs to a single
// field.
void xfSubfileRow::SetCellDisplayed(int cell) {
    const int field = GetCellValueField(cell);
    if (field >= 0 && m_layout->cells[static_cast<std::size_t>(cell)].size() == 1) {
        m_values[static_cast<std::size_t>(field)].cellDisplayed = true;
    } else if (xfSubfileCell* made = GetCell(cell)) {
        made->SetDisplayed(1);
    }
}

// Null means the text has to be read from the field model. That covers a row with models, an index
// out of range such as the -1 of GetCellValueField, and a layout whose columns replace the value
// they show. The pointer leads into m_values and holds only until the values change.
const std::wstring* xfSubfileRow::FindShownValue(int i) const {
    if (m_layout == nullptr || i < 0 || static_cast<std::size_t>(i) >= m_values.size() ||
        !m_layout->ValuesAreShown()) {
        return nullptr;
    }
    return &m_values[static_cast<std::size_t>(i)].value;
}

xfFieldModel* xfSubfileRow::GetFieldSource(int i) const {
    if (m_layout == nullptr) {
        const xfFieldModel* field = m_fields.GetAt(i);
        return field != nullptr ? field->GetSource() : nullptr;
    }
    return i >= 0 && static_cast<std::size_t>(i) < m_layout->sources.size()
               ? m_layout->sources[static_cast<std::size_t>(i)]
               : nullptr;
}

// Of several fields with the name the last one wins, while FindFirstFieldIndex answers the first:
// for a name at fields 1 and 4, this gives 4. FindField goes by the last, whereas the filter and
// RemoveCell go by the first.
int xfSubfileRow::FindLastFieldIndex(std::wstring_view name) const {
    if (m_layout == nullptr) {
        for (int i = m_fields.GetCount() - 1; i >= 0; --i) {
            if (m_fields.GetAt(i)->MatchesName(name)) {
                return i;
            }
        }
        return -1;
    }
    // A copy has its column's names.
    return m_layout->FindFieldsNamed(name).second;
}

int xfSubfileRow::GetCellValueField(int cell) const {
    if (m_layout == nullptr || cell < 0 || static_cast<std::size_t>(cell) >= m_layout->cells.size()) {
        return -1;
    }
    // As a cell made now would choose: the first field whose "D" condition holds for the row's indicators
    // (tested on its column, which keeps the conditions), else the first. A cell of one field shows that
    // field whatever the indicators say.
    const std::vector<int>& fields = m_layout->cells[static_cast<std::size_t>(cell)];
    // For the alternatives {2, 5, 6} with only the condition of 5 holding, field 5 is the answer;
    // if none holds, it is 2. The choice follows the indicators at the time of the call and is not
    // kept.
    if (fields.size() > 1) {
        for (const int field : fields) {
            if (m_layout->sources[static_cast<std::size_t>(field)]->IsDAttributeOn(m_indicators)) {
                return field;
            }
        }
    }
    return fields.front();
}

// Takes the kept value if it is what would be shown, and goes through the cell's main field
// otherwise. The field answered differs with the way taken: the column in the first case, the
// row's own field in the second. It describes the cell, so the text has to be taken from shown.
xfFieldModel* xfSubfileRow::ReadCellValue(int cell, const std::wstring*& shown) const {
    const int kept = GetCellValueField(cell);
    shown = FindShownValue(kept);
    if (shown != nullptr) {
        return GetFieldSource(kept);
    }
    xfSubfileCell* made = GetCell(cell);
    xfFieldModel* main = made != nullptr ? made->GetMainField() : nullptr;
    shown = main != nullptr ? &main->GetShownText() : nullptr;
    return main;
}

xfSubfileRow::~xfSubfileRow() {
    ValuesChanged();
    m_subRows.RemoveAndDeleteAll();
    RemoveAllFieldsAndCells();
}

// ---------------------------------------------------------------------------
// Fields and cells

void xfSubfileRow::AddField(xfFieldModel* field) {
    ValuesChanged();
    // A field given from outside cannot be expressed in a shared layout, so the row makes its
    // models first. AddColumnField is the way to add a column without that.
    Materialize();
    if (field == nullptr) {
        return;
    }
    m_fields.Add(field);
    if (field->GetHiddenFlag() != 0 || field->GetComponentKind() == kFieldKindNoCell) {
        return;
    }
    // Fields that share a screen position and are conditioned by "D" are alternatives of one cell.
    if (field->HasDisplayAttr(xfDisplayAttr::HiddenWhile)) {
        // Cells are compared by the position they took from their first field, and the first match
        // in cell order takes the new alternative.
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
    ValuesChanged();
    Materialize();
    if (cell == nullptr) {
        return;
    }
    // The cell gets its way back to the row before it enters the list, which owns it from then on.
    cell->SetRow(this);
    m_cells.Add(std::move(cell));
}

// Removes the cell together with the first field that bears its name; DeleteCell removes the cell
// alone. A values-only row stays light if the layout can express the change.
void xfSubfileRow::RemoveCell(int i) {
    ValuesChanged();
    if (m_layout != nullptr) {
        int field = -1;
        if (std::shared_ptr<const xfSubfileRowLayout> changed = m_layout->WithoutCellAndField(i, field)) {
            m_layout = std::move(changed);
            if (field >= 0) {
                // The layout has already renumbered its cells, so the value and the attribute at
                // that index must go too, or the later columns would show their neighbours'
                // values.
                m_values.erase(m_values.begin() + field);
                if (m_mAttributes) {
                    m_mAttributes->erase(m_mAttributes->begin() + field);
                }
            }
            return;
        }
    }
    Materialize();
    if (i < 0 || static_cast<std::size_t>(i) >= m_cells.GetSize()) {
        return;
    }
    std::unique_ptr<xfSubfileCell> cell = m_cells.RemoveAt(static_cast<std::size_t>(i));
    // The group cell is a plain pointer into the list and must be dropped before the cell is
    // destroyed at the end of this method.
    if (m_groupCell == cell.get()) {
        m_groupCell = nullptr;
    }
    xfFieldModel* field = m_fields.RemoveAt(FindFirstFieldIndex(cell->GetName()));
    if (field != nullptr) {
        DropField(field);
    }
}

void xfSubfileRow::DropField(xfFieldModel* field) {
    ValuesChanged();
    // Another cell may still show the field as an alternative or a secondary group name.
    for (const auto& cell : m_cells) {
        // The remaining cells let go of the field before it may be deleted below. The cell being
        // removed has already left the list.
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
    const int i = FindLastFieldIndex(name);
    return i < 0 ? nullptr : GetField(i);
}

int xfSubfileRow::FindFirstFieldIndex(std::wstring_view name) const {
    if (m_layout != nullptr) {
        return m_layout->FindFieldsNamed(name).first;
    }
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        if (m_fields.GetAt(i)->MatchesName(name)) {
            return i;
        }
    }
    return -1;
}

void xfSubfileRow::CopyFrom(xfSubfileRow& other) {
    ValuesChanged();
    if (&other == this) {
        return;
    }
    // The fields and cells of the other row are read as objects below, so a values-only row makes
    // its models here; that is why the parameter is not const.
    other.Materialize();
    // Runs before the flag is set, so the old fields are deleted or spared by the ownership they
    // were added under.
    RemoveAllFieldsAndCells();
    // Copies are made here and nowhere else holds them: whatever other's flag says, this row deletes them.
    m_ownsFields = 1;
    m_fields.Reserve(other.m_fields.GetSize());
    m_cells.Reserve(other.m_cells.GetSize());
    for (xfFieldModel* field : other.m_fields) {
        // The copy is taken from the column behind the field, so it starts with the column's
        // settings and gets from the row only the shown text.
        const xfFieldModel& source = field->GetSource() != nullptr ? *field->GetSource() : *field;
        auto copy = std::make_unique<xfFieldModel>(source);
        copy->SetValue(field->GetShownText(), false);
        m_fields.Add(copy.release());
    }
    for (const auto& otherCell : other.m_cells) {
        xfSubfileCell* cell = nullptr;
        for (const xfFieldModel* otherField : otherCell->GetFields()) {
            // The indexes of the other row are not used: its cells may show a field by a name that
            // occurs twice, and the first field of that name in this row answers.
            xfFieldModel* mine = GetField(FindFirstFieldIndex(otherField->GetName()));
            if (mine == nullptr) {
                continue;
            }
            // The cell is made only when a first field for it is found, so a cell whose names lead
            // nowhere is left out rather than copied empty.
            if (cell == nullptr) {
                auto made = std::make_unique<xfSubfileCell>(*mine);
                cell = made.get();
                AddCell(std::move(made));
            }
            cell->AddField(mine);
        }
    }
    // With nothing copied there is nothing to own, so the flag of the other row applies to the
    // fields added later.
    if (m_fields.IsEmpty()) {
        m_ownsFields = other.m_ownsFields;
    }
    CopyRowStateFrom(other);
}

// The indicators, the links to parent, child and siblings, the tree state and the counts are not
// touched, so the row does not enter the other row's place in the tree.
void xfSubfileRow::CopyRowStateFrom(const xfSubfileRow& other) {
    ValuesChanged();
    m_recordNumber = other.m_recordNumber;
    m_changeCode = other.m_changeCode;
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
    ValuesChanged();
    if (m_layout != nullptr) {
        for (int i = 0; i < static_cast<int>(m_values.size()); ++i) {
            // Goes through SetValue so that a slot not yet changed keeps its old text as the
            // previous value.
            SetValue(i, std::wstring(), false);
        }
        return;
    }
    for (xfFieldModel* field : m_fields) {
        field->SetValue(std::wstring(), false);
    }
}

void xfSubfileRow::SetFieldValue(xfFieldModel* field, const std::wstring& text, bool mark) {
    ValuesChanged();
    if (field == nullptr) {
        return;
    }
    field->SetValue(text, true);
    MarkChanged(field, mark);
}

void xfSubfileRow::SetFieldNumber(xfFieldModel* field, double number, bool mark) {
    ValuesChanged();
    if (field == nullptr) {
        return;
    }
    field->SetNumber(number, true);
    MarkChanged(field, mark);
}

void xfSubfileRow::MarkChanged(xfFieldModel* field, bool mark) {
    ValuesChanged();
    if (mark) {
        field->SetChanged(true);
        m_changeCode = L'C';
    }
}

// Primary groups are skipped. For a secondary one, the column index picks the cell and the field
// index the field it shows in addition; a group whose cell or field this row lacks is passed over.
void xfSubfileRow::AttachGroupFields(const xfSubfileGroupFieldList& groupFields) {
    ValuesChanged();
    Materialize();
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
    ValuesChanged();
    m_groupMainField = nullptr;
    m_groupCell = nullptr;
    if (m_layout != nullptr) {
        // A row holding values only has no field model or cell yet.
        m_layout.reset();
        m_values.clear();
        m_mAttributes.reset();
        return;
    }
    m_values.clear();
    m_mAttributes.reset();
    m_groupMainField = nullptr;
    m_groupCell = nullptr;
    // The cells go first: none of them may show a field already deleted.
    m_cells.RemoveAndDeleteAll();
    // The list is copied and emptied before the deletes, so m_fields does not hold a deleted field
    // at any point.
    xfFieldsList fields = m_fields;
    m_fields.RemoveAll();
    if (m_ownsFields != 0) {
        for (xfFieldModel* field : fields) {
            delete field;
        }
    }
}

// Sorts the cells into shown and hidden while keeping the order within each part: A, b, C, d with
// b and d hidden becomes A, C, b, d and gives 2. The result is the number of leading cells that
// are shown, which RebuildColumnMap uses as the number of visible columns.
int xfSubfileRow::MoveHiddenCellsLast() {
    ValuesChanged();
    Materialize();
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

namespace {

// The order the tree walks of this thread are fetching ahead along, and the place the last matched row
// had in it; empty when no WalkAhead lives.
struct WalkAheadState {
    const std::vector<xfSubfileRow*>* order = nullptr;
    std::size_t next = 0;
};
// Each thread has its own state, so walks on different threads do not move each other's place.
thread_local WalkAheadState walkAhead;

// How many rows ahead of the one reached are fetched; how far ahead a reached row is looked for in the
// order (a folder reached from its parent's walk before its own turn, a walk that visits a row twice).
constexpr std::size_t kFetchDistance = 12;
constexpr std::size_t kMatchWindow = 3;

} // namespace

// Only reads ahead: without it the walks give the same result. The order is held by address, so it
// must outlive this object and keep its content while the object lives.
xfSubfileRow::WalkAhead::WalkAhead(const std::vector<xfSubfileRow*>& order) {
    // A nested window keeps the outer one's order: only the outermost walk sets it.
    if (walkAhead.order == nullptr) {
        m_owner = true;
        walkAhead.order = &order;
        walkAhead.next = 0;
        // Fetches rows 0 to 11. Reaching row 0 then asks for row 12, row 1 for row 13 and so on,
        // which keeps the distance without fetching a row twice in a straight walk.
        for (std::size_t i = 0; i < kFetchDistance && i < order.size(); ++i) {
            FetchTreeFlags(order[i]);
        }
    }
}

xfSubfileRow::WalkAhead::~WalkAhead() {
    // A nested window leaves the state alone, as the outer walk still needs it.
    if (m_owner) {
        walkAhead = {};
    }
}

void xfSubfileRow::WalkReached() const {
    const std::vector<xfSubfileRow*>* order = walkAhead.order;
    if (order == nullptr) {
        return;
    }
    const std::size_t size = order->size();
    // With next at 5, rows 5, 6 and 7 are tried. If this row is the one at 6, next becomes 7 and
    // row 18 is fetched. A row not found there leaves next as it is, so a detour does not lose the
    // place.
    for (std::size_t i = walkAhead.next; i < walkAhead.next + kMatchWindow && i < size; ++i) {
        if ((*order)[i] == this) {
            walkAhead.next = i + 1;
            const std::size_t ahead = i + kFetchDistance;
            if (ahead < size) {
                FetchTreeFlags((*order)[ahead]);
            }
            return;
        }
    }
}

void xfSubfileRow::SetVisible(int visible, bool write) {
    WalkReached();
    m_visible = visible;
    if (write) {
        // With write, the state also goes into the row's tree state field and marks the field and
        // the row as changed, provided the state is a new one.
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
    // A collapsed group changes its own visibility but not that of its children: when an outer
    // group opens, what was folded inside stays hidden.
    if (m_groupRow != 0 && m_collapsed == 0) {
        for (xfSubfileRow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
            child->SetVisibleDownTheTree(visible, write);
        }
    }
}

// Answers 0 for a row that is no group row. Without recursive, nested groups are hidden but keep
// their own open or collapsed state for the next Expand.
int xfSubfileRow::Collapse(bool recursive, bool write) {
    if (m_groupRow == 0) {
        return 0;
    }
    WalkReached();
    m_collapsed = 1;
    for (xfSubfileRow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        // A generated group row directly below is neither hidden nor collapsed here, so it stays
        // in view under the closed group.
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

// The limit is the first level that does not open: with 2, groups of levels 0 and 1 expand and a
// group of level 2 answers 0. Without recursive, nested groups reappear as they were left, since
// Show does not go below a collapsed one.
int xfSubfileRow::Expand(bool recursive, int levelLimit, bool write) {
    if (m_groupRow == 0 || m_level >= levelLimit) {
        return 0;
    }
    WalkReached();
    m_collapsed = 0;
    for (xfSubfileRow* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->Show(write);
        if (recursive && child->m_groupRow != 0) {
            child->Expand(true, levelLimit, write);
        }
    }
    return 1;
}

// With kTreeStateRead the state is taken from the field; with another state it is written there if
// it differs from the current one. A row without a tree state field keeps its state whatever is
// passed. kTreeStateNone is kept in the row but not written to the field.
int xfSubfileRow::SetTreeState(int state, bool noMark) {
    ValuesChanged();
    // Reading the state needs no field model when the row keeps the field's shown value.
    if (state == kTreeStateRead && m_treeStateFieldIndex >= 0) {
        if (const std::wstring* shown = FindShownValue(m_treeStateFieldIndex)) {
            m_treeState = xfReadDecimal(*shown);
            return m_treeState;
        }
    }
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
    // Written directly, because SetTreeState would leave the field as it is for kTreeStateNone.
    m_treeState = kTreeStateNone;
    SetFieldNumber(field, kTreeStateNone, true);
}

// ---------------------------------------------------------------------------
// Filter tests

bool xfSubfileRow::MatchesFilter(const xfSflFilterList* filter) {
    // Without a filter, or with one that has no rows, the row passes. Otherwise one matching
    // filter row is enough, and within it the tests of all its fields must hold.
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
    // A name this row does not have leads to no field, and the test then fails rather than being
    // skipped.
    const int index = FindFirstFieldIndex(filterField.GetName());
    // A row that keeps its values is read through a passing copy of the column given the row's value, as
    // the field it would make holds it: a filter over many rows leaves them as light as it found them.
    std::unique_ptr<xfFieldModel> passing;
    if (m_layout != nullptr && index >= 0) {
        const Value& slot = m_values[static_cast<std::size_t>(index)];
        passing = std::make_unique<xfFieldModel>(*m_layout->sources[static_cast<std::size_t>(index)]);
        // The value and the previous value are copied, not moved: the row must still hold them
        // after the test.
        passing->RestoreRowValue(slot.value, slot.previous, slot.changed, std::wstring());
    }
    xfFieldModel* field = passing ? passing.get() : GetField(index);
    if (field == nullptr) {
        return false;
    }
    // One alternative whose rules all hold is enough: a value of 7 passes "above 5 and below 9"
    // even if a second alternative asks for 20. A filter field without alternatives lets nothing
    // pass.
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

// Takes away the cell only; its field and value stay in the row and are still found by name.
void xfSubfileRow::DeleteCell(int i) {
    ValuesChanged();
    if (m_layout != nullptr) {
        if (std::shared_ptr<const xfSubfileRowLayout> changed = m_layout->WithoutCell(i)) {
            m_layout = std::move(changed);
            return;
        }
    }
    Materialize();
    if (i < 0 || static_cast<std::size_t>(i) >= m_cells.GetSize()) {
        return;
    }
    std::unique_ptr<xfSubfileCell> cell = m_cells.RemoveAt(static_cast<std::size_t>(i));
    if (m_groupCell == cell.get()) {
        m_groupCell = nullptr;
    }
}

void xfSubfileRow::ReorderCells(const std::vector<int>& order) {
    ValuesChanged();
    if (m_layout != nullptr) {
        if (std::shared_ptr<const xfSubfileRowLayout> changed = m_layout->WithCellsReordered(order)) {
            m_layout = std::move(changed);
            return;
        }
    }
    Materialize();
    std::vector<std::unique_ptr<xfSubfileCell>> taken;
    taken.reserve(m_cells.GetSize());
    while (m_cells.GetSize() > 0) {
        taken.push_back(m_cells.RemoveAt(0));
    }
    for (const int i : order) {
        // A cell already moved leaves a null behind, so an index given twice adds the cell once.
        if (i >= 0 && static_cast<std::size_t>(i) < taken.size() && taken[static_cast<std::size_t>(i)]) {
            m_cells.Add(std::move(taken[static_cast<std::size_t>(i)]));
        }
    }
    // What is still in taken is deleted at the end of this method, so a group cell among it is
    // forgotten first. A group cell that was put back is the same object, and its pointer stays
    // valid.
    for (const auto& left : taken) {
        if (left && m_groupCell == left.get()) {
            m_groupCell = nullptr;
        }
    }
}

// Compares the name of each cell's first field while the row keeps values only, so the name of a
// later alternative does not find the cell.
int xfSubfileRow::FindCellIndex(std::wstring_view name) const {
    if (m_layout != nullptr) {
        // A cell is a copy of its first field, itself a copy of its column: the column's name is the cell's.
        for (std::size_t i = 0; i < m_layout->cells.size(); ++i) {
            if (m_layout->sources[static_cast<std::size_t>(m_layout->cells[i].front())]->MatchesName(name)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    for (std::size_t i = 0; i < m_cells.GetSize(); ++i) {
        if (m_cells.GetAt(i)->MatchesName(name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
