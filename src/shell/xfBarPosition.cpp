/*
 * Turns the place of a docked bar into a line of text for the profile and back again. Loading
 * starts from the built-in place for the key and lets the stored text replace it part by part,
 * after which the result is forced into valid ranges; saving formats the five values in the same
 * order. The closing functions adjust a position before it is saved, and the one for side bars
 * needs the weight of the bottom bars, computed beforehand from all positions.
 */
#include "xfBarPosition.h"

#include "xfProfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// More digits than a fraction or a size ever needs; the rest of a longer run is not read.
constexpr std::size_t kMaxDigits = 32;

struct KeyDefaults {
    const wchar_t* key;
    xfBarPosition position;
};

// The first entry also serves as the answer for an unknown key, so its place in the table matters.
const KeyDefaults kDefaults[] = {
    {kToolBarKey, {2, 0, kDockBarTop, 0.5, 63}},
    {kServicesCommandsBarKey, {2, 1, kDockBarTop, 0.5, 63}},
    {kFKeysBarKey, {0, 0, kDockBarLeft, 1.0, 76}},
    {kOptionsBarKey, {0, 1, kDockBarLeft, 1.0, 76}},
};

bool IsDockBar(int id) {
    return id == kDockBarTop || id == kDockBarLeft || id == kDockBarRight || id == kDockBarBottom;
}

// The leading decimal digits of the part; 0 when there are none or when they do not fit an int.
int LeadingNumber(std::wstring_view part) {
    // The limit is tested after each digit, so the wider type cannot overflow however long the run
    // is. "12px" gives 12, while "-5" and "2147483648" give 0.
    long long value = 0;
    for (const wchar_t c : part) {
        if (c < L'0' || c > L'9') {
            break;
        }
        value = value * 10 + (c - L'0');
        if (value > std::numeric_limits<int>::max()) {
            return 0;
        }
    }
    return static_cast<int>(value);
}

// The leading "digits[.digits]" of the part, read with "." as the decimal point whatever the locale; 0 when
// there are none.
double LeadingFraction(std::wstring_view part) {
    std::string digits;
    std::size_t i = 0;
    // The limit holds for the integer part, the point and the decimals together. A comma ends the
    // number, so "0,5" reads as 0.
    for (; i < part.size() && part[i] >= L'0' && part[i] <= L'9' && digits.size() < kMaxDigits; ++i) {
        digits += static_cast<char>(part[i]);
    }
    if (i < part.size() && part[i] == L'.') {
        digits += '.';
        for (++i; i < part.size() && part[i] >= L'0' && part[i] <= L'9' && digits.size() < kMaxDigits; ++i) {
            digits += static_cast<char>(part[i]);
        }
    }
    double value = 0.0;
    // from_chars ignores the locale; an empty text or a lone point makes it report an error, which
    // becomes 0.
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    return error == std::errc() ? value : 0.0;
}

} // namespace

xfBarPosition xfDefaultBarPosition(std::wstring_view key) {
    for (const KeyDefaults& entry : kDefaults) {
        if (key == entry.key) {
            return entry.position;
        }
    }
    return kDefaults[0].position;
}

// The position must come in filled with defaults, since parts that are missing keep them. "3;1;"
// sets row 3 and column 1 and leaves the rest; "3;1" sets only the row, because the column has no
// ";" after it. A part that is present but not a number becomes 0, not the default.
void xfParseBarPosition(std::wstring_view text, xfBarPosition& position) {
    // Remembered now, because parsing may overwrite it with an id that is no dock bar.
    const int defaultDockBar = position.dockBar;
    if (text.find(L';') != std::wstring_view::npos) {
        std::wstring_view rest = text;
        // The part before the next ";" (false when there is none left); the rest moves past it.
        auto next = [&rest](std::wstring_view& part) {
            const std::size_t cut = rest.find(L';');
            if (cut == std::wstring_view::npos) {
                return false;
            }
            part = rest.substr(0, cut);
            rest.remove_prefix(cut + 1);
            return true;
        };
        std::wstring_view part;
        if (next(part)) {
            position.row = LeadingNumber(part);
            if (next(part)) {
                position.column = LeadingNumber(part);
                if (next(part)) {
                    position.dockBar = LeadingNumber(part);
                    if (next(part)) {
                        position.widthFraction = LeadingFraction(part);
                        // The size is the last part and has no ";" after it, so it is read from
                        // what remains.
                        position.size = LeadingNumber(rest);
                    }
                }
            }
        }
    }
    // These checks also run when nothing was parsed, so the defaults passed in are held to the
    // same rules.
    if (!IsDockBar(position.dockBar)) {
        position.dockBar = IsDockBar(defaultDockBar) ? defaultDockBar : kDockBarTop;
    }
    position.widthFraction = std::clamp(position.widthFraction, 0.0, 1.0);
    if (position.dockBar == kDockBarTop && position.row < 2) {
        position.row = 2;
    }
}

std::wstring xfFormatBarPosition(const xfBarPosition& position) {
    // snprintf's "%f" follows LC_NUMERIC: the fraction is printed as a whole number of millionths so the
    // text always has "." whatever locale the program runs in.
    const double fraction = std::isfinite(position.widthFraction) ? position.widthFraction : 0.0;
    const long long millionths = std::llround(std::fabs(fraction) * 1'000'000.0);
    char text[128];
    // 0.5 becomes 500000 millionths and prints as "0.500000". The sign is written separately,
    // since the whole part of -0.5 is 0 and would lose it.
    std::snprintf(text, sizeof text, "%d;%d;%d;%s%lld.%06lld;%d", position.row, position.column,
                  position.dockBar, fraction < 0 ? "-" : "", millionths / 1'000'000, millionths % 1'000'000,
                  position.size);
    return {text, text + std::char_traits<char>::length(text)};
}

xfBarPosition xfLoadBarPosition(std::wstring_view section, std::wstring_view key) {
    xfBarPosition position = xfDefaultBarPosition(key);
    // A missing entry yields the empty text, which has no ";" and so leaves the defaults in place.
    xfParseBarPosition(xfGetProfileString(section, key, L""), position);
    return position;
}

void xfSaveBarPosition(std::wstring_view section, std::wstring_view key, const xfBarPosition& position) {
    xfWriteProfileString(section, key, xfFormatBarPosition(position));
}

// A bar of full width weighs 1 and any other 0.5, so one full and one half bar at the bottom give
// 1.5.
double xfBottomWeight(const xfBarPosition* positions, int count) {
    double weight = 0.0;
    for (int i = 0; i < count; ++i) {
        if (positions[i].dockBar == kDockBarBottom) {
            weight += positions[i].widthFraction == 1.0 ? 1.0 : 0.5;
        }
    }
    return weight;
}

// Each call moves a top bar one row further, from 2 to 3 for instance, so it must be applied once
// per save. Fractions below one half are raised to it.
xfBarPosition xfClosingToolBarPosition(xfBarPosition position) {
    position.widthFraction = std::max(position.widthFraction, 0.5);
    if (position.dockBar == kDockBarTop) {
        ++position.row;
    }
    return position;
}

xfBarPosition xfClosingSideBarPosition(xfBarPosition position, double bottomWeight, bool servicesBar) {
    if (position.dockBar == kDockBarBottom && position.row != 0) {
        // Row 3 with a weight of 1.5 becomes 1, the half being cut off; row 1 with a weight of 2
        // also becomes 1, since the distance counts without its sign. Row 0 is left alone.
        position.row = std::max(0, static_cast<int>(std::fabs(position.row - bottomWeight)));
    }
    if (servicesBar && position.dockBar == kDockBarTop && position.widthFraction < 1.0) {
        position.widthFraction = 0.5;
    }
    // The common step comes last, so a side bar docked at the top also moves down one row; a
    // bottom row stays as computed above.
    return xfClosingToolBarPosition(position);
}
