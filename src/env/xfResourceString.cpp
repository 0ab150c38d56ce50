/*
 * Turns a string-table id into text, or into a message box showing that text. Both box functions
 * build the same request through stringBox and differ only in whether xfMessageBox or
 * xfAskHostQuestion receives it.
 */
#include "xfResourceString.h"

#include "xfMessageFormat.h"
#include "xfStringTable.h"

int xfResourceString::Load(unsigned id, std::wstring_view defaultText) {
    if (auto text = xfStringTable::Current().Find(id)) {
        assign(std::move(*text));
    } else {
        assign(defaultText);
    }
    return 1;
}

std::wstring xfLoadString(unsigned id, std::wstring_view defaultText) {
    xfResourceString text;
    text.Load(id, defaultText);
    return text;
}

namespace {
xfMessageBoxRequest stringBox(unsigned id, std::wstring_view defaultText, xfMsgIcon icon, xfMsgButtons buttons,
                              std::initializer_list<xfTraceArg> args) {
    const std::wstring text = xfLoadString(id, defaultText);
    xfMessageBoxRequest box;
    box.messageId = id;
    // Without values the text does not go through xfFormatMessage, so any placeholder characters
    // in it are shown as they stand.
    box.text = args.size() == 0 ? text : xfFormatMessage(text, args);
    box.buttons = buttons;
    box.icon = icon;
    return box;
}
} // namespace

int xfStringMessageBox(unsigned id, std::wstring_view defaultText, xfMsgIcon icon, xfMsgButtons buttons,
                       std::initializer_list<xfTraceArg> args) {
    return xfMessageBox(stringBox(id, defaultText, icon, buttons, args));
}

int xfStringHostQuestion(unsigned id, std::wstring_view defaultText, xfMsgIcon icon, xfMsgButtons buttons,
                         std::initializer_list<xfTraceArg> args) {
    return xfAskHostQuestion(stringBox(id, defaultText, icon, buttons, args));
}
