// The date field of keyword 2197, made by the format view's factory: a mask of the format with the
// separator keyword 2198 names, the "*BLANK" value of keyword 2199 shown as an empty mask and stored when
// the user empties it, a refused date caught at the next submit (not on leaving), the calendar opened on
// the field's date or today, a pick filling the field (a close without one changing nothing), and the
// date field's shorter menu.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfDateMaskControl.h"
#include "xfFieldModel.h"
#include "xfMaskEdit.h"
#include "xfMenuItems.h"
#include "xfMessageBox.h"
#include "xfMessageBoxDialog.h"
#include "xfPopupCalendar.h"

#include <QCalendarWidget>
#include <QDate>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

struct DateScreen : kvtest::EditScreenOf<kvtest::FixedCellViewport> {
    // Keywords and values are set before CreateComponents, so each mask is built from its final
    // format, separator and blank value.
    DateScreen() : EditScreenOf("controls/data/dateScreen.xml") {
        master.GetActiveFormats() = {L"ENTRY"};
        Keyword(L"DUE", 2197, L"R(*EUR);");
        Keyword(L"DUE", 2198, L"R('/');");
        Keyword(L"BORN", 2197, L"R(*DMY);");
        Keyword(L"BORN", 2199, L"R(*BLANK '00000000');");
        Keyword(L"SHIP", 2197, L"R(*ISO);");
        // Stored with the dots of *EUR although keyword 2198 asks for slashes on the screen; the
        // tests rely on that difference.
        master.FindField(L"DUE", true)->SetValue(L"31.12.2024", true);
        master.FindField(L"BORN", true)->SetValue(L"00000000", true);
        view.CreateComponents();
        view.CreateController();
        window.show();
    }
    // Runs before any member is destroyed, so the controls go while the registration and the
    // message boxes still exist.
    ~DateScreen() { view.DestroyComponents(); }
    void Keyword(const wchar_t* name, int id, const wchar_t* text) {
        (void)master.FindField(name, true)->AddAttribute(std::make_unique<xfAttribute>(id, text));
    }
    // Null if no direct component shows the field or its control is of another class.
    xfDateMaskControl* Date(const wchar_t* name) {
        for (const auto& component : view.GetComponents()) {
            if (component->GetModel() == master.FindField(name, true)) {
                return dynamic_cast<xfDateMaskControl*>(component.get());
            }
        }
        return nullptr;
    }
    void Type(xfDateMaskControl* date, const char* keys) {
        date->setFocus();
        // Typing starts at the first position wherever the focus change left the cursor.
        date->setCursorPosition(0);
        QTest::keyClicks(date, keys);
    }

    kvtest::RegisteredControls registered;
    xfScriptedMessageBox boxes;
    // Must follow `boxes`, which it refers to: members are built in this order and destroyed in
    // reverse.
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST(xfDateMaskControl, ShowsTheDateWithItsSeparatorAndStoresItWithTheStandardOne) {
    DateScreen screen;
    xfDateMaskControl* due = screen.Date(L"DUE");
    xfDateMaskControl* ship = screen.Date(L"SHIP");
    ASSERT_NE(due, nullptr);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(xfMaskWholeText(*due), L"31/12/2024");
    // A field without a value keeps its separators and shows blanks for the digits, four for the
    // year of *ISO.
    EXPECT_EQ(xfMaskWholeText(*ship), L"    -  -  ");
    screen.window.resize(420, 60);
    screen.window.grab(QRect(0, 0, 420, 40)).save(kvtest::ScreenshotPath("dateMask.png"));

    // Only digits are typed; the mask steps over its separators, so 01022025 reads 01/02/2025 on
    // the screen and is stored as 01.02.2025.
    screen.Type(due, "01022025");
    screen.Type(ship, "20250315");
    (void)screen.view.DoDataExchange(1);
    EXPECT_EQ(screen.master.FindField(L"DUE", true)->GetValue(), L"01.02.2025");
    EXPECT_EQ(screen.master.FindField(L"SHIP", true)->GetValue(), L"2025-03-15");
}

TEST(xfDateMaskControl, TheBlankValueShowsAnEmptyMaskAndIsStoredWhenTheUserEmptiesTheDate) {
    DateScreen screen;
    xfDateMaskControl* born = screen.Date(L"BORN");
    ASSERT_NE(born, nullptr);
    // The stored zeros are the *BLANK value, so they appear as an empty mask and not as 00/00/00.
    EXPECT_EQ(xfMaskWholeText(*born), L"  /  /  ");

    screen.Type(born, "311299");
    (void)screen.view.DoDataExchange(1);
    xfFieldModel* field = screen.master.FindField(L"BORN", true);
    EXPECT_EQ(field->GetValue(), L"31/12/99");

    born->selectAll();
    QTest::keyClick(born, Qt::Key_Delete);
    (void)screen.view.DoDataExchange(1);
    // An emptied date is written back as the value keyword 2199 names, not as blanks or bare
    // separators.
    EXPECT_EQ(field->GetValue(), L"00000000");
}

TEST(xfDateMaskControl, ARefusedDateIsCaughtAtTheNextSubmitNotOnLeaving) {
    DateScreen screen;
    xfDateMaskControl* ship = screen.Date(L"SHIP");
    xfDateMaskControl* due = screen.Date(L"DUE");
    ASSERT_NE(ship, nullptr);
    // Read as year 2024, month 13, day 45, which is complete but no date.
    screen.Type(ship, "20241345");
    // Moving the focus is the leaving under test; the scripted boxes would have recorded a
    // message.
    due->setFocus();
    EXPECT_TRUE(screen.boxes.Shown().empty());

    // The refusal is the program's message dialog, not an error box.
    std::vector<std::wstring> shown;
    // Answers OK without a user and collects the text. It is removed right after the submit
    // because it refers to the local `shown`.
    xfMessageBoxDialog::SetRunner([&shown](xfMessageBoxDialog& dialog) {
        shown.push_back(dialog.GetMessageText());
        return static_cast<int>(xfBaseDialog::kIdOk);
    });
    EXPECT_EQ(screen.view.ValidateInput(), 0);
    xfMessageBoxDialog::SetRunner(nullptr);
    EXPECT_TRUE(screen.boxes.Shown().empty());
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_FALSE(shown.front().empty());
    // Only the two separators are left, so the refused digits are gone from the field.
    EXPECT_EQ(xfMaskDataText(*ship), L"--");
}

TEST(xfDateMaskControl, TheCalendarOpensOnTheFieldsDateElseTodayAndAPickFillsTheField) {
    const kvtest::ClockAtNoon today(2026, 12, 15);
    DateScreen screen;
    xfDateMaskControl* due = screen.Date(L"DUE");
    xfDateMaskControl* born = screen.Date(L"BORN");
    ASSERT_NE(due, nullptr);
    ASSERT_NE(born, nullptr);

    struct Case {
        xfDateMaskControl* date;
        int day, month, year;
    };
    // DUE holds a date; BORN holds its blank value, which counts as no date and opens on the fixed
    // today.
    for (const Case& c : {Case{due, 31, 12, 2024}, Case{born, 15, 12, 2026}}) {
        c.date->ShowCalendar();
        EXPECT_EQ(c.date->GetCalendarDay(), c.day);
        EXPECT_EQ(c.date->GetCalendarMonth(), c.month);
        EXPECT_EQ(c.date->GetCalendarYear(), c.year);
    }

    int first = 0;
    int last = 0;
    // With a two-digit year the calendar covers exactly 100 years, so each pair of digits stands
    // for one year: 40 is 1940, 39 is 2039.
    born->GetCalendarYears(first, last);
    EXPECT_EQ(first, 1940);
    EXPECT_EQ(last, 2039);
    due->GetCalendarYears(first, last);
    // `first` still held 1940 from the call before, so the 0 expected for the four-digit year must
    // have been written by this one.
    EXPECT_EQ(first, 0);

    // The shared calendar opened on the field's date, and a day picked in it fills the field.
    due->ShowCalendar();
    ASSERT_NE(due->GetCalendar(), nullptr);
    // The outer GetCalendar gives the popup, the inner one the Qt calendar widget inside it.
    EXPECT_EQ(due->GetCalendar()->GetCalendar()->selectedDate(), QDate(2024, 12, 31));
    due->GetCalendar()->grab().save(kvtest::ScreenshotPath("dateMaskCalendar.png"));
    due->GetCalendar()->Pick(QDate(2025, 1, 2));
    EXPECT_EQ(xfMaskWholeText(*due), L"02/01/2025");
    born->ShowCalendar();
    ASSERT_NE(born->GetCalendar(), nullptr);
    // The limit in the widget is the last day of the last year that GetCalendarYears gave for
    // BORN.
    EXPECT_EQ(born->GetCalendar()->GetCalendar()->maximumDate(), QDate(2039, 12, 31));
    born->GetCalendar()->close();

    // A close without a pick leaves the field as it was.
    xfFieldModel* bornField = screen.master.FindField(L"BORN", true);
    // Cleared so that the check after the close sees only what the close did.
    bornField->SetChanged(false);
    born->OnDatePicked(1, 1, 2000, false);
    EXPECT_EQ(xfMaskWholeText(*born), L"  /  /  ");
    EXPECT_FALSE(bornField->IsChanged());

    born->OnDatePicked(1, 1, 2000, true);
    EXPECT_EQ(xfMaskWholeText(*born), L"01/01/00");
    EXPECT_EQ(bornField->GetValue(), L"01/01/00");
    due->OnDatePicked(5, 3, 2025, true);
    EXPECT_EQ(xfMaskWholeText(*due), L"05/03/2025");
    // The pick reaches the model at once, without a data exchange, and again with dots in place of
    // the slashes shown.
    EXPECT_EQ(screen.master.FindField(L"DUE", true)->GetValue(), L"05.03.2025");
}

TEST(xfDateMaskControl, TheMenuOffersTheCalendarServicesPropertiesAndHelpOnly) {
    DateScreen screen;
    xfDateMaskControl* due = screen.Date(L"DUE");
    ASSERT_NE(due, nullptr);
    xfMenuItems menu;
    due->BuildContextMenu(menu);
    std::vector<int> ids;
    for (const auto& item : menu.GetChildren()) {
        ids.push_back(item->GetId());
    }
    // Without commands, links or help topics: calendar, separator, properties, help.
    ASSERT_EQ(ids.size(), 4U);
    EXPECT_EQ(ids[0], 9039);
    EXPECT_TRUE(menu.GetChildren()[1]->IsSeparator());
    EXPECT_EQ(ids[2], 9041);
    EXPECT_EQ(ids[3], 9207);
}

} // namespace
