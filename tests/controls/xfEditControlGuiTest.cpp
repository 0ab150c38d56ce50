// The edit control over real keys and mouse: upper case unless lower case is allowed, the input length,
// Enter pressed once and the focus moved on when an "ER" field fills, blank "AB" fields, right-adjusted
// fields stored on leaving, refused values reported after the focus change, the user's thousands
// separator, the non-display echo, the calendar's date texts, reverse-image tints and a screenshot.
#include "../model/kvFormatTree.h"
#include "FieldAttributes.h"
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfDrawingAndFormatting.h"
#include "xfEditControl.h"
#include "xfFormatViewport.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

using kvtest::EnterRecorder;

// Stands in for the parent view and counts the requests to move the focus instead of moving it, so
// a test with a single edit can still see that the edit asked for the next control.
class FocusRecorder final : public xfFieldParentView {
public:
    void FocusNextControl(xfBaseViewport& /*from*/) override { ++next; }
    void FocusPreviousControl(xfBaseViewport& /*from*/) override { ++previous; }
    void EnsureVisible(xfBaseViewport& /*control*/) override {}
    void ExecuteMenuCommand(int /*id*/) override {}
    int next = 0;
    int previous = 0;
};

// Answers each message box at once with 1 and keeps its text, so a test can count the refusals
// reported to the user while an xfScopedMessageBox has it installed.
class ScriptedBox final : public xfMessageBoxHandler {
public:
    int Show(const xfMessageBoxRequest& request) override {
        texts.push_back(request.text);
        return 1;
    }
    std::vector<std::wstring> texts;
};

// A display file read into a format model, its ENTRY format shown in a viewport, and the edits
// made for its fields. The members are destroyed in reverse order of declaration, so the recorders
// go before the models that know them; the destructor therefore detaches them by hand.
struct EditScreen {
    EditScreen() {
        kvtest::DisplayFileFixture fixture("controls/data/editScreen.xml");
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        entry = master.FindContainedModel(L"ENTRY");
        master.GetActiveFormats() = {L"ENTRY"};
        entry->SetDisplayed(1);
        entry->AddObserver(&enters);
        window.resize(640, 200);
        view.SetWindow(&window);
        view.SetModel(entry);
    }
    ~EditScreen() {
        // The edits hold the address of the focus recorder and work on the field models, so they
        // go first, while all of these still exist.
        controls.clear();
        // The recorder is declared after the model and dies before it; left registered, the model
        // would keep a pointer to a destroyed observer.
        entry->RemoveObserver(&enters);
    }
    xfFieldModel* Field(const wchar_t* name) { return master.FindField(name, true); }
    // An edit for the field, at its rectangle, with the recording parent view.
    xfEditControl& Edit(const wchar_t* name, int left = 10, int top = 10) {
        // A second call for the same field makes another edit on the same model. References
        // returned earlier stay valid when the vector grows, because it holds pointers to the
        // edits and not the edits themselves.
        xfFieldModel* field = Field(name);
        field->SetPixelRect({left, top, left + 120, top + 24});
        auto edit = std::make_unique<xfEditControl>();
        EXPECT_EQ(edit->Create(field, &view), 1);
        edit->SetParentView(&focus);
        edit->CreateController();
        edit->show();
        controls.push_back(std::move(edit));
        return *controls.back();
    }

    kvtest::FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* entry = nullptr;
    QWidget window;
    xfFormatViewport view;
    EnterRecorder enters;
    FocusRecorder focus;
    std::vector<std::unique_ptr<xfEditControl>> controls;
};

// Sends the focus events straight to the edit, so leaving a field can be tested without an active
// window or a second control. The focus-in comes first, so the focus-out ends a visit as it would
// on a real screen.
void Leave(xfEditControl& edit) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&edit, &in);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&edit, &out);
}

TEST(xfEditControl, TypedTextIsUpperCasedUnlessLowerCaseIsAllowedAndStopsAtTheInputLength) {
    EditScreen screen;
    // In these tests attribute 2022 carries the field's check codes: LC here, and ER, AB, RB and
    // RZ further down.
    screen.Field(L"NOTE")->AddAttribute(std::make_unique<xfAttribute>(2022, L"LC"));
    const struct {
        const wchar_t* field;
        const char* typed;
        // CODE takes five characters, so of the eight typed in the last case the first five stay,
        // in upper case, and the rest are dropped.
        const char* shown;
    } cases[] = {{L"CODE", "abc", "ABC"}, {L"NOTE", "abc", "abc"}, {L"CODE", "abcdefgh", "ABCDE"}};
    for (const auto& c : cases) {
        xfEditControl& edit = screen.Edit(c.field);
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_TRUE(edit.IsChanged());
    }
}

TEST(xfEditControl, ACharacterTheFieldCanNeverHoldIsRefusedAsItIsTypedAndTheFieldIsNamed) {
    EditScreen screen;
    xfFieldModel* opt = screen.Field(L"OPT");
    // OPT gets a change indicator and a list of values: the second attribute allows N and U, the
    // third names indicator 45 as the one to set when the field changes.
    opt->AddAttribute(std::make_unique<xfAttribute>(2041, L"T();R(MDT);E()"));
    opt->AddAttribute(std::make_unique<xfAttribute>(2169, L"T();R(N U);E()"));
    opt->AddAttribute(std::make_unique<xfAttribute>(2016, L"T();R(45);E()"));
    // The refused key is dropped and the keys around it still count: "27x03" leaves 2703. The
    // amount keeps its sign and decimal comma and loses only the letter. In OPT the x begins
    // neither N nor U, while the u is taken as U. CODE has no such restriction and keeps both
    // characters.
    const struct {
        const wchar_t* field;
        const char* typed;
        const char* shown;
    } cases[] = {{L"DUEDATE", "27x03", "2703"}, {L"AMOUNT", "-1,5a", "-1,5"}, {L"OPT", "xu", "U"},
                 {L"CODE", "x1", "X1"}};
    for (const auto& c : cases) {
        xfEditControl& edit = screen.Edit(c.field);
        edit.setAccessibleName(QStringLiteral("Priorit\u00e0 (N/U)"));
        // Removes whatever the edit took over from the field, so that the text compared comes from
        // the typed keys alone.
        edit.clear();
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // The change counts for the host: the field's change indicator is on.
    EXPECT_EQ(screen.entry->GetIndicators().GetIndicators()[44], '1');
    // A refusal names the field by its label.
    EXPECT_EQ(screen.controls[2]->NotValidMessage(), L"Il valore del campo Priorit\u00e0 (N/U) non \u00e8 valido.");
}

TEST(xfEditControl, FillingAnAutoEnterFieldPressesEnterOnceAndMovesOn) {
    // Typing reaches the field's length of three one key at a time, pasting in a single change.
    // Either way the full field must give exactly one Enter and one move of the focus.
    for (const bool paste : {false, true}) {
        EditScreen screen;
        screen.Field(L"OPT")->AddAttribute(std::make_unique<xfAttribute>(2022, L"ER"));
        xfEditControl& edit = screen.Edit(L"OPT");
        if (paste) {
            QApplication::clipboard()->setText(QStringLiteral("xyz"));
            edit.paste();
        } else {
            QTest::keyClicks(&edit, "xy");
            // Two of three characters do not fill the field, so nothing may have been sent yet.
            EXPECT_EQ(screen.enters.enters, 0);
            QTest::keyClicks(&edit, "z");
        }
        EXPECT_EQ(edit.text(), QStringLiteral("XYZ")) << paste;
        EXPECT_EQ(screen.enters.enters, 1) << paste;
        EXPECT_EQ(screen.focus.next, 1) << paste;
    }
    EditScreen screen;
    // Without ER a full field still moves the focus on, here after the fifth character, but
    // presses no Enter.
    xfEditControl& plain = screen.Edit(L"CODE");
    QTest::keyClicks(&plain, "abcde");
    EXPECT_EQ(screen.enters.enters, 0);
    EXPECT_EQ(screen.focus.next, 1);
}

TEST(xfEditControl, ABlankAllowBlankFieldIsValidWithoutTheModel) {
    EditScreen screen;
    xfFieldModel* date = screen.Field(L"DUEDATE");
    // The field is a day-month-year date, and blanks are no date; it is the AB code added next
    // that makes them acceptable.
    date->AddAttribute(std::make_unique<xfAttribute>(2197, L"*DMY"));
    date->AddAttribute(std::make_unique<xfAttribute>(2022, L"AB"));
    xfEditControl& edit = screen.Edit(L"DUEDATE");
    edit.setText(QStringLiteral("   "));
    // Text set by the program does not count as a change, so the mark is set by hand; validation
    // then sees the blanks as if the user had entered them.
    edit.SetChanged(true);
    ScriptedBox box;
    xfScopedMessageBox scoped(box);
    EXPECT_EQ(edit.ValidateInput(), 1);
    EXPECT_TRUE(box.texts.empty());
}

TEST(xfEditControl, AValueRefusedIsKeptWithTheCursorAndCheckedAgainAtEachEnter) {
    EditScreen screen;
    // Qt gives the focus only to a widget that is visible, so the window is shown before the edit
    // asks for it.
    screen.window.show();
    // The field accepts only the listed values A and M, so ZZ is refused.
    screen.Field(L"CODE")->AddAttribute(std::make_unique<xfAttribute>(2115, L"'A' 'M'"));
    xfEditControl& edit = screen.Edit(L"CODE");
    edit.setFocus();
    QTest::keyClicks(&edit, "ZZ");
    ScriptedBox box;
    xfScopedMessageBox scoped(box);
    // The second round validates the same text without a key in between. A first refusal must not
    // settle the matter: the value is refused again and reported again, so the number of boxes
    // equals the number of rounds.
    for (std::size_t enter = 1; enter <= 2; ++enter) {
        SCOPED_TRACE(enter);
        // Refused each time, never passed on as it stands; what was typed stays, selected for typing over.
        EXPECT_EQ(edit.ValidateInput(), 0);
        EXPECT_EQ(box.texts.size(), enter);
        EXPECT_EQ(edit.text(), QStringLiteral("ZZ"));
        // With the whole text selected, the next key replaces the refused value instead of adding
        // to it.
        EXPECT_EQ(edit.selectedText(), QStringLiteral("ZZ"));
        EXPECT_TRUE(edit.IsChanged());
    }
}

TEST(xfEditControl, RightAdjustedFieldsStoreOnLeaving) {
    struct Case {
        const wchar_t* field;
        const wchar_t* check;
        int rzSetting;
        bool stored;
    };
    // RB stores on leaving even with the option at 1. RZ on the character field CODE depends on
    // the option: 0 stores, 1 does not. On the numeric AMOUNT, RZ stores although the option is 1.
    // LC has nothing to do with adjusting, so leaving the field stores nothing.
    const Case cases[] = {
        {L"CODE", L"RB", 1, true},   {L"CODE", L"RZ", 0, true},  {L"CODE", L"RZ", 1, false},
        {L"AMOUNT", L"RZ", 1, true}, {L"CODE", L"LC", 0, false},
    };
    for (const Case& c : cases) {
        za400EnvironmentControl environment;
        environment.SetOption(xfUiOption::RZAttribute, c.rzSetting);
        // The controls find the option through the global environment, so it is installed before
        // the screen is built. The inner block ends the screen while that environment is still in
        // place.
        xfSetEnvironment(&environment);
        {
            EditScreen screen;
            xfFieldModel* field = screen.Field(c.field);
            field->AddAttribute(std::make_unique<xfAttribute>(2022, c.check));
            xfEditControl& edit = screen.Edit(c.field);
            QTest::keyClicks(&edit, "12");
            Leave(edit);
            // The change mark of the model, not that of the edit, tells whether the typed 12 was
            // stored.
            EXPECT_EQ(field->IsChanged(), c.stored) << c.field << c.check << c.rzSetting;
        }
        // The environment is local to this round of the loop; the global pointer has to be cleared
        // before it goes out of scope.
        xfSetEnvironment(nullptr);
    }
}

TEST(xfEditControl, TheUsersThousandsSeparatorIsDroppedBeforeTheValueIsStored) {
    za400EnvironmentControl environment;
    // The decimal separator comes first and the thousands separator second, so 1.234,5 means one
    // thousand two hundred and thirty-four and a half.
    environment.SetUserSeparators({L',', L'.', L'/'});
    xfSetEnvironment(&environment);
    {
        EditScreen screen;
        xfEditControl& edit = screen.Edit(L"AMOUNT");
        edit.setText(QStringLiteral("1.234,5"));
        edit.SetChanged(true);
        EXPECT_EQ(edit.StoreValue(), 1);
        std::wstring plain;
        // The expected value is formatted by the field itself from the text without the separator,
        // so the comparison does not depend on how the field lays out its numbers.
        screen.Field(L"AMOUNT")->FormatPlainValue(plain, L"1234,5");
        EXPECT_EQ(screen.Field(L"AMOUNT")->GetValue(), plain);
        EXPECT_TRUE(screen.Field(L"AMOUNT")->IsChanged());
        // Storing hands the change over: the model is now marked as changed and the edit no longer
        // is.
        EXPECT_FALSE(edit.IsChanged());
    }
    xfSetEnvironment(nullptr);
}

TEST(xfEditControl, ANonDisplayedInputFieldWithItsOwnVisibilityEchoesStars) {
    EditScreen screen;
    xfEditControl& edit = screen.Edit(L"CODE");
    // With its own visibility the edit stays usable when the field is not displayed, and hides
    // what is typed instead. The model's switch shows in the echo mode after UpdateState, in both
    // directions.
    edit.SetOwnVisibility(true);
    screen.Field(L"CODE")->SetDisplayed(0);
    edit.UpdateState();
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    screen.Field(L"CODE")->SetDisplayed(1);
    edit.UpdateState();
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
}

TEST(xfEditControl, CalendarPicksGiveTheFieldsDateText) {
    // The text is day, month and year with leading zeros. A length of 6 keeps the last two digits
    // of the year, so 2031 gives 31 and 2000 gives 00; a length of 8 keeps all four.
    const struct {
        int day, month, year, length;
        const wchar_t* text;
    } cases[] = {{5, 3, 2031, 6, L"050331"},
                 {5, 3, 2031, 8, L"05032031"},
                 {1, 1, 2000, 6, L"010100"},
                 {31, 12, 1999, 6, L"311299"}};
    for (const auto& c : cases) {
        EXPECT_EQ(xfEditControl::PickedDateText(c.day, c.month, c.year, c.length, true), c.text) << c.text;
    }
    // With the last argument false the same date gives no text at all.
    EXPECT_EQ(xfEditControl::PickedDateText(5, 3, 2031, 6, false), L"");
}

TEST(xfEditControl, TheCalendarReadsTheFieldsTextOfItsWholeLengthAsADate) {
    // Two-digit years from 70 belong to the 1900s and up to 69 to the 2000s: 311270 is in 1970,
    // 010169 in 2069. No date comes from 31 February, from seven digits in a field of eight, from
    // a text with separators or from an empty one; an invalid QDate compares equal to another
    // invalid one.
    const struct {
        const wchar_t* text;
        int length;
        QDate date;
    } cases[] = {{L"050331", 6, QDate(2031, 3, 5)},   {L"311270", 6, QDate(1970, 12, 31)},
                 {L"010169", 6, QDate(2069, 1, 1)},   {L"15032031", 8, QDate(2031, 3, 15)},
                 {L"310231", 6, QDate()},             {L"5032031", 8, QDate()},
                 {L"05/03/31", 6, QDate()},           {L"", 6, QDate()}};
    for (const auto& c : cases) {
        EXPECT_EQ(xfEditControl::DateOfFieldText(c.text, c.length), c.date) << c.text;
    }
}

TEST(xfEditControl, ReverseImageTintsTheConditionColour) {
    // The numbers hold blue in the high byte and red in the low one: 0x0000FF is red, and its tint
    // 0x9FCFFF is red FF, green CF, blue 9F. The last colour has no tint of its own and ends up
    // with the background passed in.
    const std::pair<int, int> cases[] = {{0x0000FF, 0x9FCFFF}, {0x0380FC, 0xDDFFFF}, {0x359533, 0xDDFFDD},
                                         {0xFABC03, 0xFDFEDE}, {0xFF0000, 0xFFDDDD}, {0xFF00FF, 0xFFDDFF},
                                         {0x123456, 0xFFFFFF}};
    for (const auto& [colour, tint] : cases) {
        EXPECT_EQ(xfEditControl::ReverseImageBackground(colour, 0xFFFFFF), tint) << colour;
    }
}

TEST(xfEditControl, RedUnderReverseImagePaintsItsTint) {
    EditScreen screen;
    xfFieldModel* code = screen.Field(L"CODE");
    // Both attributes are added before the edit is made, because the edit takes its colours from
    // the field at that point and nothing refreshes it afterwards in this test.
    code->AddAttribute(std::make_unique<xfAttribute>(2031, L"R(RED);"));
    code->AddAttribute(std::make_unique<xfAttribute>(2041, L"R(RI);"));
    xfEditControl& edit = screen.Edit(L"CODE");
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0xFF, 0xCF, 0x9F));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0xFF, 0x00, 0x00));
    const QImage image = edit.grab().toImage();
    // The palette only says what was asked for; the pixel in the middle of the empty field shows
    // that the tint is really painted.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0xFF, 0xCF, 0x9F));
}

TEST(xfEditControl, AScreenshotOfTheFormIsSaved) {
    EditScreen screen;
    screen.Edit(L"CODE", 10, 10).setText(QStringLiteral("ABC"));
    screen.Edit(L"NOTE", 150, 10).setText(QStringLiteral("note"));
    screen.Edit(L"AMOUNT", 10, 50).setText(QStringLiteral("1.234,5"));
    screen.window.show();
    const QImage image = screen.window.grab().toImage();
    const std::filesystem::path file = kvtest::ScreenshotFile("xfEditControlForm.png");
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 200);
    // A size limit catches a file that was created but holds no picture; the content itself is not
    // compared.
    EXPECT_GT(std::filesystem::file_size(file), 500u);
}

// The entry screen with the field controls registered: its edits are made by the factory, as the views
// make them.
struct FactoryScreen {
    // The factory chooses the class of the control, so the result is null if it makes none or one
    // that is not an xfEditControl. Callers check for that before using it.
    xfEditControl* Edit(const wchar_t* name) {
        return dynamic_cast<xfEditControl*>(screen.view.CreateComponent(*Field(name)));
    }
    xfFieldModel* Field(const wchar_t* name) { return screen.master.FindField(name, true); }

    // Declared before the screen, so the controls are registered before the screen is built and
    // the registration outlives it.
    kvtest::RegisteredControls registered;
    kvtest::EditScreenOf<kvtest::FixedCellViewport> screen;
};

TEST(xfEditControl, ColoursFollowTheIndicatorsOnAndOff) {
    FactoryScreen factory;
    xfFieldModel* field = factory.Field(L"CODE");
    // T names the indicator that switches the attribute on and R what it then gives: red under 30,
    // reverse image under 31.
    field->AddAttribute(std::make_unique<xfAttribute>(2031, L"T(30);R(RED);"));
    field->AddAttribute(std::make_unique<xfAttribute>(2041, L"T(31);R(RI);"));
    field->SetValue(L"ABC", false);
    xfEditControl* edit = factory.Edit(L"CODE");
    ASSERT_NE(edit, nullptr);
    factory.screen.window.show();
    const za400EnvironmentControl& environment = *xfGetEnvironment();
    // The field's own colours are asked of the model before the loop switches an indicator, so the
    // test holds for whatever colours the environment gives.
    const QColor ownText = xfToQColor(static_cast<xfColorRef>(field->GetTextColour(environment)));
    const QColor ownBase = xfToQColor(static_cast<xfColorRef>(field->GetBackgroundColour(environment)));
    const QColor red(255, 0, 0), redTint(0xFF, 0xCF, 0x9F), black(0, 0, 0), green(0, 255, 0);
    // Indicator 30 gives the colour RED, 31 reverse image; every answer may turn either on or off.
    const struct {
        bool colour, reverse;
        QColor text, base;
    } steps[] = {
        {true, true, red, redTint},  {false, false, ownText, ownBase}, {true, false, red, ownBase},
        {false, true, black, green}, {false, false, ownText, ownBase}, {false, true, black, green},
        {true, true, red, redTint},  {false, true, black, green},      {false, false, ownText, ownBase},
    };
    xfInd99Model& indicators = factory.screen.entry->GetIndicators();
    for (const auto& s : steps) {
        indicators.SetIndicator(30, s.colour);
        indicators.SetIndicator(31, s.reverse);
        // Setting an indicator changes only the model; this exchange brings the new state to the
        // edit.
        factory.screen.view.DoDataExchange(0);
        // Compared by name, so that a failure reads as colours.
        EXPECT_EQ(edit->palette().color(QPalette::Text).name(), s.text.name()) << s.colour << s.reverse;
        EXPECT_EQ(edit->palette().color(QPalette::Base).name(), s.base.name()) << s.colour << s.reverse;
        const QImage image = edit->grab().toImage();
        // Six pixels from the right edge lies beyond the three letters of the value, so the pixel
        // is background and not text.
        EXPECT_EQ(image.pixelColor(image.width() - 6, image.height() / 2).name(), s.base.name())
            << s.colour << s.reverse;
    }
}

TEST(xfEditControl, AReverseImageFieldWithoutColourIsPaintedInItsAttributeColours) {
    FactoryScreen factory;
    // CODE has reverse image but no colour attribute, so it takes the fixed black on green. HI on
    // NOTE gives blue text, and OPT, with no attribute added, keeps the background of its model
    // for comparison.
    factory.Field(L"CODE")->AddAttribute(std::make_unique<xfAttribute>(2041, L"R(RI);"));
    factory.Field(L"NOTE")->AddAttribute(std::make_unique<xfAttribute>(2041, L"R(HI);"));
    factory.Field(L"CODE")->SetValue(L"RI", false);
    factory.Field(L"NOTE")->SetValue(L"HI", false);
    factory.Field(L"OPT")->SetValue(L"--", false);
    xfEditControl* reverse = factory.Edit(L"CODE");
    xfEditControl* high = factory.Edit(L"NOTE");
    xfEditControl* plain = factory.Edit(L"OPT");
    ASSERT_NE(reverse, nullptr);
    ASSERT_NE(high, nullptr);
    ASSERT_NE(plain, nullptr);
    factory.screen.window.show();
    EXPECT_EQ(reverse->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_EQ(reverse->palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(high->palette().color(QPalette::Text), QColor(0, 0, 255));
    const za400EnvironmentControl& environment = *xfGetEnvironment();
    xfFieldModel* opt = factory.Field(L"OPT");
    EXPECT_EQ(plain->palette().color(QPalette::Base),
              xfToQColor(static_cast<xfColorRef>(opt->GetBackgroundColour(environment))));
    const QImage field = reverse->grab().toImage();
    EXPECT_EQ(field.pixelColor(field.width() - 6, field.height() / 2), QColor(0, 255, 0));
    const QImage image = factory.screen.window.grab().toImage();
    const std::filesystem::path file = kvtest::ScreenshotFile("xfEditControlAttributes.png");
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

TEST(xfEditControl, TextDroppedByAnotherProgramIsRefused) {
    FactoryScreen factory;
    // With lower case allowed, the letters of the dropped text would be acceptable to the field,
    // so its origin is what gets it refused.
    factory.Field(L"NOTE")->AddAttribute(std::make_unique<xfAttribute>(2022, L"LC"));
    xfEditControl* edit = factory.Edit(L"NOTE");
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("abc"));
    factory.screen.window.show();
    // No drag of this program is running: the text comes from elsewhere.
    QMimeData data;
    data.setText(QStringLiteral("rm -rf"));
    const QPoint at = edit->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &move);
    EXPECT_FALSE(move.isAccepted());
    // In a real drag Qt sends no drop after a refused enter and move. It is sent here all the
    // same, so the drop handler has to refuse the text by itself.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &drop);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    // A refused drop must also leave no change mark, or the old text would count as new input.
    EXPECT_FALSE(edit->IsChanged());
}

} // namespace
