// The main frame's subfile settings bar: one floating bar, made on first use, floated beside the grid it
// serves; hidden when another session comes to the front, shown again when its own comes back.
#include "xfMainFrame.h"
#include "xfSflSettingsBar.h"
#include "xfSubfileControl.h"

#include <QMdiArea>
#include <QMdiSubWindow>

xfSflSettingsBar* xfMainFrame::GetSflSettingsBar() {
    if (m_sflSettingsBar == nullptr) {
        m_sflSettingsBar = new xfSflSettingsBar(this);
        addDockWidget(Qt::TopDockWidgetArea, m_sflSettingsBar);
        m_sflSettingsBar->setFloating(true);
        m_sflSettingsBar->hide();
    }
    return m_sflSettingsBar;
}

void xfMainFrame::ShowSflSettingsBar(xfSubfileControl* grid, const QRect& screenRect, bool show,
                                     const xfSflSetting* current) {
    xfSflSettingsBar* bar = GetSflSettingsBar();
    if (!show || grid == nullptr) {
        bar->hide();
        return;
    }
    bar->ShowBeside(*grid, screenRect, current);
}

void xfMainFrame::HideSubfileSettingsBar() {
    if (m_sflSettingsBar == nullptr || !m_sflSettingsBar->isVisible()) {
        return;
    }
    // The session of the bound grid coming to the front keeps the bar.
    const xfSubfileControl* grid = m_sflSettingsBar->GetGrid();
    const QMdiSubWindow* active = m_area != nullptr ? m_area->activeSubWindow() : nullptr;
    if (grid != nullptr && (active == nullptr || active->isAncestorOf(grid))) {
        return;
    }
    m_sflSettingsBar->SetHiddenByFrame(true);
    m_sflSettingsBar->hide();
}

bool xfMainFrame::IsSubfileSettingsBarFloating() const {
    return m_sflSettingsBar != nullptr && m_sflSettingsBar->isFloating();
}

bool xfMainFrame::IsSflSettingsBarVisible() const {
    return m_sflSettingsBar != nullptr && m_sflSettingsBar->isVisible();
}

void xfMainFrame::ShowSubfileSettingsBar() {
    // Only a bar the frame hid for another session comes back, and only to a grid that is still there.
    if (m_sflSettingsBar == nullptr || !m_sflSettingsBar->IsHiddenByFrame() || m_sflSettingsBar->GetGrid() == nullptr) {
        return;
    }
    m_sflSettingsBar->SetHiddenByFrame(false);
    m_sflSettingsBar->show();
}
