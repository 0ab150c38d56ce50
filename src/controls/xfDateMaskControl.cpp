/*
 * Turns the model's date into masked text and back. On the way in the text is formatted, compared
 * with the blank value and given the field's separator; on the way out an empty mask becomes the
 * blank text, other text must pass as a date, and the standard separator is put back. The changed
 * flag links the steps: loading clears it, except for a single listed value, and without it
 * neither validation nor storing does anything. The calendar reads the same mask text and stores
 * its pick through the same path.
 */
#include "xfDateMaskControl.h"

#include "xfAttribute.h"
#include "xfFieldModel.h"
#include "xfFieldServices.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfMaskEdit.h"
#include "xfText.h"
#include "xfTrace.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The date kinds from *JUL on carry a two-digit year.
constexpr int kFirstTwoDigitYearKind = 5;

std::wstring TwoDigits(int n) {
    wchar_t buffer[16];
    (void)std::swprintf(buffer, 16, L"%02d", n);
    return buffer;
}

// The number of a text of digits only; false for any other text.
bool ParseDigits(const std::wstring& text, int& out) {
    // std::stoi throws on an empty text and on a number too large for int; the digit test and the
    // limit of four keep both out.
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](wchar_t c) {
            return c >= L'0' && c <= L'9';
        })) {
        return false;
    }
    out = std::stoi(text);
    return true;
}

} // namespace

xfDateMaskControl::xfDateMaskControl(QWidget* parent) : xfMaskedFieldControl(parent) {}

xfDateMaskControl::~xfDateMaskControl() = default;

int xfDateMaskControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!BindToView(model, view)) {
        return 0;
    }
    std::wstring mask;
    model->SetupDateFormat(mask);
    // Without a template the length limit has to come from the field, with room for at least one
    // character.
    if (mask.empty()) {
        setMaxLength(std::max(1, model->GetInputLength()));
    }
    xfSetEditMask(*this, mask, L' ');
    UpdateFromModel();
    return 1;
}

std::wstring xfDateMaskControl::GetBlankValue() const {
    xfFieldModel* field = GetField();
    const xfAttribute* entry = field != nullptr ? field->FindAttribute(kKeywordBlankDate) : nullptr;
    if (entry == nullptr || xfAsciiUpper(entry->value).find(L"*BLANK") == std::wstring::npos) {
        return {};
    }
    // A missing first apostrophe is carried on as npos, so the test below covers both. *BLANK
    // '01/01/40' gives 01/01/40; with a single apostrophe the result is empty.
    const std::size_t open = entry->value.find(L'\'');
    const std::size_t close = open == std::wstring::npos ? open : entry->value.find(L'\'', open + 1);
    return close == std::wstring::npos ? std::wstring() : entry->value.substr(open + 1, close - open - 1);
}

void xfDateMaskControl::UpdateFromModel() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    const std::wstring shown = field->GetShownText();
    SetChanged(false);
    // A type the display formatting does not know keeps its text.
    std::wstring display = shown;
    const auto& values = field->GetValueList();
    // A single listed value counts as typed: marked changed, it is validated and stored even if
    // the user does not touch the field.
    if (values.size() == 1) {
        display = values.front();
        SetChanged(true);
    } else {
        field->FormatForDisplay(display, shown);
    }
    ApplyBlankValue(std::move(display));
    ApplyColours();
}

void xfDateMaskControl::ApplyBlankValue(std::wstring text) {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    const std::wstring blank = GetBlankValue();
    // Compared before the separators are swapped, while the text still has the form it was passed
    // in.
    if (!blank.empty() && text == blank) {
        text.clear();
    }
    if (!text.empty()) {
        std::replace(text.begin(), text.end(), field->GetStandardDateSeparator(), field->GetDateSeparator());
    }
    const QString shown = QString::fromStdWString(text);
    // QLineEdit::setText moves the caret to the end and drops the selection, so an unchanged text
    // is left alone.
    if (this->text() != shown) {
        setText(shown);
    }
}

int xfDateMaskControl::StoreValue() {
    xfFieldModel* field = GetField();
    if (field == nullptr || !IsChanged()) {
        return 0;
    }
    // An emptied mask (nothing but blanks and separators) is the field's blank value.
    const std::wstring typed = xfMaskDataText(*this);
    std::wstring text = typed;
    field->GetBlankText(text);
    // A text changed by GetBlankText is the blank value and skips the date check.
    if (text == typed) {
        // A half-typed date reaches the store only behind a key that skipped validation (a command key):
        // the field keeps its last value rather than send the host what is no date, and the key goes on.
        std::wstring composed = text;
        std::wstring day;
        std::wstring month;
        std::wstring year;
        // FormatDateParts can rewrite its text, so it gets a copy; what is stored stays as typed.
        field->FormatDateParts(composed, day, month, year);
        if (field->Validate(composed, false) != 1) {
            xfTraceFormat(L"xfDateMaskControl::StoreValue: %s is no date, the field keeps its value",
                          field->GetName());
            SetChanged(false);
            return 0;
        }
    }
    std::replace(text.begin(), text.end(), field->GetDateSeparator(), field->GetStandardDateSeparator());
    StoreText(text);
    return 1;
}

std::wstring xfDateMaskControl::GetServiceText() {
    return xfMaskDataText(*this);
}

int xfDateMaskControl::ValidateInput() {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    // A hidden field, an untouched one or one of an inactive format does not hold up the submit.
    if (field == nullptr || format == nullptr || field->IsDisplayed() == 0 || !IsChanged() ||
        !format->IsFormatActive(format->GetName())) {
        return 1;
    }
    std::wstring text = xfMaskDataText(*this);
    field->GetBlankText(text);
    std::wstring day;
    std::wstring month;
    std::wstring year;
    field->FormatDateParts(text, day, month, year);
    // The composed form goes back into the mask before the check, so StoreValue later reads the
    // text that was checked here.
    setText(QString::fromStdWString(text));
    const int result = field->Validate(text, false);
    if (result == 1) {
        return 1;
    }
    RefuseValue(result, RefusalReport::MessageDialog);
    return 0;
}

void xfDateMaskControl::BuildContextMenu(xfMenuItems& menu) {
    xfFieldMenuState state = GetMenuState();
    state.enabled = isEnabled();
    xfBuildDateFieldMenu(state, menu);
}

int xfDateMaskControl::OnAltKey(int key) {
    if (key != Qt::Key_D) {
        return 0;
    }
    ShowCalendar();
    return 1;
}

void xfDateMaskControl::ShowCalendar() {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return;
    }
    std::wstring text = xfMaskDataText(*this);
    const std::wstring typed = text;
    field->GetBlankText(text);
    std::wstring day;
    std::wstring month;
    std::wstring year;
    field->FormatDateParts(text, day, month, year);
    if (text != typed && typed != std::wstring(typed.size(), field->GetDateSeparator())) {
        // What was typed is shown as the format writes it; an empty date stays empty.
        setText(QString::fromStdWString(text));
    }
    int d = 0;
    int m = 0;
    int y = 0;
    // ParseDigits may have filled some of the numbers before another part fails; GetToday then
    // overwrites all three.
    if (field->Validate(text, false) == 1 && ParseDigits(day, d) && ParseDigits(month, m) &&
        ParseDigits(year, y)) {
        // 39 becomes 2039 and 40 becomes 1940; a year of three or four digits is taken as it
        // stands.
        if (year.size() <= 2) {
            // The host's window of two-digit years.
            y += y < 40 ? 2000 : 1900;
        }
    } else {
        GetToday(d, m, y);
    }
    OpenPopupCalendar(d, m, y);
}

void xfDateMaskControl::GetCalendarYears(int& first, int& last) const {
    const xfFieldModel* field = GetField();
    if (field != nullptr && field->GetDateKind() >= kFirstTwoDigitYearKind) {
        first = 1940;
        last = 2039;
        return;
    }
    first = 0;
    last = 0;
}

void xfDateMaskControl::OnDatePicked(int day, int month, int year, bool picked) {
    xfFieldModel* field = GetField();
    if (field == nullptr || !picked) {
        return;
    }
    std::wstring yearText;
    // The length decides here, not the date kind: in a field of 8, 2005 gives "05" and 1985 gives
    // "85"; in others the year is written in full.
    if (field->GetLength() == 8) {
        yearText = TwoDigits(year >= 2000 ? year - 2000 : year - 1900);
    } else {
        yearText = std::to_wstring(year);
    }
    std::wstring text;
    field->ComposeDate(text, TwoDigits(day), TwoDigits(month), yearText);
    setText(QString::fromStdWString(text));
    // StoreValue returns without storing unless this flag is set.
    SetChanged(true);
    (void)StoreValue();
    update();
}
