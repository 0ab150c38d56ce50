#pragma once
// A main frame made directly (as the start-up will make it) over a user-interface environment of the
// demo application, with the program's clock and the message boxes in the test's hands. The session
// template opens windows with a stub view of a 24 x 80 screen's size.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "xfClock.h"
#include "xfDoc.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfMultiDocTemplate.h"

#include <QCoreApplication>
#include <QWidget>

#include <memory>

namespace kvtest {

class MainFrameTest : public UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        UseDemoApplication(*env);
    }
    void TearDown() override {
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UIEnvironmentTest::TearDown();
    }
    // A new frame, created (its message poll registered on the test's clock) and, when asked, shown.
    xfMainFrame& StartFrame(bool show = true, xfMainFrameOptions options = {}) {
        frame.reset();
        frame = std::make_unique<xfMainFrame>(env.get(), options);
        frame->SetSessionTemplate(&sessions);
        EXPECT_TRUE(frame->Create());
        if (show) {
            frame->ActivateFrame();
        }
        return *frame;
    }
    // Closes the frame as its close box does; true when it closed.
    bool CloseFrame() {
        const bool closed = frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }
    std::wstring Saved(const wchar_t* key) const { return xfGetProfileString(L"KESTRAV400", key, L"<none>"); }

    xfManualClock clock;
    xfScopedClock scopedClock{clock};
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    xfMultiDocTemplate sessions{[](xfDoc&) {
        auto* view = new QWidget;
        view->setMinimumSize(640, 400);
        return view;
    }};
    std::unique_ptr<xfMainFrame> frame;
};

} // namespace kvtest
