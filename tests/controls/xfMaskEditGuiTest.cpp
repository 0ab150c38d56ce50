// The one masked edit of the fixed-position, date and edit-word fields: each mask text shows its literals
// and prompts, takes only what its positions allow, overwrites as the user types, and gives back the
// typed text with its literals (data text) and the whole shown text.
#include "xfMaskEdit.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(xfMaskEdit, ShowsLiteralsAndPromptsAndGivesBackTheTypedText) {
    struct Case {
        const wchar_t* mask;
        wchar_t prompt;
        const char* value; // given by the program; nullptr for none
        const char* typed; // typed from the start of the mask
        const wchar_t* shown;
        const wchar_t* data;
    };
    const Case cases[] = {
        // An edit word of three blanks, a comma and three blanks.
        {L"###,###", L' ', "001,234", nullptr, L"001,234", L"001,234"},
        {L"###,###", L' ', nullptr, "123456", L"123,456", L"123,456"},
        // A numeric fixed-position field takes digits only; an alphanumeric one anything.
        {L"#####", L'_', nullptr, nullptr, L"_____", L""},
        {L"#####", L'_', nullptr, "12a34", L"1234_", L"1234"},
        {L"&&&&&", L'.', nullptr, nullptr, L".....", L""},
        {L"&&&&&", L'.', nullptr, "a-B", L"a-B..", L"a-B"},
        // Dates with their separators in place.
        {L"####-##-##", L' ', nullptr, "20241231", L"2024-12-31", L"2024-12-31"},
        {L"##/##/####", L' ', "31/12/2024", nullptr, L"31/12/2024", L"31/12/2024"},
        {L"##/###", L' ', nullptr, "24366", L"24/366", L"24/366"},
        {L"##/##/####", L' ', nullptr, nullptr, L"  /  /    ", L"//"},
        // Literals the line edit's own mask language would read as position kinds or switches.
        {L"##9##", L' ', nullptr, "1234", L"12934", L"12934"},
        {L"##>##A##", L' ', nullptr, "123456", L"12>34A56", L"12>34A56"},
        {L"#!#\\#X#", L' ', nullptr, "1234", L"1!2\\3X4", L"1!2\\3X4"},
        {L"##[##]##{#}", L'_', nullptr, "1234567", L"12[34]56{7}", L"12[34]56{7}"},
        // The mask language ends its mask at any semicolon: a comma stands in its place.
        {L"##;##", L' ', nullptr, "1234", L"12,34", L"12,34"},
        // A "0" is a literal here: only "#" takes a digit.
        {L"CR###,##0.##", L' ', nullptr, "123456", L"CR123,450.6 ", L"CR123,450.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.mask).toStdString());
        QLineEdit edit;
        xfSetEditMask(edit, c.mask, c.prompt);
        if (c.value != nullptr) {
            edit.setText(QString::fromLatin1(c.value));
        }
        if (c.typed != nullptr) {
            edit.setCursorPosition(0);
            QTest::keyClicks(&edit, c.typed);
        }
        EXPECT_EQ(xfMaskWholeText(edit), c.shown);
        EXPECT_EQ(xfMaskDataText(edit), c.data);
    }
}

TEST(xfMaskEdit, TypingOverwritesThePositionUnderTheCaret) {
    QLineEdit edit;
    xfSetEditMask(edit, L"##/##/####", L' ');
    edit.setText(QStringLiteral("31/12/2024"));
    edit.setCursorPosition(3);
    QTest::keyClicks(&edit, "01");
    EXPECT_EQ(xfMaskWholeText(edit), L"31/01/2024");
}

TEST(xfMaskEdit, AnEmptyMaskLeavesAPlainEdit) {
    QLineEdit edit;
    xfSetEditMask(edit, L"", L' ');
    EXPECT_TRUE(edit.inputMask().isEmpty());
    QTest::keyClicks(&edit, "ab#;");
    EXPECT_EQ(xfMaskDataText(edit), L"ab#;");
}

} // namespace
