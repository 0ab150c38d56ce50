// The main frame's status bar over a job of its own: the host messages and the arrows that walk them (the
// colours as the screen shows them), the history cleared and added to by the environment's notifications,
// the clicks that do nothing without a job, the job pane's text, and the panes of the fields that need
// attention.
#include "kvMainFrameFixture.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfMessages.h"
#include "xfStatusBar.h"

#include <QDockWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const QColor kRed(255, 0, 0);
const QColor kLightYellow(255, 255, 128);
const QColor kLightOrange(255, 207, 159);
// The arrows' own colours (src/res/status): the active blue, the inactive grey.
const QColor kActiveArrow(0x1F, 0x4E, 0x9C);
const QColor kInactiveArrow(0xC8, 0xC8, 0xC8);

class FrameStatus : public kvtest::MainFrameTest {
protected:
    void TearDown() override {
        env->SetActiveJob(nullptr);
        frame.reset();
        jobOwner.reset();
        kvtest::MainFrameTest::TearDown();
    }
    xfStatusBar& Bar() { return *frame->GetStatusBar(); }
    std::wstring Text(int pane) { return Bar().GetPane(pane).enabledText; }
    // The job's messages replaced, then the notification a finished answer sends.
    void Answer(const std::vector<std::wstring>& messages) {
        job.ClearMessages();
        for (const std::wstring& text : messages) {
            job.AddMessage(1, 10, text);
        }
        env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    }
    void Click(int pane) { QTest::mouseClick(&Bar(), Qt::LeftButton, {}, Bar().GetItemRect(pane).center()); }
    QImage Grab() { return Bar().grab().toImage(); }
    // The background of pane 0 as shown (its right end, where no text reaches).
    QColor MessageBackground() {
        const QRect rect = Bar().GetItemRect(xfMainFrame::PaneMessage);
        return Grab().pixel(rect.right() - 3, rect.bottom() - 2);
    }
    // Whether the pane shows a pixel of the colour (or, for text, nearly: red on anything).
    bool Shows(int pane, const QColor& colour, bool text = false) {
        const QImage image = Grab();
        const QRect rect = Bar().GetItemRect(pane);
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c == colour || (text && c.red() >= 200 && c.green() <= 100 && c.blue() <= 100)) {
                    return true;
                }
            }
        }
        return false;
    }
    void ExpectArrows(bool older, bool newer) {
        EXPECT_EQ(Text(xfMainFrame::PaneOlder), older ? L"ARROW_DOWN" : L"ARROW_DOWN_INACTIVE");
        EXPECT_EQ(Text(xfMainFrame::PaneNewer), newer ? L"ARROW_UP" : L"ARROW_UP_INACTIVE");
        EXPECT_EQ(Shows(xfMainFrame::PaneOlder, kActiveArrow), older);
        EXPECT_EQ(Shows(xfMainFrame::PaneNewer, kActiveArrow), newer);
        EXPECT_EQ(Shows(xfMainFrame::PaneOlder, kInactiveArrow), !older);
        EXPECT_EQ(Shows(xfMainFrame::PaneNewer, kInactiveArrow), !newer);
    }
    QColor ButtonFace() { return Bar().palette().color(QPalette::Button); }

    xfMainFrame& StartWithJob() {
        xfMainFrame& main = StartFrame();
        main.resize(1000, 500);
        env->SetActiveJob(&job);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        return main;
    }

    std::unique_ptr<xfJobModel> jobOwner = std::make_unique<xfJobModel>();
    xfJobModel& job = *jobOwner;
};

// Three messages: the first is shown red on light yellow with the arrow to the later ones; the arrows walk
// to the third and back. A message without text is shown on the button face, whichever message was shown
// before it.
TEST_F(FrameStatus, ThreeMessagesAreWalkedWithTheArrows) {
    xfMainFrame& main = StartWithJob();
    Answer({L"Cliente bloccato", L"", L"Ordine sospeso"});
    EXPECT_EQ(Text(0), L"Cliente bloccato");
    EXPECT_EQ(MessageBackground(), kLightYellow);
    EXPECT_TRUE(Shows(0, kRed, true));
    ExpectArrows(false, true);
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    EXPECT_TRUE(Bar().grab().save(QString::fromStdString((folder / "statusbar-messages.png").string())));

    Click(xfMainFrame::PaneNewer);
    EXPECT_EQ(main.GetMessageIndex(), 1);
    EXPECT_EQ(Text(0), L"");
    EXPECT_EQ(MessageBackground(), ButtonFace());
    ExpectArrows(true, true);

    Click(xfMainFrame::PaneNewer);
    EXPECT_EQ(main.GetMessageIndex(), 2);
    EXPECT_EQ(Text(0), L"Ordine sospeso");
    EXPECT_EQ(MessageBackground(), kLightYellow);
    ExpectArrows(true, false);

    // At the last message the arrow does nothing more.
    Click(xfMainFrame::PaneNewer);
    EXPECT_EQ(main.GetMessageIndex(), 2);

    Click(xfMainFrame::PaneOlder);
    EXPECT_EQ(main.GetMessageIndex(), 1);
    EXPECT_EQ(Text(0), L"");
    EXPECT_EQ(MessageBackground(), ButtonFace());
    ExpectArrows(true, true);
    Click(xfMainFrame::PaneOlder);
    EXPECT_EQ(Text(0), L"Cliente bloccato");
    EXPECT_EQ(MessageBackground(), kLightYellow);
    ExpectArrows(false, true);

    // A new answer shows its first message, wherever the arrows had gone.
    Click(xfMainFrame::PaneNewer);
    Answer({L"Nuovo", L"Altro"});
    EXPECT_EQ(main.GetMessageIndex(), 0);
    EXPECT_EQ(Text(0), L"Nuovo");
    ExpectArrows(false, true);
}

TEST_F(FrameStatus, OneMessageLeavesBothArrowsInactive) {
    StartWithJob();
    Answer({L"Unico messaggio"});
    EXPECT_EQ(Text(0), L"Unico messaggio");
    ExpectArrows(false, false);
    Click(xfMainFrame::PaneNewer);
    EXPECT_EQ(Text(0), L"Unico messaggio");
    // No message: the history is cleared.
    Answer({});
    EXPECT_EQ(Text(0), L"");
    EXPECT_EQ(MessageBackground(), ButtonFace());
    EXPECT_EQ(frame->GetMessageCount(), 0);
}

// The messages an answer brings: "emptied" (code 2) clears the history, "added" (code 1) shows the first
// message's own text and counts the others.
TEST_F(FrameStatus, ErrorMessagesClearAndAddToTheHistory) {
    xfMainFrame& main = StartWithJob();
    Answer({L"Primo", L"Secondo"});
    Click(xfMainFrame::PaneNewer);
    env->UpdateAllObservers(nullptr, xfErrorMessage(2, 0, 0, 0));
    EXPECT_EQ(Text(0), L"");
    EXPECT_EQ(MessageBackground(), ButtonFace());
    ExpectArrows(false, false);
    EXPECT_EQ(main.GetMessageCount(), 0);
    EXPECT_EQ(main.GetMessageIndex(), 0);

    env->UpdateAllObservers(nullptr, xfErrorMessage(1, 0, 1, 10, L"Arrivato"));
    EXPECT_EQ(Text(0), L"Arrivato");
    EXPECT_EQ(MessageBackground(), kLightYellow);
    EXPECT_EQ(main.GetMessageCount(), 1);
    ExpectArrows(false, false);
    env->UpdateAllObservers(nullptr, xfErrorMessage(1, 1, 1, 10, L"Secondo arrivato"));
    EXPECT_EQ(Text(0), L"Arrivato");
    EXPECT_EQ(main.GetMessageCount(), 2);
    ExpectArrows(false, true);
}

// The job is asked at every click: once the session is gone (no active job) the arrows do nothing.
TEST_F(FrameStatus, WithoutAJobTheArrowsDoNothing) {
    xfMainFrame& main = StartWithJob();
    Answer({L"Primo", L"Secondo", L"Terzo"});
    env->SetActiveJob(nullptr);
    Click(xfMainFrame::PaneNewer);
    EXPECT_EQ(main.GetMessageIndex(), 0);
    EXPECT_EQ(Text(0), L"Primo");
    // Its close tells the frame, which clears the history.
    env->UpdateAllObservers(nullptr, xfJobMessage(1, 0, 0, 0));
    EXPECT_EQ(Text(0), L"");
    ExpectArrows(false, false);
    Click(xfMainFrame::PaneNewer);
    EXPECT_EQ(main.GetMessageIndex(), 0);
}

// Pane 4: the job's name and a blank; without a job, in persistent-job mode the environment's own job;
// else, or when that is empty, the session; when that is empty, a blank or "*ALL", the configured job name.
TEST_F(FrameStatus, TheJobPaneNamesTheJobOrTheSessionOrTheConfiguredJob) {
    const struct {
        const char* name;
        bool activeJob;
        bool persistent;
        const wchar_t* sharedJob;
        const wchar_t* session;
        const wchar_t* expected;
    } cases[] = {
        {"the active job", true, false, L"", L"DEMO01", L"123456/DEMO/QPADEV0001 "},
        {"persistent-job mode", false, true, L"654321/DEMO/QPADEV0002", L"DEMO01", L"654321/DEMO/QPADEV0002"},
        {"persistent, no job yet", false, true, L"", L"DEMO01", L"DEMO01"},
        {"the session", false, false, L"654321/DEMO/QPADEV0002", L"DEMO01", L"DEMO01"},
        {"*ALL", false, false, L"", L"*ALL", L"KVJOB"},
        {"a blank session", false, false, L"", L" ", L"KVJOB"},
        {"no session", false, false, L"", L"", L"KVJOB"},
    };
    job.SetJobName(L"123456/DEMO/QPADEV0001");
    env->SetJobName(L"KVJOB");
    StartWithJob();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env->GetSessionConfig().KVMSM = c.persistent ? 1 : 0;
        env->SetSharedJobName(c.sharedJob);
        env->GetSessionConfig().KVSESI = c.session;
        env->SetActiveJob(c.activeJob ? &job : nullptr);
        frame->RefreshStatus();
        EXPECT_EQ(Text(xfMainFrame::PaneJob), c.expected);
        const QRect rect = Bar().GetItemRect(xfMainFrame::PaneJob);
        EXPECT_EQ(QColor(Grab().pixel(rect.right() - 2, rect.bottom() - 2)),
                  c.persistent ? QColor(221, 255, 221) : QColor(255, 221, 255));
    }
}

// Panes 5, 6 and 7: the display file, the current format and the focus field's text; the session
// configuration hides the first two.
TEST_F(FrameStatus, TheScreenPanesFollowTheJob) {
    xfFormatModel& master = *job.GetMasterFormat();
    master.SetName(L"CUSTDSPF");
    auto entry = std::make_unique<xfFormatModel>();
    entry->SetName(L"KVENTRY");
    xfFormatModel* format = entry.get();
    master.AddFormatModel(std::move(entry));
    auto custno = std::make_unique<xfFieldModel>(L"CUSTNO", L'A');
    custno->SetValue(L"000101", false);
    format->AddFieldModel(std::move(custno));
    job.SetCurrentFormat(format);
    job.SetFocusFieldName(L"CUSTNO");
    master.GetHeader().displayFileName = L"CUSTDSPF";
    master.GetActiveFormats().push_back(L"KVENTRY");
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        env->GetSessionConfig().KVELPGM = hidden ? 1 : 0;
        env->GetSessionConfig().KVELMFM = hidden ? 1 : 0;
        StartWithJob();
        Answer({});
        EXPECT_EQ(Text(xfMainFrame::PaneDisplayFile), hidden ? L"" : L"CUSTDSPF");
        EXPECT_EQ(Text(xfMainFrame::PaneFormat), hidden ? L"" : L"KVENTRY");
        EXPECT_EQ(Text(xfMainFrame::PaneField), L"000101");
    }
    // The screen in front names the panes: a field of the screen that went, taking the focus on its way
    // out, and the model of a query grid leave the host's record of the screen in front.
    auto stats = std::make_unique<xfFormatModel>();
    stats->SetName(L"KVSTATS");
    xfFormatModel* shown = stats.get();
    master.AddFormatModel(std::move(stats));
    auto grid = std::make_unique<xfFormatModel>();
    grid->SetName(L"DSF_ORDINI");
    xfFormatModel* query = grid.get();
    master.AddFormatModel(std::move(grid));
    master.SetMasterFormat(shown);
    master.GetActiveFormats() = {L"KVSTATS"};
    env->GetSessionConfig().KVELPGM = 0;
    env->GetSessionConfig().KVELMFM = 0;
    for (xfFormatModel* current : {format, query}) {
        SCOPED_TRACE(QString::fromStdWString(current->GetName()).toStdString());
        job.SetCurrentFormat(current);
        job.SetFocusFieldName(L"CUSTNO");
        frame->RefreshStatus();
        EXPECT_EQ(Text(xfMainFrame::PaneFormat), L"KVSTATS");
        EXPECT_EQ(Text(xfMainFrame::PaneField), L"");
    }
    // Without a job they are emptied.
    env->SetActiveJob(nullptr);
    env->UpdateAllObservers(nullptr, xfModelEventMessage(0, 0, 0));
    EXPECT_EQ(Text(xfMainFrame::PaneField), L"");
    EXPECT_EQ(Text(xfMainFrame::PaneAttention), L"");
}

// Panes 3 and 8 list the fields of the work lists whose condition is empty or does not hold (red on light
// orange), never one whose condition holds; pane 8 lists only with the option, else it shows the picture.
TEST_F(FrameStatus, TheAttentionPanesListTheFieldsWhoseConditionDoesNotHold) {
    xfFormatModel& master = *job.GetMasterFormat();
    const auto serviceField = [&master](const wchar_t* name, int keyword, const wchar_t* entry,
                                        const wchar_t* text) {
        auto field = std::make_unique<xfFieldModel>(name, L'A');
        xfFieldModel* raw = field.get();
        master.AddFieldModel(std::move(field));
        EXPECT_TRUE(raw->AddAttribute(std::make_unique<xfAttribute>(keyword, entry)));
        raw->SetValue(text, false);
        raw->SetDisplayed(1);
        return raw;
    };
    xfFieldModel* always = serviceField(L"ATT1", 3002, L"R();", L"Fido");
    xfFieldModel* unless31 = serviceField(L"ATT2", 3002, L"T(31);R();", L"Insoluti");
    xfFieldModel* second31 = serviceField(L"ATT3", 3004, L"T(31);R();", L"Scadenze");
    xfFieldModel* second = serviceField(L"ATT4", 3004, L"R();", L"Note");
    xfRefillWorkLists(job);
    ASSERT_EQ(job.GetFieldReferences(), (std::vector<xfFieldModel*>{always, unless31}));
    ASSERT_EQ(job.GetSecondFieldReferences(), (std::vector<xfFieldModel*>{second31, second}));

    for (const bool option : {false, true}) {
        SCOPED_TRACE(option ? "second list in pane 8" : "picture in pane 8");
        env->GetSessionConfig().KVELLOGO = option ? 1 : 0;
        master.GetIndicators().SetIndicator(31, false);
        StartWithJob();
        Answer({});
        EXPECT_EQ(Text(xfMainFrame::PaneAttention), L"Fido Insoluti ");
        EXPECT_TRUE(Shows(xfMainFrame::PaneAttention, kLightOrange));
        EXPECT_TRUE(Shows(xfMainFrame::PaneAttention, kRed, true));
        EXPECT_EQ(Text(xfMainFrame::PaneSystem), option ? L"Scadenze" : L"IBM_ISERIES");
        EXPECT_EQ(Shows(xfMainFrame::PaneSystem, kLightOrange), option);

        master.GetIndicators().SetIndicator(31, true);
        Answer({});
        EXPECT_EQ(Text(xfMainFrame::PaneAttention), L"Fido ");
        EXPECT_EQ(Text(xfMainFrame::PaneSystem), option ? L"Note" : L"IBM_ISERIES");

        // A field no longer displayed needs nothing; an empty pane is the button face.
        always->SetDisplayed(0);
        second->SetDisplayed(0);
        Answer({});
        EXPECT_EQ(Text(xfMainFrame::PaneAttention), L"");
        EXPECT_FALSE(Shows(xfMainFrame::PaneAttention, kLightOrange));
        EXPECT_EQ(Text(xfMainFrame::PaneSystem), option ? L"" : L"IBM_ISERIES");
        always->SetDisplayed(1);
        second->SetDisplayed(1);
    }
}

} // namespace

namespace {

// With the menu tree in use, show message 1 hides the workspace window and 2 shows it; without, they
// change nothing.
TEST_F(FrameStatus, ShowMessagesHideAndShowTheWorkspaceWithTheMenuTree) {
    for (const bool menuTree : {false, true}) {
        SCOPED_TRACE(menuTree ? "menu tree" : "no menu tree");
        xfMainFrameOptions options;
        options.menuTree = menuTree;
        xfMainFrame& main = StartFrame(true, options);
        EXPECT_EQ(main.GetWorkspaceWindow()->isVisible(), menuTree);
        env->UpdateAllObservers(nullptr, xfShowMessage(1, 0, 0, 0));
        EXPECT_FALSE(main.GetWorkspaceWindow()->isVisible());
        env->UpdateAllObservers(nullptr, xfShowMessage(2, 0, 0, 0));
        EXPECT_EQ(main.GetWorkspaceWindow()->isVisible(), menuTree);
    }
}

} // namespace
