// Condition texts (command parameter rules, subfile filters) and the range and comparison keywords of the
// display-file description, tested against a field value: the first byte chooses the field (type, date
// conversion), the second its decimals; the rest is "value\ncondition\nrange R part\ncomparison R part".
#include "FieldDates.h"
#include "xfFieldModel.h"
#include "xfText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Cuts the input into one field and the texts to test it with, then runs conditions, validation
// and the comparison keyword over them; the results are dropped, as only a crash counts. Each call
// takes the text up to the next newline and moves the view past it. Without a newline it takes all
// that is left, so lines the input lacks come out empty. The view points into the decoded text,
// which must outlive it.
std::wstring Line(std::wstring_view& rest) {
    const std::size_t end = rest.find(L'\n');
    std::wstring line(rest.substr(0, end));
    rest.remove_prefix(end == std::wstring_view::npos ? rest.size() : end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The static initialiser runs once per process, so the date order is set before the first
    // field exists.
    static const bool once = [] {
        xfSetUserDateOrder(kDateOrderDayMonthYear);
        return true;
    }();
    (void)once;
    const std::wstring text =
        xfDecode(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2), xfCodePage::Latin1);
    std::wstring_view rest = text;
    const std::wstring value = Line(rest);
    const std::wstring condition = Line(rest);
    const std::wstring range = Line(rest);
    const std::wstring comparison = Line(rest);

    static constexpr wchar_t kTypes[] = {L'A', L'N', L'G', L'N'};
    // The low two bits choose the type, and 1 and 3 are both numeric; only 3 also gets the date
    // conversion. A first byte of 67 gives 67 & 3 = 3 and a length of 1 + 67 % 31 = 6.
    xfFieldModel field(L"F", kTypes[data[0] & 3]);
    field.SetLength(1 + data[0] % 31);
    field.SetDecimals(field.GetDataType() == L'N' ? data[1] % 10 : 0);
    if ((data[0] & 3) == 3) {
        field.AddAttribute(std::make_unique<xfAttribute>(kKeywordDateConversion, L"R(P=*DMY O=*YMD);"));
    }
    field.AddAttribute(std::make_unique<xfAttribute>(kKeywordRange, L"R(" + range + L");"));
    field.AddAttribute(std::make_unique<xfAttribute>(kKeywordComparison, L"R(" + comparison + L");"));
    // The top bit reuses the range text as a date format, and the same byte also sets the
    // decimals: 131 turns this on and gives a numeric field 131 % 10 = 1 decimal.
    if ((data[1] & 0x80) != 0) {
        field.AddAttribute(std::make_unique<xfAttribute>(kKeywordDateFormat, L"R(" + range + L");"));
    }
    field.SetValue(value, false);

    (void)field.EvaluateCondition(condition);
    const std::vector<std::wstring> list{condition, range, comparison};
    (void)field.EvaluateConditions(list);

    field.SetEditArmed(true);
    std::wstring message;
    field.GetValidationMessage(field.Validate(value, true), message);
    // Armed again so that the direct keyword check does not depend on the state Validate left
    // behind.
    field.SetEditArmed(true);
    const xfAttribute* comparisonEntry = field.FindAttribute(kKeywordComparison);
    if (comparisonEntry != nullptr) {
        (void)field.CheckKeyword2032(*comparisonEntry, value);
        field.GetValidationMessage(kKeywordComparison, message);
    }
    return 0;
}
