// The demo's attachment: F5 "Allegati" on the entry screen of a client started as a person starts it opens
// the customer's offer in the attachments dialog the application installed, and abandoning it answers the
// host and brings the entry screen back. Shift+F8 opens a new attachment with the classes the host lists.
#include "../services/kvModalSteps.h"
#include "kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "xfMessageBox.h"
#include "xfRlkm02ConfirmDialog.h"
#include "xfRlkm02Dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AttachmentsDemo : public kvtest::ClientRunTest {
protected:
    // The demo started as a person starts it; `field` is the entry screen's field that has the focus.
    void StartAtTheEntryScreen() {
        StartDemoGateway();
        ASSERT_TRUE(StartClient());
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        ASSERT_EQ(windows.size(), 1);
        field = windows[0]->focusWidget();
    }
    // The user leaves the dialog abandoning the work.
    static void Abandon(xfRlkm02Dialog& dialog) {
        kvtest::WhenModal<xfRlkm02ConfirmDialog>([](xfRlkm02ConfirmDialog& confirm) {
            qobject_cast<QAbstractButton*>(confirm.GetDlgItem(xfRlkm02ConfirmDialog::kAbandonId))->click();
            qobject_cast<QAbstractButton*>(confirm.GetDlgItem(xfBaseDialog::kIdOk))->click();
        });
        QTest::keyClick(&dialog, Qt::Key_Escape);
    }

    QWidget* field = nullptr;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(AttachmentsDemo, F5OnTheEntryScreenOpensTheCustomersOfferForEditing) {
    StartAtTheEntryScreen();
    ASSERT_NE(field, nullptr);

    int shown = 0;
    kvtest::WhenModal<xfRlkm02Dialog>([&](xfRlkm02Dialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.GetMode(), xfRlkm02Dialog::kModeEdit);
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" : MODIFICA")));
        auto* title = qobject_cast<QLineEdit*>(dialog.GetDlgItem(xfRlkm02Dialog::kTitleEdit));
        EXPECT_EQ(title->text(), QStringLiteral("Offerta cliente 35"));
        Abandon(dialog);
    });
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(shown, 1);

    std::vector<kvtest::Json> answers;
    for (const kvtest::Json& entry : kvtest::GatewayRequests(*gateway, "PROCEED")) {
        if (kvtest::RequestHead(entry, "DSPFNAME") == "RLKM02FM") {
            answers.push_back(entry);
        }
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(kvtest::RequestHead(answers[0], "KVIND24"), "000010000000000000000000");
    EXPECT_EQ(app->GetMainFrame()->GetMdiArea()->subWindowList().size(), 1) << "the session window stays";
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(AttachmentsDemo, ShiftF8OnTheEntryScreenOpensANewAttachmentWithTheHostsClasses) {
    StartAtTheEntryScreen();
    ASSERT_NE(field, nullptr);

    int shown = 0;
    kvtest::WhenModal<xfRlkm02Dialog>([&](xfRlkm02Dialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.GetMode(), xfRlkm02Dialog::kModeAdd);
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" : AGGIUNTA")));
        auto* classes = qobject_cast<QComboBox*>(dialog.GetDlgItem(xfRlkm02Dialog::kClassCombo));
        ASSERT_NE(classes, nullptr);
        ASSERT_EQ(classes->count(), 2);
        EXPECT_EQ(classes->itemText(0), QStringLiteral("Offerte"));
        EXPECT_EQ(classes->itemText(1), QStringLiteral("Fatture"));
        EXPECT_EQ(classes->currentIndex(), 0) << "the record's class";
        Abandon(dialog);
    });
    QTest::keyClick(field, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(shown, 1);

    std::vector<std::string> commands;
    for (const kvtest::Json& entry : kvtest::GatewayRequests(*gateway, "EXECSCMD")) {
        commands.push_back(kvtest::RequestHead(entry, "CMD"));
    }
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], "CALL PGM(RLKR86) PARM('DEMO' '/kestrav400/temp/A1B2C3D4E5F6G7H8I9.xml')");
    EXPECT_EQ(app->GetMainFrame()->GetMdiArea()->subWindowList().size(), 1) << "the session window stays";
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
