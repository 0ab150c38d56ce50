#pragma once
// Steps run inside the modal loops of dialogs: each waits, on the event loop, for the modal window of its
// kind and then acts on it. A step whose window never comes fails the test instead of hanging it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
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
            ADD_FAILURE() << "the expected modal dialog never came";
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

// Runs `act` on the first shown active modal window that is a T, looking on every turn of the event loop
// for at most `patience` of real time (the requests before the window may spin the loop while they wait).
// A window that is not required may never come: then nothing happens.
template <class T>
void WhenModal(std::function<void(T&)> act, std::chrono::milliseconds patience = std::chrono::seconds(60),
               bool required = true) {
    auto step = std::make_shared<detail::ModalStep>();
    step->deadline = std::chrono::steady_clock::now() + patience;
    step->required = required;
    step->tryAct = [act = std::move(act)]() {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return false;
        }
        act(*dialog);
        return true;
    };
    QTimer::singleShot(0, [step] { detail::PollModal(step); });
}

} // namespace kvtest
