// The subfile grid's host commands for cells: which catalogue commands apply to a cell, the commands of
// hidden columns, the buttons of the two commands bars, the cached command lists, the help topics of a
// cell and commands dropped on a cell.
#include "xfSubfileControl.h"

#include "xfButtonInfo.h"
#include "xfDropCommandsFile.h"
#include "xfEnvironmentServices.h"
#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFieldServices.h"
#include "xfFormatJob.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfKvCmd.h"
#include "xfMainFrameServices.h"
#include "xfMenuItems.h"
#include "xfNumberText.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfToolbarCommands.h"
#include "xfTrace.h"
#include "WildcardMatch.h"
#include "za400EnvironmentControl.h"

#include <QMenu>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>

namespace {

// The columns of a description are bounded like its column order.
constexpr int kMaxColumns = 1000;
// Buttons of one commands bar, whatever a caller asks for.
constexpr int kMaxButtons = 100;
// Cached entries of one list.
constexpr std::size_t kMaxEntries = 1000;
// The entries whose found flag is cleared after sorting.
constexpr std::size_t kEntriesCleared = 10;

// Only spaces are cut, not tabs or line ends, so L"  F4 " gives L"F4" and a text of spaces alone
// gives an empty view. The result points into the caller's text and must not outlive it.
std::wstring_view TrimBoth(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(L' ');
    return text.substr(first, last - first + 1);
}

// The result matters in one place: a required parameter treats the text "0" of such a field as no
// value, while "0" in another field is an ordinary value.
bool IsNumericField(const xfFieldModel& field) {
    return std::wstring_view(L"SPBFYN").find(field.GetDataType()) != std::wstring_view::npos;
}

// The length, decimals and type of a parameter entry admit the field (an entry leaving one open admits any).
bool FitsParameter(const xfFieldModel& field, const xfCommandParameterRule& p) {
    // A negative bound is open, and both ends are included: from 5 to 10 admits lengths 5 and 10
    // and refuses 4 and 11.
    if (p.lengthFrom >= 0 && field.GetLength() < p.lengthFrom) {
        return false;
    }
    if (p.lengthTo >= 0 && field.GetLength() > p.lengthTo) {
        return false;
    }
    if (p.decimals >= 0 && field.GetDecimals() != p.decimals) {
        return false;
    }
    // An entry whose type is longer than one character matches no field, since the field's type is
    // a single character.
    return p.type.empty() || (p.type.size() == 1 && p.type[0] == field.GetDataType());
}

// One matching pattern is enough. An entry without patterns matches no name, because any_of over
// an empty list is false, so the cell's own value cannot fill that parameter.
bool MatchesPattern(const xfCommandParameterRule& p, std::wstring_view name) {
    return std::any_of(p.names.begin(), p.names.end(), [name](const std::wstring& pattern) {
        return xfMatchWildcard(pattern, name, L'*', L'%');
    });
}

// Whether enough parameters have values for the command's fill mode: 0 every one, 1 at least the first
// threshold of those named with "%", 2 at least the second threshold of those named with "&".
bool FillModeMet(const xfToolbarCommand& definition, const std::vector<int>& marks) {
    const std::size_t count = definition.rule.parameters.size();
    int all = 0;
    int percent = 0;
    int ampersand = 0;
    for (std::size_t i = 0; i < count && i < marks.size(); ++i) {
        if (marks[i] == 0) {
            continue;
        }
        ++all;
        // A parameter without a recorded kind counts towards both thresholds, just like one marked
        // as both.
        const int kind = i < definition.kinds.size() ? definition.kinds[i] : xfKvCmdParameter::kBoth;
        percent += kind == xfKvCmdParameter::kPercent || kind == xfKvCmdParameter::kBoth ? 1 : 0;
        ampersand += kind == xfKvCmdParameter::kAmpersand || kind == xfKvCmdParameter::kBoth ? 1 : 0;
    }
    // With kinds percent, both, ampersand and marks 1, 1, 0 the counts are all 2, percent 2,
    // ampersand 1. Mode 0 fails because 2 is not 3, mode 1 passes with a first threshold of 2, and
    // mode 2 fails with a second threshold of 2. A threshold of 0 or less is met without any
    // value.
    switch (definition.fillMode) {
    case 0:
        return static_cast<std::size_t>(all) == count;
    case 1:
        return percent >= definition.firstMinimum;
    case 2:
        return ampersand >= definition.secondMinimum;
    // An unknown fill mode is never met, so its command does not apply to any cell.
    default:
        return false;
    }
}

// The catalogue commands of a kind of hidden columns (2185: category "1", 2186: category "5").
const std::vector<std::size_t>* KindList(const xfToolbarCatalogue& catalogue, int kind) {
    // The answer points into the catalogue passed in, so that copy must live as long as the list
    // is walked. Other kinds get null, which callers must test.
    if (kind == kKindCellCommands) {
        return &catalogue.commands;
    }
    if (kind == kKindCellAttachments) {
        return &catalogue.links;
    }
    return nullptr;
}

// The catalogue's commands of a key, in catalogue order.
std::vector<std::size_t> CommandsOfKey(const xfToolbarCatalogue& catalogue, const std::wstring& key) {
    // The map holds positions into the catalogue's `all` list. Sorting them restores catalogue
    // order, which matters because callers take the first definition that applies. An unknown key
    // gives an empty list.
    std::vector<std::size_t> found;
    const auto [begin, end] = catalogue.byKey.equal_range(key);
    for (auto it = begin; it != end; ++it) {
        found.push_back(it->second);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The command's texts and the cell's names, ready for its values.
// Fills `values` with the definition's texts and one empty value per parameter, over what it held before
// (its texts keep their room: a walk over many records fills one object again and again).
void FillValues(xfFieldCommand& values, const xfToolbarCommand& definition, const xfFormatHeader* header,
                const std::wstring& format, const std::wstring& field) {
    values.key = definition.key;
    values.command = definition.command;
    values.pre = definition.pre;
    values.post = definition.post;
    values.caption = definition.caption;
    values.icon = definition.icon;
    values.category = definition.category;
    values.afterKey = definition.afterKey;
    values.id = definition.id;
    values.startMode = definition.startMode;
    values.displayFile = header != nullptr ? header->displayFileName : std::wstring();
    values.library = header != nullptr ? header->displayFileLibrary : std::wstring();
    values.format = format;
    values.field = field;
    // Parameters past the slot limit get no value, type or length. The plan and the parameter
    // check use the same bound, so one index means the same parameter in all these lists.
    const std::size_t count = std::min<std::size_t>(definition.rule.parameters.size(), xfKvCmd::kSlots);
    values.values.resize(count);
    values.types.resize(count);
    values.lengths.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // clear() empties the text but leaves the slot, so a value of the record tested before
        // cannot show up as this one's.
        values.values[i].clear();
        values.types[i] = i < definition.types.size() ? definition.types[i] : std::wstring();
        // A parameter without a recorded length gets -1, which keeps it apart from a length of 0.
        values.lengths[i] = i < definition.lengths.size() ? definition.lengths[i] : -1;
    }
}

xfFieldCommand MakeValues(const xfToolbarCommand& definition, const xfFormatHeader* header, const std::wstring& format,
                          const std::wstring& field) {
    xfFieldCommand values;
    FillValues(values, definition, header, format, field);
    return values;
}

// The part of a caption path after its last "/" (the whole text without one).
std::wstring LastPart(const std::wstring& text) {
    return xfCaptionLeaf(text);
}

} // namespace

// ---------------------------------------------------------------------------
// Applicability

namespace {

// What the applicability test takes from the command and the cell's field alone, worked out again only
// when the field changes: a walk over many records of one column works it out once.
struct CellCommandPlan {
    // The field the plan was worked out for, compared by address. It starts as null, so the first
    // row with a field always makes the plan.
    const xfFieldModel* rules = nullptr;
    // Per parameter: looked at (the field's length, decimals and type fit and its conditions hold, or types
    // are not checked); the field's value may fill it (the name pattern and the category allow it);
    // required.
    std::vector<char> tested;
    std::vector<char> taken;
    std::vector<char> required;
    // What a required parameter gets when the field is empty: the server's date, time, user or system
    // name, as the field's keyword asks.
    std::wstring fallback;
    // Makes the text "0" count as no value for a required parameter, as long as the caller lets
    // defaults apply.
    bool numeric = false;
    // The record's value, trimmed: its own copy, since finding the other parameters may make the record's
    // field models.
    std::wstring text;
    // One mark per parameter, non-zero once it has a value. Reset for each record, then shared
    // with CheckCommandParameters, which adds the marks of values found in other fields.
    std::vector<int> marks;
};

// Everything here depends on the field, the definition, the header and checkTypes. The last three
// stay the same during one walk, so a change of field is the one reason to plan again. Nothing
// that depends on the record's value may be stored here.
void PlanCellCommand(CellCommandPlan& plan, xfFieldModel& rules, const xfToolbarCommand& definition,
                     const xfFormatHeader* header, bool checkTypes) {
    plan.rules = &rules;
    const std::size_t count = std::min<std::size_t>(definition.rule.parameters.size(), xfKvCmd::kSlots);
    plan.tested.assign(count, 0);
    plan.taken.assign(count, 0);
    plan.required.assign(count, 0);
    for (std::size_t k = 0; k < count; ++k) {
        const xfCommandParameterRule& p = definition.rule.parameters[k];
        // Without type checking every parameter is looked at, but none is taken below. The cell
        // then fills nothing itself, and the values must come from the record's fields or the
        // parent format.
        plan.tested[k] = !checkTypes || (FitsParameter(rules, p) && rules.EvaluateConditions(p.conditions)) ? 1 : 0;
        // A category "2" command takes the cell's value only for parameters with a field flag;
        // commands of other categories need just the name pattern. Both need type checking to be
        // on.
        plan.taken[k] = (definition.category != L"2" || p.fieldFlag != 0) && checkTypes &&
                                MatchesPattern(p, rules.GetName())
                            ? 1
                            : 0;
        plan.required[k] = p.required == L"Y" ? 1 : 0;
    }
    // The plan is reused when the field changes, so the previous field's default must go even if
    // the new field has none.
    plan.fallback.clear();
    if (header != nullptr) {
        if (const std::wstring* server = rules.GetServerValue(*header)) {
            plan.fallback = *server;
        }
    }
    plan.numeric = IsNumericField(rules);
}

} // namespace

// Tests a single row through the shared walk. The callback runs before the walk returns and
// exactly once, so the reference to the local result stays valid and the answer is always set.
int xfSubfileControl::IsCellCommandApplicable(const xfToolbarCommand& definition, int row, int column,
                                              xfFieldCommand& values, const std::wstring& fieldName,
                                              bool checkTypes, bool noDefaults) {
    int applies = 0;
    TestCellCommandOnRows(
        definition, 1, [row](int) { return row; }, column, values, fieldName, checkTypes, noDefaults,
        [&applies](int, bool yes) { applies = yes ? 1 : 0; });
    return applies;
}

// Calls `each` exactly once for every i from 0 to count - 1, in order, including rows that cannot
// be tested. `values` is one object refilled from row to row, so a caller that needs a row's
// values must take them inside `each`. After a false answer they may be partly filled or left from
// an earlier row.
void xfSubfileControl::TestCellCommandOnRows(const xfToolbarCommand& definition, int count,
                                             const std::function<int(int)>& rowOf, int column,
                                             xfFieldCommand& values, const std::wstring& fieldName,
                                             bool checkTypes, bool noDefaults,
                                             const std::function<void(int, bool)>& each) {
    if (m_subfile == nullptr) {
        for (int i = 0; i < count; ++i) {
            each(i, false);
        }
        return;
    }
    // The column named: its field carries the keywords and the type for every record.
    xfFieldModel* named = nullptr;
    // The name is looked up once for the whole walk and must match exactly. If no column has it,
    // `named` stays null and every row is answered false.
    if (!fieldName.empty()) {
        for (int i = 0; i < kMaxColumns; ++i) {
            xfFieldModel* candidate = m_subfile->GetColumnField(i);
            if (candidate == nullptr) {
                break;
            }
            if (candidate->GetName() == fieldName) {
                named = candidate;
                break;
            }
        }
    }
    const xfFormatModel* owner = m_subfile->GetParentModel();
    // Without a parent model there is no header: display file and library stay empty and no server
    // value can stand in for an empty field.
    const xfFormatHeader* header = owner != nullptr ? &xfScreenHeader(*m_subfile) : nullptr;
    const int records = m_subfile->GetRowCount();
    CellCommandPlan plan;
    // Rows of one layout find the named field at the same place.
    const xfSubfileRowLayout* layout = nullptr;
    int layoutIndex = -1;
    bool layoutShown = false;
    for (int i = 0; i < count; ++i) {
        const int row = rowOf(i);
        const int record = GetRecordIndex(row, column);
        if (record < 0 || record >= records) {
            each(i, false);
            continue;
        }
        // The column's field carries the keywords and the type; the record holds the value (read without
        // making its field models while it keeps its values only).
        xfFieldModel* rules = nullptr;
        const std::wstring* shown = nullptr;
        if (!fieldName.empty()) {
            // A hidden column has no cell: the record's field of that name holds its value.
            rules = named;
            const xfSubfileRow* subfileRow = rules != nullptr ? m_subfile->GetRow(record) : nullptr;
            if (subfileRow != nullptr) {
                // A row without a layout is searched anew each time, since two null layouts say
                // nothing about their fields being in the same order. Rows sharing a layout reuse
                // the index found for the first of them.
                if (subfileRow->GetLayout() == nullptr || subfileRow->GetLayout() != layout) {
                    layout = subfileRow->GetLayout();
                    layoutIndex = subfileRow->FindLastFieldIndex(fieldName);
                    layoutShown = layout != nullptr && layout->ValuesAreShown();
                }
                // The value is read straight from the row when its layout says the values are the
                // shown ones and the index is in range. Otherwise the row is asked for the shown
                // value, and if that gives null the record's own field model is the last resort.
                shown = layoutShown && layoutIndex >= 0 && layoutIndex < subfileRow->GetFieldCount()
                            ? &subfileRow->GetValue(layoutIndex)
                            : subfileRow->FindShownValue(layoutIndex);
                xfFieldModel* field = shown == nullptr ? subfileRow->FindField(fieldName) : nullptr;
                shown = field != nullptr ? &field->GetShownText() : shown;
            }
        } else {
            // Without a field name the cell itself names its field. The column's field supplies
            // the rules and the record supplies the text for the same index.
            const int index = GetCellFieldIndex(row, column);
            rules = index >= 0 ? m_subfile->GetColumnField(index) : nullptr;
            if (rules != nullptr) {
                (void)m_subfile->ReadRowCell(record, index, shown);
            }
        }
        // Null means there is no field or no value to read. A field that is merely empty passes
        // this test, because an empty value may still be replaced by the server's value.
        if (rules == nullptr || shown == nullptr) {
            each(i, false);
            continue;
        }
        // Only trailing spaces go, so L"  12 " becomes L"  12". A text of spaces alone becomes
        // empty and is then handled like a field without a value.
        const std::size_t last = shown->find_last_not_of(L' ');
        plan.text.assign(*shown, 0, last == std::wstring::npos ? 0 : last + 1);
        // On the same field the definition's texts in `values` are still right, so clearing the
        // parameter values is enough. Leaving them would let one record's value pass for the next
        // one's.
        if (plan.rules != rules) {
            PlanCellCommand(plan, *rules, definition, header, checkTypes);
            FillValues(values, definition, header, m_subfile->GetName(), rules->GetName());
        } else {
            for (std::wstring& value : values.values) {
                value.clear();
            }
        }
        const std::size_t parameters = plan.tested.size();
        plan.marks.assign(parameters, 0);
        bool applies = false;
        // Each step may mark one parameter from the cell and then lets CheckCommandParameters look
        // for the rest. With fill mode 0 and two parameters, the cell marks the first, giving 1,
        // 0; another field of the record marks the second, giving 1, 1; 2 equals 2 and the walk
        // stops. A command without parameters never enters the loop and does not apply.
        for (std::size_t k = 0; k < parameters && !applies; ++k) {
            if (plan.tested[k] == 0) {
                continue;
            }
            const std::wstring* value = &plan.text;
            // A required parameter the field leaves empty (or a numeric zero) gets no value here; whether the
            // command still applies is its fill mode's question.
            bool usable = true;
            // With noDefaults this whole test is skipped, so an empty text or a zero is taken as
            // it is and its parameter counts as filled. Optional parameters behave that way in
            // either case.
            if (plan.required[k] != 0 && !noDefaults) {
                if (value->empty() && header != nullptr) {
                    value = &plan.fallback;
                }
                // Only the exact text "0" of a numeric field is refused; "0.00" counts as a value.
                // The test runs after the default was put in, so an empty default is refused too.
                usable = !value->empty() && !(*value == L"0" && plan.numeric);
            }
            // An earlier step's search may already have filled this parameter from another field.
            // That value stays, and the cell's text does not replace it.
            if (usable && plan.taken[k] != 0 && plan.marks[k] == 0) {
                plan.marks[k] = 1;
                values.values[k] = *value;
            }
            // This runs even when the cell gave no value, since the other fields alone may satisfy
            // the fill mode. It sizes the marks with the same bound as the plan, so the index
            // stays valid in the next step.
            applies = CheckCommandParameters(definition, plan.marks, row, column, values) != 0;
        }
        each(i, applies);
    }
}

// Adds to the marks and values it is handed, in a fixed order: first the record's fields, then the
// parent format's fields for what is still open. The answer is the fill mode's verdict on the
// result, so a command may apply with some parameters left empty.
int xfSubfileControl::CheckCommandParameters(const xfToolbarCommand& definition, std::vector<int>& marks, int row,
                                             int column, xfFieldCommand& values) {
    if (m_subfile == nullptr) {
        return 0;
    }
    const std::size_t count = std::min<std::size_t>(definition.rule.parameters.size(), xfKvCmd::kSlots);
    // A short list is padded with 0, meaning no value yet, and a longer one is cut, so marks and
    // values can be indexed alike.
    marks.resize(count, 0);
    values.values.resize(count);
    // Asked again before every field, so the walk ends once nothing is open. Without parameters it
    // is true at once and no field is read.
    const auto allFilled = [&] { return std::all_of(marks.begin(), marks.end(), [](int m) { return m != 0; }); };
    const int record = GetRecordIndex(row, column);
    const int index = GetCellFieldIndex(row, column);
    xfSubfileRow* subfileRow = record >= 0 && record < m_subfile->GetRowCount() ? m_subfile->GetRow(record) : nullptr;
    // The cell's index is used only to make sure that the cell belongs to a column; the walk below
    // covers all of the record's fields, not just this one.
    if (subfileRow != nullptr && index >= 0 && m_subfile->GetColumnField(index) != nullptr) {
        // Without conditions a parameter depends on the column and the value alone: a record that keeps
        // its values only answers without field models.
        const bool plain = m_subfile->GetParentModel() != nullptr &&
                           std::all_of(definition.rule.parameters.begin(), definition.rule.parameters.end(),
                                       [](const xfCommandParameterRule& p) { return p.conditions.empty(); });
        const int fields = std::min(subfileRow->GetFieldCount(), kMaxColumns);
        for (int i = 0; i < fields && !allFilled(); ++i) {
            const std::wstring* shown = plain ? subfileRow->FindShownValue(i) : nullptr;
            // The cheap path needs both a shown value and the column's field to match it against.
            // If either is null, the record's own field model is used, which is also the path for
            // rules with conditions.
            if (xfFieldModel* column = shown != nullptr ? subfileRow->GetFieldSource(i) : nullptr) {
                (void)column->CollectCommandValues(definition.rule, marks, values.values, *shown);
            } else if (xfFieldModel* field = subfileRow->GetField(i)) {
                (void)m_subfile->MatchCommandParameters(*field, definition.rule, marks, values.values);
            }
        }
    }
    // The parent format is asked last, when the record has left a parameter open.
    if (!allFilled()) {
        if (xfFormatModel* owner = m_subfile->GetParentModel()) {
            (void)owner->CollectFieldValues(definition.rule, marks, values.values);
        }
    }
    // Both lists were passed on by reference, so their size is set again before the marks are
    // counted and the caller indexes them.
    marks.resize(count);
    values.values.resize(count);
    return FillModeMet(definition, marks) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Commands of hidden columns

xfToolbarCatalogue xfSubfileControl::CopyCommandCatalogue() {
    // The lock is held until the copy is complete and released on return. Callers then work
    // without it, and the positions in the copy's lists are to be used with that same copy.
    std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
    return xfCopyToolbarCatalogue(xfGetHostLink().GetCommands());
}

namespace {

// Collect adds to the keys already there and drops those a shown column matches. Rebuild starts
// from empty lists and drops a key for a shown column only if the match reports a use. Attachments
// ignores the hidden flag and records every matching column.
enum class HiddenForm { Collect, Rebuild, Attachments };

// Columns are walked in order and the last one decides. If A (hidden), B (shown) and C (hidden)
// all match key X under Collect, A adds X for A, B removes it, and C adds it again for C.
void CollectKeys(xfSubfileModelEx* subfile, int kind, HiddenForm form, std::vector<std::wstring>& keys,
                 std::map<std::wstring, std::wstring>& fields) {
    // The lists are cleared before the test for rows, so a rebuild over an empty subfile leaves
    // them empty, while the other forms leave them as they were.
    if (form == HiddenForm::Rebuild) {
        keys.clear();
        fields.clear();
    }
    if (subfile == nullptr || subfile->GetRowCount() <= 0) {
        return;
    }
    const xfToolbarCatalogue catalogue = xfSubfileControl::CopyCommandCatalogue();
    const std::vector<std::size_t>* list = KindList(catalogue, kind);
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < kMaxColumns; ++i) {
        xfFieldModel* column = subfile->GetColumnField(i);
        if (column == nullptr) {
            break;
        }
        for (const std::size_t index : *list) {
            const xfToolbarCommand& command = catalogue.all[index];
            int use = 0;
            if (!column->FindCommandParameter(0, command.rule, use, false)) {
                continue;
            }
            const bool hidden = column->GetHiddenFlag() != 0;
            if (form != HiddenForm::Attachments && !hidden) {
                // The rebuild counts a shown field only when it reports the command.
                if ((form == HiddenForm::Collect || use != 0) &&
                    xfSubfileControl::RemoveText(keys, command.key) != 0) {
                    fields.erase(command.key);
                }
                continue;
            }
            (void)xfSubfileControl::AddTextIfAbsent(keys, command.key);
            // The column is overwritten even if the key was already there: the key keeps its place
            // in the list, but its value comes from the last matching column.
            fields[command.key] = column->GetName();
        }
    }
}

} // namespace

void xfSubfileControl::CollectHiddenFieldCommands(int kind, std::vector<std::wstring>& keys,
                                                  std::map<std::wstring, std::wstring>& fields) {
    CollectKeys(m_subfile, kind, HiddenForm::Collect, keys, fields);
    if (kind == kKindCellCommands || kind == kKindCellAttachments) {
        // The state belongs to the control's own list of this kind even when the caller passes
        // other lists: 2 records that the search ended without keys, 1 that it found some.
        xfHiddenCommandKeys& own = kind == kKindCellAttachments ? m_hiddenLinkKeys : m_hiddenCommandKeys;
        own.state = keys.empty() ? 2 : 1;
    }
}

void xfSubfileControl::RebuildHiddenFieldCommands(int kind, std::vector<std::wstring>& keys,
                                                  std::map<std::wstring, std::wstring>& fields) {
    CollectKeys(m_subfile, kind, HiddenForm::Rebuild, keys, fields);
    if (kind == kKindCellCommands || kind == kKindCellAttachments) {
        xfHiddenCommandKeys& own = kind == kKindCellAttachments ? m_hiddenLinkKeys : m_hiddenCommandKeys;
        own.state = keys.empty() ? 2 : 1;
    }
}

// Unlike the two searches above, this changes neither the state nor the control's own lists; the
// result goes to the caller's lists alone.
void xfSubfileControl::CollectAttachmentCommands(std::vector<std::wstring>& keys,
                                                 std::map<std::wstring, std::wstring>& fields) {
    CollectKeys(m_subfile, kKindCellAttachments, HiddenForm::Attachments, keys, fields);
}

// The own lists are not cleared first, so a repeated call builds on the earlier result. The menu
// entries are made from these lists and must therefore be synchronised after the search.
void xfSubfileControl::CollectHiddenFieldCommands() {
    for (const int kind : {kKindCellCommands, kKindCellAttachments}) {
        xfHiddenCommandKeys& own = kind == kKindCellAttachments ? m_hiddenLinkKeys : m_hiddenCommandKeys;
        CollectHiddenFieldCommands(kind, own.keys, own.fields);
        SyncHiddenFieldCommands(kind);
    }
}

void xfSubfileControl::RebuildHiddenFieldCommands(int kind) {
    // Other kinds must leave here, because the choice below treats every kind except attachments
    // as cell commands and would overwrite that list.
    if (kind != kKindCellCommands && kind != kKindCellAttachments) {
        return;
    }
    xfHiddenCommandKeys& own = kind == kKindCellAttachments ? m_hiddenLinkKeys : m_hiddenCommandKeys;
    RebuildHiddenFieldCommands(kind, own.keys, own.fields);
    SyncHiddenFieldCommands(kind);
}

const xfHiddenCommandKeys& xfSubfileControl::GetHiddenCommandKeys(int kind) const {
    return kind == kKindCellAttachments ? m_hiddenLinkKeys : m_hiddenCommandKeys;
}

// Rebuilds the menu entries from the stored keys, in their order. An entry carries only its key
// and field; a key without a recorded column gets an empty field name.
void xfSubfileControl::SyncHiddenFieldCommands(int kind) {
    const xfHiddenCommandKeys& own = GetHiddenCommandKeys(kind);
    std::vector<xfFieldCommand>& menu = GetHiddenFieldCommands(kind);
    menu.clear();
    for (const std::wstring& key : own.keys) {
        xfFieldCommand entry;
        entry.key = key;
        const auto found = own.fields.find(key);
        entry.field = found != own.fields.end() ? found->second : std::wstring();
        menu.push_back(std::move(entry));
    }
}

// ---------------------------------------------------------------------------
// Toolbar buttons

int xfSubfileControl::CollectToolbarButtons(xfSubfileModelEx* model, const std::vector<std::wstring>& keys,
                                            int maximum, int row, std::vector<xfFieldCommand>& values,
                                            std::vector<xfButtonInfo>& buttons, int barId) {
    // `values` and `buttons` grow together, so the same position in both describes one command.
    // They are cleared before any test, and an early return leaves them empty.
    values.clear();
    buttons.clear();
    // The model must be the control's own, because the applicability test further down reads the
    // control's subfile, not this argument.
    if (model == nullptr || model != m_subfile || model->GetRowCount() <= 0 || model->GetColumnField(0) == nullptr ||
        (barId != kCmdCommands && barId != kCmdLinks)) {
        return 0;
    }
    // A request for 250 buttons is cut to 100, and a negative one becomes 0, which yields none.
    const int limit = std::clamp(maximum, 0, kMaxButtons);
    const xfHiddenCommandKeys& kindList = GetHiddenCommandKeys(barId == kCmdCommands ? kKindCellCommands
                                                                                     : kKindCellAttachments);
    const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
    const xfFormatHeader* header = model->GetParentModel() != nullptr ? &xfScreenHeader(*model) : nullptr;
    // Keys that already have a button. The same key comes up again for each hidden column, and
    // without this list it would get one button per column.
    std::vector<std::wstring> used;
    for (int i = 0; i < kMaxColumns && static_cast<int>(buttons.size()) < limit; ++i) {
        xfFieldModel* column = model->GetColumnField(i);
        if (column == nullptr) {
            break;
        }
        // Shown columns are passed over; a column counts as hidden if it is not displayed or has
        // its hidden flag set.
        if (column->IsDisplayed() != 0 && column->GetHiddenFlag() == 0) {
            continue;
        }
        for (const std::wstring& key : keys) {
            if (static_cast<int>(buttons.size()) >= limit) {
                break;
            }
            if (ContainsText(used, key) != 0 || ContainsText(kindList.keys, key) == 0) {
                continue;
            }
            // The column recorded for the key comes first, which need not be the one being walked.
            // The walked column's name is used only when none was recorded.
            const auto mapped = kindList.fields.find(key);
            const std::wstring fieldName = mapped != kindList.fields.end() ? mapped->second : column->GetName();
            for (const std::size_t index : CommandsOfKey(catalogue, key)) {
                const xfToolbarCommand& definition = catalogue.all[index];
                xfFieldCommand candidate = MakeValues(definition, header, model->GetName(), L"HIDDEN");
                // Column 1 serves to find the record, as a hidden column has no cell; the field
                // name picks the value. The last argument switches defaults off, so an empty or
                // zero value of the hidden field still counts.
                if (IsCellCommandApplicable(definition, row, 1, candidate, fieldName, true, true) == 0) {
                    continue;
                }
                used.push_back(key);
                xfButtonInfo button;
                button.m_commandId = definition.id;
                button.m_hostCommandId = definition.id;
                button.m_imageText = definition.icon;
                button.m_tooltip = definition.caption;
                // The text after the command's first semicolon is the caption: "CALL X;Open" gives
                // "Open". Without a semicolon, the last part of the caption path is used, so
                // "Tools/Open" also gives "Open".
                const std::size_t semicolon = definition.command.find(L';');
                button.m_caption = semicolon != std::wstring::npos ? definition.command.substr(semicolon + 1)
                                                                  : LastPart(definition.caption);
                // The applicability test refilled the candidate with the real field's name, so the
                // marker for hidden columns has to be set again here.
                candidate.field = L"HIDDEN";
                values.push_back(std::move(candidate));
                buttons.push_back(std::move(button));
                // The first definition of the key that applies wins; later ones with the same key
                // get no button.
                break;
            }
        }
    }
    return static_cast<int>(buttons.size());
}

// ---------------------------------------------------------------------------
// Cached commands

int xfSubfileControl::ParseCommandCounts(std::vector<xfToolbarCommandEntry>& entries, std::wstring_view text) {
    // The size of the list passed in is the capacity: an empty list reads nothing. With five
    // entries, "A:3;B;C:7" becomes C with 7, A with 3, B with 0, and the list shrinks to three.
    const std::size_t capacity = std::min(entries.size(), kMaxEntries);
    std::vector<xfToolbarCommandEntry> read;
    while (!text.empty() && read.size() < capacity) {
        const std::size_t semicolon = text.find(L';');
        const std::wstring_view piece = text.substr(0, semicolon);
        text.remove_prefix(semicolon == std::wstring_view::npos ? text.size() : semicolon + 1);
        const std::size_t colon = piece.find(L':');
        const std::wstring_view key = TrimBoth(piece.substr(0, colon));
        // A piece without a key, as left by a double semicolon, is skipped and takes up none of
        // the capacity.
        if (key.empty()) {
            continue;
        }
        xfToolbarCommandEntry entry;
        entry.key = std::wstring(key);
        entry.count = colon == std::wstring_view::npos ? 0 : xfReadInt(TrimBoth(piece.substr(colon + 1)));
        read.push_back(std::move(entry));
    }
    // Highest count first, with equal counts kept in text order. The capacity was applied while
    // reading, so an entry beyond it is left out however high its count.
    std::stable_sort(read.begin(), read.end(),
                     [](const xfToolbarCommandEntry& a, const xfToolbarCommandEntry& b) { return a.count > b.count; });
    for (std::size_t i = 0; i < read.size() && i < kEntriesCleared; ++i) {
        read[i].found = false;
    }
    entries = std::move(read);
    return static_cast<int>(entries.size());
}

namespace {

// The walk both lookups share: for each of the first `count` entries, the first definition of its key that
// `tryCommand` fills values for marks it found and gives it its picture, caption, command and id; the
// values join `pending` when asked. Answers how many entries were found.
template <typename Try>
int ResolveEntries(std::vector<xfToolbarCommandEntry>& entries, const xfToolbarCatalogue& definitions, int count,
                   std::vector<xfFieldCommand>* pending, Try&& tryCommand) {
    // A negative count is raised to 0 before the conversion; as an unsigned number it would become
    // huge and cover the whole list.
    const std::size_t last = std::min(entries.size(), static_cast<std::size_t>(std::max(count, 0)));
    int found = 0;
    for (std::size_t i = 0; i < last; ++i) {
        xfToolbarCommandEntry& entry = entries[i];
        for (const std::size_t index : CommandsOfKey(definitions, entry.key)) {
            const xfToolbarCommand& definition = definitions.all[index];
            std::optional<xfFieldCommand> values = tryCommand(definition);
            if (!values) {
                continue;
            }
            // Only found entries are changed; the others keep the flag and texts they came with.
            // `pending` is appended to, so clearing it beforehand is up to the caller.
            entry.found = true;
            entry.icon = definition.icon;
            entry.caption = definition.caption;
            entry.command = definition.command;
            entry.id = definition.id;
            if (pending != nullptr) {
                pending->push_back(std::move(*values));
            }
            ++found;
            break;
        }
    }
    return found;
}

} // namespace

int xfSubfileControl::ResolveCachedCommands(xfFieldModel* field, std::vector<xfToolbarCommandEntry>& entries,
                                            const xfToolbarCatalogue& definitions, int count,
                                            std::vector<xfFieldCommand>* pending) {
    // The field is only tested for null. What is looked up is the control's current cell, so the
    // caller must make sure that the two belong together.
    if (m_subfile == nullptr || field == nullptr || m_subfile->GetParentModel() == nullptr) {
        return 0;
    }
    // Plain names, not a structured binding: the lambdas below capture them.
    const std::pair<int, int> current = GetCurrentCell();
    const int row = current.first;
    const int column = current.second;
    if (row < 0) {
        return 0;
    }
    return ResolveEntries(entries, definitions, count, pending,
                          [&](const xfToolbarCommand& definition) -> std::optional<xfFieldCommand> {
                              xfFieldCommand values;
                              if (IsCellCommandApplicable(definition, row, column, values, {}, true, false) == 0) {
                                  return std::nullopt;
                              }
                              return values;
                          });
}

int xfSubfileControl::ResolveCachedCommands(const xfGridLookupCopy& copy, std::vector<xfToolbarCommandEntry>& entries,
                                            const xfToolbarCatalogue& definitions, int count,
                                            std::vector<xfFieldCommand>* pending) {
    // This form reads the copy and the definitions alone, not the current cell or the subfile. A
    // copy without a record or a field name resolves nothing.
    if (copy.record < 0 || copy.field.field.empty()) {
        return 0;
    }
    return ResolveEntries(entries, definitions, count, pending,
                          [&](const xfToolbarCommand& definition) -> std::optional<xfFieldCommand> {
                              xfPendingCommand ready{&definition, {}};
                              // Both tests must pass. The second is handed the values that go into
                              // the field command below, so the order of the steps matters.
                              if (!xfIsToolbarCommandApplicable(definition, copy.field) ||
                                  !xfCanRunCommand(definition, copy.field, ready.values)) {
                                  return std::nullopt;
                              }
                              return xfMakeFieldCommand(ready, copy.field);
                          });
}

// ---------------------------------------------------------------------------
// Menus, help topics and dropped commands

void xfSubfileControl::BuildCommandsMenu(const xfMenuItems& node, QMenu& menu) {
    xfFillPopupMenu(node, menu);
}

// The answer is 1 or 0, not a total: the search ends at the first help topic that applies and
// leaves its values as the job's pending command.
int xfSubfileControl::CountHelpTopics() {
    xfServicesCommandsBar* bar = nullptr;
    if (xfMainFrameServices* services = xfGetMainFrameServices()) {
        bar = services->GetServicesCommandsBar();
    }
    if (m_subfile == nullptr || bar == nullptr) {
        return 0;
    }
    const auto [row, column] = GetCurrentCell();
    // The column's main field is preferred, and its plain field stands in when there is none.
    // Without a current row both stay null and the answer is 0.
    const int index = row >= 0 ? GetCellFieldIndex(row, column) : -1;
    xfFieldModel* field = index >= 0 ? m_subfile->GetColumnMainField(index) : nullptr;
    if (field == nullptr && index >= 0) {
        field = m_subfile->GetColumnField(index);
    }
    if (field == nullptr || field->GetCommandFlag(3) <= 0) {
        return 0;
    }
    // Old pending commands are dropped once the field is known to allow help topics, even if no
    // topic applies afterwards. The returns above leave them in place.
    xfFormatJob* job = m_subfile->GetJob();
    if (job != nullptr) {
        job->ClearPendingCommands();
    }
    const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
    for (const std::size_t index : catalogue.helpTopics) {
        const xfToolbarCommand& definition = catalogue.all[index];
        xfFieldCommand values;
        // The field's rule and the cell's values must both agree. Types are not checked in the
        // second test, so the values come from the record's fields and the parent format.
        if (!field->IsCommandApplicable(0, definition.rule, false) ||
            IsCellCommandApplicable(definition, row, column, values, {}, false, false) == 0) {
            continue;
        }
        if (job != nullptr) {
            job->GetPendingCommands().push_back(std::move(values));
        }
        return 1;
    }
    return 0;
}

int xfSubfileControl::FindHelpTopic() {
    const auto [row, column] = GetCurrentCell();
    return FindHelpTopicAt(row, column);
}

// Returns the position in the catalogue's help topics, not a command id. With three topics, 1
// means the second applies and 3 means none does; -1 means that the test could not be made.
// Callers must therefore compare with the number of topics as well as with 0.
int xfSubfileControl::FindHelpTopicAt(int row, int column) {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (m_subfile == nullptr || environment == nullptr || environment->GetSessionConfig().KVSCMD == 0 || row < 0) {
        return -1;
    }
    const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
    int position = 0;
    for (const std::size_t index : catalogue.helpTopics) {
        xfFieldCommand values;
        if (IsCellCommandApplicable(catalogue.all[index], row, column, values, {}, false, false) != 0) {
            return position;
        }
        ++position;
    }
    return position;
}

bool xfSubfileControl::FindHelpTopicCaption(std::wstring& caption) {
    const int index = FindHelpTopicAt(m_contextRow, m_contextColumn);
    const xfToolbarCatalogue catalogue = CopyCommandCatalogue();
    // The upper bound catches the answer for no applicable topic, which equals the list's size.
    // The position was counted in a separate copy of the catalogue, so it is checked against this
    // one. On failure the caption stays unchanged.
    if (index < 0 || static_cast<std::size_t>(index) >= catalogue.helpTopics.size()) {
        return false;
    }
    caption = catalogue.all[catalogue.helpTopics[static_cast<std::size_t>(index)]].caption;
    return true;
}

int xfSubfileControl::CollectDroppedCommands(int row, int column, const std::wstring& droppedText) {
    // Only a commands document of this program, in this process's temporary folder, is read.
    const std::vector<xfDropEntry> dropped = xfReadDropCommands(droppedText);
    if (dropped.empty() || m_subfile == nullptr) {
        return 0;
    }
    const int index = GetCellFieldIndex(row < GetFirstDataRow() ? GetFirstDataRow() : row, column);
    xfFieldModel* field = index >= 0 ? m_subfile->GetColumnField(index) : nullptr;
    if (field == nullptr) {
        return 0;
    }
    // The header row stands for the first record.
    const int cellRow = row < GetFirstDataRow() ? GetFirstDataRow() : row;
    // Category 2 commands are copied together with their six service numbers while the lock is
    // held. The tests below then run without the lock and without pointers into the host's list.
    std::vector<std::pair<xfToolbarCommand, std::array<int, 6>>> drags;
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        const xfKvCmdList& list = xfGetHostLink().GetCommands().GetCategoryList(xfKvCmdMap::kCategory2);
        for (std::size_t i = 0; i < list.GetSize(); ++i) {
            if (const xfKvCmd* source = list.GetAt(i)) {
                drags.emplace_back(xfMakeToolbarCommand(*source), source->KVCA);
            }
        }
    }
    std::vector<xfDropEntry> kept;
    for (const xfDropEntry& entry : dropped) {
        // There is no early exit: a dropped entry is kept once for every definition with its key
        // that applies, so the result can be longer than the drop.
        for (auto& [definition, services] : drags) {
            if (definition.key != entry.key || !field->IsCommandApplicable(0, definition.rule, false)) {
                continue;
            }
            // The cell fills the "&" parameters of the dropped command.
            xfToolbarCommand dropMode = definition;
            dropMode.fillMode = 2;
            xfFieldCommand values;
            if (IsCellCommandApplicable(dropMode, cellRow, column, values, {}, true, false) == 0) {
                continue;
            }
            xfCommandValues filled;
            filled.m_texts = values.values;
            // Types and lengths have as many entries as the values, since FillValues sizes all
            // three alike; the second bound keeps within the fixed parameter lists of `filled`.
            for (std::size_t i = 0; i < values.values.size() && i < filled.m_parameterTexts.size(); ++i) {
                filled.m_parameterTexts[i] = values.types[i];
                filled.m_parameterValues[i] = values.lengths[i];
            }
            xfDropEntry value;
            value.key = entry.key;
            // The three texts come from the dropped entry, with the cell's values put in. The key
            // after it, the services, the caption and the id come from this program's own
            // definition.
            xfSubstituteParameters(filled, entry.command, value.command, 2);
            xfSubstituteParameters(filled, entry.pre, value.pre, 2);
            xfSubstituteParameters(filled, entry.post, value.post, 2);
            value.afterKey = definition.afterKey;
            value.deleteService = services[0] != 0;
            value.editService = services[1] != 0;
            value.printService = services[2] != 0;
            value.caption = definition.caption;
            value.id = definition.id;
            kept.push_back(std::move(value));
        }
    }
    if (kept.empty()) {
        return 0;
    }
    // A cell without a valid rectangle falls back to the viewport's corner, so the drop still has
    // a position.
    const QRect cell = visualRect(IndexOfCell(cellRow, column));
    const QPoint point = cell.isValid() ? cell.center() : QPoint(0, 0);
    QWidget* window = GetOwner() != nullptr ? GetOwner()->GetWindow() : nullptr;
    // The point is in viewport coordinates and goes through global ones into the owner's window.
    // Without a window it stays relative to the viewport.
    const QPoint at = window != nullptr ? window->mapFromGlobal(viewport()->mapToGlobal(point)) : point;
    (void)DropCommands(kept, at.x(), at.y());
    // Counts the commands handed over; what DropCommands itself answers does not affect it.
    return static_cast<int>(kept.size());
}

// ---------------------------------------------------------------------------
// Text lists

int xfSubfileControl::RemoveText(std::vector<std::wstring>& list, std::wstring_view text) {
    const auto found = std::find(list.begin(), list.end(), text);
    if (found == list.end()) {
        return 0;
    }
    list.erase(found);
    return 1;
}

int xfSubfileControl::RemoveText(xfHiddenCommandKeys& list, std::wstring_view text) {
    if (RemoveText(list.keys, text) == 0) {
        return 0;
    }
    // The column is forgotten only when no copy of the key is left. This test ignores outer
    // spaces, so a remaining L"F4 " keeps the entry of L"F4".
    if (ContainsText(list.keys, text) == 0) {
        list.fields.erase(std::wstring(text));
    }
    return 1;
}

// Outer spaces are ignored on both sides, so L" F4" is found in a list holding L"F4 ". RemoveText
// and AddTextIfAbsent compare exactly, so a text found here is not necessarily one they match.
int xfSubfileControl::ContainsText(const std::vector<std::wstring>& list, std::wstring_view text) {
    const std::wstring_view wanted = TrimBoth(text);
    return std::any_of(list.begin(), list.end(), [wanted](const std::wstring& entry) { return TrimBoth(entry) == wanted; })
               ? 1
               : 0;
}

// Keeps the order of first arrival and answers 1 only if the text was added. The comparison is
// exact, so L"F4" and L"F4 " can stand side by side.
int xfSubfileControl::AddTextIfAbsent(std::vector<std::wstring>& list, std::wstring_view text) {
    if (std::find(list.begin(), list.end(), text) != list.end()) {
        return 0;
    }
    list.emplace_back(text);
    return 1;
}
