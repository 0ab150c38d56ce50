// The demo's order screen against the simulated gateway: F6 on the entry screen shows KVORDER, whose date
// (shown empty for its *BLANK value) is picked in the popup calendar, whose amount is typed into its edit
// word, whose notes box takes free text and whose agent code, under the session's KVENCS option, is typed
// over its prompts; Enter posts the date with the standard separators, the amount as its edited text, the
// notes and the code without prompts, and the host shows the entry screen again, as F12 does.
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfCsEditCtrl.h"
#include "xfDoc.h"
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

    xfFormView* view = nullptr;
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

} // namespace
