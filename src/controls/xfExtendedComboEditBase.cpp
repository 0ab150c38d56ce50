/*
 * Keeps the combo's rows, options and selection apart from its window, and converts between the
 * selection and the single string the field stores. ParseOptions comes first, because the list
 * field, slot length and modes it reads steer the rest. LoadEntries then builds m_entries from the
 * list field's text, and SelectFromValue selects the rows found in the value. FormatValue goes the
 * other way; in multiple selection both use Slot and SlotLength, so what is written is recognised
 * when read. BuildDisplayText turns the state into m_displayText, and MarkChanged reports changes
 * to the window side.
 */
#include "xfExtendedComboEditBase.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <algorithm>

namespace {

// A text of blanks only becomes empty, so blank and empty codes compare alike after trimming.
std::wstring TrimLeft(std::wstring_view text) {
    const std::size_t first = text.find_first_not_of(L' ');
    return first == std::wstring_view::npos ? std::wstring() : std::wstring(text.substr(first));
}

std::wstring TrimRight(std::wstring text) {
    const std::size_t last = text.find_last_not_of(L' ');
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

// An empty text counts as blank too.
bool IsBlank(std::wstring_view text) {
    return text.find_first_not_of(L' ') == std::wstring_view::npos;
}

// The code left-aligned in `length` characters: cut, or padded with blanks.
std::wstring Slot(std::wstring_view code, std::size_t length) {
    // "ABC" becomes "AB" in a slot of 2 and "ABC" plus two blanks in a slot of 5. Equal lengths
    // are what lets a packed value be split again.
    std::wstring slot(code.substr(0, std::min(code.size(), length)));
    slot.resize(length, L' ');
    return slot;
}

// The value of an option: after its key up to the next blank; for the keys that may also end at ";" (V:,
// F:, I:, W:, R:) up to that; an option last in the text runs to its end.
std::wstring OptionValue(const std::wstring& options, const wchar_t* key, bool endsAtSemicolon) {
    const std::size_t at = options.find(key);
    if (at == std::wstring::npos) {
        return {};
    }
    // The 2 skips the key, a letter and a colon. In "S:S F:LIST;" the key F: is at 4 and its value
    // starts at 6; no blank follows, so the semicolon ends it and the result is "LIST".
    const std::size_t start = at + 2;
    std::size_t end = options.find(L' ', start);
    if (end == std::wstring::npos && endsAtSemicolon) {
        end = options.find(L';', start);
    }
    return options.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

bool HasOption(const std::wstring& options, const wchar_t* key) {
    return options.find(key) != std::wstring::npos;
}

int ReadCount(const std::wstring& text) {
    return xfReadDecimal(text);
}

} // namespace

xfExtendedComboEditBase::~xfExtendedComboEditBase() = default;

// An option that is absent leaves its member as it was. Nothing is read when the field has no
// options or does not belong to a format. S: must be read before I:, which counts only in single
// selection.
void xfExtendedComboEditBase::ParseOptions(xfFieldModel& field, int row) {
    const xfAttribute* entry = field.FindAttribute(kKeywordExtendedComboOptions);
    auto* format = dynamic_cast<xfFormatModel*>(field.GetOwner());
    if (entry == nullptr || format == nullptr) {
        return;
    }
    // The attribute's text form stands in when its value is empty.
    const std::wstring options = entry->value.empty() ? entry->valueText : entry->value;
    if (HasOption(options, L"S:")) {
        m_single = OptionValue(options, L"S:", false) == L"S";
    }
    if (HasOption(options, L"L:")) {
        // A slot shorter than one character would never advance the reading of a packed value.
        m_codeLength = std::max(1, ReadCount(OptionValue(options, L"L:", false)));
    }
    if (HasOption(options, L"V:")) {
        // All three modes are reset first, so the new one does not mix with an earlier one. A
        // letter not handled below leaves them off, and BuildDisplayText then shows code and text
        // together.
        m_showCode = false;
        m_showText = false;
        m_header = false;
        const std::wstring mode = OptionValue(options, L"V:", true);
        if (mode == L"V") {
            m_showCode = true;
        } else if (mode == L"T") {
            m_showText = true;
        } else if (mode == L"E") {
            m_showCode = true;
            m_showText = true;
        } else if (mode == L"N") {
            m_header = true;
        }
    }
    if (HasOption(options, L"F:")) {
        const std::wstring name = OptionValue(options, L"F:", true);
        xfFieldModel* list = nullptr;
        if (!name.empty()) {
            // The reference lookup is tried first, with the row only for record type 2, then the
            // plain name. If both fail the list field is null and LoadEntries leaves the rows
            // untouched.
            list = format->FindReferencedField(name, format->GetRecordType() == 2 ? row : -1);
            if (list == nullptr) {
                list = format->FindField(name, true);
            }
        }
        m_listField = list;
    }
    if (m_single && HasOption(options, L"I:")) {
        m_freeTyping = OptionValue(options, L"I:", true) == L"S";
    }
    if (HasOption(options, L"W:")) {
        // No wider than the format itself.
        const int columns = format->GetSizeX() > 0 ? format->GetSizeX() : 132;
        // In a format of 80 columns, W:100 gives 80. A result of 0 keeps the field's own width.
        m_width = std::clamp(ReadCount(OptionValue(options, L"W:", true)), 0, columns);
    }
    if (HasOption(options, L"R:")) {
        // A result of 0 leaves the number of rows to DropRowCount.
        m_visibleRows = std::clamp(ReadCount(OptionValue(options, L"R:", true)), 0, kExtendedComboMaxRows);
    }
}

// The typed code and its selected mark are kept on purpose, so freely typed text survives a reload
// of the rows.
void xfExtendedComboEditBase::ClearEntries() {
    m_entries.clear();
    m_typed.text.clear();
    m_typed.image.clear();
}

// Rebuilds the rows from the list field's text, where ";" ends a row and ":" separates image, code
// and text. An empty text leaves no rows, but the display text is still rebuilt.
void xfExtendedComboEditBase::LoadEntries(xfFieldModel& field) {
    if (m_listField == nullptr) {
        return;
    }
    ClearEntries();
    std::wstring list = m_listField->GetShownText();
    if (!list.empty()) {
        // The closing semicolon lets the loop below find the last row like the others.
        if (list.back() != L';') {
            list += L';';
        }
        // In header mode the part before the first ";" is the box's fixed text, not a row:
        // "Menu;A:1:One;" gives the header "Menu" and one row.
        if (m_header) {
            const std::size_t end = list.find(L';');
            m_headerText = list.substr(0, end);
            list.erase(0, end + 1);
        }
        const std::vector<std::wstring>& values = field.GetValueList();
        const bool numeric = field.GetDataType() == L'N';
        // Walked, not cut from the front: a list of thousands of rows is read in one pass.
        const std::wstring_view rest(list);
        std::size_t start = 0;
        std::size_t end = 0;
        while ((end = rest.find(L';', start)) != std::wstring_view::npos) {
            const std::wstring_view part = rest.substr(start, end - start);
            start = end + 1;
            // Every part ends with ":", so that its last piece is one like the others.
            std::vector<std::wstring_view> pieces;
            std::size_t from = 0;
            std::size_t colon = 0;
            // Three pieces at most: "i:01:One" gives "i", "01" and "One", and anything after a
            // third colon is dropped. Even an empty part yields one piece, so pieces[0] always
            // exists.
            while ((colon = part.find(L':', from)) != std::wstring_view::npos && pieces.size() < 3) {
                pieces.push_back(part.substr(from, colon - from));
                from = colon + 1;
            }
            if (pieces.size() < 3) {
                pieces.push_back(part.substr(std::min(from, part.size())));
            }
            auto element = std::make_unique<xfMultiComboElement>();
            element->image = std::wstring(pieces[0]);
            std::replace(element->image.begin(), element->image.end(), L'%', L'#');
            std::replace(element->image.begin(), element->image.end(), L'\u00A3', L'#');
            element->code = pieces.size() > 1 ? std::wstring(pieces[1]) : std::wstring();
            element->text = pieces.size() > 2 ? std::wstring(pieces[2]) : std::wstring();
            // When the field lists its valid values, other rows are left out and take no place in
            // a packed value. Numeric codes are compared without leading blanks, so " 5" matches
            // "5". A row without a code stays only if a blank value is listed.
            if (!values.empty()) {
                const std::wstring code = numeric ? TrimLeft(element->code) : element->code;
                const bool listed = std::any_of(values.begin(), values.end(), [&](const std::wstring& value) {
                    if (code.empty()) {
                        return IsBlank(value);
                    }
                    return value == code || (numeric && TrimLeft(value) == code);
                });
                if (!listed) {
                    continue;
                }
            }
            m_entries.push_back(std::move(element));
        }
    }
    BuildDisplayText(0);
    // Different codes in the first two rows mean that a code identifies its row, so the checked
    // codes can be written one after another. Equal codes act as mere marks, and only the position
    // tells the rows apart. A single row is compared with an empty code.
    if (!m_entries.empty()) {
        const std::wstring& first = m_entries[0]->code;
        const std::wstring second = m_entries.size() > 1 ? m_entries[1]->code : std::wstring();
        if (first != second) {
            m_compact = true;
        }
    }
}

// The slot is the option's length, but no longer than the field: L:5 in a field of 3 gives 3. The
// result is at least 1, which keeps the division in AllowsAnotherCheck valid and makes the reading
// of a packed value advance.
int xfExtendedComboEditBase::SlotLength(xfFieldModel* field) const {
    int length = std::max(1, m_codeLength);
    if (field != nullptr) {
        const int input = field->GetInputLength();
        if (input > 0) {
            length = std::min(length, input);
        }
    }
    return length;
}

// Typed text goes first, then the first selected row's code, whole and unpadded. In multiple
// selection the codes are packed into slots.
std::wstring xfExtendedComboEditBase::FormatValue(xfFieldModel* field) const {
    if (m_freeTyping && m_typed.selected != 0) {
        return m_typed.code;
    }
    if (m_single) {
        for (const auto& entry : m_entries) {
            if (entry->selected != 0) {
                return entry->code;
            }
        }
        return {};
    }
    const auto length = static_cast<std::size_t>(SlotLength(field));
    std::wstring value;
    // With slots of 2, codes A, B, C and A and C checked, the compact form is "A C ". Otherwise
    // B's slot is filled with two blanks, so that C keeps its position.
    for (const auto& entry : m_entries) {
        if (entry->selected != 0) {
            value += Slot(entry->code, length);
        } else if (!m_compact) {
            value.append(length, L' ');
        }
    }
    return value;
}

void xfExtendedComboEditBase::WriteValue(xfFieldModel& field) {
    field.SetValue(FormatValue(&field), true);
    // Without automatic Enter: writing the value must not start another submit.
    MarkChanged(0);
}

// The reverse of FormatValue. The old selection goes first, so a value that fits no row leaves
// none selected. In single selection the first fitting row wins.
void xfExtendedComboEditBase::SelectFromValue(xfFieldModel& field) {
    const std::wstring value = field.GetShownText();
    ClearSelection();
    if (IsFieldProtected(field) != 0 || IsDefaultValue(field) != 0) {
        MarkChanged(0);
    }
    if (m_single) {
        for (const auto& entry : m_entries) {
            // The host sends a code in the field's whole length: trailing blanks do not make another code.
            if (entry->code == value || (entry->code.empty() && IsBlank(value)) ||
                (!entry->code.empty() && TrimRight(entry->code) == TrimRight(value))) {
                entry->selected = 1;
                break;
            }
        }
    } else {
        const auto length = static_cast<std::size_t>(SlotLength(&field));
        // Each slot is compared with the code as the control writes it, cut or padded to the slot.
        if (m_compact) {
            std::wstring rest = value;
            // Takes one slot after another, so the order of codes in the value does not matter.
            // Slot pads a short last piece: with slots of 2, "A C" still finds C.
            while (!rest.empty()) {
                const std::wstring slot = Slot(rest, length);
                for (const auto& entry : m_entries) {
                    if (entry->selected == 0 && Slot(entry->code, length) == slot) {
                        entry->selected = 1;
                    }
                }
                rest.erase(0, std::min(length, rest.size()));
            }
        } else {
            for (std::size_t i = 0; i < m_entries.size(); ++i) {
                const std::wstring code = Slot(m_entries[i]->code, length);
                // A blank code writes the same blanks as an unchecked row: reading cannot tell them apart.
                if (IsBlank(code)) {
                    continue;
                }
                // Row i has its own slot: with a length of 2, row 2 is read from position 4. A
                // value that ends before that gives a blank slot, and the row stays unchecked.
                const std::size_t at = i * length;
                const std::wstring slot = Slot(at < value.size() ? std::wstring_view(value).substr(at) : L"", length);
                if (slot == code) {
                    m_entries[i]->selected = 1;
                }
            }
        }
    }
    BuildDisplayText(0);
}

// Gives the width to which codes are padded, over the selected rows or over all of them; 0 when
// there are none.
std::size_t xfExtendedComboEditBase::LongestCode(bool selectedOnly) const {
    std::size_t longest = 0;
    for (const auto& entry : m_entries) {
        if (!selectedOnly || entry->selected != 0) {
            longest = std::max(longest, entry->code.size());
        }
    }
    return longest;
}

namespace {

// The code is padded to the longest one so that the " - " lines up between rows. A row without
// text loses the padding again.
std::wstring RowOf(const xfMultiComboElement& entry, std::size_t longest) {
    std::wstring row = Slot(entry.code, longest);
    if (!entry.text.empty()) {
        row += L" - " + entry.text;
    }
    return TrimRight(std::move(row));
}

} // namespace

// Pads to the longest code of all rows, as MeasureItems does, so the text equals the one in the
// drop-down.
std::wstring xfExtendedComboEditBase::RowText(const xfMultiComboElement& entry) const {
    return RowOf(entry, LongestCode(false));
}

// With 0 it builds the box's line, otherwise one line per selected row, ended by a line break.
// Callers that use the second form must rebuild the first, as both are stored in m_displayText.
void xfExtendedComboEditBase::BuildDisplayText(int forList) {
    if (m_header && forList == 0) {
        m_displayText = m_headerText;
        return;
    }
    // Typed text is only the starting point: a selected row found below replaces it.
    std::wstring text = m_freeTyping && m_typed.selected != 0 ? m_typed.code : std::wstring();
    const std::size_t longest = LongestCode(true);
    auto shown = [this](const xfMultiComboElement& entry) {
        if (m_showCode && !m_showText) {
            return entry.code;
        }
        if (m_showText && !m_showCode) {
            return entry.text;
        }
        // Reached when code and text are both on and also when both are off.
        return entry.code + L" - " + entry.text;
    };
    if (m_single) {
        for (const auto& entry : m_entries) {
            if (entry->selected != 0) {
                text = forList != 0 ? RowOf(*entry, longest) : shown(*entry);
                break;
            }
        }
    } else if (AnySelected()) {
        text.clear();
        for (const auto& entry : m_entries) {
            if (entry->selected != 0) {
                // Each chosen row ends with its separator, the last one too: A and C checked show
                // as "A;C;".
                text += forList != 0 ? RowOf(*entry, longest) + L"\r\n" : shown(*entry) + L";";
            }
        }
    }
    m_displayText = text;
}

bool xfExtendedComboEditBase::AnySelected() const {
    return std::any_of(m_entries.begin(), m_entries.end(), [](const auto& entry) { return entry->selected != 0; });
}

int xfExtendedComboEditBase::IsFieldProtected(xfFieldModel& field) {
    return field.IsProtected() != 0 ? 1 : 0;
}

// Compares the shown text with the default keyword, or with the second keyword when the first is
// absent. Outer quotes go first, then leading blanks, so "' 5'" is compared as "5". Without either
// keyword the answer is 0.
int xfExtendedComboEditBase::IsDefaultValue(xfFieldModel& field) {
    const xfAttribute* entry = field.FindAttribute(kKeywordDefaultValue);
    if (entry == nullptr) {
        entry = field.FindAttribute(kKeywordDefaultValue2);
    }
    if (entry == nullptr) {
        return 0;
    }
    std::wstring text = entry->value;
    const std::size_t first = text.find_first_not_of(L'\'');
    text.erase(0, first == std::wstring::npos ? text.size() : first);
    const std::size_t last = text.find_last_not_of(L'\'');
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    text = TrimLeft(text);
    return field.GetShownText() == text ? 1 : 0;
}

// Moves the selection one row down, from the last row back to the first; with nothing selected it
// takes the first. The check for an empty list also keeps the remainder by count valid.
void xfExtendedComboEditBase::SelectNextItem(xfFieldModel& field) {
    if (IsFieldProtected(field) != 0 || m_entries.empty()) {
        return;
    }
    const auto count = m_entries.size();
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (m_entries[i]->selected != 0) {
            m_entries[i]->selected = 0;
            next = (i + 1) % count;
            break;
        }
    }
    m_entries[next]->selected = 1;
    MarkChanged(0);
}

void xfExtendedComboEditBase::SelectPreviousItem(xfFieldModel& field) {
    if (IsFieldProtected(field) != 0 || m_entries.empty()) {
        return;
    }
    const auto count = m_entries.size();
    // With nothing selected, stepping back starts at the last row.
    std::size_t previous = count - 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (m_entries[i]->selected != 0) {
            m_entries[i]->selected = 0;
            // The index is unsigned, so row 0 needs its own case instead of going below zero.
            previous = i == 0 ? count - 1 : i - 1;
            break;
        }
    }
    m_entries[previous]->selected = 1;
    MarkChanged(0);
}

void xfExtendedComboEditBase::MoveSelection(xfFieldModel& field) {
    SelectNextItem(field);
    BuildDisplayText(0);
    // Last: with automatic Enter the answer may replace the control.
    MarkChanged(1);
}

void xfExtendedComboEditBase::SetItemSelected(int index, int value) {
    // In single selection a new check releases the others first. Unchecking touches only its own
    // row, so none may be left selected.
    if (value == 1 && m_single) {
        ClearSelection();
    }
    if (index >= 0 && static_cast<std::size_t>(index) < m_entries.size()) {
        m_entries[static_cast<std::size_t>(index)]->selected = value;
    }
    MarkChanged(0);
}

// A protected field reports no selection, whatever its rows hold, and freely typed text does not
// count as one.
int xfExtendedComboEditBase::HasSelection(xfFieldModel& field) {
    if (field.IsProtected() != 0) {
        return 0;
    }
    return AnySelected() ? 1 : 0;
}

void xfExtendedComboEditBase::ClearSelection() {
    for (const auto& entry : m_entries) {
        entry->selected = 0;
    }
}

int xfExtendedComboEditBase::AllowsAnotherCheck(xfFieldModel* field) const {
    if (m_single || field == nullptr) {
        return 1;
    }
    // Only whole slots count: a field of 10 characters with slots of 3 takes three checks. Single
    // selection and a missing field set no limit.
    const int limit = field->GetInputLength() / SlotLength(field);
    const auto checked = std::count_if(m_entries.begin(), m_entries.end(),
                                       [](const auto& entry) { return entry->selected != 0; });
    return checked >= limit ? 0 : 1;
}

int xfExtendedComboEditBase::DropRowCount() const {
    int rows = m_visibleRows;
    if (rows <= 0) {
        // Without a row option the list shows its own number of rows up to 10: 25 entries give 10,
        // 4 give 4, and a single one is raised to 2 below.
        rows = std::min<int>(static_cast<int>(m_entries.size()), 10);
    }
    // A list of one row would hide its own scroll bar; an empty one would be a strip nobody sees.
    return std::clamp(rows, 2, kExtendedComboMaxRows);
}

// Passes each row to add in the order of m_entries and returns the largest width, 0 without rows.
// The same padded text is added and measured, so the width fits what the list shows.
int xfExtendedComboEditBase::MeasureItems(const std::function<int(const std::wstring&)>& widthOf,
                                          const std::function<void(const std::wstring&, int)>& add) const {
    const std::size_t longest = LongestCode(false);
    int widest = 0;
    for (const auto& entry : m_entries) {
        const std::wstring row = RowOf(*entry, longest);
        add(row, entry->selected);
        widest = std::max(widest, widthOf(row));
    }
    return widest;
}
