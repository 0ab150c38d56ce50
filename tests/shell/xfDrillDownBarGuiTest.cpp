// The drill-down bar of a session window: one button per enabled drill-down of the job, laid out one a
// row with paging, bound again when the screen's values change, and a click that hands the drill-down's
// command with the screen's values to the job before the command goes to the active format.
#include "../env/kvUIEnvironmentFixture.h"
#include "xfButton.h"
#include "xfDrillDownBar.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfDrillDownButton.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfKvCmd.h"
#include "xfMessages.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include "kvScreenshot.h"

namespace {

// Records the commands a format is sent.
struct CommandRecorder final : xfModelObserver {
    void OnModelUpdate(xfBaseModel&, const xfModelMessage& message) override {
        if (message.GetMessageType() == xfMessageType::Window) {
            const auto& window = static_cast<const xfParamMessage&>(message);
            sent.emplace_back(window.code, window.param1);
        }
    }
    std::vector<std::pair<int, int>> sent;
};

class DrillDownBar : public kvtest::UIEnvironmentTest {
protected:
    void TearDown() override {
        bar.reset();
        if (job) {
            job->GetMasterFormat()->RemoveObserver(&recorder);
        }
        env->SetActiveJob(nullptr);
        job.reset();
        xfGetHostLink().GetCommands().RemoveAll();
        UIEnvironmentTest::TearDown();
    }
    // A job whose catalogue has `count` drill-downs ("Vista 1" ...), each running a program on the
    // customer number; the bar shows the job's screen in a panel of the size.
    void Open(int count, int width, int height) {
        {
            const std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            for (int i = 1; i <= count; ++i) {
                auto command = std::make_unique<xfKvCmd>();
                command->m_commandKey = L"DRILL" + std::to_wstring(i);
                command->m_category = L"8";
                command->m_text = L"Analisi/Vista " + std::to_wstring(i);
                command->m_command = L"CALL PGM(KVDEMO/VISTA) PARM('%1')";
                command->m_parameterCount = 1;
                command->m_menuId = 15000 + i;
                xfKvCmdParameter& parameter = *command->GetParameter(1);
                parameter.N = L"CUSTNO";
                parameter.m_names = {L"CUSTNO"};
                parameter.T = L"N";
                parameter.LT = L"6";
                parameter.LO = L"6";
                xfGetHostLink().GetCommands().AddCommand(std::move(command));
            }
        }
        job = std::make_unique<xfJobModel>();
        bar = std::make_unique<xfDrillDownBar>();
        bar->resize(width, height);
        bar->OnInitDialog();
        bar->SetModel(job->GetMasterFormat());
        bar->show();
        QApplication::processEvents();
    }
    [[nodiscard]] int Shown() const {
        int shown = 0;
        for (int i = 0; i < bar->GetPoolSize(); ++i) {
            shown += bar->GetButton(i)->isVisible() ? 1 : 0;
        }
        return shown;
    }

    std::unique_ptr<xfJobModel> job;
    std::unique_ptr<xfDrillDownBar> bar;
    CommandRecorder recorder;
};

TEST_F(DrillDownBar, LaysTheJobsDrillDownsOutOneARowAndPagesWhenTheyDoNotFit) {
    const struct {
        int count, width, height;
        int shown;
        bool paging;
        int buttonWidth;
    } cases[] = {
        {0, 196, 300, 0, false, 0},     // no drill-downs: an empty panel
        {3, 196, 300, 3, false, 195},   // the panel's width less a pixel
        {3, 60, 300, 3, false, 75},     // a narrow panel still lays 75 pixels
        {30, 196, 300, 24, true, 195},  // ten rows of 30 pixels: paging, the pool shows what it holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Open(c.count, c.width, c.height);
        // No more than the pool holds.
        EXPECT_EQ(bar->GetItems().size(), static_cast<std::size_t>(std::min(c.count, 24)));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(bar->GetNextPageButton() != nullptr, c.paging);
        EXPECT_EQ(bar->GetPreviousPageButton() != nullptr, c.paging);
        if (c.shown > 0) {
            EXPECT_EQ(bar->GetButton(0)->width(), c.buttonWidth);
            EXPECT_EQ(bar->GetButton(0)->height(), xfDrillDownBar::kRowHeight);
            EXPECT_EQ(bar->GetButton(1)->y(), bar->GetButton(0)->y() + bar->GetButton(0)->height() + 6);
            EXPECT_EQ(bar->GetButton(0)->GetCaption(), QStringLiteral("Vista 1"));
        }
        TearDown();
        SetUp();
    }
}

TEST_F(DrillDownBar, TheNextPageStartsWithTheLastFullyVisibleDrillDown) {
    Open(30, 196, 300);
    // Rows from 1, 37, 68, ... 31 pixels apart: the tenth ends below 300. The pool holds 24 of the 30.
    EXPECT_EQ(bar->GetItems().size(), 24u);
    EXPECT_EQ(bar->GetLastFitted(), 8);
    ASSERT_NE(bar->GetNextPageButton(), nullptr);
    EXPECT_EQ(bar->GetNextPageButton()->geometry(), QRect(181, 283, 15, 15));
    QTest::mouseClick(bar->GetNextPageButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(bar->GetFirstShown(), 8);
    EXPECT_FALSE(bar->GetButton(7)->isVisible());
    EXPECT_EQ(bar->GetButton(8)->y(), 1);
    EXPECT_EQ(bar->GetButton(8)->GetCaption(), QStringLiteral("Vista 9"));
    QTest::mouseClick(bar->GetPreviousPageButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(bar->GetFirstShown(), 0);
}

TEST_F(DrillDownBar, ValueChangesAndAnswersBindTheEnabledDrillDownsAgain) {
    Open(3, 196, 300);
    xfDrillDownButton* first = bar->GetDrillDownButton(0);
    EXPECT_EQ(first->GetDrillDownModel(), job->GetDrillDowns().GetAt(0));
    job->GetDrillDowns().GetAt(0)->m_enabled = 0;
    // Another event leaves the bar as it is.
    job->GetMasterFormat()->UpdateAllObservers(nullptr, xfModelEventMessage(2, 0, 0));
    EXPECT_EQ(bar->GetItems().size(), 3u);
    for (const int event : {5, 1}) {
        SCOPED_TRACE(event);
        job->GetDrillDowns().GetAt(event == 5 ? 0 : 1)->m_enabled = 0;
        job->GetMasterFormat()->UpdateAllObservers(nullptr, xfModelEventMessage(event, 0, 0));
        QApplication::processEvents();
        const std::size_t left = event == 5 ? 2u : 1u;
        ASSERT_EQ(bar->GetItems().size(), left);
        EXPECT_EQ(bar->GetDrillDownButton(0)->GetDrillDownModel(), job->GetDrillDowns().GetAt(3 - left));
        EXPECT_EQ(Shown(), static_cast<int>(left));
        // Each bound button asks for its value at its next paint; the unbound ones show nothing.
        EXPECT_TRUE(bar->GetDrillDownButton(0)->IsLookupPending() || bar->GetDrillDownButton(0)->IsPainted());
        EXPECT_EQ(bar->GetDrillDownButton(static_cast<int>(left))->GetDrillDownModel(), nullptr);
    }
}

TEST_F(DrillDownBar, AClickHandsTheCommandToTheJobAndSendsItsMenuIdToTheActiveFormat) {
    Open(2, 196, 300);
    xfFormatModel& screen = *job->GetMasterFormat();
    screen.AddObserver(&recorder);
    job->SetCurrentFormat(&screen);
    env->SetActiveJob(job.get());
    xfDrillDownModel& second = *job->GetDrillDowns().GetAt(1);
    // Bound before the screen's customer number changed: the click takes the number the screen holds now.
    second.m_command.m_texts = {L"000007"};
    auto entry = std::make_unique<xfFormatModel>();
    entry->SetName(L"KVENTRY");
    entry->SetRecordType(kRecordTypePlain);
    auto number = std::make_unique<xfFieldModel>(L"CUSTNO", L'N');
    number->SetLength(6);
    number->SetValue(L"000042", false);
    entry->AddFieldModel(std::move(number));
    xfFormatModel* shown = entry.get();
    screen.AddFormatModel(std::move(entry));
    screen.SetMasterFormat(shown);
    const int menuId = second.m_command.m_flags[2];
    EXPECT_GE(menuId, 15000);

    // Twice: the job keeps one pending command of the id.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(bar->GetButton(1), Qt::LeftButton);
        QApplication::processEvents();
    }
    ASSERT_EQ(job->GetPendingCommands().size(), 1u);
    const xfFieldCommand* pending = job->FindPendingCommand(menuId);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->command, L"CALL PGM(KVDEMO/VISTA) PARM('%1')");
    EXPECT_EQ(pending->key, L"DRILL2");
    EXPECT_EQ(pending->category, L"8");
    EXPECT_EQ(pending->values, std::vector<std::wstring>{L"000042"});
    EXPECT_EQ(pending->types, std::vector<std::wstring>{L"N"});
    EXPECT_EQ(pending->lengths, std::vector<int>{6});
    const std::vector<std::pair<int, int>> sent = {{0x0111, menuId}, {0x0111, menuId}};
    EXPECT_EQ(recorder.sent, sent);
}

TEST_F(DrillDownBar, Screenshot) {
    Open(4, 196, 200);
    bar->GetButton(1)->SetHot(true);
    const QImage shot = bar->grab().toImage();
    EXPECT_TRUE(shot.save(kvtest::ScreenshotPath("drilldownbar.png")));
    // The panel's own face shows below the last button.
    EXPECT_EQ(shot.pixel(100, 195), bar->GetBackgroundColor().rgb());
}

} // namespace
