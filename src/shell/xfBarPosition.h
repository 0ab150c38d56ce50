#pragma once
// Where a bar of the main frame is docked, as the settings keep it: one value in the application's own
// section, "row;column;dock bar;width fraction;size". No widget is involved here: the main frame turns a
// record into a place in its window and reports the place back as a record when it closes.
//
// Numbers are written and read in the C locale whatever the user's locale, so a value saved under one
// language reads back the same under another.
#include <string>
#include <string_view>

// The dock bars of the frame's four sides.
inline constexpr int kDockBarTop = 59419;
inline constexpr int kDockBarLeft = 59420;
inline constexpr int kDockBarRight = 59421;
inline constexpr int kDockBarBottom = 59422;

// The settings keys of the bars whose positions are kept.
inline constexpr const wchar_t* kToolBarKey = L"ToolBar";
inline constexpr const wchar_t* kServicesCommandsBarKey = L"ServicesCommandsBarPosition";
inline constexpr const wchar_t* kFKeysBarKey = L"FKeysBarPosition";
inline constexpr const wchar_t* kOptionsBarKey = L"OptionsBarPosition";
inline constexpr const wchar_t* kMenuBarKey = L"MenuBar";

struct xfBarPosition {
    int row = 0;
    int column = 0;
    int dockBar = kDockBarTop;
    double widthFraction = 0.5;
    int size = 63;

    bool operator==(const xfBarPosition&) const = default;
};

// The position a bar takes when nothing is saved for its key (a key without defaults of its own gets the
// tool bar's).
[[nodiscard]] xfBarPosition xfDefaultBarPosition(std::wstring_view key);

// Reads a saved value into the position, which holds the defaults on entry. A value without ";" keeps
// them all; otherwise the parts are taken from the left (row, column, dock bar, width fraction, size)
// until a ";" is missing, each number from its leading digits (0 when there are none or when they do not
// fit). A dock bar that is none of the four sides keeps the default one; a width fraction outside 0 to 1
// is brought inside. Afterwards a bar on the top dock bar sits in row 2 or below it, under the menu bar.
void xfParseBarPosition(std::wstring_view text, xfBarPosition& position);
// The value as saved: "%d;%d;%d;%f;%d" in the C locale.
[[nodiscard]] std::wstring xfFormatBarPosition(const xfBarPosition& position);

// Reads the key of the application's own section (settings section `section`) into a position that
// starts from the key's defaults.
[[nodiscard]] xfBarPosition xfLoadBarPosition(std::wstring_view section, std::wstring_view key);
void xfSaveBarPosition(std::wstring_view section, std::wstring_view key, const xfBarPosition& position);

// The rules applied to the positions the bars report when the frame closes.
//
// The bottom weight: each bar docked at the bottom counts 1.0 when it spans the whole width (fraction
// exactly 1.0), else 0.5.
[[nodiscard]] double xfBottomWeight(const xfBarPosition* positions, int count);
// The tool bar: a width fraction below 0.5 becomes 0.5; on the top dock bar the row goes one down (the
// reported rows count from the first row below the menu bar).
[[nodiscard]] xfBarPosition xfClosingToolBarPosition(xfBarPosition position);
// The function-keys, options and services commands bars: at the bottom, a row other than 0 becomes the
// distance between the row and the bottom weight (whole rows, never below 0); then as the tool bar. The
// services commands bar on the top dock bar with a fraction below 1.0 is saved with 0.5.
[[nodiscard]] xfBarPosition xfClosingSideBarPosition(xfBarPosition position, double bottomWeight,
                                                     bool servicesBar);
