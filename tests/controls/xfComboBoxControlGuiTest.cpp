// The combo box of component code 6: made by the factory, it shows the model's value, takes at most the
// field's length, upper-cases unless lower case is allowed, and what the user types reaches the model
// when the screen is stored.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfComboBoxControl.h"
#include "xfFieldModel.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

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
            screen.window.grab(QRect(0, 0, 300, 80)).save(QStringLiteral("comboBox.png"));
        }
        (void)screen.view.DoDataExchange(1);
        EXPECT_EQ(screen.note->GetValue().substr(0, std::wcslen(c.stored)), c.stored);
        EXPECT_TRUE(screen.note->IsChanged());
    }
}

} // namespace
