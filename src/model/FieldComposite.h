#pragma once
// Texts a field builds from other fields: a subfile column's heading is the part of the control format's
// constants that stands above the column, which the host names as references to other fields (keywords
// 2190 and 2179). The operations are xfFieldModel's (FieldComposite.cpp), with the code lists of image
// values and the ordering of two values for a grid sort.
#include <string>
#include <string_view>

// Keyword ids: a part of the composite heading, and the list of fields whose words make the keyword text.
inline constexpr int kKeywordCompositePart = 2190;
inline constexpr int kKeywordKeywordText = 2179;
// Parts of a composite heading: numbers 0 to 26.
inline constexpr int kCompositePartCount = 27;

// One reference to the text of another field, "FORMAT.FIELD:nn:sss:eee": the format and field names, a
// part number and the first and last screen columns taken.
struct xfFieldReference {
    std::wstring format;
    std::wstring field;
    int part = 0;
    int start = 0;
    int end = 0;
};
// Reads a reference. With fixed widths the numbers are the two, three and three characters after the
// first, second and third ":" (a 2190 entry); otherwise each runs to the next ":". A number that is
// missing reads as 0. False when there is no "." to separate the format from the field, or either name
// is empty.
[[nodiscard]] bool xfParseFieldReference(std::wstring_view text, bool fixedWidths, xfFieldReference& out);
