#pragma once
// A text the program shows, loaded by its string-table id from the current language's resources. The
// caller always gives the built-in default, so a missing entry never leaves a label empty.
#include <initializer_list>
#include <string>
#include <string_view>

#include "xfMessageBox.h"
#include "xfTrace.h"

class xfResourceString : public std::wstring {
public:
    xfResourceString() = default;
    xfResourceString(std::wstring text) : std::wstring(std::move(text)) {}

    // The text becomes the entry of the id, or the default when no table has it. Never fails: answers 1.
    int Load(unsigned id, std::wstring_view defaultText);
};

// The text of the id, or the default when no table has it.
[[nodiscard]] std::wstring xfLoadString(unsigned id, std::wstring_view defaultText);

// A message box showing the text of the id, its values (xfMessageArg) filled in by xfFormatMessage when
// there are any; the answer.
int xfStringMessageBox(unsigned id, std::wstring_view defaultText, xfMsgIcon icon,
                       xfMsgButtons buttons = xfMsgButtons::Ok, std::initializer_list<xfTraceArg> args = {});
// The same box for a question the host's data raises: its declining button is the default
// (xfAskHostQuestion).
int xfStringHostQuestion(unsigned id, std::wstring_view defaultText, xfMsgIcon icon, xfMsgButtons buttons,
                         std::initializer_list<xfTraceArg> args = {});
