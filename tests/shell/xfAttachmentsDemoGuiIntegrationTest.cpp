// The demo's attachment: F5 "Allegati" on the entry screen of a client started as a person starts it opens
// the customer's offer in the attachments dialog the application installed, and abandoning it answers the
// host and brings the entry screen back.
#include "../services/kvModalSteps.h"
#include "kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "xfMessageBox.h"
#include "xfRlkm02ConfirmDialog.h"
#include "xfRlkm02Dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AttachmentsDemo : public kvtest::ClientRunTest {
protected:
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(AttachmentsDemo, F5OnTheEntryScreenOpensTheCustomersOfferForEditing) {
    StartDemoGateway();
    ASSERT_TRUE(StartClient());
    const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    QWidget* field = windows[0]->focusWidget();
    ASSERT_NE(field, nullptr);

    int shown = 0;
    kvtest::WhenModal<xfRlkm02Dialog>([&](xfRlkm02Dialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.GetMode(), xfRlkm02Dialog::kModeEdit);
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral(" : MODIFICA")));
        auto* title = qobject_cast<QLineEdit*>(dialog.GetDlgItem(xfRlkm02Dialog::kTitleEdit));
        EXPECT_EQ(title->text(), QStringLiteral("Offerta cliente 35"));
        kvtest::WhenModal<xfRlkm02ConfirmDialog>([](xfRlkm02ConfirmDialog& confirm) {
            qobject_cast<QAbstractButton*>(confirm.GetDlgItem(xfRlkm02ConfirmDialog::kAbandonId))->click();
            qobject_cast<QAbstractButton*>(confirm.GetDlgItem(xfBaseDialog::kIdOk))->click();
        });
        QTest::keyClick(&dialog, Qt::Key_Escape);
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

} // namespace
