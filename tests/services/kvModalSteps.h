#pragma once
// Steps run inside the modal loops of dialogs: each waits, on the event loop, for the modal window of its
// kind to take input and then acts on it, as a user does. A step whose window never comes fails the test
// instead of hanging it: the modal window up in its place, if any, is closed.
#include "xfRequestWait.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace kvtest {

namespace detail {

// Steps armed before the last CancelModalSteps() stop looking.
inline int& ModalGeneration() {
    static int generation = 0;
    return generation;
}

struct ModalStep {
    std::function<bool()> tryAct; // true once it acted
    int generation = ModalGeneration();
    std::chrono::steady_clock::time_point deadline;
    bool required = true;
};

inline void PollModal(const std::shared_ptr<ModalStep>& step) {
    if (step->generation != ModalGeneration() || step->tryAct()) {
        return;
    }
    if (std::chrono::steady_clock::now() > step->deadline) {
        if (step->required) {
            QWidget* other = QApplication::activeModalWidget();
            ADD_FAILURE() << "the expected modal dialog never came"
                          << (other != nullptr ? std::string(" (up instead: ") + other->metaObject()->className() +
                                                     " \"" + other->windowTitle().toStdString() + "\")"
                                               : std::string());
            // Ended as it stands, without the questions its own Cancel may ask.
            if (auto* dialog = qobject_cast<QDialog*>(other)) {
                dialog->done(QDialog::Rejected);
            } else if (other != nullptr) {
                other->hide();
            }
        }
        return;
    }
    QTimer::singleShot(1, [step] { PollModal(step); });
}

} // namespace detail

// Ends the steps still looking for their window, so none outlives the test (and the fixture its action
// refers to) that armed it.
inline void CancelModalSteps() {
    ++detail::ModalGeneration();
}

// Runs `act` on the first shown active modal window that is a T once a user could act on it: neither while
// a request waits in the window's loop (typing and clicks are held back then) nor while it is disabled (a
// window is shown before its work is done). It looks on every turn of the event loop for at most `patience`
// of real time (the requests before the window may spin the loop while they wait).
// A window that is not required may never come: then nothing happens.
template <class T>
void WhenModal(std::function<void(T&)> act, std::chrono::milliseconds patience = std::chrono::seconds(60),
               bool required = true) {
    auto step = std::make_shared<detail::ModalStep>();
    step->deadline = std::chrono::steady_clock::now() + patience;
    step->required = required;
    step->tryAct = [act = std::move(act)]() {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || !dialog->isEnabled() || xfUserInputHeld()) {
            return false;
        }
        act(*dialog);
        return true;
    };
    QTimer::singleShot(0, [step] { detail::PollModal(step); });
}

} // namespace kvtest
