#pragma once
// What a grid cell looks like, composed from the subfile model at every request, and the pure rules the
// composition uses: the host's colour tables, heading abbreviation and the two-level headings.
// Colours are 0x00BBGGRR, as the drawing styles give them.
#include "xfTreeBitmaps.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Cell controls: which editor or painter a cell gets.
inline constexpr int kCellControlEdit = 10004;
inline constexpr int kCellControlCombo = 10005;
inline constexpr int kCellControlImage = 10006;
inline constexpr int kCellControlMaskedEdit = 10007;
inline constexpr int kCellControlHeading = 10009;
inline constexpr int kCellControlExtendedCombo = 10015;
inline constexpr int kCellControlStatic = 52513;
inline constexpr int kCellControlCheckBox = 52523;

inline constexpr int kRedText = 0x0000FF;
inline constexpr int kAttachmentBackground = 0x9FCFFF;

enum class xfCellAlign { Left, Centre, Right };

// The borders a cell draws without: tree cells join their neighbours.
inline constexpr int kBorderLeftOff = 1;
inline constexpr int kBorderRightOff = 2;
inline constexpr int kBorderTopOff = 4;
inline constexpr int kBorderBottomOff = 8;
inline constexpr int kBordersOff = kBorderLeftOff | kBorderRightOff | kBorderTopOff | kBorderBottomOff;

struct xfCellStyle {
    std::wstring value;
    bool hasValue = false;
    int control = 0;
    bool readOnly = false;
    bool enabled = true;
    bool wrap = false;
    xfCellAlign horizontal = xfCellAlign::Left;
    bool verticalCentre = false;
    int text = -1;       // -1: not set
    int background = -1; // -1: not set
    bool bold = false;
    // The number shown is negative (the mark the field's display formatting set).
    bool negative = false;
    // A tree picture drawn in the cell (only ever one of the built-in ones), and the borders left off.
    xfTreeBitmap bitmap = xfTreeBitmap::None;
    // The bitmap number of the icon reference an image cell shows as its picture ("#BMP(2029)"); -1 none.
    long icon = -1;
    int bordersOff = 0;
    int maxLength = 0;
    std::wstring choices; // every value followed by "\n"
    std::wstring checkedValue;
    std::wstring uncheckedValue;
    std::wstring inputMask;
    std::wstring promptChar;
};

// The background of a reverse-image cell in one of the six host colours; `def` for any other colour.
[[nodiscard]] int xfReverseImageBackground(int colour, int def);

// Text and background of the attributes in force (BL, HI, RI, UL bits as the field model reports them)
// when no colour is; `def` where the cell keeps the default background (or takes it as its text).
void xfAttributeColours(int attributes, int def, int& text, int& background);

// The text between apostrophes after "*BLANK" in a blank-date keyword's text, or nothing.
[[nodiscard]] std::optional<std::wstring> xfBlankDateValue(std::wstring_view keywordText);

// Shortens a heading that does not fit n characters a line: two lines of whole words, the second cut to
// n - 2 characters and "..".
void xfAbbreviateHeading(std::wstring& text, int n);

// The flat headings of one grid column: the text of row 0 and row 1, or one text over both rows.
struct xfColumnHeading {
    std::wstring top;
    std::wstring bottom;
    bool bothRows = true;
    // The columns (grid numbering) the top cell covers.
    int first = 0;
    int last = 0;
};

// Headings with "//" become two-level headings: neighbouring columns with the same key share one cell over
// row 0 and keep the rest below; a lone one shows key and rest over both rows. `texts[i]` is grid column
// i + 1, `characters[i]` the characters its column holds.
[[nodiscard]] std::vector<xfColumnHeading> xfBuildGroupHeadings(const std::vector<std::wstring>& texts,
                                                               const std::vector<int>& characters);
