// The popup calculator of numeric fields: Alt+X on a real edit opens it, the user's decimal separator,
// a second separator beeps, and the result reaches the field when it closes: the integer part for a
// field without decimals whatever the separator, a value too long refused with a beep.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfCalcolatrice.h"
#include "xfEditControl.h"
#include "xfFieldModel.h"
#include "za400EnvironmentControl.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "kvScreenshot.h"

namespace {

TEST(xfCalcolatrice, TheResultFitsTheFieldOrIsRefused) {
    struct Case {
        const wchar_t* display;
        wchar_t separator;
        int length;
        int decimals;
        const wchar_t* expected; // nullptr: refused
    };
    const Case cases[] = {
        {L"12.75", L'.', 9, 0, L"12"},    {L"12,75", L',', 9, 0, L"12"},     {L"-12,75", L',', 9, 0, L"-12"},
        {L"12,75", L',', 7, 2, L"12.75"}, {L"0,5", L',', 3, 2, L"0.50"},     {L"123456", L'.', 5, 0, nullptr},
        {L"1234,5", L',', 5, 2, nullptr}, {L"999,999", L',', 5, 2, nullptr}, // rounding past the length is
                                                                             // refused too
    };
    for (const Case& c : cases) {
        std::wstring out;
        const bool taken = xfCalculatorResultText(c.display, c.separator, c.length, c.decimals, out);
        EXPECT_EQ(taken, c.expected != nullptr) << std::string(c.display, c.display + std::wcslen(c.display));
        if (c.expected != nullptr) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

struct CalculatorScreen : kvtest::EditScreenOf<kvtest::FixedCellViewport> {
    explicit CalculatorScreen(wchar_t separator) {
        environment.SetUserSeparators({separator, separator == L',' ? L'.' : L',', L'/'});
        xfSetEnvironment(&environment);
        view.CreateComponents();
        view.CreateController();
        window.show();
        xfCalcolatrice::SetBeepHook([this] { ++beeps; });
    }
    ~CalculatorScreen() {
        xfCalcolatrice::SetBeepHook(nullptr);
        view.DestroyComponents();
        xfSetEnvironment(nullptr);
    }
    // Alt+X on the field's edit; the calculator it opened.
    xfCalcolatrice* Open(const wchar_t* name) {
        xfEditControl* edit = Edit(name);
        QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier);
        return dynamic_cast<xfCalcolatrice*>(QApplication::activePopupWidget());
    }

    za400EnvironmentControl environment;
    kvtest::RegisteredControls registered;
    int beeps = 0;
};

TEST(xfCalcolatrice, AltXOpensItAndTheIntegerPartReachesAFieldWithoutDecimalsInBothLocales) {
    for (const wchar_t separator : {L'.', L','}) {
        CalculatorScreen screen(separator);
        xfCalcolatrice* calculator = screen.Open(L"DUEDATE");
        ASSERT_NE(calculator, nullptr);
        QTest::keyClicks(calculator, "12.75");
        EXPECT_EQ(calculator->GetDisplay(), std::wstring(L"12") + separator + L"75");
        QTest::keyClick(calculator, Qt::Key_Period);
        EXPECT_EQ(screen.beeps, 1);
        QTest::keyClick(calculator, Qt::Key_Q);
        EXPECT_EQ(screen.beeps, 2);
        QTest::keyClick(calculator, Qt::Key_Return);
        EXPECT_EQ(screen.master.FindField(L"DUEDATE", true)->GetNumber(), 12.0)
            << static_cast<char>(separator);
        EXPECT_EQ(screen.Edit(L"DUEDATE")->text().trimmed().toStdWString().find(L'3'), std::wstring::npos);
    }
}

TEST(xfCalcolatrice, ASumReachesTheAmountAndATooLongResultIsRefusedWithABeep) {
    CalculatorScreen screen(L',');
    xfFieldModel* amount = screen.master.FindField(L"AMOUNT", true);
    // The host learns of the change through the field's change indicator, as when the user types.
    amount->AddAttribute(std::make_unique<xfAttribute>(2016, L"T();R(45);E()"));
    xfCalcolatrice* calculator = screen.Open(L"AMOUNT");
    ASSERT_NE(calculator, nullptr);
    QTest::keyClicks(calculator, "1.5+2.25");
    calculator->adjustSize();
    calculator->grab().save(kvtest::ScreenshotPath("calculator.png"));
    EXPECT_EQ(screen.entry->GetIndicators().GetIndicators()[44], '0');
    QTest::keyClick(calculator, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(amount->GetNumber(), 3.8);
    EXPECT_EQ(screen.entry->GetIndicators().GetIndicators()[44], '1');
    EXPECT_EQ(screen.beeps, 0);

    amount->SetValue(L"7", true);
    calculator = screen.Open(L"AMOUNT");
    ASSERT_NE(calculator, nullptr);
    QTest::keyClicks(calculator, "99999999*10");
    QTest::keyClick(calculator, Qt::Key_Return);
    EXPECT_EQ(screen.beeps, 1);
    EXPECT_DOUBLE_EQ(amount->GetNumber(), 7.0);

    // A field that is not numeric has no calculator.
    EXPECT_EQ(screen.Open(L"CODE"), nullptr);
}

} // namespace
