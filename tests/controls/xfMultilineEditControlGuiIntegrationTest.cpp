// The notes box of a session's screen against the simulated gateway: the editable box (code 45) takes the
// typed and pasted text upper-cased up to the field's input length, moves the focus on once when it fills,
// and Enter posts its text to the host; the read-only text (code 48) has no border and refuses typing; the
// user's DisableSelMulti option leaves the text unselected when the program focuses the box; the menu's
// calendar and calculator entries of a numeric box open the input field's popups, whose result is stored.
#include "kvNotesSession.h"
#include "xfMultilineEditControl.h"
#include "xfCalcolatrice.h"
#include "xfFieldMenu.h"
#include "xfPopupCalendar.h"
#include "za400EnvironmentControl.h"

#include <QAction>
#include <QMenu>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::NotesSession;

TEST_F(NotesSession, TypedNotesAreUpperCasedAndPostedWithEnter) {
    EXPECT_NE(notes->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(notes->GetMaxLength(), 40);
    notes->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(notes, "consegna al piano");
    EXPECT_EQ(notes->toPlainText().toStdString(), "CONSEGNA AL PIANO");
    EXPECT_TRUE(notes->IsChanged());
    QTest::keyClick(notes, Qt::Key_Return);
    ASSERT_EQ(Requests("PROCEED").size(), 1u);
    EXPECT_EQ(Posted("NOTES"), "CONSEGNA AL PIANO") << Requests("PROCEED").back()["body"].text;
    QApplication::processEvents();
    // The host's answer shows the screen again with its own (empty) notes.
    xfMultilineEditControl* shown = Box(L"NOTES");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->toPlainText().isEmpty());
    EXPECT_FALSE(shown->IsChanged());
}

TEST_F(NotesSession, TheReadOnlyTextHasNoBorderAndRefusesTyping) {
    EXPECT_EQ(remark->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(remark->isReadOnly());
    EXPECT_EQ(remark->toPlainText().toStdString(), "Merce fragile: consegna al piano");
    remark->setFocus();
    QTest::keyClicks(remark, "xyz");
    QApplication::clipboard()->setText(QStringLiteral("incollato"));
    remark->paste();
    EXPECT_EQ(remark->toPlainText().toStdString(), "Merce fragile: consegna al piano");
    EXPECT_FALSE(remark->IsChanged());
}

TEST_F(NotesSession, TypingAndPastingStopAtTheInputLengthAndAFullBoxMovesOnOnce) {
    const std::string forty(40, 'A');
    const struct {
        bool paste;
        std::string input;
        std::string kept;
    } cases[] = {
        {false, std::string(50, 'a'), forty},
        {true, std::string(200, 'a'), forty},
        // Line breaks of a pasted text become blanks: the host keeps one text.
        {true, "prima riga\nseconda riga", "PRIMA RIGA SECONDA RIGA"},
    };
    for (const auto& c : cases) {
        notes->clear();
        notes->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), notes);
        if (c.paste) {
            QApplication::clipboard()->setText(QString::fromStdString(c.input));
            notes->paste();
        } else {
            QTest::keyClicks(notes, QString::fromStdString(c.input));
        }
        QApplication::processEvents();
        EXPECT_EQ(notes->toPlainText().toStdString(), c.kept) << c.input;
        // Only a box filled to its length hands the focus on.
        EXPECT_EQ(QApplication::focusWidget() != notes, c.kept.size() == 40) << c.input;
    }
    // Typing goes on after the pasted text, and Enter posts the whole.
    notes->setFocus();
    QTest::keyClicks(notes, "b");
    EXPECT_EQ(notes->toPlainText().toStdString(), "PRIMA RIGA SECONDA RIGAB");
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_EQ(Posted("NOTES"), "PRIMA RIGA SECONDA RIGAB");
}

TEST_F(NotesSession, DisableSelMultiLeavesTheTextUnselectedWhenTheProgramFocusesTheBox) {
    notes->setFocus();
    QTest::keyClicks(notes, "nota");
    for (const int option : {0, 1}) {
        env->SetOption(xfUiOption::DisableSelMulti, option);
        notes->moveCursor(QTextCursor::End);
        notes->FocusAndSelectAll();
        EXPECT_EQ(QApplication::focusWidget(), notes);
        EXPECT_EQ(notes->textCursor().hasSelection(), option == 0) << option;
    }
}

// Chooses the entry of the field's menu whose text starts with `entry`.
void ChooseFromMenu(QWidget& box, const QString& entry) {
    xfSetMenuChooser([entry](QMenu& menu, const QPoint&) {
        for (QAction* action : menu.findChildren<QAction*>()) {
            if (action->text().startsWith(entry)) {
                return action->data().toInt();
            }
        }
        return 0;
    });
    QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(5, 5));
    xfSetMenuChooser(nullptr);
}

TEST_F(NotesSession, TheMenusCalendarAndCalculatorOfANumericBoxFillAndStoreIt) {
    xfMultilineEditControl* date = Box(L"CHKDT");
    ASSERT_NE(date, nullptr);
    auto* text = static_cast<QPlainTextEdit*>(date);
    ChooseFromMenu(*text->viewport(), QStringLiteral("Calendario"));
    auto* calendar = date->findChild<xfPopupCalendar*>();
    ASSERT_NE(calendar, nullptr);
    calendar->Pick(QDate(2031, 3, 5));
    QApplication::processEvents();
    EXPECT_EQ(date->toPlainText().trimmed().toStdString(), "5032031");
    EXPECT_FALSE(date->IsChanged()) << "the pick is stored at once";

    ChooseFromMenu(*text->viewport(), QStringLiteral("Calcolatrice"));
    auto* calculator = date->findChild<xfCalcolatrice*>();
    ASSERT_NE(calculator, nullptr);
    for (const wchar_t ch : std::wstring(L"12+30")) {
        calculator->OnChar(ch);
    }
    calculator->ApplyResult();
    QApplication::processEvents();
    EXPECT_EQ(date->toPlainText().trimmed().toStdString(), "42");
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(Posted("CHKDT"), "42");
}

} // namespace
