// The demo's help entries, in a client started as a person starts it: on "Anagrafica clienti - Selezione"
// a right click on the customer number and "Help" opens "Gestione Help" with the help classes and the
// field's page, a double click shows the page, and "Proprietà" shows the field on its two tabs.
#include "../services/kvModalSteps.h"
#include "kvClientRunFixture.h"
#include "kvGatewayLog.h"
#include "xfFieldMenu.h"
#include "xfFieldModel.h"
#include "xfFieldProperties.h"
#include "xfFieldViewport.h"
#include "xfFormView.h"
#include "xfHelpDocumentWindow.h"
#include "xfHelpEditDialog.h"
#include "xfHelpPropertiesDialog.h"
#include "xfJobModel.h"
#include "xfMainFrame.h"
#include "xfMainMenu.h"
#include "xfMessageBox.h"
#include "xfPropertiesDlg.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The field menu's actions carry these numbers as their data(), which is how RightClickAndChoose
// recognises an entry whatever its caption.
constexpr int kCmdProperties = 9041;
constexpr int kCmdHelp = 9207;

class HelpEntriesDemo : public kvtest::ClientRunTest {
protected:
    // The gateway must be up before StartClient. A failed ASSERT here makes gtest skip the test
    // body but still run TearDown, so the tests can use number without checking it for null.
    void SetUp() override {
        ClientRunTest::SetUp();
        StartDemoGateway();
        ASSERT_TRUE(StartClient());
        const QList<QMdiSubWindow*> windows = app->GetMainFrame()->GetMdiArea()->subWindowList();
        ASSERT_EQ(windows.size(), 1);
        // The field is found by its model name, CUSTNO, and not by its position, so a change of
        // the screen's layout does not matter here.
        for (QWidget* widget : windows[0]->findChildren<QWidget*>()) {
            auto* viewport = dynamic_cast<xfFieldViewport*>(widget);
            if (viewport != nullptr && viewport->GetField() != nullptr &&
                viewport->GetField()->GetName() == L"CUSTNO") {
                number = widget;
            }
        }
        ASSERT_NE(number, nullptr);
    }
    void TearDown() override {
        // The chooser left by RightClickAndChoose holds a reference to that call's local vector,
        // so it has to go before the rest of the teardown runs.
        xfSetMenuChooser(nullptr);
        ClientRunTest::TearDown();
    }
    // A right click on the customer number and the menu's entry of that command.
    void RightClickAndChoose(int command) {
        std::vector<int> offered;
        // The chooser answers in place of a person at the popup: it notes the number of each
        // action, then returns the wanted command. A separator has no data and is noted as 0,
        // which matches neither command.
        xfSetMenuChooser([&offered, command](QMenu& menu, const QPoint&) {
            for (QAction* action : menu.actions()) {
                offered.push_back(action->data().toInt());
            }
            return command;
        });
        QTest::mousePress(number, Qt::RightButton, {}, QPoint(5, 5));
        // The chooser returns the command even if the menu lacks it, so only this check proves
        // that the entry was really offered. It can follow directly because the menu is run within
        // the mouse press.
        EXPECT_NE(std::find(offered.begin(), offered.end(), command), offered.end());
    }
    // Null for no match and also for several: with two entries of the same text the caller's check
    // fails instead of the test clicking an arbitrary one.
    static QTreeWidgetItem* Item(xfHelpPropertiesDialog& dialog, const QString& text) {
        const auto found = dialog.GetTree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.front() : nullptr;
    }

    QWidget* number = nullptr;
    xfScriptedMessageBox boxes;
    // Declared after boxes, which it refers to, so it is destroyed first.
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(HelpEntriesDemo, HelpOnTheCustomerNumberShowsItsClassesAndPage) {
    int shown = 0;
    int editorMode = 0;
    QString pageText;
    // Registered before the right click, since the dialog opens and closes within that click. The
    // counter shows that the steps ran at all; without it a dialog that never opened would leave
    // their checks unmade.
    kvtest::WhenModal<xfHelpPropertiesDialog>([&](xfHelpPropertiesDialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.windowTitle(), "Gestione Help");
        QTreeWidgetItem* root = dialog.GetTree().GetRootItem();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), "CUSTNO");
        QStringList classes;
        for (int i = 0; i < root->childCount(); ++i) {
            classes << root->child(i)->text(0);
        }
        EXPECT_EQ(classes, (QStringList{"Generale", "Procedure", "Esempi"}));
        QTreeWidgetItem* page = Item(dialog, "Codice cliente");
        ASSERT_NE(page, nullptr);
        // The windows that exist before the double click, so that only a browser opened by it is
        // taken below.
        const auto before = QApplication::topLevelWidgets();
        // visualItemRect gives viewport coordinates, so the mouse events go to the tree's viewport
        // and not to the tree.
        const QPoint at = dialog.GetTree().visualItemRect(page).center();
        QTest::mouseClick(dialog.GetTree().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dialog.GetTree().viewport(), Qt::LeftButton, {}, at);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* browser = dynamic_cast<xfHelpPageBrowser*>(widget);
                browser != nullptr && !before.contains(widget)) {
                // The text is copied out before the close, because the browser may not outlive it.
                pageText = browser->toPlainText();
                browser->close();
            }
        }
        // "Aggiungi" opens the help editor for a new document of the field.
        xfHelpEditDialog::SetRunner([&editorMode](xfHelpEditDialog& editor) {
            editorMode = editor.GetMode();
            EXPECT_EQ(editor.GetKey().m_field.text, L"CUSTNO");
            return 0;
        });
        qobject_cast<QPushButton*>(dialog.GetDlgItem(xfHelpPropertiesDialog::kAddId))->click();
        dialog.reject();
    });
    RightClickAndChoose(kCmdHelp);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(editorMode, xfHelpEditDialog::kModeNew);
    EXPECT_TRUE(pageText.contains("Il codice che identifica il cliente.")) << pageText.toStdString();
    // An ASSERT, because the next line calls front(), which needs a request to be there.
    ASSERT_EQ(kvtest::GatewayRequests(*gateway, "CHKIFSPATH").size(), 1u);
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "CHKIFSPATH").front()["query"]["IFSPATH"].text, "/KVHKVDEMO");
    // One fetch in all, although the page was clicked, then double-clicked, and the editor opened
    // afterwards.
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "KVHDCGET").size(), 1u);
    // No event loop runs here to carry out deleteLater, so pending deletions are flushed by hand
    // while the client still exists.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(HelpEntriesDemo, PropertiesShowTheCustomerNumberOnTwoTabs) {
    int shown = 0;
    kvtest::WhenModal<xfPropertiesDlg>([&](xfPropertiesDlg& dialog) {
        ++shown;
        QTabWidget* tabs = dialog.GetTabs();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), "Campo");
        EXPECT_EQ(tabs->tabText(1), "Modello");
        EXPECT_EQ(dialog.GetFieldPage()->GetValue(xfFieldProperties::kNameId), "CUSTNO");
        EXPECT_EQ(dialog.GetFieldPage()->GetValue(xfFieldProperties::kDescriptionId), "Codice cliente");
        EXPECT_EQ(dialog.GetFieldPage()->GetValue(xfFieldProperties::kFormatId), "ENTRY");
        dialog.accept();
    });
    RightClickAndChoose(kCmdProperties);
    EXPECT_EQ(shown, 1);
}

TEST_F(HelpEntriesDemo, TheFramesHelpIsOfferedOnceTheScreenHasHelpOfItsOwn) {
    xfMainFrame& frame = *app->GetMainFrame();
    // The session's window is the active one, as after a click on it.
    auto* view = frame.GetMdiArea()->subWindowList().front()->findChild<xfFormView*>();
    ASSERT_NE(view, nullptr);
    view->OnActivateView(true);
    // The cursor is in the customer number: its format is the session's current one.
    dynamic_cast<xfFieldViewport*>(number)->NotifyFieldFocus();
    xfCommandState state;
    // The customer number has help, the screen itself none.
    ASSERT_TRUE(xfGetMainFrameCommandState(frame, xfMainMenuCommand::kHelp, state));
    // The call returning true and the enabled flag are separate answers: here the command is
    // handled, yet greyed.
    EXPECT_FALSE(state.enabled);

    auto* job = dynamic_cast<xfJobModel*>(env->GetActiveJob());
    ASSERT_NE(job, nullptr);
    // Taken only after the field has the focus, which makes its format the current one.
    xfFormatModel* screen = job->GetCurrentFormat();
    ASSERT_NE(screen, nullptr);
    auto rule = std::make_unique<xfAttribute>(6001, L"R(ENTRY0000000000001::La selezione);");
    // Set before the move, after which rule is null.
    rule->sequence = 5001;
    screen->AddAttribute(std::move(rule));
    // Asked again with no new focus or activation, so the added attribute alone turns the state
    // from disabled to enabled.
    ASSERT_TRUE(xfGetMainFrameCommandState(frame, xfMainMenuCommand::kHelp, state));
    EXPECT_TRUE(state.enabled);

    int shown = 0;
    kvtest::WhenModal<xfHelpPropertiesDialog>([&](xfHelpPropertiesDialog& dialog) {
        ++shown;
        // The same object, not an equal one: the frame's help is about the screen, so the root
        // reads KVENTRY where the field's read CUSTNO. The entry's caption, "La selezione", is
        // what follows the "::" in the attribute's text.
        EXPECT_EQ(dialog.GetModel(), screen);
        EXPECT_EQ(dialog.GetSubjectKind(), 1);
        EXPECT_EQ(dialog.GetTree().GetRootItem()->text(0), "KVENTRY");
        EXPECT_NE(Item(dialog, "La selezione"), nullptr);
        dialog.reject();
    });
    EXPECT_TRUE(xfMainMenuOnCommand(frame, xfMainMenuCommand::kHelp));
    EXPECT_EQ(shown, 1);
}

} // namespace
