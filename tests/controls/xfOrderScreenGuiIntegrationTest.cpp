// The demo's order screen against the simulated gateway: F6 on the entry screen shows KVORDER, whose date
// (shown empty for its *BLANK value) is picked in the popup calendar, whose amount is typed into its edit
// word, whose notes box takes free text and whose agent code, under the session's KVENCS option, is typed
// over its prompts; Enter posts the date with the standard separators, the amount as its edited text, the
// notes and the code without prompts, and the host shows the entry screen again, as F12 does.
// A date refused at the submit is reported in the program's message dialog and sends nothing; a priority
// outside its list is refused with 57466; the shipping date, held by the host in year-month-day digits, is
// shown, picked and posted through its date conversion; the masked fields take their condition colour.
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfCsEditCtrl.h"
#include "FieldDates.h"
#include "xfDoc.h"
#include "xfDrawingAndFormatting.h"
#include "xfEditControl.h"
#include "xfFormatModel.h"
#include "xfMessageBoxDialog.h"
#include "xfDateMaskControl.h"
#include "xfEditMaskControl.h"
#include "xfFieldModel.h"
#include "xfFormView.h"
#include "xfMaskEdit.h"
#include "xfMultilineEditControl.h"
#include "xfPopupCalendar.h"
#include "xfText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class OrderScreen : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        // The user reads dates day first.
        userDateOrder = xfGetUserDateOrder();
        xfSetUserDateOrder(kDateOrderDayMonthYear);
        // The demo's session DEMO01 is configured with KVENCS "Y".
        env->GetSessionConfig().KVENCS = 1;
        StartGateway("");
        view = OpenEntryScreen();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(PressOn(L"CUSTNO", Qt::Key_F6), "36");
        ASSERT_TRUE(Shown(L"DELDT"));
        EXPECT_FALSE(Shown(L"CUSTNO"));
    }
    // The key pressed on the named field; the function key the one request it made sent, "<none>" when
    // it made none.
    std::string PressOn(const wchar_t* name, Qt::Key key) {
        QWidget* widget = Field(name);
        if (widget == nullptr) {
            return "<no field>";
        }
        const std::size_t before = Requests("PROCEED").size();
        widget->setFocus();
        QTest::keyClick(widget, key);
        QApplication::processEvents();
        const std::vector<kvtest::Json> sent = Requests("PROCEED");
        return sent.size() == before + 1 ? kvtest::RequestHead(sent.back(), "DSPAID") : "<none>";
    }
    QWidget* Field(const wchar_t* name) const { return kvtest::FieldWidgetOf(view->GetCanvas(), name); }
    bool Shown(const wchar_t* name) const {
        const QWidget* widget = Field(name);
        return widget != nullptr && widget->isVisible();
    }
    // The main frame, with the popup drawn where it stands on the screen when one is given.
    void SaveShot(const std::string& name, QWidget* popup = nullptr) const {
        QPixmap shot = host->window.grab();
        if (popup != nullptr) {
            QPainter painter(&shot);
            painter.drawPixmap(host->window.mapFromGlobal(popup->pos()), popup->grab());
        }
        const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
        fs::create_directories(folder);
        ASSERT_TRUE(shot.save(QString::fromStdString((folder / name).string()), "PNG"));
    }

    void TearDown() override {
        xfMessageBoxDialog::SetRunner(nullptr);
        GatewaySessionTest::TearDown();
        xfSetUserDateOrder(userDateOrder);
    }
    xfFieldModel* Model(const wchar_t* name) const {
        return view->GetDocument().GetRootFormat()->FindField(name, true);
    }
    // What the message dialogs showed: each is shown for real, its text read, and closed with OK.
    void ScriptMessageDialogs() {
        dialogs.clear();
        xfMessageBoxDialog::SetRunner([this](xfMessageBoxDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            const auto* text = dynamic_cast<QLabel*>(dialog.GetDlgItem(xfMessageBoxDialog::kMessageId));
            dialogs.push_back(text != nullptr ? text->text().toStdWString() : L"<no text>");
            dialogTitles.push_back(dialog.windowTitle().toStdWString());
            dialog.done(xfBaseDialog::kIdOk);
            return static_cast<int>(xfBaseDialog::kIdOk);
        });
    }

    xfFormView* view = nullptr;
    int userDateOrder = -1;
    std::vector<std::wstring> dialogs;
    std::vector<std::wstring> dialogTitles;
};

TEST_F(OrderScreen, TheFourKindsAreTypedAndPickedAndEnterPostsTheirHostTexts) {
    auto* date = dynamic_cast<xfDateMaskControl*>(Field(L"DELDT"));
    auto* amount = dynamic_cast<xfEditMaskControl*>(Field(L"AMOUNT"));
    auto* notes = dynamic_cast<xfMultilineEditControl*>(Field(L"NOTES"));
    auto* code = dynamic_cast<xfCsEditCtrl*>(Field(L"CODE"));
    ASSERT_NE(date, nullptr);
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(notes, nullptr);
    ASSERT_NE(code, nullptr);
    // The host's *BLANK date shows an empty mask; the code shows its prompts.
    EXPECT_EQ(xfMaskWholeText(*date), L"  /  /    ");
    EXPECT_EQ(xfMaskWholeText(*code), L".....");

    // The calendar, opened with Alt+D on the empty date, picks a day with the keys.
    date->setFocus();
    QApplication::processEvents();
    QTest::keyClick(date, Qt::Key_D, Qt::AltModifier);
    xfPopupCalendar* calendar = date->GetCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    calendar->GetCalendar()->setSelectedDate(QDate(2027, 3, 14));
    SaveShot("popupCalendar.png", calendar);
    auto* days = calendar->GetCalendar()->findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(date->GetCalendar(), nullptr);
    EXPECT_EQ(xfMaskWholeText(*date), L"15/03/2027");

    // The amount's edit word is the template: its separator is the user's thousands separator.
    xfFieldModel* amountField = view->GetDocument().GetRootFormat()->FindField(L"AMOUNT", true);
    ASSERT_NE(amountField, nullptr);
    const std::wstring word = amountField->GetEditWord();
    ASSERT_EQ(word.size(), 7u);
    const std::wstring edited = std::wstring(L"012") + word[3] + L"500";
    amount->setFocus();
    amount->setCursorPosition(0);
    QTest::keyClicks(amount, "012500");
    EXPECT_EQ(xfMaskWholeText(*amount), edited);

    notes->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(notes, "consegna entro venerdi");
    EXPECT_EQ(notes->toPlainText().toStdString(), "CONSEGNA ENTRO VENERDI");

    code->setFocus();
    code->setCursorPosition(0);
    QTest::keyClicks(code, "ab1");
    EXPECT_EQ(xfMaskWholeText(*code), L"AB1..");
    SaveShot("orderScreen.png");

    ASSERT_EQ(PressOn(L"CODE", Qt::Key_Return), "F1");
    const kvtest::Json sent = Requests("PROCEED").back();
    EXPECT_EQ(kvtest::RequestHead(sent, "MSTFMTN"), "KVORDER");
    EXPECT_EQ(Posted("DELDT"), "15.03.2027") << sent["body"].text;
    EXPECT_EQ(xfFromUtf8(Posted("AMOUNT")), edited);
    EXPECT_EQ(Posted("NOTES"), "CONSEGNA ENTRO VENERDI");
    EXPECT_EQ(Posted("CODE"), "AB1");
    EXPECT_TRUE(boxes.Shown().empty());
    // The host answers with the entry screen.
    EXPECT_TRUE(Shown(L"CUSTNO"));
    EXPECT_FALSE(Shown(L"DELDT"));
}

TEST_F(OrderScreen, F12ReturnsToTheEntryScreen) {
    ASSERT_EQ(PressOn(L"CODE", Qt::Key_F12), "3C");
    EXPECT_EQ(kvtest::RequestHead(Requests("PROCEED").back(), "MSTFMTN"), "KVORDER");
    EXPECT_TRUE(Shown(L"CUSTNO"));
    EXPECT_FALSE(Shown(L"CODE"));
}

TEST_F(OrderScreen, ADateRefusedAtTheSubmitIsReportedInTheMessageDialogAndNothingIsSent) {
    ScriptMessageDialogs();
    auto* date = dynamic_cast<xfDateMaskControl*>(Field(L"DELDT"));
    ASSERT_NE(date, nullptr);
    date->setFocus();
    date->setCursorPosition(0);
    // The 31st of February: leaving the field does not check it, the submit does.
    QTest::keyClicks(date, "31022027");
    Field(L"CODE")->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.empty());
    const std::size_t sent = Requests("PROCEED").size();

    EXPECT_EQ(PressOn(L"DELDT", Qt::Key_Return), "<none>");
    EXPECT_EQ(Requests("PROCEED").size(), sent);
    std::wstring expected;
    // The box names the field by its label, as the screen shows it.
    (void)Model(L"DELDT")->GetValidationMessage(kKeywordDateFormat, expected, L"Data consegna");
    EXPECT_EQ(expected, L"Il valore del campo Data consegna non \u00e8 una data consentita.");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dialogs, std::vector<std::wstring>{expected});
    EXPECT_EQ(dialogTitles, std::vector<std::wstring>{L"Kestrav400 Message Box"});
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(xfMaskWholeText(*date), L"  /  /    ");
    // The focus is back on the date once the dialog has given the activation back to the main window.
    EXPECT_EQ(date->window()->focusWidget(), date);
    EXPECT_TRUE(Shown(L"DELDT"));
}

TEST_F(OrderScreen, APriorityOutsideItsListIsRefusedAsTypedAndAtTheSubmitWith57466) {
    auto* priority = dynamic_cast<xfCsEditCtrl*>(Field(L"PRIO"));
    ASSERT_NE(priority, nullptr);
    EXPECT_TRUE(priority->IsListChecked());
    EXPECT_EQ(xfMaskWholeText(*priority), L"N");
    priority->setFocus();
    priority->setCursorPosition(0);
    // Typed, a character outside the list is refused at once.
    QTest::keyClicks(priority, "x");
    EXPECT_EQ(xfMaskWholeText(*priority), L"N");
    EXPECT_TRUE(boxes.ShownIds().empty());
    // One that got there otherwise is refused at the submit, the field named by its label.
    priority->setText(QStringLiteral("X"));
    const std::size_t sent = Requests("PROCEED").size();

    EXPECT_EQ(PressOn(L"PRIO", Qt::Key_Return), "<none>");
    EXPECT_EQ(Requests("PROCEED").size(), sent);
    ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{57466});
    EXPECT_EQ(boxes.Shown().front().text, L"Il valore del campo Priorit\u00e0 (N/U) non \u00e8 valido.");
    EXPECT_EQ(QApplication::focusWidget(), priority);

    // A value of the list goes.
    priority->setCursorPosition(0);
    QTest::keyClicks(priority, "u");
    ASSERT_EQ(PressOn(L"PRIO", Qt::Key_Return), "F1");
    EXPECT_EQ(Posted("PRIO"), "U");
    EXPECT_EQ(boxes.Shown().size(), 1U);
}

TEST_F(OrderScreen, TheShippingDateIsShownPickedAndPostedThroughItsDateConversion) {
    auto* ship = dynamic_cast<xfEditControl*>(Field(L"SHIPDT"));
    ASSERT_NE(ship, nullptr);
    // The host's 270315 (year, month, day) in the user's order.
    EXPECT_EQ(ship->text().toStdString(), "15/03/2027");

    ship->setFocus();
    QApplication::processEvents();
    QTest::keyClick(ship, Qt::Key_D, Qt::AltModifier);
    xfPopupCalendar* calendar = ship->GetCalendar();
    ASSERT_NE(calendar, nullptr);
    QCalendarWidget* month = calendar->GetCalendar();
    EXPECT_EQ(month->selectedDate(), QDate(2027, 3, 15));
    // Two digits of the year hold the host's window of years only.
    EXPECT_EQ(month->minimumDate(), QDate(1940, 1, 1));
    EXPECT_EQ(month->maximumDate(), QDate(2039, 12, 31));
    // Closed without a pick: nothing changes.
    auto* days = month->findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(ship->GetCalendar(), nullptr);
    EXPECT_EQ(ship->text().toStdString(), "15/03/2027");

    QTest::keyClick(ship, Qt::Key_D, Qt::AltModifier);
    ASSERT_NE(ship->GetCalendar(), nullptr);
    ship->GetCalendar()->Pick(QDate(2031, 4, 2));
    QApplication::processEvents();
    EXPECT_EQ(ship->text().toStdString(), "02/04/2031");

    ASSERT_EQ(PressOn(L"SHIPDT", Qt::Key_Return), "F1");
    EXPECT_EQ(Posted("SHIPDT"), "310402");
}

TEST_F(OrderScreen, TheMaskedFieldsShowTheirConditionColour) {
    xfFieldModel* date = Model(L"DELDT");
    ASSERT_NE(date, nullptr);
    auto* format = dynamic_cast<xfFormatModel*>(date->GetOwner());
    ASSERT_NE(format, nullptr);
    const QColor red(255, 0, 0);
    for (const bool on : {true, false}) {
        // Indicator 40 gives the three masked fields the colour RED.
        format->GetIndicators().SetIndicator(40, on);
        (void)view->GetCanvas().DoDataExchange(0);
        for (const wchar_t* name : {L"DELDT", L"AMOUNT", L"CODE"}) {
            QWidget* field = Field(name);
            ASSERT_NE(field, nullptr);
            const QColor own = xfToQColor(static_cast<xfColorRef>(Model(name)->GetTextColour(*env)));
            EXPECT_EQ(field->palette().color(QPalette::Text).name(), (on ? red : own).name())
                << xfToUtf8(name) << on;
        }
        if (on) {
            SaveShot("orderScreenColours.png");
        }
    }
}

} // namespace
