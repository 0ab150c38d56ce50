// What the whole-client runs of the grids share: the grid the one session window shows, the events a click
// or a key leaves to settle, and the grid column of a field.
#pragma once

#include "CKestrav400App.h"
#include "xfMainFrame.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kvtest {

// The grid of the screen the one session window shows (a subfile whose control record left the screen is
// hidden), or null.
inline xfSubfileControlEx* ShownSessionGrid(const CKestrav400App* app) {
    if (app == nullptr || app->GetMainFrame() == nullptr) {
        return nullptr;
    }
    const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
    if (windows.size() != 1) {
        return nullptr;
    }
    for (xfSubfileControlEx* grid : windows[0]->findChildren<xfSubfileControlEx*>()) {
        if (grid->isVisibleTo(windows[0])) {
            return grid;
        }
    }
    return nullptr;
}

// Posted events and deferred deletes run until the run is still.
inline void SettleEvents() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The grid column that shows the field of that name, or -1.
inline int GridColumnOf(xfSubfileControl& grid, const wchar_t* name) {
    xfSubfileModelEx* subfile = grid.GetSubfile();
    for (int i = 0; i < subfile->GetColumnCount(); ++i) {
        if (subfile->GetColumnField(i)->GetName() == name) {
            return grid.GetFieldColumn(i);
        }
    }
    return -1;
}

} // namespace kvtest
