#pragma once
// A text the program shows, loaded by its string-table id from the current language's resources. The
// caller always gives the built-in default, so a missing entry never leaves a label empty.
#include <string>
#include <string_view>

class xfResourceString : public std::wstring {
public:
    xfResourceString() = default;
    xfResourceString(std::wstring text) : std::wstring(std::move(text)) {}

    // The text becomes the entry of the id, or the default when no table has it. Never fails: answers 1.
    int Load(unsigned id, std::wstring_view defaultText);
};
