#pragma once
// What a 5250 display file can describe. Every number of a display-file description that sizes or places
// something (a field's length and decimals, the extent and place of a field or a record format, a
// document field's size) is brought within these bounds where the description is read, so nothing
// downstream (value lists, padding, edit masks, input lengths, the screen-line map, a format's growth)
// ever sees more. A number outside its bound is clamped to the nearest value it can hold, and traced:
// the field or format stays, with what a display file could have meant.
#include <libxml/tree.h>

#include <optional>
#include <string_view>

// The closed range a described number must lie in.
struct xfDescribedRange {
    int low;
    int high;
};

// The longest field a display file declares, and the digits and decimals of a numeric field.
inline constexpr xfDescribedRange kFieldLengthRange{0, 32767};
inline constexpr xfDescribedRange kNumericLengthRange{0, 63};
inline constexpr xfDescribedRange kDecimalsRange{0, 63};
// Lines and columns are addressed with one byte on a 5250 screen, so no place lies beyond 255 and no
// extent is wider or taller; 0 is "not described". A format's last line (line + height - 1) thus stays
// within the screen-line map.
inline constexpr xfDescribedRange kLineRange{0, 255};
inline constexpr xfDescribedRange kColumnRange{0, 255};
inline constexpr xfDescribedRange kHeightRange{0, 255};
inline constexpr xfDescribedRange kWidthRange{0, 255};
// A 5250 screen has at most 27 lines of 132 columns. A record format cannot hold more fields than the
// screen has positions, and a display file no more record formats than the host lets one declare; the
// fields of all its formats together stay within a few hundred full screens. A description beyond any of
// these is refused whole: it is no display file, and reading or drawing it would only exhaust the client.
inline constexpr int kMaxScreenPositions = 27 * 132;
inline constexpr int kMaxFormatFields = kMaxScreenPositions;
inline constexpr int kMaxDisplayFileFormats = 1024;
inline constexpr int kMaxDisplayFileFields = 32767;
// A picture field's picture width and height in pixels and its count of pictures side by side: -1 is
// "not given". No picture is larger than a large screen, and a strip holds no more pictures than a
// screen line has columns.
inline constexpr xfDescribedRange kPicturePixelRange{-1, 4096};
inline constexpr xfDescribedRange kPictureCountRange{-1, 132};
// The second (design) placement: -1 when none.
inline constexpr xfDescribedRange kDesignLineRange{-1, 255};
inline constexpr xfDescribedRange kDesignColumnRange{-1, 255};

// value within range; a value outside it is clamped and traced with the property's name and the name of
// the field or format it describes.
[[nodiscard]] int xfBoundDescribedNumber(int value, xfDescribedRange range, const char* property,
                                         std::wstring_view described);
// A decimal property of a description element (read as xfReadDecimal reads it), within range; none when
// the element does not have it.
[[nodiscard]] std::optional<int> xfReadDescribedNumber(xmlNodePtr element, const char* property,
                                                       xfDescribedRange range, std::wstring_view described);
