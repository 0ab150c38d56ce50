#include "xfMaskEdit.h"

namespace {

// The characters the line edit's mask language reads as its own: position kinds, case switches, the
// escape and the brackets it drops.
constexpr std::wstring_view kMaskLanguage = L"AaNnXx90Dd#HhBb<>!{}[]\\";

} // namespace

QString xfInputMaskOf(std::wstring_view mask, wchar_t prompt) {
    if (mask.empty()) {
        return {};
    }
    QString out;
    out.reserve(static_cast<qsizetype>(mask.size() * 2 + 2));
    for (const wchar_t c : mask) {
        if (c == L'#') {
            // A digit may be typed there; an empty position is still a value the host can take.
            out += QLatin1Char('0');
        } else if (c == L'&') {
            out += QLatin1Char('x');
        } else if (c == L';') {
            // The mask language ends the mask at a semicolon, escaped or not: the nearest literal that
            // reads the same keeps the positions in step.
            out += QLatin1Char(',');
        } else {
            if (kMaskLanguage.find(c) != std::wstring_view::npos) {
                out += QLatin1Char('\\');
            }
            out += QChar(static_cast<char16_t>(c));
        }
    }
    out += QLatin1Char(';');
    out += QChar(static_cast<char16_t>(prompt));
    return out;
}

void xfSetEditMask(QLineEdit& edit, std::wstring_view mask, wchar_t prompt) {
    edit.setInputMask(xfInputMaskOf(mask, prompt));
}

std::wstring xfMaskDataText(const QLineEdit& edit) {
    return edit.text().toStdWString();
}

std::wstring xfMaskWholeText(const QLineEdit& edit) {
    return edit.displayText().toStdWString();
}
