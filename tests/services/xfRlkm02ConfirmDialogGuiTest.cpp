// The exit question of the attachments dialog: the checked choice is what counts, the dialog always ends
// as cancelled, and leaving it without "Conferma" chooses nothing.
#include "kvModalSteps.h"
#include "xfRlkm02ConfirmDialog.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include "kvScreenshot.h"

namespace {

// Drives the exit question by its control ids and reads two separate results, the return of exec()
// and GetChoice(). The first is Rejected in each case, so only the choice tells a confirmed exit
// from a cancelled one: it is the id of the checked radio button after Ok or Enter, and -1
// otherwise. The steps run inside exec() and each has to end the dialog itself.
QAbstractButton* Button(xfBaseDialog& dialog, int id) {
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}

TEST(Rlkm02ConfirmDialog, ShowsItsTextsWithSaveChecked) {
    xfRlkm02ConfirmDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("KESTRAV400 - GESTIONE ALLEGATI"));
    EXPECT_EQ(qobject_cast<QGroupBox*>(dialog.GetDlgItem(7327))->title(),
              QStringLiteral("Opzioni di uscita"));
    EXPECT_EQ(Button(dialog, 7162)->text(), QStringLiteral("Salva modifiche"));
    EXPECT_EQ(Button(dialog, 7163)->text(), QStringLiteral("Abbandona modifiche"));
    EXPECT_EQ(Button(dialog, 7164)->text(), QStringLiteral("Annulla"));
    EXPECT_EQ(Button(dialog, 1)->text(), QStringLiteral("Ok"));
    EXPECT_TRUE(Button(dialog, 7162)->isChecked());
    // Save is checked already, yet the choice stays -1 until the question is confirmed, so a
    // default never counts as an answer.
    EXPECT_EQ(dialog.GetChoice(), -1);
    const std::filesystem::path file = kvtest::ScreenshotFile("attachments-confirm.png");
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(file.string())));
}

TEST(Rlkm02ConfirmDialog, TheChoiceIsTheCheckedButtonAndTheResultAlwaysCancel) {
    struct Case {
        const char* name;
        std::function<void(xfRlkm02ConfirmDialog&)> act;
        int choice;
    };
    const Case cases[] = {
        {"untouched", [](xfRlkm02ConfirmDialog& d) { QTest::mouseClick(Button(d, 1), Qt::LeftButton); },
         7162},
        {"abandon",
         [](xfRlkm02ConfirmDialog& d) {
             Button(d, 7163)->click();
             QTest::mouseClick(Button(d, 1), Qt::LeftButton);
         },
         7163},
        {"back",
         [](xfRlkm02ConfirmDialog& d) {
             Button(d, 7164)->click();
             // Enter goes to the dialog, not to a button, and has to confirm as Ok does.
             QTest::keyClick(&d, Qt::Key_Return);
         },
         7164},
        {"escape", [](xfRlkm02ConfirmDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, -1},
        {"close box",
         [](xfRlkm02ConfirmDialog& d) {
             // With a button checked first, the -1 shows that closing the window drops a selection
             // already made.
             Button(d, 7163)->click();
             d.close();
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfRlkm02ConfirmDialog dialog;
        kvtest::WhenModal<xfRlkm02ConfirmDialog>(c.act);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(dialog.GetChoice(), c.choice);
    }
}

} // namespace
