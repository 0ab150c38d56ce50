/*
 * Each progress step reloads the text of one kept box.
 */
#include "xfUpdateWaitBox.h"

#include "xfResourceString.h"

void xfUpdateWaitBox::Show(unsigned messageId, const std::wstring& text) {
    xfResourceString shown;
    shown.Load(messageId, text);
    m_box.SetMessage(shown);
}
