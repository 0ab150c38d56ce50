// The session window without a host: its title, the close box rule, the maximised frame and the logo
// icon taken from the local Logos folder.
#include "../env/kvUIEnvironmentFixture.h"
#include "kvSessionHost.h"
#include "kvTestSupport.h"
#include "xfChildFrame.h"
#include "xfDoc.h"
#include "xfDrawingAndFormatting.h"
#include "xfMessageBox.h"
#include "xfText.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs session frames in the MDI area of a test host, with scripted message boxes standing in for
// the user's answers. MakeFrame builds each frame, sets its title and activates it. The tests
// therefore put options and environment values in place before calling it, then check the title,
// geometry, icon or lifetime of the result. The window options are reached through a global
// accessor and outlive a test, so TearDown puts them back to their defaults.
class SessionWindow : public kvtest::UIEnvironmentTest {
protected:
    void TearDown() override {
        xfGetSessionWindowOptions() = {};
        kvtest::UIEnvironmentTest::TearDown();
    }
    // A frame in the host's area around a plain view, its document made without a first request.
    xfChildFrame* MakeFrame() {
        auto* frame = new xfChildFrame();
        // EXPECT is used because gtest's fatal assertions only work in functions returning void,
        // and this one returns the frame.
        EXPECT_TRUE(frame->Create(std::make_unique<xfDoc>(), [](xfDoc&) { return new QWidget; }));
        host.area->addSubWindow(frame);
        // Without a first request the title is set by hand, so keepHostOutOfTitle must be chosen
        // before MakeFrame is called.
        frame->GetDocument()->SetTitle();
        frame->ActivateFrame();
        return frame;
    }

    kvtest::SessionHost host;
    xfScriptedMessageBox boxes;
    // Declared after boxes because it refers to it; members are destroyed in reverse order, so the
    // scope ends while boxes still exists.
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SessionWindow, TitleIsTheDefaultWithTheHostUnlessKeptOut) {
    const struct {
        bool keepHostOut;
        const char* title;
    } cases[] = {{false, "KESTRAV400 Session   -   srv"}, {true, "KESTRAV400 Session"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        xfGetSessionWindowOptions().keepHostOutOfTitle = c.keepHostOut;
        xfChildFrame* frame = MakeFrame();
        EXPECT_EQ(xfToUtf8(frame->GetDocument()->GetTitle()), c.title);
        EXPECT_EQ(frame->windowTitle().toStdString(), c.title);
        frame->CloseDocument();
    }
}

TEST_F(SessionWindow, DocumentIsNeverOpenedEmptyAndTheFrameHoldsViewAndHiddenBar) {
    xfChildFrame* frame = MakeFrame();
    EXPECT_FALSE(frame->GetDocument()->OnNewDocument());
    // Fatal, because with a null view the next comparison would also pass for a window with no
    // central widget.
    ASSERT_NE(frame->GetView(), nullptr);
    EXPECT_EQ(frame->GetInnerWindow()->centralWidget(), frame->GetView());
    ASSERT_NE(frame->GetNavigationBar(), nullptr);
    EXPECT_EQ(frame->GetNavigationBar()->windowTitle(), "Drill Down Bar");
    EXPECT_TRUE(frame->GetNavigationBar()->isHidden());
    EXPECT_FALSE(frame->IsFirstActivation());
}

// With the option at 0 the close box does nothing and asks nothing, so the scripted IDOK stays
// unused. With 1 the question comes up, and only IDOK closes the frame.
TEST_F(SessionWindow, CloseBoxFollowsTheForcedCloseOption) {
    const struct {
        int forcedClose;
        int answer;
        std::vector<unsigned> asked;
        bool closed;
    } cases[] = {
        {0, IDOK, {}, false},
        {1, IDCANCEL, {kMsgForcedClose}, false},
        {1, IDOK, {kMsgForcedClose}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forcedClose * 10 + c.answer);
        env->GetSessionConfig().KVENCLO = c.forcedClose;
        xfScriptedMessageBox script;
        // A new script for each case takes over from the fixture's one, so ShownIds holds just the
        // questions of this case.
        xfScopedMessageBox scoped(script);
        script.Script({c.answer});
        // QPointer turns null when the frame is destroyed, which is how the test can tell a closed
        // frame from a surviving one.
        QPointer<xfChildFrame> frame = MakeFrame();
        frame->close();
        // No event loop runs here, so a deletion posted with deleteLater has to be delivered by
        // hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(script.ShownIds(), c.asked);
        EXPECT_EQ(frame.isNull(), c.closed);
        if (!c.asked.empty()) {
            EXPECT_EQ(script.Shown()[0].buttons, xfMsgButtons::OkCancel);
            EXPECT_EQ(script.Shown()[0].icon, xfMsgIcon::Error);
        }
        // The first two cases leave the frame open; CloseDocument must then end it whatever the
        // option says.
        if (frame) {
            frame->CloseDocument();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(frame.isNull()) << "the host's end closes without asking";
        }
    }
}

TEST_F(SessionWindow, SessionsAreMaximisedOnEveryActivationWithTheOption) {
    host.window.show();
    xfChildFrame* plain = MakeFrame();
    EXPECT_FALSE(plain->isMaximized());
    plain->CloseDocument();

    env->SetMaximizeSessionFlag(1);
    xfChildFrame* first = MakeFrame();
    EXPECT_TRUE(first->isMaximized());
    xfChildFrame* second = MakeFrame();
    first->showNormal();
    // If showNormal had no effect, the last check would pass without the activation having done
    // anything.
    ASSERT_FALSE(first->isMaximized());
    // Going to the second frame first makes the return to the first a real change of activation.
    host.area->setActiveSubWindow(second);
    host.area->setActiveSubWindow(first);
    EXPECT_TRUE(first->isMaximized());
}

TEST_F(SessionWindow, FrameIsKeptInsideTheWorkArea) {
    host.window.show();
    // Read after the window is shown, so the area has been laid out; the cases are computed from
    // this size.
    const QSize room = host.area->viewport()->size();
    ASSERT_FALSE(room.isEmpty());
    // In a room 800 wide, the second case puts x at 700, so a width of 300 ends at 1000. The frame
    // moves 200 left, to 500, and keeps its size. Only a frame larger than the room is resized.
    const struct {
        const char* what;
        QRect placed;
        QRect kept;
    } cases[] = {
        {"inside stays", QRect(20, 10, 300, 200), QRect(20, 10, 300, 200)},
        {"past the right edge moves left",
         QRect(room.width() - 100, 10, 300, 200), QRect(room.width() - 300, 10, 300, 200)},
        {"past the bottom edge moves up",
         QRect(20, room.height() - 50, 300, 200), QRect(20, room.height() - 200, 300, 200)},
        {"larger than the area is bounded to it",
         QRect(40, 40, room.width() + 200, room.height() + 100), QRect(QPoint(0, 0), room)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xfChildFrame* frame = MakeFrame();
        frame->setGeometry(c.placed);
        frame->KeepInWorkArea();
        EXPECT_EQ(frame->geometry(), c.kept);
        frame->CloseDocument();
    }
}

TEST_F(SessionWindow, LogoIconComesOnlyFromAHostPathWithBothSizes) {
    const fs::path logos = xfToPath(env->GetXmlDirectory()) / "Logos";
    fs::create_directories(logos);
    const fs::path data = fs::path(KV_TEST_DATA_DIR) / "view" / "data";
    // copy_file throws if the target exists, so the Logos folder must not already hold these
    // icons.
    fs::copy_file(data / "good.ico", logos / "good.ico");
    fs::copy_file(data / "truncated.ico", logos / "truncated.ico");
    // Only the last part of the path names the local file, and the path must start with a slash.
    // So "KVDEMO/good.ico" gives no logo although good.ico is in the folder, and "/KVDEMO/" names
    // no file at all.
    const struct {
        const wchar_t* path;
        bool icon;
    } cases[] = {
        {L"/KVDEMO/LOGHI/good.ico", true},
        {L"/../../good.ico", true}, // the local name is confined to the folder
        {L"KVDEMO/good.ico", false},
        {L"good.ico", false},
        {L"/KVDEMO/truncated.ico", false},
        {L"/KVDEMO/", false},
    };
    const QImage logo = xfDrawingAndFormatting::CreateIconFromData(data / "good.ico", 32, 32)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    // A null reference would equal the null image of a frame without an icon and turn the results
    // around.
    ASSERT_FALSE(logo.isNull());
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.path));
        xfGetSessionWindowOptions().applicationLogoPath = c.path;
        xfChildFrame* frame = MakeFrame();
        // A false case only requires an icon different from the logo; the frame may still show
        // another one. Both images are in the same format, so only the pixels count.
        EXPECT_EQ(frame->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32) == logo,
                  c.icon);
        frame->CloseDocument();
    }
}

TEST_F(SessionWindow, LogoAddressIsTheGatewayWithThePathEncoded) {
    env->SetHost(L"127.0.0.1:4401");
    // Slashes stay as separators, while ö becomes its two UTF-8 bytes, C3 B6. Left as they are, #
    // and ? would start a fragment or a query and cut the path short.
    EXPECT_EQ(xfChildFrame::LogoUrl(L"/KV DEMO/lögo#1?.ico"),
              L"http://127.0.0.1:4401/KV%20DEMO/l%C3%B6go%231%3F.ico");
    env->SetSecure(1);
    EXPECT_EQ(xfChildFrame::LogoUrl(L"/a/b.ico"), L"https://127.0.0.1:4401/a/b.ico");
}

} // namespace
