// Push-button and check-box fields as the control factory makes them: a push button's caption, what its
// click sends to the format (its function key, or the key's indicator and Enter), the window's answer that
// stops a click, the mnemonic that clicks only in a window format; a check box's two values.
#include "kvButtonScreen.h"
#include "xfButtonControl.h"
#include "xfController.h"
#include "xfFieldModel.h"
#include "xfFieldParentView.h"
#include "xfFormatModel.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The window that shows the fields; it can take a button's click for itself.
class ParentView final : public xfFieldParentView {
public:
    void FocusNextControl(xfBaseViewport&) override {}
    void FocusPreviousControl(xfBaseViewport&) override {}
    void EnsureVisible(xfBaseViewport&) override {}
    void ExecuteMenuCommand(int) override {}
    // The click is recorded before the answer is given, so it is listed whether or not it is
    // taken. A nonzero answer stops the button's own action, and 0 lets it go on.
    int OnButtonClick(xfFieldModel& field) override {
        clicked.push_back(field.GetName());
        return takeClicks;
    }
    std::vector<std::wstring> clicked;
    int takeClicks = 0;
};

struct ButtonScreen : kvtest::FormScreen {
    explicit ButtonScreen(const wchar_t* formatName = L"BTNS",
                          const std::function<void(xfFormatModel&)>& prepare = nullptr)
        : FormScreen("controls/data/buttonScreen.xml", formatName, prepare) {}
    xfButtonControl* Button(const wchar_t* name) { return ControlOf<xfButtonControl>(name); }
    xfCheckBoxControl* Box(const wchar_t* name) { return ControlOf<xfCheckBoxControl>(name); }
    // Returns just the commands of this click, because whatever was collected earlier is cleared
    // first.
    std::vector<int> Click(xfButtonControl& button) {
        posted.commands.clear();
        QTest::mouseClick(&button, Qt::LeftButton);
        // Delivers what was posted to the window, so that the command is in the list before it is
        // returned.
        QApplication::sendPostedEvents(&window);
        return posted.commands;
    }
};

TEST(xfButtonControl, CaptionComesFromTheValueTheTextTheDescriptionElseNoText) {
    ButtonScreen screen(L"BTNS", [](xfFormatModel& master) {
        master.FindField(L"PLAIN", true)->SetValue(L"Spegni", true);
    });
    struct Case {
        const wchar_t* field;
        const char* caption;
    };
    // PLAIN shows the value set above. The other three take what the data file gives them, down to
    // the fixed "No Text" for PRINTOFF.
    const Case cases[] = {
        {L"PLAIN", "Spegni"}, {L"HELP13", "Aiuto"}, {L"PRINTON", "Stampa"}, {L"PRINTOFF", "No Text"}};
    for (const Case& c : cases) {
        xfButtonControl* button = screen.Button(c.field);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(button->isVisible());
    }
}

TEST(xfButtonControl, AClickSendsItsKeyOrSetsTheKeysIndicatorAndPressesEnter) {
    struct Case {
        const wchar_t* field;
        bool indicatorBefore;
        int command;
        bool indicatorAfter;
    };
    // A function key's command is 9000 plus its number, so F13 gives 9013, and 9000 itself is
    // Enter. PRINTOFF starts with the indicator on and PRINTON with it off, so that each change
    // can be seen.
    const Case cases[] = {
        {L"HELP13", false, 9013, false}, // F1 with Shift is the screen's: F13 goes
        {L"PRINTOFF", true, 9000, false}, // no F5: indicator 05 off, Enter
        {L"PRINTON", false, 9000, true},  // no F5: indicator 05 on, Enter
        {L"PLAIN", false, 9000, false},   // no key: Enter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field, c.field + std::wcslen(c.field)));
        // A new screen for each case keeps the indicator and the pressed mark of one click out of
        // the next.
        ButtonScreen screen;
        screen.format->SetIndicator24(5, c.indicatorBefore);
        xfButtonControl* button = screen.Button(c.field);
        ASSERT_NE(button, nullptr);
        // Comparing with a one-element list also proves that the click sends no second command.
        EXPECT_EQ(screen.Click(*button), std::vector<int>{c.command});
        EXPECT_EQ(screen.format->IsIndicator24On(5), c.indicatorAfter);
        // The mouse button is already up here, so IsPressed tells that the button was clicked, not
        // that it is being held down.
        EXPECT_TRUE(button->IsPressed());
    }
}

TEST(xfButtonControl, TheWindowsAnswerStopsTheClick) {
    for (const int taken : {0, 1}) {
        ButtonScreen screen;
        ParentView parent;
        parent.takeClicks = taken;
        xfButtonControl* button = screen.Button(L"PRINTON");
        button->SetParentView(&parent);
        const std::vector<int> sent = screen.Click(*button);
        EXPECT_EQ(parent.clicked, std::vector<std::wstring>{L"PRINTON"});
        EXPECT_EQ(sent.empty(), taken == 1);
        // A taken click leaves indicator 05 off, so the window has to be asked before the
        // indicator is set. Setting it first would leave it on for a later Enter.
        EXPECT_EQ(screen.format->IsIndicator24On(5), taken == 0);
    }
}

TEST(xfButtonControl, TheMnemonicClicksOnlyInAWindowFormat) {
    struct Case {
        const wchar_t* format;
        const wchar_t* field;
        bool clicks;
    };
    for (const Case& c : {Case{L"BTNS", L"MNEMO", false}, Case{L"WINDOW", L"WSAVE", true}}) {
        ButtonScreen screen(c.format);
        // Qt matches a mnemonic only in the active window, so without this line Alt+S might reach
        // no button.
        QApplication::setActiveWindow(&screen.window);
        xfButtonControl* button = screen.Button(c.field);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("&Salva"));
        // Focus is put on the window itself first, so that finding it on the button afterwards is
        // the work of the mnemonic.
        screen.window.setFocus();
        QTest::keyClick(&screen.window, Qt::Key_S, Qt::AltModifier);
        QApplication::sendPostedEvents(&screen.window);
        // The focus moves to the button in both formats; what differs is whether a click follows.
        EXPECT_TRUE(button->hasFocus());
        EXPECT_EQ(screen.posted.commands, c.clicks ? std::vector<int>{9000} : std::vector<int>{});
    }
}

TEST(xfCheckBoxControl, StandsForTheTwoValuesOfItsField) {
    struct Case {
        const wchar_t* field;
        const wchar_t* before;
        bool checkedBefore;
        const wchar_t* after; // once clicked and stored
    };
    // ACTIVE stands for Y when checked and N when not. X is neither, so the box shows unchecked,
    // and a click then stores Y.
    const Case cases[] = {
        {L"ACTIVE", L"N", false, L"Y"}, {L"ACTIVE", L"Y", true, L"N"}, {L"ACTIVE", L"X", false, L"Y"},
        {L"NOLIST", L"", true, L" "},   {L"NOLIST", L"A", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field, c.field + std::wcslen(c.field)) + " " +
                     std::string(c.before, c.before + std::wcslen(c.before)));
        // The steps of a case are: set the field, load it into the box with DoDataExchange(0),
        // click, then store through the view with DoDataExchange(1).
        ButtonScreen screen;
        xfFieldModel* field = screen.master.FindField(c.field, true);
        field->SetValue(c.before, true);
        xfCheckBoxControl* box = screen.Box(c.field);
        ASSERT_NE(box, nullptr);
        (void)box->DoDataExchange(0);
        EXPECT_EQ(box->isChecked(), c.checkedBefore);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
        EXPECT_NE(box->isChecked(), c.checkedBefore);
        (void)screen.view.DoDataExchange(1);
        // The field is compared only after the exchange with 1, which carries the box's state back
        // into it.
        EXPECT_EQ(field->GetValue(), c.after);
    }
    // Unchecking a value that is neither of the two keeps it.
    ButtonScreen screen;
    xfFieldModel* field = screen.master.FindField(L"ACTIVE", true);
    field->SetValue(L"X", true);
    xfCheckBoxControl* box = screen.Box(L"ACTIVE");
    (void)box->DoDataExchange(0);
    // The box already shows unchecked for X, so this call changes no state, and the store that
    // follows must not turn X into N.
    box->setChecked(false);
    (void)screen.view.DoDataExchange(1);
    EXPECT_EQ(field->GetValue(), L"X");
    EXPECT_EQ(box->text(), QStringLiteral("Attivo"));
}

TEST(xfCheckBoxControl, AClickPressesEnterWhenTheFieldIsReadyForIt) {
    for (const wchar_t* name : {L"AUTO", L"ACTIVE"}) {
        ButtonScreen screen;
        xfCheckBoxControl* box = screen.Box(name);
        ASSERT_NE(box, nullptr);
        // Drops anything collected while the screen was built, so that only the click counts.
        screen.posted.commands.clear();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
        QApplication::sendPostedEvents(&screen.window);
        // AUTO is the field that is ready for Enter; ACTIVE is the counter-case, whose click must
        // send nothing.
        const bool enter = std::wstring(name) == L"AUTO";
        // Enter from a check box arrives as command 13, not as the 9000 that a push button sends,
        // so code that handles these commands has to know both.
        EXPECT_EQ(screen.posted.commands, enter ? std::vector<int>{13} : std::vector<int>{});
    }
}

} // namespace
