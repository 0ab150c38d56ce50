// Display attributes of a field as the controls and the format rendering ask for them: highlights,
// colours, non-display and the "D" display condition, displayed, protected, the cursor level and the
// displayed state passed to the attached control.
#include "FieldAttributes.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <climits>
#include <cmath>

namespace {

// Kinds whose protection is their own: output fields and the format-level and cell kinds, which another
// format being the master does not lock.
bool KeepsOwnProtection(int kind) {
    return kind == 2 || kind == 38 || kind == 52 || kind == 805 || kind == 806;
}

// An empty condition counts as met, so an attribute without one is in force whatever the
// indicators say.
bool Holds(const xfConditionIndicators& indicators, const std::wstring& condition) {
    return condition.empty() || indicators.TestCondition(condition);
}

// A field number as a screen coordinate; what is no coordinate reads as 0.
int ScreenNumber(double number) {
    // The range is tested before the cast because converting an out-of-range or NaN double to int
    // is undefined. Both limits themselves read as 0 as well.
    if (!std::isfinite(number) || number <= static_cast<double>(INT_MIN) ||
        number >= static_cast<double>(INT_MAX)) {
        return 0;
    }
    // The cast drops the fraction: 12.7 gives 12, and 0.9 gives 0, which the cursor code takes as
    // no position.
    return static_cast<int>(number);
}

} // namespace

// Null both without an owner and when the owner is no format, so callers test the result before
// using it.
xfFormatModel* xfFieldModel::GetOwnerFormat() const {
    return dynamic_cast<xfFormatModel*>(GetOwner());
}

// A flag enters the mask only when the attribute is set and its condition holds under the
// indicators passed in. Blink and reverse image together give 0x01 | 0x20 = 0x21, which
// FlagToIndex turns into 5.
int xfFieldModel::GetActiveHighlights(const xfConditionIndicators& indicators) const {
    static constexpr xfDisplayAttr kHighlights[] = {
        xfDisplayAttr::Blink,        xfDisplayAttr::ColumnSeparators, xfDisplayAttr::HighIntensity,
        xfDisplayAttr::ReverseImage, xfDisplayAttr::Underline,
    };
    int mask = 0;
    for (const xfDisplayAttr a : kHighlights) {
        if (HasDisplayAttr(a) && Holds(indicators, GetDisplayCondition(a))) {
            mask |= xfDisplayFlag(a);
        }
    }
    return mask;
}

// Matches the whole mask, not single bits: 0x24 gives 7. A combination the table lacks, such as
// one with the column separator bit 0x02, gives 0, the same as no highlight.
int xfFieldModel::FlagToIndex(int mask) {
    static constexpr struct {
        int mask;
        int index;
    } kIndexes[] = {
        {0x00, 0}, {0x01, 0}, {0x04, 1}, {0x20, 2},  {0x40, 3},  {0x05, 4},  {0x21, 5},  {0x41, 6},
        {0x24, 7}, {0x44, 8}, {0x60, 9}, {0x25, 10}, {0x45, 11}, {0x61, 12}, {0x64, 13}, {0x65, 14},
    };
    for (const auto& entry : kIndexes) {
        if (entry.mask == mask) {
            return entry.index;
        }
    }
    return 0;
}

// The loop does not stop at a match, so the colour with the highest index wins: with green (1) and
// red (3) both in force the result is 0x0000FF. 0 means that no colour applies.
int xfFieldModel::GetConditionColour(const xfConditionIndicators& indicators) const {
    int colour = 0;
    for (int i = 0; i < kColourCount; ++i) {
        const auto c = static_cast<xfColour>(i);
        if ((GetColourBits() & xfColourBit(c)) != 0 && Holds(indicators, GetColourCondition(c))) {
            colour = xfConditionColourValue(c);
        }
    }
    return colour;
}

bool xfFieldModel::IsNonDisplay(const xfConditionIndicators& indicators) const {
    return HasDisplayAttr(xfDisplayAttr::NonDisplay) &&
           Holds(indicators, GetDisplayCondition(xfDisplayAttr::NonDisplay));
}

// Asks the field's own ConditionHolds instead of taking indicators. Without an owner the condition
// is not evaluated and the attribute alone decides.
bool xfFieldModel::IsNonDisplayNow() const {
    if (!HasDisplayAttr(xfDisplayAttr::NonDisplay)) {
        return false;
    }
    return GetOwner() == nullptr || ConditionHolds(GetDisplayCondition(xfDisplayAttr::NonDisplay));
}

bool xfFieldModel::IsDAttributeOn(const xfConditionIndicators& indicators) const {
    return HasDisplayAttr(xfDisplayAttr::HiddenWhile) &&
           Holds(indicators, GetDisplayCondition(xfDisplayAttr::HiddenWhile));
}

bool xfFieldModel::IsDAttributeOnNow() const {
    if (!HasDisplayAttr(xfDisplayAttr::HiddenWhile)) {
        return false;
    }
    return GetOwner() == nullptr || ConditionHolds(GetDisplayCondition(xfDisplayAttr::HiddenWhile));
}

// Unlike DisplayedUnless, an empty text list counts as nothing shown here, and a set hidden flag
// answers true before any condition is looked at.
bool xfFieldModel::HasShownText() const {
    if (GetHiddenFlag() != 0) {
        return true;
    }
    bool shown = false;
    for (const xfConditionedText& text : Cold().textsA) {
        if (ConditionHolds(text.condition)) {
            shown = true;
            break;
        }
    }
    // With the displayed flag off or no owner, the text conditions alone decide; the two
    // attributes below are not consulted.
    if (GetDisplayedFlag() == 0 || GetOwner() == nullptr) {
        return shown;
    }
    if (HasDisplayAttr(xfDisplayAttr::NonDisplay) &&
        ConditionHolds(GetDisplayCondition(xfDisplayAttr::NonDisplay))) {
        shown = false;
    }
    if (HasDisplayAttr(xfDisplayAttr::HiddenWhile)) {
        const std::wstring& condition = GetDisplayCondition(xfDisplayAttr::HiddenWhile);
        if (condition.empty() || !ConditionHolds(condition)) {
            shown = false;
        }
    }
    return shown;
}

int xfFieldModel::IsDisplayed() {
    return DisplayedUnless(true);
}

// Passes false so that the non-display attribute, already known to be in force, does not itself
// make the field count as not displayed.
bool xfFieldModel::IsShownButNonDisplay() {
    return IsNonDisplayNow() && DisplayedUnless(false) != 0;
}

// Each step can only turn the state off, apart from the text list, which replaces a set flag with
// its own result. With nonDisplay true, a non-display attribute in force also hides the field.
int xfFieldModel::DisplayedUnless(bool nonDisplay) {
    if (HasDisplayAttr(xfDisplayAttr::NotDisplayed)) {
        return 0;
    }
    int displayed = GetDisplayedFlag();
    // A field with conditional texts needs at least one whose condition holds; with no such texts
    // the displayed flag stands.
    if (displayed != 0 && !Cold().textsA.empty()) {
        displayed = 0;
        for (const xfConditionedText& text : Cold().textsA) {
            if (ConditionHolds(text.condition)) {
                displayed = 1;
                break;
            }
        }
    }
    if (GetOwner() == nullptr) {
        return displayed;
    }
    if (nonDisplay && displayed != 0 && HasDisplayAttr(xfDisplayAttr::NonDisplay) &&
        ConditionHolds(GetDisplayCondition(xfDisplayAttr::NonDisplay))) {
        displayed = 0;
    }
    if (displayed != 0 && HasDisplayAttr(xfDisplayAttr::HiddenWhile)) {
        const std::wstring& condition = GetDisplayCondition(xfDisplayAttr::HiddenWhile);
        // The field stays displayed only while a non-empty condition holds; an empty one hides it
        // for good.
        displayed = !condition.empty() && ConditionHolds(condition) ? 1 : 0;
    }
    return displayed;
}

// Stores the combined result back into the protected flag, so the call changes the model as well
// as answering.
int xfFieldModel::IsProtected() {
    int protect = xfBaseModel::IsProtected();
    if (protect == 0 && !KeepsOwnProtection(GetComponentKind())) {
        if (const xfFormatModel* format = GetOwnerFormat();
            format != nullptr && format->GetProtectOthersFlag()) {
            protect = 1;
        }
    }
    // One allowed value leaves the user nothing to choose.
    if (protect == 0 && Cold().valueList.size() == 1) {
        protect = 1;
    }
    SetProtectedFlag(protect);
    return protect;
}

int xfFieldModel::EvaluateKeywords2052() {
    const int level = xfBaseModel::EvaluateKeywords2052();
    // A level already this high is kept, and the host's cursor fields are not consulted.
    if (level >= kCursorHostPosition) {
        return level;
    }
    xfFormatModel* format = GetOwnerFormat();
    // The tests run left to right: only the job's current format places the cursor, and its cursor
    // fields are resolved before the pair condition and the pair itself are read.
    if (format == nullptr || format->GetJobCurrentFormat() != format || format->ResolveCursorFields() == 0 ||
        !format->GetIndicators().TestCondition(format->GetCursorPairCondition())) {
        return level;
    }
    const xfFieldModel* rowField = format->GetCursorPairField(0);
    const xfFieldModel* columnField = format->GetCursorPairField(1);
    if (rowField == nullptr || columnField == nullptr) {
        return level;
    }
    const int row = ScreenNumber(rowField->GetNumber());
    const int column = ScreenNumber(columnField->GetNumber());
    // Positions count from 1, so a 0 in either field means no usable position.
    if (row == 0 || column == 0) {
        return level;
    }
    // A DPos value of 1 or more is used as it stands. Otherwise the row is relative to the format,
    // both counted from 1: a format at row 5 with the field at row 3 gives 5 + 3 - 1 = 7.
    const int fieldRow = GetDPosY() >= 1 ? GetDPosY() : format->GetPosY() + GetPosY() - 1;
    const int firstColumn = GetDPosX() >= 1 ? GetDPosX() : GetPosX();
    // One past the last column, in long long so the sum cannot overflow. A field at column 10 with
    // size 5 takes the cursor in columns 10 to 14.
    const long long lastColumn = static_cast<long long>(firstColumn) + GetSizeX();
    if (row == fieldRow && column >= firstColumn && column < lastColumn) {
        SetCursorLevel(kCursorHostPosition);
        return kCursorHostPosition;
    }
    return level;
}

void xfFieldModel::SetDisplayed(int displayed) {
    xfBaseModel::SetDisplayed(displayed);
    // The message goes out on every call, even when the state is unchanged, and only after the
    // base class has handled the new value.
    if (m_attachedControl != nullptr) {
        const xfShowMessage message(kShowCodeDisplayed, displayed, 0, 0);
        m_attachedControl->OnModelUpdate(*this, message);
    }
}
