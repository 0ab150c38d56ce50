// The edit-word field of component code 24, made by the format view's factory: its edit word is the
// template the user types digits into, a value shown with leading blanks shows zeros, every change (a
// paste too) marks the field changed, and the whole text with its literals is what reaches the model.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfEditMaskControl.h"
#include "xfFieldModel.h"
#include "xfMaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct EditMaskScreen : kvtest::EditScreenOf<kvtest::FixedCellViewport> {
    explicit EditMaskScreen(const wchar_t* editWord) {
        amount = master.FindField(L"DUEDATE", true);
        amount->SetComponentKind(24);
        if (editWord != nullptr) {
            (void)amount->AddAttribute(std::make_unique<xfAttribute>(2048, editWord));
        }
        amount->SetValue(L"1234", true);
        amount->SetChanged(false);
        view.CreateComponents();
        view.CreateController();
        window.show();
        for (const auto& component : view.GetComponents()) {
            if (component->GetModel() == amount) {
                control = dynamic_cast<xfEditMaskControl*>(component.get());
            }
        }
    }
    ~EditMaskScreen() { view.DestroyComponents(); }

    kvtest::RegisteredControls registered;
    xfFieldModel* amount = nullptr;
    xfEditMaskControl* control = nullptr;
};

TEST(xfEditMaskControl, TheEditWordIsTheTemplateAndTheWholeTextIsStored) {
    EditMaskScreen screen(L"R('   ,   ');");
    ASSERT_NE(screen.control, nullptr);
    // The user's thousands separator stands in the edit word; the template keeps whichever it is.
    const std::wstring word = screen.amount->GetEditWord();
    ASSERT_EQ(word.size(), 7U);
    const wchar_t separator = word[3];
    EXPECT_EQ(xfEditMaskControl::BuildMask(word), std::wstring(L"###") + separator + L"###");
    // 1234 edited shows "  1,234": its leading blanks are zeros in the template.
    EXPECT_EQ(xfMaskWholeText(*screen.control), std::wstring(L"001") + separator + L"234");
    EXPECT_FALSE(screen.control->IsChanged());

    screen.control->setFocus();
    screen.control->setCursorPosition(0);
    QTest::keyClicks(screen.control, "98x7654");
    EXPECT_TRUE(screen.control->IsChanged());
    (void)screen.view.DoDataExchange(1);
    EXPECT_EQ(screen.amount->GetValue(), std::wstring(L"987") + separator + L"654");
    EXPECT_TRUE(screen.amount->IsChanged());
    EXPECT_FALSE(screen.control->IsChanged());
}

TEST(xfEditMaskControl, EveryChangeMarksTheFieldChangedAPasteToo) {
    EditMaskScreen screen(L"R('   ,   ');");
    ASSERT_NE(screen.control, nullptr);
    QApplication::clipboard()->setText(QStringLiteral("5"));
    screen.control->setFocus();
    screen.control->setCursorPosition(0);
    screen.control->paste();
    EXPECT_TRUE(screen.control->IsChanged());
    (void)screen.view.DoDataExchange(1);
    EXPECT_EQ(screen.amount->GetValue().substr(0, 3), L"501");
}

TEST(xfEditMaskControl, AFieldWithoutAnEditWordIsAPlainEditOfItsLength) {
    EditMaskScreen screen(nullptr);
    ASSERT_NE(screen.control, nullptr);
    EXPECT_TRUE(screen.control->inputMask().isEmpty());
    EXPECT_EQ(screen.control->maxLength(), 6);
}

} // namespace
