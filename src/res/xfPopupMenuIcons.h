#pragma once
// The 12 by 12 icons of the popup menus' owner-drawn entries, by the name the menus give them: "#Minf" the
// help topic, "#8000" the search value, "#0350" to "#0353" the four forms of a put value (the value
// alone, before the field's text, after it, around it). They are built into the program.
#include <string_view>

class QPixmap;

// The icon of the name; a null pixmap for a name that has none.
[[nodiscard]] const QPixmap& xfPopupMenuIcon(std::wstring_view name);
