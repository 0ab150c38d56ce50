// The services commands bar: the button width and the rows, one width docked at a side whatever the
// captions, paging (where its two buttons stand, which command a page starts with, also with one button a
// page), a resize laying the list out again over the one pool, escaped tool tips; a click that sends its
// command to the active job's format unless a host request runs; the commands-bar lock; the environment's
// notifications; and the main frame's timer showing the list again when the commands owner changed.
#include "../env/kvUIEnvironmentFixture.h"
#include "kvMainFrameFixture.h"
#include "xfBarButton.h"
#include "xfCmdSrvBar.h"
#include "xfCommandBarState.h"
#include "xfFieldViewport.h"
#include "xfMessages.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <mutex>
#include "kvScreenshot.h"

namespace {

std::vector<xfButtonInfo> Commands(int count, const wchar_t* caption = L"Comando") {
    std::vector<xfButtonInfo> out;
    for (int i = 0; i < count; ++i) {
        xfButtonInfo info;
        info.m_caption = caption + std::to_wstring(i);
        info.m_tooltip = info.m_caption;
        info.m_hostCommandId = 15000 + i;
        out.push_back(info);
    }
    return out;
}

// The format a click's command goes to, recording the window messages it is sent.
struct RecordingFormat final : xfBaseModel, xfModelObserver {
    RecordingFormat() : xfBaseModel(xfModelKind::Plain) { AddObserver(this); }
    ~RecordingFormat() override { RemoveObserver(this); }
    void OnModelUpdate(xfBaseModel&, const xfModelMessage& message) override {
        if (message.GetMessageType() == xfMessageType::Window) {
            const auto& window = static_cast<const xfParamMessage&>(message);
            sent.emplace_back(window.code, window.param1);
        }
    }
    std::vector<std::pair<int, int>> sent;
};

class ActiveJob final : public xfActiveJob {
public:
    void SubmitStartCommand(const std::wstring&) override {}
    [[nodiscard]] std::wstring GetDisplayFileName() const override { return {}; }
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return {}; }
    [[nodiscard]] std::wstring GetFunctionKeyText() const override { return {}; }
    [[nodiscard]] xfBaseModel* GetSubfileMessageTarget() override { return target; }
    xfBaseModel* target = nullptr;
};

class CmdSrvBar : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        bar = std::make_unique<xfCmdSrvBar>(env.get());
    }
    void TearDown() override {
        bar.reset();
        xfSetCommandsBarLock(false);
        xfResetFieldServicesFlags();
        env->SetActiveJob(nullptr);
        UIEnvironmentTest::TearDown();
    }
    // The bar at the size, shown, with the commands.
    void Show(int width, int height, int count) {
        bar->resize(width, height);
        bar->show();
        QApplication::processEvents();
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        bar->ShowCommands(Commands(count));
    }
    [[nodiscard]] std::vector<int> Shown() const {
        std::vector<int> out;
        for (int i = 0; i < xfCmdSrvBar::kPoolSize; ++i) {
            const xfBarButton* button = bar->GetButton(i);
            if (button != nullptr && button->width() > 0 && button->isVisible() &&
                bar->rect().contains(button->geometry())) {
                out.push_back(i);
            }
        }
        return out;
    }
    bool FullyInside(int index) const { return bar->rect().contains(bar->GetButton(index)->geometry()); }
    void Page(bool next) {
        xfBarButton* page = next ? bar->GetNextPageButton() : bar->GetPreviousPageButton();
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(page, Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<xfCmdSrvBar> bar;
};

TEST_F(CmdSrvBar, TheButtonWidthFollowsTheCommandsPerRowWithin75And100) {
    struct Case {
        int width, height, count, buttonWidth, paging;
        bool pageButtons; // a button lay below the bar
    };
    const Case table[] = {
        {800, 30, 1, 100, 0, false},  // one row, one command: 800 clamped to 100
        {800, 60, 40, 75, 16, true},  // two rows of 20: 40 clamped to 75, and 40 do not fit
        {800, 60, 8, 100, 0, false},  // two rows of 4: 200 clamped to 100, 8 buttons fit
        {300, 30, 4, 75, 16, false},  // as many as a row holds: paging, yet all lie inside
    };
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.count);
        Show(c.width, c.height, c.count);
        EXPECT_EQ(bar->GetButtonWidth(), c.buttonWidth);
        EXPECT_EQ(bar->GetPagingNeeded(), c.paging);
        EXPECT_EQ(bar->GetNextPageButton() != nullptr, c.pageButtons);
    }
    Show(800, 30, 1);
    // A bar whose inside starts at 0 starts its first row a pixel lower.
    EXPECT_EQ(bar->GetButton(0)->geometry(), QRect(0, 1, 100, 25));
}

// Docked at a side, the bar keeps one width whatever the captions of the screen, so the windows beside it
// stay in place from screen to screen; a caption the widest button holds shows whole, a longer one is cut
// (its tip shows it whole).
TEST_F(CmdSrvBar, DockedAtASideTheBarKeepsOneWidthWhateverTheCaptions) {
    QMainWindow window;
    auto* side = new QToolBar(&window);
    // The size saved for a side's bar, as the main frame docks it.
    side->setMinimumSize(76, 0);
    auto* docked = new xfCmdSrvBar(env.get(), side);
    docked->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    side->addWidget(docked);
    window.addToolBar(Qt::LeftToolBarArea, side);
    auto* beside = new QWidget;
    window.setCentralWidget(beside);
    window.resize(800, 600);
    window.show();
    // The bars' layouts are posted: they are over once the queue is.
    const auto besideLeft = [&] {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
        return beside->mapTo(&window, QPoint(0, 0)).x();
    };
    const int first = besideLeft();
    const std::vector<std::vector<std::wstring>> screens = {
        {L"Enter", L"F3  =Fine"},
        {L"Enter", L"F12=Ritorno", L"F24=Altri tasti di funzione della videata"},
        {L"Enter"},
        {},
        {L"Enter", L"F3  =Fine", L"F12=Ritorno"},
    };
    for (const auto& captions : screens) {
        SCOPED_TRACE(testing::Message() << captions.size() << " keys");
        std::vector<xfButtonInfo> list;
        for (const std::wstring& caption : captions) {
            xfButtonInfo key;
            key.m_caption = caption;
            key.m_tooltip = caption;
            list.push_back(key);
        }
        {
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            docked->ShowCommands(list);
        }
        EXPECT_EQ(besideLeft(), first);
        EXPECT_GE(docked->width(), xfCmdSrvBar::kMaxWidth);
        for (std::size_t i = 0; i < captions.size(); ++i) {
            xfBarButton* button = docked->GetButton(static_cast<int>(i));
            ASSERT_NE(button, nullptr);
            ASSERT_EQ(button->GetCaption(), QString::fromStdWString(captions[i]));
            (void)button->grab();
            EXPECT_EQ(button->IsCaptionCut(), captions[i].size() > 20) << button->GetCaption().toStdString();
        }
    }
}

TEST_F(CmdSrvBar, PagingStartsAPageWithTheLastFullyVisibleButtonAndGoesBackByThePageStep) {
    Show(400, 60, 24);
    ASSERT_NE(bar->GetPreviousPageButton(), nullptr);
    EXPECT_EQ(bar->GetPreviousPageButton()->geometry(), QRect(385, 0, 15, 15));
    EXPECT_EQ(bar->GetNextPageButton()->geometry(), QRect(385, 43, 15, 15));
    EXPECT_TRUE(bar->GetNextPageButton()->IsNextArrow());
    const int last = bar->GetLastFitted();
    EXPECT_TRUE(FullyInside(last));
    EXPECT_FALSE(FullyInside(last + 1));
    EXPECT_TRUE(bar->grab().save(kvtest::ScreenshotPath("cmdsrvbar-paging.png")));

    Page(true);
    EXPECT_EQ(bar->GetFirstShown(), last);
    EXPECT_EQ(Shown().front(), last);
    const int step = bar->GetPageStep();
    Page(false);
    EXPECT_EQ(bar->GetFirstShown(), std::max(last - step, 0));
    Page(false);
    Page(false);
    EXPECT_EQ(bar->GetFirstShown(), 0) << "never below the first command";
}

TEST_F(CmdSrvBar, WithOneFullyVisibleButtonAPageStillMoves) {
    // One row of 26 pixels, 100 wide: the first button fits, the second starts a row below the bar.
    Show(100, 26, 5);
    ASSERT_EQ(bar->GetLastFitted(), 0);
    Page(true);
    EXPECT_EQ(bar->GetFirstShown(), 1);
    Page(true);
    EXPECT_EQ(bar->GetFirstShown(), 2);
    Page(false);
    EXPECT_EQ(bar->GetFirstShown(), 1);
}

TEST_F(CmdSrvBar, AResizeLaysTheListOutAgainOverTheOnePool) {
    Show(300, 30, 6);
    const std::vector<int> before = Shown();
    bar->resize(800, 30);
    QApplication::processEvents();
    EXPECT_GT(Shown().size(), before.size());
    EXPECT_EQ(Shown().front(), 0);
    bar->resize(200, 30);
    QApplication::processEvents();
    EXPECT_EQ(bar->GetPoolCreations(), 1);
    EXPECT_EQ(bar->GetButton(0)->property("controlId").toInt(), 5000);
    EXPECT_EQ(bar->GetButton(23)->property("controlId").toInt(), 5023);
}

TEST_F(CmdSrvBar, AHostToolTipIsNeverReadAsMarkup) {
    bar->resize(800, 30);
    bar->show();
    std::vector<xfButtonInfo> commands = Commands(1);
    commands[0].m_tooltip = L"<img src=x>Cliente & <b>ordini</b>";
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        bar->ShowCommands(commands);
    }
    const QString tip = bar->GetButton(0)->toolTip();
    EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;img src=x&gt;Cliente &amp; &lt;b&gt;ordini&lt;/b&gt;")))
        << tip.toStdString();
}

TEST_F(CmdSrvBar, AClickSendsItsCommandToTheJobsFormatUnlessARequestRuns) {
    RecordingFormat format;
    ActiveJob job;
    job.target = &format;
    env->SetActiveJob(&job);
    Show(800, 30, 2);
    xfBarButton* second = bar->GetButton(1);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(format.sent.empty()) << "the command goes once the click is over";
    QApplication::processEvents();
    EXPECT_EQ(format.sent, (std::vector<std::pair<int, int>>{{kMsgCommand, 15001}}));

    format.sent.clear();
    {
        const xfRequestGuard running;
        QTest::mouseClick(second, Qt::LeftButton);
        QApplication::processEvents();
    }
    bar->OnCommandButton(5005); // a pool button without a command
    bar->OnCommandButton(4000);
    EXPECT_TRUE(format.sent.empty());
    env->SetActiveJob(nullptr);
    bar->OnCommandButton(5000);
    EXPECT_TRUE(format.sent.empty()) << "the job is asked for at the click";
}

TEST_F(CmdSrvBar, WhileTheLockIsSetTheListStaysAsItIs) {
    Show(800, 30, 3);
    xfSetCommandsBarLock(true);
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        bar->ClearCommands();
        bar->ShowCommands(Commands(1, L"Altro"));
    }
    EXPECT_EQ(bar->GetCommands().size(), 3u);
    EXPECT_EQ(Shown().size(), 3u);
    xfSetCommandsBarLock(false);
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        bar->ClearCommands();
    }
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CmdSrvBar, ANotificationWithoutSenderEmptiesTheOwnerAndClearsTheBar) {
    ActiveJob job;
    Show(800, 30, 3);
    // Without an active job nothing changes.
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    EXPECT_EQ(Shown().size(), 3u);

    env->SetActiveJob(&job);
    xfSetCommandsOwner(&job, L"KVENTRYCUSTNO");
    struct Sender final : xfModelObserver {
        void OnModelUpdate(xfBaseModel&, const xfModelMessage&) override {}
    } view;
    env->UpdateAllObservers(&view, xfJobMessage(1, 0, 0, 0));
    EXPECT_EQ(Shown().size(), 3u) << "a view's notification leaves the bar";
    xfSetFieldServicesFlag(0, 1);
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    EXPECT_EQ(xfGetCommandsOwner(&job), L"");
    EXPECT_EQ(Shown().size(), 3u) << "the field's service buttons stay";
    xfResetFieldServicesFlags();
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(bar->GetCommands().empty());
    xfForgetCommandsOwner(&job);
}

// The main frame's timer shows the list again once per change of the active job's commands owner, while
// no lookup runs.
class CmdSrvBarTimer : public kvtest::MainFrameTest {
protected:
    void TearDown() override {
        env->SetActiveJob(nullptr);
        xfForgetCommandsOwner(&job);
        MainFrameTest::TearDown();
    }
    ActiveJob job;
};

TEST_F(CmdSrvBarTimer, ADifferentOwnerShowsTheListOnceWhenNoLookupRuns) {
    env->SetCommandsBar(1);
    env->SetCommandsBarFlag(1);
    xfMainFrame& frame = StartFrame();
    xfCmdSrvBar* bar = xfGetCmdSrvBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame.GetServicesCommandsBar(), bar);
    QApplication::processEvents();
    bar->resize(600, 30);
    QApplication::processEvents();
    env->SetActiveJob(&job);
    {
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        bar->ShowCommands(Commands(2));
        bar->HideButtons();
    }
    auto shown = [bar] { return bar->GetButton(0)->width() > 0; };
    env->SetLookupRunning(0);
    xfSetCommandsOwner(&job, L"KVENTRYCUSTNO");
    env->SetLookupRunning(1);
    frame.OnTimer();
    EXPECT_FALSE(shown()) << "a lookup runs";
    env->SetLookupRunning(0);
    frame.OnTimer();
    EXPECT_TRUE(shown());
    bar->HideButtons();
    frame.OnTimer();
    EXPECT_FALSE(shown()) << "the same owner shows nothing again";
    xfSetCommandsOwner(&job, L"KVENTRYCUSTNAME");
    frame.OnTimer();
    EXPECT_TRUE(shown());
}

} // namespace
