// The demo's preferences screen against the simulated gateway: F7 on the entry screen shows KVPREFS, with a
// single-choice payment terms combo and a multiple-choice categories combo (codes of 2 in fixed slots), both
// listed by hidden fields of the answer, and a "Stato" field with a value list that shows in its place on
// focus. Enter sends the terms code, the categories packed as the combo writes them and Stato's value;
// F12 goes back to the entry screen.
#include "../view/kvControllerDoubles.h"
#include "../view/kvGatewaySessionFixture.h"
#include "kvGatewayLog.h"
#include "xfEditControl.h"
#include "xfExtendedComboBox.h"
#include "xfExtendedComboEdit.h"
#include "xfFormView.h"
#include "xfSubEditCBControl.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace {

class PreferencesScreen : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        StartGateway("");
    }
    // The preferences screen, reached by F7 from the entry screen; nullptr when it did not show.
    xfFormView* OpenPreferences() { return OpenFromEntryScreen(Qt::Key_F7); }
    // The session window with an open drop-down painted where it lies on the screen.
    static void SaveShot(QWidget& window, QWidget* popup, const char* name) {
        QPixmap shot = window.grab();
        if (popup != nullptr && popup->isVisible()) {
            QPainter painter(&shot);
            painter.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        shot.save(kvtest::ScreenshotPath(name));
    }
    static void ClickRow(xfExtendedComboBox& list, int row) {
        QListView* rows = list.GetList();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(row, 0)).center());
    }
};

TEST_F(PreferencesScreen, TheCombosAndTheValueListSendWhatWasChosenWithEnter) {
    xfFormView* view = OpenPreferences();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(Requests("PROCEED").empty());
    EXPECT_EQ(kvtest::RequestHead(Requests("PROCEED").back(), "DSPAID"), "37");
    auto* terms = dynamic_cast<xfExtendedComboEdit*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"TERMS"));
    auto* categories = dynamic_cast<xfExtendedComboEdit*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"CATS"));
    auto* state = dynamic_cast<xfEditControl*>(kvtest::FieldWidgetOf(view->GetCanvas(), L"STATO"));
    ASSERT_NE(terms, nullptr);
    ASSERT_NE(categories, nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(terms->IsSingleSelection());
    EXPECT_FALSE(categories->IsSingleSelection());
    EXPECT_EQ(terms->GetEntries().size(), 3u);
    EXPECT_EQ(terms->ShownText(), QStringLiteral("30G - 30 giorni data fattura"));
    EXPECT_EQ(categories->ShownText(), QStringLiteral("Abbigliamento;Profumeria;"));
    QWidget& window = *view->window();

    // One choice: the arrow drops the rows with radio marks, a click picks one and closes the list.
    QTest::mouseClick(terms, Qt::LeftButton, {}, QPoint(terms->width() - 5, terms->height() / 2));
    xfExtendedComboBox* termList = terms->GetDropDown();
    ASSERT_NE(termList, nullptr);
    SaveShot(window, termList, "extComboSingle.png");
    ClickRow(*termList, 2);
    QApplication::processEvents();
    EXPECT_EQ(terms->GetDropDown(), nullptr);
    EXPECT_EQ(terms->ShownText(), QStringLiteral("RIM - Rimessa diretta"));

    // Several choices: the list stays open for each check.
    QTest::mouseClick(categories, Qt::LeftButton, {}, QPoint(10, categories->height() / 2));
    xfExtendedComboBox* categoryList = categories->GetDropDown();
    ASSERT_NE(categoryList, nullptr);
    ClickRow(*categoryList, 1);
    ClickRow(*categoryList, 0);
    EXPECT_TRUE(categoryList->isVisible());
    SaveShot(window, categoryList, "extComboMulti.png");
    QTest::keyClick(categoryList->GetList(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(categories->ShownText(), QStringLiteral("Calzature;Profumeria;"));

    // The value list takes the field's place on focus, the host's value chosen. (The closed lists were
    // windows of their own: the session's window is the active one again.)
    QApplication::setActiveWindow(&window);
    state->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    xfSubEditCBControl* values = state->GetValueList();
    ASSERT_NE(values, nullptr);
    EXPECT_FALSE(state->isVisible());
    EXPECT_EQ(values->currentText(), QStringLiteral("ATTIVO"));
    SaveShot(window, nullptr, "valueListPopup.png");
    QTest::keyClick(values, Qt::Key_Down);
    EXPECT_EQ(state->text(), QStringLiteral("SOSPESO"));

    const std::size_t before = Requests("PROCEED").size();
    QTest::keyClick(values, Qt::Key_Return);
    QApplication::processEvents();
    const std::vector<kvtest::Json> sent = Requests("PROCEED");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "MSTFMTN"), "KVPREFS");
    EXPECT_EQ(kvtest::RequestHead(sent.back(), "DSPAID"), "F1");
    EXPECT_EQ(Posted("TERMS"), "RIM");
    EXPECT_EQ(Posted("CATS"), "  SI  SI");
    EXPECT_EQ(Posted("STATO"), "SOSPESO");
    EXPECT_NE(kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO"), nullptr) << "back on the entry screen";
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(PreferencesScreen, F12GoesBackToTheEntryScreen) {
    xfFormView* view = OpenPreferences();
    ASSERT_NE(view, nullptr);
    QWidget* terms = kvtest::FieldWidgetOf(view->GetCanvas(), L"TERMS");
    ASSERT_NE(terms, nullptr);
    terms->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(terms, Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_EQ(kvtest::RequestHead(Requests("PROCEED").back(), "DSPAID"), "3C");
    EXPECT_NE(kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO"), nullptr);
}

} // namespace
