#pragma once
// The pictures of the workspace menu tree: one strip of 16-pixel images (closed and open folder, entry and
// open entry, each again with the shortcut mark at 8 to 11), red standing for the transparent colour, and
// the picture of the tree's "Menu" tab. They are built into the program.
class QIcon;
class QPixmap;

// The strip's image count.
inline constexpr int kMenuTreeImageCount = 12;
// The strip's image at the index; a null icon outside the strip.
[[nodiscard]] const QIcon& xfMenuTreeIcon(int image);
// The tab's 16 by 16 picture.
[[nodiscard]] const QIcon& xfMenuTabIcon();
