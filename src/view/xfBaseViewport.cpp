/*
 * Ties a view to its model, its window and one timer. SetModel keeps the observer registration and
 * the controller in step, while UpdateState and CloseViewport show or hide the window and record
 * that in m_shown. Nested views leave the window alone.
 */
#include "xfBaseViewport.h"

#include "xfController.h"
#include "xfPictureBudget.h"
#include "xfTrace.h"

xfBaseViewport::xfBaseViewport(int formatViewportMark) : m_formatViewport(formatViewportMark) {}

std::shared_ptr<xfPictureBudget> xfBaseViewport::GetPictureBudget() {
    if (m_root != nullptr && m_root != this) {
        return m_root->GetPictureBudget();
    }
    // Reached by the root, or by a view without one. The byte limit is read once, when the budget
    // is made.
    if (!m_pictureBudget) {
        m_pictureBudget = std::make_shared<xfPictureBudget>(xfGetPictureLimits().screenBytes);
    }
    return m_pictureBudget;
}

xfBaseViewport::~xfBaseViewport() {
    KillViewportTimer();
    // The model outlives the view, so it must not keep a pointer to a destroyed observer.
    if (m_model != nullptr) {
        m_model->RemoveObserver(this);
    }
}

void xfBaseViewport::SetModel(xfBaseModel* model) {
    if (m_model != nullptr) {
        m_model->RemoveObserver(this);
    }
    m_model = model;
    if (m_model != nullptr) {
        m_model->AddObserver(this);
    }
    if (m_controller != nullptr) {
        m_controller->SetModel(model);
    }
}

void xfBaseViewport::OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& /*message*/) {}

int xfBaseViewport::SetViewportTimer(int elapse) {
    // With 500 running, a request for 200 restarts the timer at 200, while 800 or 500 returns 0
    // and leaves it running.
    if (m_window == nullptr || elapse <= 0 || (m_timer.isActive() && m_timerElapse <= elapse)) {
        return 0;
    }
    KillViewportTimer();
    m_timer.start(elapse, m_window);
    m_timerElapse = elapse;
    return 1;
}

void xfBaseViewport::KillViewportTimer() {
    if (m_timer.isActive()) {
        m_timer.stop();
    }
    m_timerElapse = 0;
}

void xfBaseViewport::ShowViewWindow(bool show) {
    if (m_window != nullptr && m_nested == 0) {
        m_window->setVisible(show);
    }
}

void xfBaseViewport::CloseViewport() {
    xfTrace(L"xfBaseViewport::CloseViewport()");
    if (m_model != nullptr && m_nested == 0 && m_shown != 0) {
        ShowViewWindow(false);
        m_shown = 0;
    }
    // Stopped even when the window was left alone, as for a nested view.
    KillViewportTimer();
    xfTrace(L"xfBaseViewport::CloseViewport(End)");
}

int xfBaseViewport::UpdateState() {
    if (m_model == nullptr) {
        return 0;
    }
    if (m_model->IsDisplayed() != 0) {
        if (m_nested == 0) {
            ShowViewWindow(true);
            m_shown = 1;
        }
    } else if (m_nested == 0 && m_shown != 0) {
        ShowViewWindow(false);
        m_shown = 0;
    }
    return 1;
}
