/*
 * Turns a tree of menu items into a QMenu and shows it, answering the chosen command id. The id
 * travels as the action's data, so filling and tracking must agree on it.
 */
#include "xfFieldMenu.h"

#include "xfPopupMenu.h"
#include "xfResourceString.h"

#include <QAction>

namespace {

// One chooser for the whole program, created on first use and empty until xfSetMenuChooser is
// called.
xfMenuChooser& Chooser() {
    static xfMenuChooser chooser;
    return chooser;
}

void Fill(const xfMenuItems& items, QMenu& menu) {
    // Separators are tested before children, and each submenu is filled by the same function, to
    // whatever depth the tree has.
    for (const auto& child : items.GetChildren()) {
        if (child->IsSeparator()) {
            menu.addSeparator();
        } else if (child->HasChildren()) {
            // An owner-drawn menu's submenus are owner-drawn too.
            const QString title = QString::fromStdWString(child->GetText());
            auto* popup = qobject_cast<xfPopupMenu*>(&menu);
            QMenu* submenu = popup != nullptr ? popup->AppendPopup(title) : menu.addMenu(title);
            Fill(*child, *submenu);
        } else {
            QAction* action = xfAddPopupMenuItem(menu, child->GetId(), child->GetText(), child->GetIcon());
            action->setEnabled(!child->IsGrayed());
        }
    }
}

} // namespace

void xfFillPopupMenu(const xfMenuItems& items, QMenu& menu) {
    if (!items.HasChildren()) {
        QAction* action =
            menu.addAction(QString::fromStdWString(xfLoadString(57461, L"Comandi non disponibili")));
        action->setEnabled(false);
        return;
    }
    Fill(items, menu);
}

int xfTrackPopupMenu(QMenu& menu, const QPoint& globalPoint) {
    if (Chooser()) {
        return Chooser()(menu, globalPoint);
    }
    // exec blocks until the menu closes and gives null when it is dismissed.
    const QAction* chosen = menu.exec(globalPoint);
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

void xfSetMenuChooser(xfMenuChooser chooser) {
    Chooser() = std::move(chooser);
}
