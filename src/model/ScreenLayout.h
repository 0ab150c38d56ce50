#pragma once
// The pieces of the screen layout of record formats that stand on their own: the screen-line map a format
// is laid out on, the screen heights, the extra lines a subfile record gets, and the entries of the
// window-format stack. The layout pass itself is part of the record-format model (xfFormatModel's
// UpdateOverlay and its helpers, in ScreenLayout.cpp).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The lines of a screen: 24, or 27 on a 132-column screen.
inline constexpr int kScreenLines = 24;
inline constexpr int kWideScreenLines = 27;
inline constexpr int kWideScreenColumns = 132;
[[nodiscard]] constexpr int xfScreenLinesForWidth(int width) {
    return width == kWideScreenColumns ? kWideScreenLines : kScreenLines;
}

// The lines a subfile record grows by in the layout: 2 up to 5 lines, 1 from 6 to 9, none from 10.
[[nodiscard]] constexpr int xfSubfileGrowth(int height) {
    return height <= 5 ? 2 : height <= 9 ? 1 : 0;
}

// One mark per screen line of a format: 'B' blank, 'O' a line only hidden or removable content occupies,
// 'F' a line that holds a shown format or field. Lines count from 1; the map holds kCapacity of them, and
// marks asked for outside it are refused (ignored), never written elsewhere.
class xfScreenLineMap {
public:
    static constexpr int kCapacity = 600;
    static constexpr wchar_t kBlank = L'B';
    static constexpr wchar_t kRemovable = L'O';
    static constexpr wchar_t kFilled = L'F';

    // Every mark blank; the length is the height of the format laid out on it. A length outside 0 to
    // kCapacity cannot be laid out: the map is then empty (length 0) and Fits() is false.
    explicit xfScreenLineMap(int length);

    [[nodiscard]] bool Fits() const { return m_fits; }
    [[nodiscard]] int GetLength() const { return m_length; }
    // The mark of a line; 0 for a line outside the map.
    [[nodiscard]] wchar_t GetMark(int line) const;
    // Sets the mark of a line; false (nothing changed) outside the map.
    bool SetMark(int line, wchar_t mark);
    // Marks `count` lines from `first` on. With keepFilled, a line already 'F' stays 'F'. Lines outside the
    // map are skipped.
    void MarkLines(int first, int count, wchar_t mark, bool keepFilled);
    // Marks the lines among `count` from `first` on that are still blank.
    void MarkBlankLines(int first, int count, wchar_t mark);
    // Every mark of the first `length` lines that is not 'F' becomes 'O'.
    void MarkAllRemovable();
    // Takes the line out: the lines below it move up one and the length shrinks by one. False outside
    // the length.
    bool RemoveLine(int line);
    // The 'B' marks at the start and at the end of the length.
    [[nodiscard]] int CountLeadingBlanks() const;
    [[nodiscard]] int CountTrailingBlanks() const;
    // The marks of the length as a text, for traces and tests.
    [[nodiscard]] std::wstring ToText() const;

private:
    std::array<wchar_t, kCapacity> m_marks;
    int m_length = 0;
    bool m_fits = true;
};

// One entry of the window-format stack: an 18-character key, the record name, the window record name, a
// further value and a Y/N flag, written "key,record,window,further,Y".
struct xfWindowStackEntry {
    static constexpr std::size_t kKeyLength = 18;
    std::wstring key;
    std::wstring recordName;
    std::wstring windowRecordName;
    std::wstring further;
    bool flag = false;
};
// Splits an entry: the first 18 characters are the key; after the next character the rest is cut at its
// first three commas; the flag is true only when what follows the third comma begins with "Y" (an empty
// or unknown flag promotes nothing). False for a text too short to hold a key and its separator, or with
// fewer than three commas after it.
[[nodiscard]] bool xfParseWindowStackEntry(std::wstring_view text, xfWindowStackEntry& entry);
[[nodiscard]] std::wstring xfFormatWindowStackEntry(const xfWindowStackEntry& entry);
