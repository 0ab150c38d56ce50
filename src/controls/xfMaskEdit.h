#pragma once
// The masked edit of the fixed-position, date and edit-word fields: a line edit with an input mask. A mask
// text holds "#" for a digit position, "&" for a position that takes any character, and literals that stay
// in place while the user types over the positions between them; an empty position shows the prompt
// character. The line edit's mask language reads many letters and signs as its own, so every literal is
// escaped or, where it cannot be, kept out.
#include <QLineEdit>
#include <QString>

#include <string>
#include <string_view>

// The line edit's input mask of a mask text with its prompt character; empty for an empty mask text.
[[nodiscard]] QString xfInputMaskOf(std::wstring_view mask, wchar_t prompt);

// Gives the edit the mask (typed characters overwrite the position under the caret); an empty mask takes
// the mask off.
void xfSetEditMask(QLineEdit& edit, std::wstring_view mask, wchar_t prompt);

// What the user typed, literals included and the empty positions left out.
[[nodiscard]] std::wstring xfMaskDataText(const QLineEdit& edit);
// The whole text as the field shows it: literals, typed characters and prompts.
[[nodiscard]] std::wstring xfMaskWholeText(const QLineEdit& edit);
