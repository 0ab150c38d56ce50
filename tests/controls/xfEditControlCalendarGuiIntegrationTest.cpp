// The date fields' calendar in a session against the simulated gateway: Alt+D on a numeric field of length
// 8 opens the calendar over the field on the field's date, a day chosen with the keys is shown, stored and
// posted with Enter; Escape closes it without changing anything; a 6-digit field offers only the years its
// two digits can hold and stores 1 January 2000 as 010100. A screenshot of the open calendar is kept.
#include "kvNotesSession.h"
#include "xfDoc.h"
#include "xfEditControl.h"
#include "xfFieldModel.h"
#include "xfPopupCalendar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class CalendarSession : public kvtest::NotesSession {
protected:
    xfEditControl* DateField(const wchar_t* name) const {
        return dynamic_cast<xfEditControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), name));
    }
    // Alt+D on the focused field; the calendar it opened.
    static xfPopupCalendar* OpenCalendar(xfEditControl& field) {
        field.setFocus();
        QApplication::processEvents();
        QTest::keyClick(&field, Qt::Key_D, Qt::AltModifier);
        return field.GetCalendar();
    }
    static QAbstractItemView* Days(xfPopupCalendar& calendar) {
        return calendar.GetCalendar()->findChild<QAbstractItemView*>();
    }
    // The main frame with the calendar drawn where it stands on the screen.
    void SaveShot(const xfPopupCalendar& calendar, const std::string& name) const {
        QPixmap shot = host->window.grab();
        {
            QPainter painter(&shot);
            painter.drawPixmap(host->window.mapFromGlobal(calendar.pos()),
                               const_cast<xfPopupCalendar&>(calendar).grab());
        }
        const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
        fs::create_directories(folder);
        ASSERT_TRUE(shot.save(QString::fromStdString((folder / name).string()), "PNG"));
        EXPECT_GT(fs::file_size(folder / name), 1000u);
    }
};

TEST_F(CalendarSession, AltDOpensTheCalendarOnTheFieldsDateAndTheChosenDayIsStoredAndPosted) {
    xfEditControl* date = DateField(L"DELDT");
    ASSERT_NE(date, nullptr);
    ASSERT_EQ(date->text().toStdString(), "15032031");
    xfPopupCalendar* calendar = OpenCalendar(*date);
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_TRUE(calendar->windowFlags().testFlag(Qt::Popup));
    // Over the field (the platform may put its frame around the popup).
    EXPECT_LE((calendar->pos() - date->mapToGlobal(QPoint(0, 0))).manhattanLength(), 4);
    EXPECT_EQ(calendar->GetCalendar()->selectedDate(), QDate(2031, 3, 15));
    // Eight digits hold any year.
    EXPECT_LT(calendar->GetCalendar()->minimumDate().year(), 1900);
    SaveShot(*calendar, "calendar.png");

    QAbstractItemView* days = Days(*calendar);
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(date->GetCalendar(), nullptr);
    EXPECT_EQ(date->text().toStdString(), "16032031");
    EXPECT_FALSE(date->IsChanged()) << "the pick is stored at once";
    xfFieldModel* field = view->GetDocument().GetRootFormat()->FindField(L"DELDT", true);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->IsChanged(), 1);

    date->setFocus();
    QTest::keyClick(date, Qt::Key_Return);
    ASSERT_EQ(Requests("PROCEED").size(), 1u);
    EXPECT_EQ(Posted("DELDT"), "16032031") << Requests("PROCEED").back()["body"].text;
}

TEST_F(CalendarSession, ClosingTheCalendarWithoutAPickChangesNothing) {
    xfEditControl* date = DateField(L"DELDT");
    ASSERT_NE(date, nullptr);
    xfPopupCalendar* calendar = OpenCalendar(*date);
    ASSERT_NE(calendar, nullptr);
    QAbstractItemView* days = Days(*calendar);
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(date->GetCalendar(), nullptr);
    EXPECT_EQ(date->text().toStdString(), "15032031");
    EXPECT_FALSE(date->IsChanged());
    // The field validates on leaving again once the calendar has gone and the desktop gave the activation
    // back to the main frame.
    host->window.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), date);
    EXPECT_TRUE(date->IsValidatingOnLeave());
}

TEST_F(CalendarSession, ASixDigitFieldOffersOnlyTheYearsOfItsTwoDigitsAndStoresTheYear2000As00) {
    xfEditControl* date = DateField(L"SHIPDT");
    ASSERT_NE(date, nullptr);
    xfPopupCalendar* calendar = OpenCalendar(*date);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->GetCalendar()->minimumDate(), QDate(1940, 1, 1));
    EXPECT_EQ(calendar->GetCalendar()->maximumDate(), QDate(2039, 12, 31));
    // No date in the field: the calendar opens on today.
    EXPECT_EQ(calendar->GetCalendar()->selectedDate(), QDate::currentDate());
    calendar->Pick(QDate(2000, 1, 1));
    QApplication::processEvents();
    // Day 01, month 01, year 00, as the field shows and posts its numbers.
    EXPECT_EQ(date->text().trimmed().toStdString(), "10100");
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(Posted("SHIPDT"), "10100");
    // A field that is no date of 6 or 8 digits opens no calendar.
    xfEditControl* number = dynamic_cast<xfEditControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"ORDNO"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(OpenCalendar(*number), nullptr);
}

} // namespace
