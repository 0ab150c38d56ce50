// The prompts, the connection information and the password checks made before anything is sent.
#include "xfChgPwdDlg.h"
#include "xfConnectionInfoDialog.h"
#include "xfGenericCommandPromptDialog.h"
#include "xfStartQueryDialog.h"
#include "xfUpdateWaitBox.h"

#include "../env/kvUIEnvironmentFixture.h"
#include "xfMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The text is sent as key presses because the conversion is expected while typing; both prompts
// are covered.
TEST(PromptDialogs, TypedTextBecomesUpperCase) {
    xfGenericCommandPromptDialog command;
    command.SetCommand(L"WRKSPLF");
    command.show();
    command.GetEdit()->setFocus();
    // Drops the selection of the preset command and moves to its end. Without this the typed text
    // would replace WRKSPLF instead of following it.
    command.GetEdit()->end(false);
    QTest::keyClicks(command.GetEdit(), " call pgm(x)");
    EXPECT_EQ(command.GetCommand(), L"WRKSPLF CALL PGM(X)");
    EXPECT_EQ(command.windowTitle(), QStringLiteral("Prompt esecuzione comandi"));
    EXPECT_EQ(static_cast<QLabel*>(command.GetDlgItem(58030))->text(), QStringLiteral("Comando"));

    xfStartQueryDialog query;
    query.show();
    QTest::keyClicks(query.GetEdit(), "select * from t");
    EXPECT_EQ(query.GetQuery(), L"SELECT * FROM T");
    EXPECT_EQ(query.windowTitle(), QStringLiteral("Esecuzione Query"));
}

TEST(PromptDialogs, TheLastCommandComesSelectedSoTypingReplacesIt) {
    xfGenericCommandPromptDialog command;
    command.SetCommand(L"CALL PGM(KVDDS/WINDOWS)");
    command.show();
    QApplication::setActiveWindow(&command);
    // A widget has the application's focus only in an active window, so the focus checks below
    // would mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&command));
    EXPECT_EQ(QApplication::focusWidget(), command.GetEdit());
    EXPECT_EQ(command.GetEdit()->selectedText(), QStringLiteral("CALL PGM(KVDDS/WINDOWS)"));
    // Typed into whatever has the focus, not into the edit by name, so the dialog itself must have
    // put the focus there. The first key replaces the selected text and the rest follow it.
    QTest::keyClicks(QApplication::focusWidget(), "wrksplf");
    EXPECT_EQ(command.GetCommand(), L"WRKSPLF");

    // End keeps the last command and adds to it.
    xfGenericCommandPromptDialog again;
    again.SetCommand(L"WRKSPLF");
    again.show();
    again.GetEdit()->setFocus();
    // End clears the selection and puts the cursor behind the F, so the space and the x are
    // appended.
    QTest::keyClick(again.GetEdit(), Qt::Key_End);
    QTest::keyClicks(again.GetEdit(), " x");
    EXPECT_EQ(again.GetCommand(), L"WRKSPLF X");
}

// Replacing a line edit's text sends its cursor to the end. If upper-casing did that without
// restoring the position, typing "ab" at 3 in WRKSPLF would give WRKASPLFB; the expected result is
// WRKABSPLF with the cursor at 3 + 2 = 5.
TEST(PromptDialogs, UpperCasingKeepsTheCursorWhereTheUserTypes) {
    const struct {
        const char* name;
        int cursor;
        const char* typed;
        const wchar_t* expected;
        int expectedCursor;
    } cases[] = {
        {"inside the command", 3, "ab", L"WRKABSPLF", 5},
        {"at its start", 0, "x", L"XWRKSPLF", 1},
        {"upper case typed as it is", 3, "AB", L"WRKABSPLF", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xfGenericCommandPromptDialog command;
        command.SetCommand(L"WRKSPLF");
        command.show();
        QLineEdit* edit = command.GetEdit();
        edit->setFocus();
        // Setting the position also drops the selection of the preset command, so the keys insert
        // instead of replacing it.
        edit->setCursorPosition(c.cursor);
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(command.GetCommand(), c.expected);
        EXPECT_EQ(edit->cursorPosition(), c.expectedCursor);
    }
}

TEST(PromptDialogs, TheUpdaterWaitBoxShowsItsTextUntilClosed) {
    xfUpdateWaitBox box;
    box.Show(kMsgUpdatingVelumo, L"Aggiornamento Velumo ...");
    ASSERT_TRUE(box.GetBox().IsShown());
    QLabel* text = nullptr;
    // The text is found by its controlId, because the box may hold other labels; text stays null
    // if none matches, which the next check catches.
    for (QLabel* label : box.GetBox().GetWindow()->findChildren<QLabel*>()) {
        text = label->property("controlId").toInt() == 7039 ? label : text;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Aggiornamento Velumo ..."));
    box.Close();
    EXPECT_FALSE(box.GetBox().IsShown());
}

class ShellDialogs : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        // The current password that the change dialog's entries are checked against. It needs env,
        // so the base's SetUp runs first.
        env->SetPassword(L"OLDPW");
    }
    QLineEdit* Edit(xfChgPwdDlg& dialog, int id) { return dialog.GetEdit(id); }

    xfScriptedMessageBox boxes;
    // Declared after boxes, so it is built after it and destroyed before it, and the installed box
    // is valid throughout.
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(ShellDialogs, ConnectionInformationWithoutASession) {
    env->GetSessionConfig().KVSESI = L"DEMO01";
    xfConnectionInfoDialog dialog;
    // With a null job the values come from the environment alone. The fields without a source
    // there stay empty, while host, user and session are filled.
    dialog.GetValues() = xfGetConnectionInfo(nullptr);
    dialog.show();
    const std::pair<int, const char*> expected[] = {
        {7031, ""}, {7021, "srv:4400"}, {7014, "DEMO"}, {7028, ""},
        {7034, ""}, {7042, "DEMO01"},   {7038, ""},     {7051, "SSL Protection Off"},
    };
    for (const auto& [id, text] : expected) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->text(), QString::fromUtf8(text)) << id;
    }
    EXPECT_EQ(static_cast<QLabel*>(dialog.GetDlgItem(58004))->text(),
              QStringLiteral("Nome Host o Indirizzo IP"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Informazioni di connessione"));

    // A session window's job, and persistent-job mode with the environment's own job.
    const xfConnectionJobValues job{L"S65AB", L"K18VALUE", L"123456PGM", L"123456/DEMO/QPADEV0001"};
    // The process number is the bare 123456, the digits with which both the program key 123456PGM
    // and the job name begin.
    xfConnectionInfoValues values = xfGetConnectionInfo(&job);
    EXPECT_EQ(values.processNumber, L"123456");
    EXPECT_EQ(values.jobName, L"123456/DEMO/QPADEV0001");
    // With this flag the shared values win although a job is passed in: the key, job name and
    // process number change to the shared ones, while the system name S65AB still comes from the
    // job.
    env->GetSessionConfig().KVMSM = 1;
    env->SetSharedJobKey(L"SHAREDK18");
    env->SetSharedJobName(L"654321/DEMO/QPADEV0002");
    env->SetSharedProgramKey(L"654321X");
    values = xfGetConnectionInfo(&job);
    EXPECT_EQ(values.systemName, L"S65AB");
    EXPECT_EQ(values.k18, L"SHAREDK18");
    EXPECT_EQ(values.jobName, L"654321/DEMO/QPADEV0002");
    EXPECT_EQ(values.processNumber, L"654321");
}

TEST_F(ShellDialogs, PasswordEditsAreUpperCaseMaskedAndTenLong) {
    xfChgPwdDlg dialog;
    dialog.show();
    for (int id : {xfChgPwdDlg::kCurrentId, xfChgPwdDlg::kNewId, xfChgPwdDlg::kConfirmId}) {
        QLineEdit* edit = Edit(dialog, id);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // Eleven letters against a limit of ten: the k is dropped, and the rest arrives in upper
        // case.
        QTest::keyClicks(edit, "abcdefghijk");
        EXPECT_EQ(edit->text(), QStringLiteral("ABCDEFGHIJ")) << "the eleventh character is refused";
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modifica Password"));
}

// The rows also fix the order of the checks. With all three fields empty the focus goes to the
// current password, so the first empty field is the one reported, and a wrong current password is
// found even though the new one is confirmed correctly.
TEST_F(ShellDialogs, RefusedPasswordEntriesSendNothing) {
    struct Case {
        const char* what;
        const char *current, *next, *confirm;
        unsigned message;
        int focus;
    } cases[] = {
        {"new empty", "OLDPW", "", "X", 57361, xfChgPwdDlg::kNewId},
        {"all empty", "", "", "", 57361, xfChgPwdDlg::kCurrentId},
        {"confirmation empty", "OLDPW", "NEW", "", 57361, xfChgPwdDlg::kConfirmId},
        {"wrong current", "WRONG", "NEW", "NEW", 57358, xfChgPwdDlg::kCurrentId},
        {"confirmation differs", "OLDPW", "NEW1", "NEW2", 57359, xfChgPwdDlg::kConfirmId},
    };
    // No host is reachable at srv:4400: anything sent would show the host's error instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A box of this row's own takes over from the fixture's while the row runs, so the ids
        // compared below come from this attempt alone.
        xfScriptedMessageBox shown;
        xfScopedMessageBox scoped(shown);
        xfChgPwdDlg dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        Edit(dialog, xfChgPwdDlg::kCurrentId)->setText(c.current);
        Edit(dialog, xfChgPwdDlg::kNewId)->setText(c.next);
        Edit(dialog, xfChgPwdDlg::kConfirmId)->setText(c.confirm);
        // The checks run inside accept(). It returns here with the box already answered, so the
        // results can be read at once.
        dialog.accept();
        EXPECT_EQ(shown.ShownIds(), std::vector<unsigned>{c.message});
        EXPECT_EQ(shown.Shown().front().icon, xfMsgIcon::Error);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        // The focus lands on the field to be corrected, which tells apart the three rows that show
        // the same message, 57361.
        EXPECT_EQ(dialog.focusWidget(), Edit(dialog, c.focus));
        EXPECT_EQ(Edit(dialog, xfChgPwdDlg::kConfirmId)->text(), QString::fromUtf8(c.confirm)) << "kept";
        // A refused change must leave the environment's password as it was, or later requests
        // would use one the host does not know.
        EXPECT_EQ(env->GetPassword(), L"OLDPW");
    }
}

} // namespace
