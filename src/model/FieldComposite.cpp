// Texts a field builds from other fields (composite headings, keyword texts), the code lists of image
// values, and the order of two field values for a grid sort.
#include "FieldComposite.h"

#include "DateFunctions.h"
#include "FieldDates.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <algorithm>
#include <array>
#include <cwctype>

namespace {

// What a heading shows: upper case, without leading blanks.
std::wstring HeadingText(std::wstring_view text) {
    // A text of blanks only becomes empty, which is how BuildCompositeText recognises a part it
    // must skip.
    return xfUserUpper(xfTrimLeadingWhite(text));
}

// compare() promises only the sign of its result; callers get exactly -1, 0 or 1, as in the number
// branch of CompareSortKeys.
int Sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The number after the colon at `colon`, over at most `width` characters; 0 without that colon.
int NumberAfter(std::wstring_view text, std::size_t colon, std::size_t width) {
    // This test has to come first: npos + 1 wraps to 0, and the number would be read from the
    // start of the text.
    if (colon == std::wstring_view::npos) {
        return 0;
    }
    return xfReadDecimal(text.substr(colon + 1, width));
}

// The date kind of a field for ordering: the kind its date control set up, else the one its source's
// date-format keyword names; 0 when neither says.
int DateKindForOrder(const xfFieldModel& field, const xfAttribute& format) {
    // Only kinds 1 to 8 have a date code (kind + 10), so any other value counts as not set up and
    // the keyword decides.
    if (field.GetDateKind() >= 1 && field.GetDateKind() <= 8) {
        return field.GetDateKind();
    }
    const xfDateFormatInfo* info = xfFindDateFormat(xfUserUpper(format.value));
    return info != nullptr ? info->kind : 0;
}

// A date as year, month and day digits, so that dates compare as texts. `code` is a date-format code
// 11 to 18: two-digit years are expanded, so 1999 comes before 2007.
std::wstring DateOrderKey(std::wstring text, int code) {
    // With four-digit years first, then month and day, the most significant digits lead, and a
    // plain text comparison puts the dates in calendar order.
    std::wstring day;
    std::wstring month;
    std::wstring year;
    xfSplitDateByFormat(text, day, month, year, code, true);
    return year + month + day;
}

} // namespace

// With fixed widths "FMT.FLD:02:010:025" gives format FMT, field FLD, part 2, start 10 and end 25.
// On a false result `out` may already hold some of the names, so callers must not use it then.
bool xfParseFieldReference(std::wstring_view text, bool fixedWidths, xfFieldReference& out) {
    const std::size_t dot = text.find(L'.');
    if (dot == std::wstring_view::npos) {
        return false;
    }
    const std::size_t first = text.find(L':', dot + 1);
    out.format.assign(text.substr(0, dot));
    out.field.assign(text.substr(dot + 1, first == std::wstring_view::npos ? first : first - dot - 1));
    if (out.format.empty() || out.field.empty()) {
        return false;
    }
    // Each colon is looked for only when the one before it was found. Otherwise npos + 1 would
    // wrap to 0 and the search would find the first colon again, so a missing number would repeat
    // an earlier one.
    const std::size_t second = first == std::wstring_view::npos ? first : text.find(L':', first + 1);
    const std::size_t third = second == std::wstring_view::npos ? second : text.find(L':', second + 1);
    const std::size_t any = std::wstring_view::npos;
    out.part = NumberAfter(text, first, fixedWidths ? 2 : any);
    out.start = NumberAfter(text, second, fixedWidths ? 3 : any);
    out.end = NumberAfter(text, third, fixedWidths ? 3 : any);
    return true;
}

// ---------------------------------------------------------------------------
// Composite headings and keyword texts

const std::wstring& xfFieldModel::BuildCompositeText() {
    // Gathers pieces of other fields' texts into numbered parts, joins the parts in number order
    // (not entry order) and stores the result in the cold data. A fallback text is used when that
    // leaves nothing, also when entries exist but gave only blanks.
    std::wstring composite;
    std::array<std::wstring, kCompositePartCount> parts;
    std::vector<xfAttribute*> entries;
    CollectAttributes(kKeywordCompositePart, entries);
    xfFormatModel* owner = GetOwnerFormat();
    const xfFormatModel* root = owner != nullptr ? owner->GetParentModel() : nullptr;
    bool used = false;
    // Without the root there is no field to refer to: only the fallback texts are left.
    for (const xfAttribute* entry : entries) {
        if (root == nullptr) {
            break;
        }
        xfFieldReference ref;
        if (!xfParseFieldReference(entry->value, true, ref)) {
            continue;
        }
        // The alias is added before the lookup, so it is there even when the field is not found.
        // BuildKeywordText differs: it adds one only for a field it found.
        owner->AddAlias(L"." + ref.field);
        xfFieldModel* field = root->FindFieldAt(ref.format, ref.field, true);
        // Two characters can give part numbers up to 99, while `parts` has places 0 to 26; the
        // range test keeps the index below within the array.
        if (field == nullptr || ref.part < 0 || ref.part >= kCompositePartCount) {
            continue;
        }
        const std::wstring text = field->GetShownText();
        const auto length = static_cast<long long>(text.size());
        // Screen columns become places in the referenced field's text; a column left of the field
        // starts at its first character, one beyond its text takes nothing.
        long long start = static_cast<long long>(ref.start) - field->GetPosX();
        start = std::clamp(start, 0LL, length);
        long long end = static_cast<long long>(ref.end) - field->GetPosX();
        // `end` is used as the place after the last character, so equal columns would take
        // nothing. For a field at column 10, a reference from 12 to 12 gives start 2 and end 2;
        // moving the end to 3 takes one character.
        if (end == start) {
            ++end;
        }
        end = std::min(end, length);
        std::wstring& part = parts[static_cast<std::size_t>(ref.part)];
        // `used` is shared by all parts, so the first piece of a later part gets a blank in front
        // too. HeadingText removes that one again; between two pieces of the same part it stays as
        // the separator.
        if (used) {
            part.push_back(L' ');
        }
        // The end can lie before the start, for instance when the columns are left of the field;
        // the unsigned count would then become huge.
        if (end > start) {
            part.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        }
        used = true;
    }
    if (!entries.empty()) {
        for (const std::wstring& part : parts) {
            const std::wstring heading = HeadingText(part);
            if (heading.empty()) {
                continue;
            }
            if (!composite.empty()) {
                composite.push_back(L' ');
            }
            composite += heading;
        }
    }
    if (composite.empty()) {
        // The first fallback whose condition holds wins, so the order of the list is its priority.
        for (const xfConditionedText& fallback : Cold().compositeFallbacks) {
            if (ConditionHolds(fallback.condition)) {
                composite = fallback.text;
                break;
            }
        }
    }
    // The joined parts are upper case already; this pass is for a fallback text, which comes as it
    // was stored.
    composite = HeadingText(composite);
    // Writable cold data is asked for only when the text really changed. The result refers to the
    // stored text and is no copy, so a caller that needs it beyond the next change must copy it.
    if (composite != Cold().compositeText) {
        WritableCold().compositeText = std::move(composite);
    }
    return Cold().compositeText;
}

// The 2179 list takes precedence as soon as one entry exists: even if its fields yield no text,
// the composite heading is not used instead.
std::wstring xfFieldModel::GetKeywordText() {
    std::vector<xfAttribute*> entries;
    if (CollectAttributes(kKeywordKeywordText, entries) == 0) {
        return BuildCompositeText();
    }
    std::wstring text;
    BuildKeywordText(text, entries);
    return text;
}

// Works through comma-separated references and collects the words standing over the given columns.
// Besides filling `out` it changes the owner format, adding aliases and setting the item row
// limit, so the call is more than a query.
void xfFieldModel::BuildKeywordText(std::wstring& out, const std::vector<xfAttribute*>& entries) {
    out.clear();
    xfFormatModel* owner = GetOwnerFormat();
    const xfFormatModel* root = owner != nullptr ? owner->GetParentModel() : nullptr;
    const auto finish = [&out] { out = HeadingText(out); };
    if (root == nullptr) {
        finish();
        return;
    }
    for (const xfAttribute* entry : entries) {
        const std::wstring_view list = entry->value;
        std::size_t from = 0;
        // The position after the last item is size + 1, which ends the loop. An empty list still
        // gets one pass, whose empty reference is refused by the parser.
        while (from <= list.size()) {
            const std::size_t comma = list.find(L',', from);
            const std::wstring_view reference = xfTrimLeadingWhite(
                list.substr(from, comma == std::wstring_view::npos ? comma : comma - from));
            from = comma == std::wstring_view::npos ? list.size() + 1 : comma + 1;
            xfFieldReference ref;
            if (!xfParseFieldReference(reference, false, ref)) {
                continue;
            }
            xfFieldModel* field = root->FindFieldAt(ref.format, ref.field, true);
            if (field == nullptr) {
                continue;
            }
            owner->AddAlias(L"." + field->GetName());
            std::wstring text = field->GetShownText();
            // A field showing nothing lends its default value instead, without the apostrophes
            // around it, so that its words can still serve as a heading.
            if (text.empty()) {
                if (const xfAttribute* fallback = field->FindAttribute(kKeywordDefaultValue2)) {
                    text = fallback->value;
                    std::erase(text, L'\'');
                }
            }
            // A text with "=" or ":" is a legend or a prompt, not a heading: the grid's items stop above it.
            const int line = field->GetPosY();
            if (text.find_first_of(L"=:") != std::wstring::npos) {
                owner->SetItemRowLimit(line);
                continue;
            }
            // A heading line can only reduce the limit, so among several headings the smallest
            // line number remains.
            if (owner->GetItemRowLimit() > line) {
                owner->SetItemRowLimit(line);
            }
            const auto length = static_cast<long long>(text.size());
            const long long start = std::max(0LL, static_cast<long long>(ref.start) - field->GetPosX());
            // A start beyond the text, or a text that is still empty, ends the whole build: what
            // was collected so far is the result and later references are not read.
            if (start >= length) {
                finish();
                return;
            }
            long long end = static_cast<long long>(ref.end) - field->GetPosX();
            // Here the end is the last character taken, not the place after it. Since start is
            // below length, the bounds are in order, as std::clamp requires.
            end = std::clamp(end, start, length - 1);
            // Whole words: back to the start of the word under the first column, on to the end of the word
            // under the last.
            auto first = static_cast<std::size_t>(start);
            auto last = static_cast<std::size_t>(end);
            // For "ORDER DATE" at column 10, columns 17 to 18 give places 7 and 8; they widen to 6
            // and 10, which takes "DATE". The test looks at the character before, so a start on
            // the blank right after a word takes in that word.
            while (first > 0 && text[first - 1] != L' ') {
                --first;
            }
            while (last < text.size() && text[last] != L' ') {
                ++last;
            }
            out.append(text, first, last - first);
        }
    }
    finish();
}

// The text is built anew for each call, with the effects on the owner format that BuildKeywordText
// has. Only blanks separate words: "ORDER DATE" gives 5.
int xfFieldModel::GetLongestKeywordWord() {
    const std::wstring text = GetKeywordText();
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const wchar_t c : text) {
        run = c == L' ' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return static_cast<int>(longest);
}

// ---------------------------------------------------------------------------
// Code lists

void xfFieldModel::CollectCodes(std::wstring& out) {
    // Keeps just the codes: "#0001:A;#0002:B" becomes "#0001;#0002". A value without "#" has no
    // codes and leaves `out` empty.
    out.clear();
    const std::wstring value = GetShownText();
    const std::size_t first = value.find(L'#');
    if (first == std::wstring::npos) {
        return;
    }
    out.append(value, 0, 5);
    for (std::size_t at = value.find(L'#', first + 1); at != std::wstring::npos;
         at = value.find(L'#', at + 1)) {
        // A "#" counts as the start of a code only right after ";", so one inside a description is
        // passed over. The search starts behind the first "#", so at - 1 is a valid place.
        if (value[at - 1] == L';') {
            out.append(value, at - 1, 6);
        }
    }
}

// For tag "#0001", "#0001:A:First;#0002:B" gives value "A" and text "First". Both outputs are
// cleared before anything else, so they hold nothing old when the answer is false.
bool xfFieldModel::FindTaggedPart(std::wstring_view tag, std::wstring& text, std::wstring& value) {
    text.clear();
    value.clear();
    const std::wstring shown = GetShownText();
    if (tag.empty()) {
        return false;
    }
    const std::size_t at = shown.find(tag);
    // A code is five characters: its ":" follows at once.
    constexpr std::size_t kCodeLength = 5;
    if (at == std::wstring::npos || at + kCodeLength >= shown.size() || shown[at + kCodeLength] != L':') {
        return false;
    }
    const std::size_t colon = at + kCodeLength;
    const std::size_t semicolon = shown.find(L';', colon + 1);
    const std::size_t nextColon = shown.find(L':', colon + 1);
    // npos is the largest value, so the minimum picks whichever delimiter exists and comes first,
    // or the end of the text when there is neither.
    const std::size_t stop = std::min(std::min(semicolon, nextColon), shown.size());
    value = shown.substr(colon + 1, stop - colon - 1);
    // A colon behind the semicolon belongs to the next entry and must not be taken as this entry's
    // second one. With neither present both are npos and the test fails as well.
    if (nextColon < semicolon) {
        const std::size_t end = std::min(semicolon, shown.size());
        text = shown.substr(nextColon + 1, end - nextColon - 1);
        std::erase(text, L';');
        // An empty text after a second colon is replaced by the tag, so callers can read an empty
        // `text` as "no second colon".
        if (text.empty()) {
            text.assign(tag);
        }
    }
    return true;
}

// Cuts like FindTaggedPart, but at the first colon wherever it stands, so the code may have any
// length. An empty text after the second colon becomes everything before the first.
bool xfFieldModel::SplitValueParts(std::wstring& text, std::wstring& value) {
    text.clear();
    value.clear();
    const std::wstring shown = GetShownText();
    const std::size_t colon = shown.find(L':');
    if (colon == std::wstring::npos) {
        return false;
    }
    const std::size_t semicolon = shown.find(L';', colon + 1);
    const std::size_t nextColon = shown.find(L':', colon + 1);
    const std::size_t stop = std::min(std::min(semicolon, nextColon), shown.size());
    value = shown.substr(colon + 1, stop - colon - 1);
    if (nextColon < semicolon) {
        const std::size_t end = std::min(semicolon, shown.size());
        text = shown.substr(nextColon + 1, end - nextColon - 1);
        std::erase(text, L';');
        if (text.empty()) {
            text = shown.substr(0, colon);
        }
    }
    return true;
}

// The command is the part after the second colon: code "#0001" in "#0001:Open:F6" gives "F6".
// Without such a part the code itself is the command.
void xfFieldModel::GetGraphItemCommand(std::wstring_view code, std::wstring& command) {
    command.clear();
    if (code.empty()) {
        return;
    }
    // FindTaggedPart answers the action first, then the text part.
    std::wstring action;
    std::wstring text;
    if (FindTaggedPart(code, action, text) && !action.empty()) {
        command = std::move(action);
        return;
    }
    command.assign(code);
}

// The tip is the part between the two colons, "Open" in "#0001:Open:F6"; only when that is missing
// is the format's image text asked for.
void xfFieldModel::GetGraphItemTip(std::wstring_view code, std::wstring& tip) {
    tip.clear();
    if (code.empty()) {
        return;
    }
    std::wstring action;
    std::wstring text;
    if (FindTaggedPart(code, action, text) && !text.empty()) {
        tip = std::move(text);
        return;
    }
    if (const xfFormatModel* format = GetOwnerFormat();
        format == nullptr || !format->LookupImageText(code, tip)) {
        tip.clear();
    }
}

// Describes either the one code given, when it has a value part, or all codes of the field, one
// per line. The return value is the number of codes plus one in both cases, but `longest` is set
// only for the full list and otherwise keeps what the caller had in it.
int xfFieldModel::BuildCodeDescription(std::wstring_view code, std::wstring& text, std::wstring& longest) {
    std::wstring collected;
    CollectCodes(collected);
    // Without the separators each code takes exactly five characters, so the text can be cut at
    // fixed steps.
    std::erase(collected, L';');
    std::vector<std::wstring> codes;
    constexpr std::size_t kCodeLength = 5;
    for (std::size_t i = 0; i < collected.size(); i += kCodeLength) {
        codes.push_back(collected.substr(i, kCodeLength));
    }
    const int result = static_cast<int>(codes.size()) + 1;
    const xfFormatModel* format = GetOwnerFormat();
    const auto imageText = [format](const std::wstring& name) {
        std::wstring image;
        if (format != nullptr && format->LookupImageText(name, image)) {
            return image;
        }
        return std::wstring();
    };
    std::wstring tagText;
    std::wstring tagValue;
    if (!code.empty() && FindTaggedPart(code, tagText, tagValue) && !tagValue.empty()) {
        std::wstring description = tagText;
        if (description.empty()) {
            description = imageText(std::wstring(code));
        }
        if (description.empty()) {
            description.assign(code);
        }
        text = L"->" + description;
        return result;
    }
    text.clear();
    std::wstring longestDescription;
    for (const std::wstring& c : codes) {
        // The answer can be ignored because a failed search leaves both texts empty; nothing of
        // the previous code carries over.
        FindTaggedPart(c, tagText, tagValue);
        std::wstring description = tagText;
        if (description.empty()) {
            description = imageText(c);
        }
        if (description.empty()) {
            description = c;
        }
        if (!text.empty()) {
            text += L"\r\n";
        }
        // "->" marks a code that has its own text part, "- " one described by its image text or by
        // the code itself.
        text += (tagText.empty() ? L"- " : L"->") + description;
        if (description.size() > longestDescription.size()) {
            longestDescription = description;
        }
    }
    // Both marks are two characters long, so "- " gives the right length for either. Among equally
    // long descriptions the first one stays.
    longest = L"- " + longestDescription;
    return result;
}

// ---------------------------------------------------------------------------
// Ordering

int xfFieldModel::CompareValues(xfFieldModel* a, xfFieldModel* b) {
    // 0 also means that the two cannot be ordered: a missing field or different data types leave
    // the pair as equal.
    if (a == nullptr || b == nullptr || a->GetDataType() != b->GetDataType()) {
        return 0;
    }
    return CompareSortKeys(MakeSortKey(*a), MakeSortKey(*b));
}

// Reads from the field all that a comparison needs, so CompareSortKeys works on the keys alone and
// a key can serve many comparisons. It holds the field's state at this moment and must be made
// again after a change.
xfFieldModel::SortKey xfFieldModel::MakeSortKey(xfFieldModel& field) {
    SortKey key;
    key.dataType = field.GetDataType();
    // The keywords live with the field a grid cell was copied from; a field that is no copy has its own.
    const xfFieldModel& source = field.GetSource() != nullptr ? *field.GetSource() : field;
    const xfAttribute* format = source.FindAttribute(kKeywordDateFormat);
    key.hasDateFormat = format != nullptr;
    key.sourceDateCode = field.GetSourceDateCode();
    // A plain number compares by its value alone: its shown text (an edited number) is not needed.
    if (key.hasDateFormat || key.sourceDateCode >= 1 || key.dataType != L'N') {
        key.shownText = field.GetShownText();
    }
    if (format != nullptr) {
        const int kind = DateKindForOrder(field, *format);
        // Date codes are the kinds moved up by 10, so "*USA", kind 2, is split by code 12. With no
        // known kind the shown text is compared as it stands.
        key.dateFormatKey = kind != 0 ? DateOrderKey(key.shownText, kind + 10) : key.shownText;
    }
    if (key.sourceDateCode >= 1) {
        std::wstring digits;
        // The source code describes the digits without separators, so edit characters are dropped
        // before the split.
        for (const wchar_t c : key.shownText) {
            if (c >= L'0' && c <= L'9') {
                digits.push_back(c);
            }
        }
        key.dateDigitsKey = DateOrderKey(std::move(digits), key.sourceDateCode);
    }
    if (key.dataType == L'N') {
        key.number = field.GetNumber();
    }
    return key;
}

int xfFieldModel::CompareSortKeys(const SortKey& a, const SortKey& b) {
    if (a.dataType != b.dataType) {
        return 0;
    }
    // A date key is used only when both sides have one; comparing a date key with a plain text
    // would give no meaningful order.
    if (a.hasDateFormat && b.hasDateFormat) {
        return Sign(a.dateFormatKey.compare(b.dateFormatKey));
    }
    if (a.sourceDateCode < 1 || b.sourceDateCode < 1) {
        // Numbers must be handled before the texts, because MakeSortKey leaves the shown text of a
        // plain number empty.
        if (a.dataType == L'N') {
            return b.number > a.number ? -1 : (b.number < a.number ? 1 : 0);
        }
        return Sign(a.shownText.compare(b.shownText));
    }
    return Sign(a.dateDigitsKey.compare(b.dateDigitsKey));
}
