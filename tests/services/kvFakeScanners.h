#pragma once
// A scanner layer of the tests' own: a fixed list of scanners, each acquisition giving a set number of
// small grey pages. An acquisition may be held at its start until the test lets it go (or cancels it),
// so a test sees the dialog while the scanner works.
#include "xfScannerLayer.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kvtest {

class FakeScanners : public xfScannerLayer {
public:
    // What the tests set and read; shared with the layer the dialog owns.
    struct State {
        bool ready = true;
        std::vector<std::wstring> names{L"Scanner piano", L"Alimentatore"};
        int pagesEach = 2;
        bool hold = false;
        std::mutex mutex;
        std::condition_variable released;
        bool held = false; // an acquisition waits at its start
        bool cancelled = false;
        bool deaf = false;     // a cancel does not reach the held acquisition
        bool finished = false; // the last acquisition has returned
        std::vector<int> acquired; // the scanner of each acquisition
        bool holdList = false;     // the list is read only once the test lets it go
        bool listHeld = false;

        void ReleaseList() {
            const std::lock_guard lock(mutex);
            holdList = false;
            released.notify_all();
        }
        bool IsListHeld() {
            const std::lock_guard lock(mutex);
            return listHeld;
        }

        void Release() {
            const std::lock_guard lock(mutex);
            hold = false;
            released.notify_all();
        }
        bool IsHeld() {
            const std::lock_guard lock(mutex);
            return held;
        }
        bool IsFinished() {
            const std::lock_guard lock(mutex);
            return finished;
        }
    };

    explicit FakeScanners(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    bool Initialise() override { return m_state->ready; }
    std::vector<std::wstring> ListScanners() override {
        std::unique_lock lock(m_state->mutex);
        m_state->listHeld = m_state->holdList;
        m_state->released.wait(lock, [this] { return !m_state->holdList; });
        m_state->listHeld = false;
        return m_state->names;
    }
    int AcquirePages(int index, const std::function<bool(const xfScannedPage&)>& page) override {
        struct Finish {
            State& state;
            ~Finish() {
                const std::lock_guard lock(state.mutex);
                state.finished = true;
            }
        } finish{*m_state};
        {
            std::unique_lock lock(m_state->mutex);
            m_state->finished = false;
            m_state->acquired.push_back(index);
            m_state->cancelled = false;
            m_state->held = m_state->hold;
            m_state->released.wait(lock, [this] { return !m_state->hold || m_state->cancelled; });
            m_state->held = false;
            if (m_state->cancelled) {
                return 0;
            }
        }
        int pages = 0;
        for (int i = 0; i < m_state->pagesEach; ++i) {
            xfScannedPage scanned;
            scanned.width = 16;
            scanned.height = 8;
            scanned.bytesPerLine = 16;
            scanned.dpi = 100;
            scanned.pixels.assign(16 * 8, static_cast<unsigned char>(40 * i));
            ++pages;
            if (!page(scanned)) {
                break;
            }
        }
        return pages;
    }
    void Cancel() override {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->deaf) {
            return;
        }
        m_state->cancelled = true;
        m_state->released.notify_all();
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace kvtest
