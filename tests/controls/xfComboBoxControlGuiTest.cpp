// The combo box of component code 6: made by the factory, it shows the model's value, takes at most the
// field's length, upper-cases unless lower case is allowed, and what the user types reaches the model
// when the screen is stored; a right click opens the field's menu, and no other menu follows it.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfComboBoxControl.h"
#include "xfFieldMenu.h"
#include "xfFieldModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "kvScreenshot.h"

namespace {

struct ComboScreen : kvtest::EditScreenOf<kvtest::FixedCellViewport> {
    explicit ComboScreen(bool lowerCase) {
        note = master.FindField(L"NOTE", true);
        note->SetComponentKind(6);
        if (lowerCase) {
            note->AddAttribute(std::make_unique<xfAttribute>(2022, L"LC"));
        }
        note->SetValue(L"Torino", true);
        view.CreateComponents();
        view.CreateController();
        window.show();
        for (const auto& component : view.GetComponents()) {
            if (component->GetModel() == note) {
                combo = dynamic_cast<xfComboBoxControl*>(component.get());
            }
        }
    }
    ~ComboScreen() { view.DestroyComponents(); }

    kvtest::RegisteredControls registered;
    xfFieldModel* note = nullptr;
    xfComboBoxControl* combo = nullptr;
};

TEST(xfComboBoxControl, ShowsTheValueTakesTheFieldsLengthAndStoresWhatIsTyped) {
    struct Case {
        bool lowerCase;
        const char* typed;
        const wchar_t* stored;
    };
    const Case cases[] = {
        {true, "Provincia di Milano", L"Provincia "},
        {false, "roma", L"ROMA"},
    };
    for (const Case& c : cases) {
        ComboScreen screen(c.lowerCase);
        ASSERT_NE(screen.combo, nullptr);
        EXPECT_TRUE(screen.combo->isEditable());
        EXPECT_EQ(screen.combo->currentText(), QStringLiteral("Torino"));
        EXPECT_EQ(screen.combo->count(), 0);
        screen.combo->lineEdit()->clear();
        QTest::keyClicks(screen.combo->lineEdit(), c.typed);
        EXPECT_LE(screen.combo->currentText().size(), 10);
        if (c.lowerCase) {
            screen.window.resize(300, 120);
            screen.combo->lineEdit()->setCursorPosition(0);
            screen.window.grab(QRect(0, 0, 300, 80)).save(kvtest::ScreenshotPath("comboBox.png"));
        }
        (void)screen.view.DoDataExchange(1);
        EXPECT_EQ(screen.note->GetValue().substr(0, std::wcslen(c.stored)), c.stored);
        EXPECT_TRUE(screen.note->IsChanged());
    }
}

TEST(xfComboBoxControl, ARightClickOpensTheFieldsMenuAloneAndItsChoiceIsCarriedOut) {
    ComboScreen screen(true);
    ASSERT_NE(screen.combo, nullptr);
    std::vector<QStringList> menus;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        QStringList entries;
        for (QAction* action : menu.actions()) {
            entries << action->text();
        }
        menus.push_back(entries);
        return 9042;
    });
    QApplication::clipboard()->clear();
    QLineEdit* edit = screen.combo->lineEdit();
    const QPoint at(3, 3);
    QTest::mousePress(edit, Qt::RightButton, {}, at);
    // The menu event the window system sends after the press finds the field's menu already chosen from.
    QContextMenuEvent after(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &after);
    QTest::mouseRelease(edit, Qt::RightButton, {}, at);

    ASSERT_EQ(menus.size(), 1u);
    EXPECT_TRUE(menus[0].contains(QStringLiteral("Propriet\u00e0")) && menus[0].contains(QStringLiteral("Help")))
        << menus[0].join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Copia went through the field's controller.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Torino"));

    // The menu key opens the same menu.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0));
    QApplication::sendEvent(screen.combo, &key);
    EXPECT_EQ(menus.size(), 2u);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    xfSetMenuChooser(nullptr);
}

} // namespace
