// The sign-on dialog before anything is sent: its texts, the host history in the combo, the user and
// password edits, and an OK without a system that does nothing.
#include "xfAuthenticationRequestDialog.h"
#include "xfSignOn.h"

#include "../env/kvUIEnvironmentFixture.h"
#include "xfMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace {

namespace fs = std::filesystem;

class SignOnDialog : public kvtest::UIEnvironmentTest {
protected:
    // Fills the slots from 1 upwards and blanks the rest, so no host of an earlier history
    // survives. With four entries, slots 5 to 10 are written empty; entries beyond the tenth are
    // not stored.
    void History(std::initializer_list<const wchar_t*> hosts) {
        auto host = hosts.begin();
        for (int slot = 1; slot <= 10; ++slot) {
            xfWriteProfileString(L"SezioneUtente", L"Host" + std::to_wstring(slot),
                                 host != hosts.end() ? *host++ : L"");
        }
    }
    // The cast is unchecked: the id must be that of an existing QLabel.
    static QString Label(const xfAuthenticationRequestDialog& dialog, int id) {
        return static_cast<QLabel*>(dialog.GetDlgItem(id))->text();
    }
    static std::vector<std::wstring> Items(const QComboBox& combo) {
        std::vector<std::wstring> items;
        for (int i = 0; i < combo.count(); ++i) {
            items.push_back(combo.itemText(i).toStdWString());
        }
        return items;
    }

    xfScriptedMessageBox boxes;
    // Declared after boxes and therefore destroyed before it, so the installed message box never
    // outlives the object it refers to.
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SignOnDialog, ShowsItsTextsTheHistoryAndTheEnvironmentsHost) {
    History({L"alpha", L"", L"SRV", L"beta"});
    env->SetHost(L"srv:4400");
    // The user name shows only with this option on; with 0 the edit would come up empty and the
    // DEMO check below would fail.
    env->SetOption(xfUiOption::SaveLastUser, 1);
    xfAuthenticationRequestDialog dialog;
    dialog.SetUserText(L"DEMO");
    dialog.SetPasswordText(L"SECRET");
    dialog.show();

    // The labels are the resource set's texts; the caption has only its built-in text.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kestrav400 Client Interface - Connessione iSeries"));
    EXPECT_EQ(Label(dialog, 7280), QStringLiteral("Sistema"));
    EXPECT_EQ(Label(dialog, 7281), QStringLiteral("Utente"));
    EXPECT_EQ(Label(dialog, 7282), QStringLiteral("Password"));
    for (const int id : {7280, 7281, 7282}) {
        const QWidget* label = dialog.GetDlgItem(id);
        EXPECT_GE(label->width(), label->sizeHint().width()) << id; // never cut in the picture
    }
    EXPECT_EQ(static_cast<QPushButton*>(dialog.GetDlgItem(2))->text(), QStringLiteral("Annulla"));
    // Empty slots are skipped; the host is found whatever its case.
    EXPECT_EQ(Items(*dialog.GetSystemCombo()), (std::vector<std::wstring>{L"alpha", L"SRV", L"beta"}));
    EXPECT_TRUE(dialog.GetSystemCombo()->isEditable());
    // The environment's "srv:4400" matches without its port, and the combo shows the history's
    // spelling, not the environment's.
    EXPECT_EQ(dialog.GetSystemCombo()->currentText(), QStringLiteral("SRV"));
    EXPECT_EQ(dialog.GetEdit(7014)->text(), QStringLiteral("DEMO"));
    // The password is masked only in what is painted; text() still returns the real characters,
    // which the next check relies on.
    EXPECT_EQ(dialog.GetEdit(7017)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.GetEdit(7017)->text(), QStringLiteral("SECRET"));

    const fs::path shot = kvtest::ScreenshotFile("signon_dialog.png");
    ASSERT_TRUE(dialog.grab().save(QString::fromStdString(shot.string()), "PNG"));
    EXPECT_GT(fs::file_size(shot), 0u);
}

TEST_F(SignOnDialog, SelectsTheFirstHostWhenTheEnvironmentsIsNotInTheHistory) {
    struct Case {
        // The lists are written directly in the declaration of the cases, which keeps their
        // backing arrays alive as long as the cases themselves. Assigning a list to this member
        // later would leave it dangling.
        std::initializer_list<const wchar_t*> history;
        const char* selected;
        int count;
    };
    // Without any history the system text given stays.
    const Case cases[] = {{{L"alpha", L"beta"}, "alpha", 2}, {{}, "given", 0}};
    // "gamma" is in neither history. In the first case the first entry, "alpha", replaces the
    // given text; in the second there is nothing to select, so "given" stays.
    env->SetHost(L"gamma:4400");
    for (const Case& c : cases) {
        History(c.history);
        xfAuthenticationRequestDialog dialog;
        dialog.SetSystemText(L"given");
        dialog.show();
        EXPECT_EQ(dialog.GetSystemCombo()->count(), c.count);
        EXPECT_EQ(dialog.GetSystemCombo()->currentText(), QString::fromLatin1(c.selected));
    }
}

TEST_F(SignOnDialog, UserIsForgottenUnlessTheLastOneIsKept) {
    // Both rounds set the same user text, so the option alone decides whether it is shown.
    for (const int keep : {0, 1}) {
        env->SetOption(xfUiOption::SaveLastUser, keep);
        xfAuthenticationRequestDialog dialog;
        dialog.SetUserText(L"DEMO");
        dialog.show();
        EXPECT_EQ(dialog.GetEdit(7014)->text(), keep ? QStringLiteral("DEMO") : QString()) << keep;
    }
}

TEST_F(SignOnDialog, TypedUserAndPasswordAreUpperCaseAndAnEmptySystemSendsNothing) {
    xfAuthenticationRequestDialog dialog;
    dialog.show();
    // The empty system is what makes OK do nothing, so any text the dialog put there on opening is
    // cleared first.
    dialog.GetSystemCombo()->setEditText(QString());
    QTest::keyClicks(dialog.GetEdit(7014), "demo");
    QTest::keyClicks(dialog.GetEdit(7017), "pw1a");
    QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(1)), Qt::LeftButton);
    EXPECT_EQ(dialog.GetUserText(), L"DEMO");
    EXPECT_EQ(dialog.GetPasswordText(), L"PW1A");
    // A visible dialog, no failed attempt and no message together show that OK neither closed the
    // dialog nor tried to sign on.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetFailedAttempts(), 0);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SignOnDialog, TheSystemTextIsReadBackWhenTheComboLosesTheFocus) {
    xfAuthenticationRequestDialog dialog;
    dialog.show();
    QTest::keyClicks(dialog.GetSystemCombo()->lineEdit(), "host7");
    // Typing changes only the combo's edit; the dialog's own system text stays empty until the
    // focus leaves.
    EXPECT_EQ(dialog.GetSystemText(), L"");
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    // The event is sent straight to the edit, so the result does not depend on the window system
    // really moving the focus. sendEvent returns after delivery, which is why an event on the
    // stack is enough.
    QApplication::sendEvent(dialog.GetSystemCombo()->lineEdit(), &focusOut);
    EXPECT_EQ(dialog.GetSystemText(), L"host7");
}

TEST_F(SignOnDialog, FewSwitchesOpenTheDialogFilledFromThemAndCancelEndsTheSignOn) {
    xfGetSignOnFlags() = {true, true}; // left from an earlier sign-on
    // With no host in the environment, the system shown must come from the /H switch.
    env->SetHost(L"");
    env->SetOption(xfUiOption::SaveLastUser, 1);
    QString shownSystem;
    QString shownUser;
    QString shownPassword;
    // Has to be queued before xfSignOn, which blocks in the modal dialog. The callback copies the
    // three texts for checking afterwards, then clicks Cancel (id 2), which ends the dialog and
    // lets the sign-on return.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<xfAuthenticationRequestDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownSystem = dialog->GetSystemCombo()->currentText();
        shownUser = dialog->GetEdit(7014)->text();
        shownPassword = dialog->GetEdit(7017)->text();
        QTest::mouseClick(static_cast<QPushButton*>(dialog->GetDlgItem(2)), Qt::LeftButton);
    });
    // Each value follows its switch letter directly: /WPW1 gives the password "PW1", and
    // /Hsrv9:4500 shows as "srv9" without the port. Cancelling makes the result false.
    EXPECT_FALSE(xfSignOn(L"/UDEMO /WPW1 /Hsrv9:4500"));
    EXPECT_EQ(shownSystem, QStringLiteral("srv9"));
    EXPECT_EQ(shownUser, QStringLiteral("DEMO"));
    EXPECT_EQ(shownPassword, QStringLiteral("PW1"));
    // Both flags were set to true at the start, so finding them false proves that the sign-on
    // resets them even when it is cancelled.
    EXPECT_FALSE(xfGetSignOnFlags().automatic);
    EXPECT_FALSE(xfGetSignOnFlags().passwordChanged);
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
