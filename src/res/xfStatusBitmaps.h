#pragma once
// The pictures the status bar's panes draw by name: the arrows that walk the host-message history (each
// with its inactive form) and the host-system picture. They are built into the program; a name that is
// not one of them draws nothing.
#include <string_view>

class QImage;

// The picture of that name ("ARROW_UP", "ARROW_DOWN", "ARROW_UP_INACTIVE", "ARROW_DOWN_INACTIVE",
// "IBM_ISERIES"), read once; a null image for any other name.
[[nodiscard]] const QImage& xfStatusBitmapImage(std::wstring_view name);
