// Group fields as the control factory makes them: the layout of the generated buttons, the models they
// get, and the values written back when the screen is stored (the choice, the count and the control
// fields); two radio groups on one form keep their own choices; a frame shows its caption.
#include "kvButtonScreen.h"
#include "xfAttribute.h"
#include "xfController.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfGroupboxControl.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

// Sizes are in character columns and rows. The button width is what is left after the gutters,
// shared among the columns and rounded down, but never less than one.
TEST(xfGroupLayout, ColumnsWidthsAndFillingOrder) {
    struct Case {
        int count, width, height;
        const wchar_t* options;
        bool push;
        int columns, buttonWidth, gutter;
        // Choices are numbered from 0 in the order of the list; the pair is column first, then
        // row.
        std::vector<std::pair<int, int>> cells; // column and row of each choice
    };
    // In the first row, seven choices on two rows need four columns, and (40 - 3 * 3) / 4 gives 7.
    // The second names both columns and rows and fills downwards, so choice 3 opens column 1; its
    // width is (40 - 3) / 2, 18. A gutter of 0 is raised to 1. The last row is not a push group:
    // it keeps a gutter of 1 despite the 5, and *NUMROW alone leaves the filling across.
    const Case cases[] = {
        {7, 40, 2, L"", true, 4, 7, 3, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {5, 40, 2, L"*NUMCOL 2 *NUMROW 3", true, 2, 18, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}},
        {2, 40, 1, L"*GUTTER 0", true, 2, 19, 1, {{0, 0}, {1, 0}}},
        {3, 30, 0, L"", false, 3, 9, 1, {{0, 0}, {1, 0}, {2, 0}}},       // no height counts as one row
        {2, 10, 1, L"*NUMCOL 50", true, 50, 1, 3, {{0, 0}, {1, 0}}},     // a button keeps one column
        {4, 20, 2, L"*NUMROW 4 *GUTTER 5", false, 2, 9, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " choices");
        const xfGroupLayout layout = xfComputeGroupLayout(c.count, c.width, c.height, c.options, c.push);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.width, c.buttonWidth);
        EXPECT_EQ(layout.gutter, c.gutter);
        for (std::size_t k = 0; k < c.cells.size(); ++k) {
            EXPECT_EQ(layout.ColumnOf(static_cast<int>(k)), c.cells[k].first) << k;
            EXPECT_EQ(layout.RowOf(static_cast<int>(k)), c.cells[k].second) << k;
        }
    }
}

// A leading > marks the mnemonic and becomes &. Doubled, it stands for a plain >, and inside the
// text it is left alone.
TEST(xfGroupLayout, MnemonicMarks) {
    EXPECT_EQ(xfMnemonicCaption(L">Ora"), L"&Ora");
    EXPECT_EQ(xfMnemonicCaption(L">>Dopo"), L">Dopo");
    EXPECT_EQ(xfMnemonicCaption(L"A > B"), L"A > B");
}


// The tests use prepare to store field values that the controls then show from the start.
struct GroupScreen : kvtest::FormScreen {
    explicit GroupScreen(const std::function<void(xfFormatModel&)>& prepare = nullptr)
        : FormScreen("controls/data/groupScreen.xml", L"GRPS", prepare) {}
    xfGroupboxControl* Group(const wchar_t* name) { return ControlOf<xfGroupboxControl>(name); }
};

// Follows one push group from its layout to the stored value. The choices are stored counting from
// 1, so button 0 gives "1" and button 2 gives "3".
TEST(xfGroupboxControl, PushGroupMakesItsButtonsAndWritesTheLastChoiceClicked) {
    GroupScreen screen;
    xfGroupboxControl* group = screen.Group(L"PUSHGRP");
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->isVisible()) << "a button group shows only its buttons";
    const auto& buttons = group->GetPushButtons();
    // An assertion that stops the test, because the lines below index up to the seventh button.
    ASSERT_EQ(buttons.size(), 7u);
    const auto& models = group->GetGeneratedModels();
    EXPECT_EQ(models[0]->GetName(), L"Push0");
    EXPECT_EQ(models[0]->GetComponentKind(), 3);
    EXPECT_NE(models[6]->GetWindowStyle() & 0x10000u, 0u) << "every push button is a tab stop";
    EXPECT_EQ(buttons[6]->text(), QStringLiteral("&Sette"));
    for (const auto& button : buttons) {
        EXPECT_TRUE(button->isVisible());
    }
    // Seven on 40 x 2: four columns of 7 (the cell is 7 pixels), rows of four and three.
    EXPECT_EQ(buttons[1]->x() - buttons[0]->x(), (7 + 3) * 7);
    // The fifth button opens the second row: same left edge as the first, but lower.
    EXPECT_EQ(buttons[4]->x(), buttons[0]->x());
    EXPECT_GT(buttons[4]->y(), buttons[0]->y());
    // Seven columns of 7 pixels less one: 48 pixels.
    EXPECT_EQ(buttons[0]->width(), 7 * 7 - 1);
    // The third choice carries a key, split into the indicator setting "12=1" and the event
    // SUBMIT. The first choice has no such attribute.
    const xfAttribute* key = models[2]->FindAttribute(801);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->SplitValue().value, L"12=1");
    EXPECT_EQ(key->SplitValue().event, L"SUBMIT");
    EXPECT_EQ(models[0]->FindAttribute(801), nullptr);

    QTest::mouseClick(buttons[0].get(), Qt::LeftButton);
    // Delivers what the click posted to the window, so that its effects are in place before the
    // screen is stored.
    QApplication::sendPostedEvents(&screen.window);
    (void)screen.view.DoDataExchange(1);
    EXPECT_EQ(screen.Value(L"PUSHGRP"), L"1");
    // The screen stays: "Tre" sends its own choice, not the first one's. It has F12, which the screen
    // does not: indicator 12 and Enter.
    screen.posted.commands.clear();
    QTest::mouseClick(buttons[2].get(), Qt::LeftButton);
    QApplication::sendPostedEvents(&screen.window);
    EXPECT_EQ(screen.posted.commands, std::vector<int>{9000});
    EXPECT_TRUE(screen.format->IsIndicator24On(12));
    (void)screen.view.DoDataExchange(1);
    // The second click replaces the first choice, although the screen was stored in between.
    EXPECT_EQ(screen.Value(L"PUSHGRP"), L"3");
}

TEST(xfGroupboxControl, RadioGroupWritesTheCheckedChoiceAndKeepsToItself) {
    // The control fields give the state of each radio: 0 is available, 1 is checked and 2 is
    // unavailable. RADIO2 is set by its value alone.
    GroupScreen screen([](xfFormatModel& master) {
        master.FindField(L"RADIOGRP", true)->SetValue(L"2", true);
        master.FindField(L"RADIO2", true)->SetValue(L"1", true);
        master.FindField(L"RCTL1", true)->SetValue(L"0", true);
        master.FindField(L"RCTL2", true)->SetValue(L"1", true);
        master.FindField(L"RCTL3", true)->SetValue(L"2", true);
    });
    xfGroupboxControl* group = screen.Group(L"RADIOGRP");
    xfGroupboxControl* other = screen.Group(L"RADIO2");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(other, nullptr);
    const auto& radios = group->GetRadioButtons();
    ASSERT_EQ(radios.size(), 3u);
    EXPECT_EQ(group->GetGeneratedModels()[1]->GetName(), L"Radio1");
    EXPECT_EQ(group->GetGeneratedModels()[1]->GetComponentKind(), 4);
    EXPECT_NE(group->GetGeneratedModels()[0]->GetWindowStyle() & 0x10000u, 0u);
    EXPECT_EQ(group->GetGeneratedModels()[1]->GetWindowStyle() & 0x10000u, 0u) << "only the first is a tab stop";
    EXPECT_EQ(radios[0]->text(), QStringLiteral("&Ora"));
    EXPECT_EQ(radios[1]->text(), QStringLiteral(">Dopo"));
    // The layout's width of 9 gives 9 * 7 - 1, 62 pixels, and the 3 extra make 65.
    EXPECT_EQ(radios[0]->width(), 9 * 7 - 1 + 3) << "radios are 3 pixels wider";
    EXPECT_TRUE(radios[1]->isChecked());
    EXPECT_TRUE(radios[0]->isEnabled());
    EXPECT_FALSE(radios[2]->isEnabled()) << "control field 2: unavailable";
    ASSERT_EQ(other->GetRadioButtons().size(), 2u);
    EXPECT_TRUE(other->GetRadioButtons()[0]->isChecked()) << "without control fields the value checks";

    (void)screen.view.DoDataExchange(1);
    // Stored before any click, the group writes back the choice it was given.
    EXPECT_EQ(screen.Value(L"RADIOGRP"), L"2");
    // The click is placed 6 pixels from the left edge at half height, to land on the round mark
    // and not in the empty part of a wide button.
    QTest::mouseClick(radios[0].get(), Qt::LeftButton, {}, QPoint(6, radios[0]->height() / 2));
    EXPECT_TRUE(radios[0]->isChecked());
    EXPECT_FALSE(radios[1]->isChecked());
    EXPECT_TRUE(other->GetRadioButtons()[0]->isChecked()) << "the other group keeps its choice";
    (void)screen.view.DoDataExchange(1);
    EXPECT_EQ(screen.Value(L"RADIOGRP"), L"1");
    EXPECT_EQ(screen.Value(L"RADIO2"), L"1");

    // A screen with no values prepared: with no radio checked, the store writes "0" and not an
    // empty value.
    GroupScreen none;
    (void)none.view.DoDataExchange(1);
    EXPECT_EQ(none.Value(L"RADIO2"), L"0");
}

// Unlike a radio group, the group's own field gets the number of checked boxes, and which ones
// they are is kept in the control fields.
TEST(xfGroupboxControl, CheckGroupWritesTheCountAndTheControlFields) {
    GroupScreen screen([](xfFormatModel& master) {
        master.FindField(L"CCTL1", true)->SetValue(L"0", true);
        master.FindField(L"CCTL2", true)->SetValue(L"1", true);
        master.FindField(L"CCTL3", true)->SetValue(L"2", true);
    });
    xfGroupboxControl* group = screen.Group(L"CHECKGRP");
    ASSERT_NE(group, nullptr);
    const auto& checks = group->GetCheckButtons();
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(group->GetGeneratedModels()[2]->GetName(), L"Chek2");
    EXPECT_EQ(group->GetGeneratedModels()[2]->GetComponentKind(), 5);
    EXPECT_TRUE(checks[0]->isEnabled());
    EXPECT_FALSE(checks[0]->isChecked());
    EXPECT_TRUE(checks[1]->isEnabled());
    EXPECT_TRUE(checks[1]->isChecked());
    EXPECT_FALSE(checks[2]->isEnabled());
    QTest::mouseClick(checks[0].get(), Qt::LeftButton, {}, QPoint(6, checks[0]->height() / 2));
    EXPECT_TRUE(checks[0]->isChecked());
    (void)screen.view.DoDataExchange(1);
    // The second box was checked from the start and the click added the first, so the count is 2.
    // CCTL1 goes from 0 to 1 to match.
    EXPECT_EQ(screen.Value(L"CHECKGRP"), L"2");
    EXPECT_EQ(screen.Value(L"CCTL1"), L"1");
    EXPECT_EQ(screen.Value(L"CCTL2"), L"1");
    EXPECT_EQ(screen.Value(L"CCTL3"), L"2") << "an unavailable choice keeps its value";
}

// A frame is the one kind of group here that is itself visible, and it makes no push buttons.
TEST(xfGroupboxControl, FrameShowsWithItsCaption) {
    GroupScreen screen;
    xfGroupboxControl* frame = screen.Group(L"FRAME");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->GetPushButtons().empty());
    // The picture is there to be looked at; no expectation depends on it.
    screen.window.grab().save(kvtest::ScreenshotPath("groupScreen.png"));
}

} // namespace
