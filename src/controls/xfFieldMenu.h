#pragma once
// Menus built from xfMenuItems trees, and where they are shown. Showing a menu waits for the user: tests
// install a chooser that answers in place of the user (and sees the menu that would have shown).
#include "xfMenuItems.h"

#include <QMenu>
#include <QPoint>

#include <functional>

// Fills the menu with the tree's entries: submenus, separators, grayed entries; an empty tree gives the
// single grayed entry "Comandi non disponibili". Each entry carries its command id as its data. On an
// xfPopupMenu the entries with an icon are owner-drawn, and the submenus are xfPopupMenus too.
void xfFillPopupMenu(const xfMenuItems& items, QMenu& menu);

// Shows the menu at the global point and answers the chosen command id, 0 when nothing was chosen.
int xfTrackPopupMenu(QMenu& menu, const QPoint& globalPoint);

// Stands in for the user choosing from a menu: answers the id chosen (0 for none). Empty restores the
// real menu.
using xfMenuChooser = std::function<int(QMenu& menu, const QPoint& globalPoint)>;
void xfSetMenuChooser(xfMenuChooser chooser);
