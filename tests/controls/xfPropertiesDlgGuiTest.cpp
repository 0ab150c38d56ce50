// The properties of a field: the "Campo" page with what the display file says of it and its format, the
// "Modello" page with its value, value list and edit rules, and the pages a caller asks for.
#include "kvScreenshot.h"
#include "xfFieldModel.h"
#include "xfFieldProperties.h"
#include "xfFormatModel.h"
#include "xfModelProperties.h"
#include "xfPropertiesDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds a numeric field with its edit keywords, value list and value inside a format, and the
// tests below hand that field to a properties dialog, run it and read its tabs and pages once the
// modal loop has ended. The dialog gets a bare pointer to the field, so an Order has to outlive
// the dialog that shows it; each test declares it first, which makes it the last destroyed.
struct Order {
    Order() {
        format.SetName(L"KVORD01");
        auto made = std::make_unique<xfFieldModel>(L"QTY", L'N');
        // The address is taken before the unique_ptr is moved into the format; the move leaves the
        // object where it is, so the pointer stays good. Keyword() works through it and must not
        // run earlier.
        field = made.get();
        field->SetDescription(L"Quantit\u00e0 ordinata");
        field->SetLength(7);
        field->SetDecimals(2);
        field->SetComponentKind(1);
        field->SetWindowStyle(0x50010000u);
        field->SetSizeX(9);
        field->SetSizeY(1);
        field->SetPosX(25);
        field->SetPosY(4);
        Keyword(2046, L"J");
        Keyword(2048, L"   .  0,  ");
        Keyword(2047, L"  &  ");
        field->BuildValueList(L"10 5 '7,5'");
        field->SetValue(L"12", false);
        format.AddFieldModel(std::move(made));
    }
    // The value is wrapped in the keyword's own notation: id 2046 with J is stored as "R(J);".
    // Blanks inside the parentheses are kept in the stored text.
    void Keyword(int id, const std::wstring& value) {
        field->AddAttribute(std::make_unique<xfAttribute>(id, L"R(" + value + L");"));
    }
    xfFormatModel format;
    // Not owned: the format holds the field and deletes it.
    xfFieldModel* field = nullptr;
};

TEST(xfPropertiesDlg, TheFieldPageShowsTheDescriptionAndTheFormatWithoutKV) {
    Order order;
    xfPropertiesDlg dialog;
    dialog.SetField(order.field);
    dialog.SetFormatName(order.format.GetName());
    // Queued before DoModal(), which blocks: the timer fires once the dialog's event loop runs and
    // accepts it. Without it the test would wait for a user.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.windowTitle(), QString::fromStdWString(L"Propriet\u00e0"));

    QTabWidget* tabs = dialog.GetTabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Campo");
    EXPECT_EQ(tabs->tabText(1), "Modello");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // One pixel inside the hidden frame that places it.
    const QWidget* frame = dialog.GetDlgItem(xfPropertiesDlg::kFrameId);
    ASSERT_NE(frame, nullptr);
    // isHidden() asks whether the frame itself was hidden. A test for !isVisible() would prove
    // nothing here, as the children of a closed dialog are not visible either.
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(tabs->geometry(), frame->geometry().adjusted(1, 1, -1, -1));

    const xfFieldProperties& page = *dialog.GetFieldPage();
    const struct {
        int id;
        const char* label;
        QString value;
    } rows[] = {
        {xfFieldProperties::kNameId, "Nome", "QTY"},
        {xfFieldProperties::kDescriptionId, "Descrizione",
         QString::fromStdWString(L"Quantit\u00e0 ordinata")},
        {xfFieldProperties::kTypeId, "Tipo Campo", "N"},
        {xfFieldProperties::kCharactersId, "N. Caratteri", "7"},
        {xfFieldProperties::kControlKindId, "Tipo Controllo", "1"},
        {xfFieldProperties::kStyleId, "Stile", QString::number(0x50010000u)},
        // The edit word widens the field it shows.
        {xfFieldProperties::kLengthId, "Lunghezza", QString::number(order.field->GetSizeX())},
        {xfFieldProperties::kHeightId, "Altezza", "1"},
        {xfFieldProperties::kDecimalsId, "Decimali", "2"},
        {xfFieldProperties::kColumnId, "Coordinata X", "25"},
        {xfFieldProperties::kRowId, "Coordinata Y", "4"},
        {xfFieldProperties::kFormatId, "Formato", "ORD01"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(page.GetValue(row.id), row.value);
        const auto* edit = qobject_cast<const QLineEdit*>(page.GetDlgItem(row.id));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        const auto labels = page.findChildren<QLabel*>();
        // Both the buddy and the text have to match, so a caption that exists but belongs to
        // another box fails the row.
        const bool labelled = std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
            return label->buddy() == edit && label->text() == row.label;
        });
        EXPECT_TRUE(labelled);
    }
    tabs->setCurrentIndex(1);
    // The modal run has closed the dialog; show() returns at once, so the picture of the second
    // tab needs no timer.
    dialog.show();
    EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "properties.png"));
}

TEST(xfPropertiesDlg, TheValuePageShowsTheValueOnlyWhereTheRecordShowsIt) {
    // The first case never calls SetGridCell(), so its displayed value is not used. The codes and
    // the value list are checked in all three cases: a hidden cell blanks the current value alone.
    const struct Case {
        const char* name;
        bool gridCell;
        int displayed;
        QString current;
    } cases[] = {
        {"a field of a form", false, 1, "12"},
        {"a grid cell its record shows", true, 1, "12"},
        {"a grid cell its record hides", true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Order order;
        xfPropertiesDlg dialog;
        dialog.SetField(order.field);
        if (c.gridCell) {
            dialog.SetGridCell(c.displayed);
        }
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
        (void)dialog.DoModal();
        const xfModelProperties& page = *dialog.GetValuePage();
        EXPECT_EQ(page.GetValue(xfModelProperties::kCurrentValueId), c.current);
        EXPECT_EQ(page.GetValue(xfModelProperties::kEditCodeId), "J");
        EXPECT_EQ(page.GetValue(xfModelProperties::kEditWordId),
                  QString::fromStdWString(order.field->GetEditWord()));
        // The keyword was stored with ten characters between its parentheses; the field's edit
        // word has eight, so the page is compared with the field's getter and not with the
        // keyword's text.
        EXPECT_EQ(page.GetValue(xfModelProperties::kEditWordId).size(), 8);
        EXPECT_EQ(page.GetValue(xfModelProperties::kEditMaskId), "  &  ");
        QStringList values;
        for (int i = 0; i < page.GetValueList()->count(); ++i) {
            values << page.GetValueList()->itemText(i);
        }
        QStringList expected;
        for (const std::wstring& value : order.field->GetValueList()) {
            expected << QString::fromStdWString(value);
        }
        EXPECT_EQ(values, expected);
        // Keeps the comparison above from passing on two empty lists, and counts the quoted '7,5'
        // as one value despite its comma.
        EXPECT_EQ(values.size(), 3);
    }
}

TEST(xfPropertiesDlg, OnlyThePagesAskedForAreAdded) {
    const struct Case {
        int pages;
        QStringList tabs;
    } cases[] = {
        {xfPropertiesDlg::kFieldPage, {"Campo"}},
        {xfPropertiesDlg::kValuePage, {"Modello"}},
        {0, {}},
        // There is no third page.
        {4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        Order order;
        xfPropertiesDlg dialog;
        dialog.SetField(order.field);
        dialog.SetPages(c.pages);
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
        (void)dialog.DoModal();
        QStringList shown;
        // With no page added the tab widget must still exist: its count is 0, the loop is skipped
        // and the empty list matches the expected one.
        for (int i = 0; i < dialog.GetTabs()->count(); ++i) {
            shown << dialog.GetTabs()->tabText(i);
        }
        EXPECT_EQ(shown, c.tabs);
    }
}

} // namespace
