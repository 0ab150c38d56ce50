// The grid's cell styles: every request composes the cell again from the subfile model (value, control,
// colours, protection, alignment), and the headings of the flat layout.
#include "EditCodes.h"
#include "FieldAttributes.h"
#include "SubfileDefinitions.h"
#include "xfFieldModel.h"
#include "xfObjectURL.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "za400EnvironmentControl.h"

#include <QHeaderView>

#include <algorithm>
#include <optional>

namespace {

// The switches in ApplyFieldControl and GetCellStyle choose by these component kinds. The
// multi-line kind has no case in ApplyFieldControl, so it gets the static control there and
// differs only in the wrapping GetCellStyle turns on.
constexpr int kKindEdit = 1;
constexpr int kKindCheckBox = 5;
constexpr int kKindImage = 35;
constexpr int kKindCombo = 37;
constexpr int kKindMultiLine = 45;
constexpr int kKindExtendedCombo = 53;
constexpr int kHeadingRows = 2;

// ND in force, or D carried and not holding: the value must not be seen.
bool Hidden(const xfFieldModel& field, const xfSubfileRow& row) {
    // The HiddenWhile attribute is asked for first, because a field without it would otherwise be
    // hidden whenever IsDAttributeOn answers false. Both tests read the record's indicators, so
    // one column can be hidden in one record and shown in the next.
    return field.IsNonDisplay(row.GetIndicators()) ||
           (field.HasDisplayAttr(xfDisplayAttr::HiddenWhile) && !field.IsDAttributeOn(row.GetIndicators()));
}

// The value reads as a number below zero, as the display formatting reads it.
bool IsNegativeNumber(const std::wstring& value) {
    const xfDecimal number = xfDecimal::FromText(value);
    return number.IsNegative() && !number.IsZero();
}

// The date format keyword alone makes a field a date, whatever its data type or component kind.
// ApplyFieldControl, GetCellStyle and ComposeCellStyle all branch on this test, so they must keep
// agreeing on it.
bool IsDate(const xfFieldModel& field) {
    return field.FindAttribute(kKeywordDateFormat) != nullptr;
}

} // namespace

// Without the keyword there is no blank date, and ComposeCellStyle then leaves the formatted date
// as it is.
std::optional<std::wstring> xfBlankDateText(const xfFieldModel& field) {
    const xfAttribute* entry = field.FindAttribute(kKeywordBlankDate);
    return entry != nullptr ? xfBlankDateValue(entry->SplitValue().value) : std::nullopt;
}

namespace {

// Only an unconditional attribute counts: ApplyFieldControl chooses the mask without a record at
// hand, so it has no indicators to evaluate a condition with.
bool CarriesPlainCs(const xfFieldModel& field) {
    return field.HasDisplayAttr(xfDisplayAttr::ColumnSeparators) &&
           field.GetDisplayCondition(xfDisplayAttr::ColumnSeparators).empty();
}

bool EncodesColumnSeparators() {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    return environment != nullptr && environment->GetSessionConfig().KVENCS != 0;
}

// Every choice ends with a newline, the last one too: the values A and B give "A\nB\n". An empty
// value still takes its place as an empty line.
std::wstring ChoiceList(const std::vector<std::wstring>& values) {
    std::wstring list;
    for (const std::wstring& value : values) {
        list += value;
        list += L'\n';
    }
    return list;
}

} // namespace

// The names are looked up each time a heading is composed, so a repaint of the header is enough to
// show the new colours.
void xfSubfileControl::SetFilteredFieldNames(std::vector<std::wstring> names) {
    m_filteredFields = std::move(names);
    horizontalHeader()->viewport()->update();
}

bool xfSubfileControl::IsFilteredField(const std::wstring& name) const {
    return std::find(m_filteredFields.begin(), m_filteredFields.end(), name) != m_filteredFields.end();
}

// Chooses control, mask and length from the column's field alone. Anything that depends on the
// record is added later by GetCellStyle, which may replace the control chosen here.
void xfSubfileControl::ApplyFieldControl(xfFieldModel& field, xfCellStyle& style) const {
    if (IsDate(field)) {
        style.maxLength = field.GetInputLength();
        style.control = kCellControlMaskedEdit;
        std::wstring mask;
        field.SetupDateFormat(mask);
        style.inputMask = mask;
        // Only a plain edit field lets its date be typed. GetCellStyle can set readOnly later but
        // does not clear it, so this decision stands.
        style.readOnly = field.GetComponentKind() != kKindEdit;
        return;
    }
    style.verticalCentre = true;
    const std::vector<std::wstring>& values = field.GetValueList();
    switch (field.GetComponentKind()) {
    case kKindEdit:
        style.maxLength = field.GetInputLength();
        // This test comes before the value list, so a field with both gets the masked editor and
        // no drop-down list.
        if (EncodesColumnSeparators() && CarriesPlainCs(field)) {
            const bool numeric = field.GetDataType() == L'N';
            // One mask character per input position: a numeric field of length 5 gets "#####". The
            // lower bound of 0 keeps a negative length from turning into a huge unsigned count.
            style.inputMask.assign(static_cast<std::size_t>(std::max(style.maxLength, 0)), numeric ? L'#' : L'&');
            style.promptChar = numeric ? L"_" : L".";
            style.control = kCellControlMaskedEdit;
        } else if (!values.empty()) {
            // A list of values makes the edit cell a combo (the cell's kind follows for the rules below).
            style.control = kCellControlCombo;
            style.choices = ChoiceList(values);
        } else {
            style.control = kCellControlEdit;
        }
        break;
    case kKindCheckBox:
        if (!values.empty()) {
            style.checkedValue = values[0];
            // A missing or empty second value becomes one blank: a list holding only "Y" toggles
            // between "Y" and " ".
            style.uncheckedValue = values.size() > 1 && !values[1].empty() ? values[1] : L" ";
            style.control = kCellControlCheckBox;
        }
        break;
    case kKindImage:
        style.control = kCellControlImage;
        style.horizontal = xfCellAlign::Centre;
        break;
    case kKindCombo:
        if (!values.empty()) {
            style.control = kCellControlCombo;
            style.choices = ChoiceList(values);
        }
        break;
    case kKindExtendedCombo:
        style.control = kCellControlExtendedCombo;
        break;
    default:
        style.control = kCellControlStatic;
        break;
    }
}

// Lays the record's protection, visibility and colours over the control that ApplyFieldControl
// chose, so it has to run after it. It returns true only when it has set the colours of a field's
// cell in a record; ComposeCellStyle ignores the result.
bool xfSubfileControl::GetCellStyle(int row, const xfSubfileRow* subfileRow, xfFieldModel* field,
                                    xfCellStyle& style) const {
    const int record = GetRecordIndex(row, 1);
    // Shading follows the record index, not the grid row, so the rows of one record block share a
    // shade. Records 1, 3, 5 and so on are shaded, counting from 0.
    const bool shaded = m_easyReading && record >= 0 && record % 2 == 1;
    const int def = m_defaultBackground;
    // Only the default background gives way to the alternate one; a reverse-image or highlight
    // background stays the same on shaded records.
    const auto background = [&](int chosen) { return shaded && chosen == def ? m_alternateBackground : chosen; };
    if (m_subfile == nullptr) {
        return false;
    }
    if (subfileRow == nullptr) {
        if (field == nullptr) {
            // A cell of a record block that shows no field.
            style.background = background(def);
            style.enabled = false;
            style.control = kCellControlStatic;
        }
        return false;
    }
    if (field == nullptr) {
        return false;
    }
    const xfSubfileRow& r = *subfileRow;
    const int kind = field->GetComponentKind();
    // Kinds without a case below stay protected. Images and check boxes leave this true as well,
    // but the test after the switch exempts them outside generated rows.
    bool protect = true;
    switch (kind) {
    case kKindEdit:
    case kKindCombo:
    case kKindMultiLine:
        protect = xfConditionInForce(*field, xfDisplayAttr::Protect, r);
        break;
    case kKindExtendedCombo:
        protect = false;
        break;
    case kKindCheckBox:
        style.enabled = true;
        if (xfConditionInForce(*field, xfDisplayAttr::Protect, r)) {
            style.readOnly = true;
        }
        if (Hidden(*field, r)) {
            style.control = kCellControlStatic;
        }
        break;
    default:
        break;
    }
    if (protect && ((kind != kKindImage && kind != kKindCheckBox) || r.IsGenerated() != 0)) {
        // A protected date keeps its masked control and only becomes read-only, since
        // ComposeCellStyle strips the separators from its value and leaves their display to the
        // mask.
        if (!IsDate(*field)) {
            style.control = kCellControlStatic;
        }
        style.readOnly = true;
    }
    style.wrap = kind == kKindMultiLine;
    const int colour = field->GetConditionColour(r.GetIndicators());
    const int attributes = field->GetActiveHighlights(r.GetIndicators()) &
                           (kHighlightBlink | kHighlightHighIntensity | kHighlightReverse | kHighlightUnderline);
    // A condition colour takes precedence over the highlight colours, and of the highlights only
    // reverse image still matters here. The hidden case further down is not reached, but
    // ComposeCellStyle has already cleared such a cell's value.
    if (colour != 0) {
        style.text = colour;
        style.background = background((attributes & kHighlightReverse) != 0 ? xfReverseImageBackground(colour, def)
                                                                            : def);
        return true;
    }
    int text = m_defaultText;
    int back = def;
    if (attributes != 0) {
        xfAttributeColours(attributes, def, text, back);
    }
    if (Hidden(*field, r)) {
        // Text and background get the same colour, taken through the shading rule so that they
        // also match on a shaded record.
        text = back = background(def);
    }
    style.text = text;
    style.background = background(back);
    return true;
}

// Composes one cell from the model as it stands: a heading, a record's field, a row heading or an
// empty place in a record block. With valueOnly the control and the colours are skipped, but the
// value is still formatted, and blanked when hidden.
xfCellStyle xfSubfileControl::ComposeCellStyle(int row, int column, bool valueOnly) const {
    xfCellStyle style;
    if (m_subfile == nullptr) {
        return style;
    }
    const int record = GetRecordIndex(row, column);
    const int fieldIndex = GetCellFieldIndex(row, column);
    const int records = m_subfile->GetRowCount();
    // Record -1 is let through for the heading rows. A cell outside them with no record leaves
    // further down with the default style.
    if (fieldIndex >= 0 && record >= -1 && record < records) {
        xfFieldModel* field = GetColumnFieldAt(fieldIndex);
        if (field == nullptr) {
            return style;
        }
        const bool heading = row < GetFirstDataRow() && column >= 1;
        // The record's own field model holds the value; the rules (attributes and their conditions,
        // keywords, colours) are read from the column's field, since a record's copy keeps its flags but
        // not their conditions.
        xfSubfileRow* subfileRow = nullptr;
        xfFieldModel* valueField = field;
        if (record >= 0) {
            subfileRow = m_subfile->GetRow(record);
            if (xfFieldModel* own = m_subfile->GetRowCellField(record, fieldIndex)) {
                valueField = own;
            }
        }
        if (heading) {
            style.hasValue = true;
            std::wstring text = GetColumnHeading(*field);
            style.text = IsFilteredField(field->GetName()) ? kRedText : 0x000000;
            if (m_flat) {
                // Turns the column width into characters: the zoom is taken out, then 5 pixels of
                // tolerance are added. A width of 120 at zoom 150 with characters 8 wide gives 80,
                // then 85, then 10 characters; a longer heading is abbreviated. The lower bounds
                // of 1 prevent a division by zero.
                const int n = (GetGridColumnWidth(column) * 100 / std::max(m_zoom, 1) + 5) / std::max(m_charWidth, 1);
                if (n < static_cast<int>(text.size())) {
                    xfAbbreviateHeading(text, n);
                }
            }
            style.value = std::move(text);
            style.control = kCellControlHeading;
            style.horizontal = xfCellAlign::Centre;
            return style;
        }
        if (subfileRow == nullptr) {
            return style;
        }
        // The control must be known before the value is built, because the combo test below reads
        // it, and GetCellStyle may turn it into static afterwards.
        if (!valueOnly) {
            ApplyFieldControl(*field, style);
        }
        style.hasValue = true;
        std::wstring shown = valueField->GetShownText();
        const bool summary = subfileRow->IsGenerated() != 0;
        if (summary) {
            xfSubfileSummaryFields& definitions = m_subfile->GetSummaryDefinitions();
            for (std::size_t k = 0; k < definitions.GetSize(); ++k) {
                if (definitions.GetColumnIndex(k) == fieldIndex && definitions[k] != nullptr) {
                    // The first definition for the column decides: with functions 5 (1 and 4) the
                    // value shows in a row of function 1 and is blank in a row of function 2. A
                    // column without a definition keeps its text.
                    if ((definitions[k]->GetFunctions() & subfileRow->GetSummaryFunction()) == 0) {
                        shown.clear();
                    }
                    break;
                }
            }
        }
        // An edit field with a value list counts as a combo here, although its component kind
        // still says edit.
        const int kind = style.control == kCellControlCombo ? kKindCombo : field->GetComponentKind();
        if (kind == kKindCombo) {
            if (shown.empty()) {
                style.value = L" ";
            } else {
                field->FormatForDisplay(style.value, shown, record);
            }
        } else if (kind == kKindExtendedCombo) {
            style.hasValue = false;
        } else if (IsDate(*field)) {
            std::wstring v;
            field->FormatForDisplay(v, shown, record);
            // The comparison needs the formatted text with its separators, so it must come before
            // they are erased.
            if (const std::optional<std::wstring> blank = xfBlankDateText(*field); blank && v == *blank) {
                v.clear();
            }
            // With "-" as a separator, "2024-05-17" becomes "20240517".
            std::erase(v, field->GetDateSeparator());
            std::erase(v, field->GetStandardDateSeparator());
            style.value = std::move(v);
        } else {
            std::wstring v;
            if (summary || (kind == kKindImage && shown.starts_with(L'#'))) {
                // An image text stays as the host sent it: it is shown as text, never loaded.
                v = shown;
            } else {
                field->FormatForDisplay(v, shown, record);
                // The cell keeps the mark the display formatting gives a number below zero.
                style.negative = field->AppliesNumericEditing() && IsNegativeNumber(shown);
            }
            if (field->GetDataType() == L'N') {
                // Leading blanks go because the cell is right-aligned: "   42" becomes "42", and a
                // text of blanks only becomes empty.
                v.erase(0, v.find_first_not_of(L' ') == std::wstring::npos ? v.size() : v.find_first_not_of(L' '));
                style.horizontal = xfCellAlign::Right;
            }
            if (const std::optional<long> icon = kind == kKindImage && !summary
                                                     ? xfObjectURL::ParseIconReference(v)
                                                     : std::nullopt) {
                // An icon reference is a picture, never text: the cell reads as the object it stands for
                // (empty when the host sent the reference itself).
                style.icon = *icon;
                v.clear();
                // Otherwise the record's unformatted text names the object, and when that is empty
                // the value comes from the referenced field.
                if (!shown.starts_with(L'#')) {
                    v = shown;
                    if (v.empty()) {
                        (void)field->GetReferencedFieldValue(v, record);
                    }
                }
            }
            style.value = std::move(v);
        }
        // The text itself is removed, not just coloured over, since a valueOnly caller gets no
        // colours that would hide it. Generated rows are exempt.
        if (!summary && Hidden(*field, *subfileRow)) {
            style.value.clear();
            style.icon = -1;
        }
        if (!valueOnly) {
            GetCellStyle(row, subfileRow, field, style);
        }
        return style;
    }
    if (row < GetFirstDataRow() || record < 0 || record >= records) {
        return style;
    }
    xfSubfileRow* subfileRow = m_subfile->GetRow(record);
    if (column == 0 && subfileRow != nullptr) {
        if (fieldIndex == -999 || m_flat) {
            style.hasValue = true;
            // Record 0 is numbered 1.
            style.value = std::to_wstring(record + 1);
        }
        if (subfileRow->GetAttachmentMark() == 1) {
            style.text = kRedText;
            style.background = kAttachmentBackground;
        }
        return style;
    }
    // Without a row and a field, GetCellStyle only gives the cell its background and makes it
    // disabled and static.
    if (column >= 1 && fieldIndex == -1 && !valueOnly) {
        GetCellStyle(row, nullptr, nullptr, style);
    }
    return style;
}

xfCellStyle xfSubfileControl::ComposeCellStyleWithBase(int row, int column) const {
    if (m_flat && row < kHeadingRows && column >= 1) {
        // The flat headings are the two-level headings built for the columns, coloured like the heading.
        xfCellStyle style = ComposeCellStyle(0, column);
        const std::size_t i = static_cast<std::size_t>(column - 1);
        if (i < m_groupHeadings.size()) {
            const xfColumnHeading& heading = m_groupHeadings[i];
            style.value = row == 0 || heading.bothRows ? heading.top : heading.bottom;
        }
        return style;
    }
    xfCellStyle style = ComposeCellStyle(row, column);
    if (column == 0 && !style.hasValue) {
        // The row headings the grid numbers itself: none on heading row 1, record numbers below.
        if (m_flat) {
            // Grid row 2, the first below the two heading rows, is numbered 1.
            style.value = row >= kHeadingRows ? std::to_wstring(row - 1) : std::wstring();
        }
        style.hasValue = m_flat;
    }
    return style;
}

// The headings are stored, not composed on request, so a change of column order, width, zoom or
// heading text shows only after another call.
void xfSubfileControl::BuildGroupHeaders() {
    if (!m_flat || m_subfile == nullptr || m_buildingHeadings) {
        return;
    }
    // Calls arriving while the headings are being built return at once. The flag is cleared only
    // at the end, so an early return added in between would block every later rebuild.
    m_buildingHeadings = true;
    std::vector<std::wstring> texts;
    std::vector<int> characters;
    const bool withRecords = m_subfile->GetRowCount() > 0;
    for (std::size_t i = 0; i < m_columnOrder.size(); ++i) {
        const int index = m_columnOrder[i];
        // The field record 0 shows in the cell, read as its column: a record's copy keeps no keyword
        // entries, so its heading references would be lost. The column's own field keeps an empty
        // subfile's headings.
        xfFieldModel* field = nullptr;
        if (xfFieldModel* shown = withRecords ? m_subfile->GetRowCellField(0, index) : nullptr) {
            field = m_subfile->FindColumnField(shown->GetName());
        }
        if (field == nullptr) {
            field = GetColumnFieldAt(index);
        }
        // A column without a field still adds an empty text, which keeps texts, widths and the
        // resulting headings in step with the column order.
        texts.push_back(field != nullptr ? GetColumnHeading(*field) : std::wstring());
        characters.push_back(GetGridColumnWidth(static_cast<int>(i) + 1) * 100 / std::max(m_zoom, 1) /
                             std::max(m_charWidth, 1));
    }
    m_groupHeadings = xfBuildGroupHeadings(texts, characters);
    horizontalHeader()->viewport()->update();
    m_buildingHeadings = false;
}
