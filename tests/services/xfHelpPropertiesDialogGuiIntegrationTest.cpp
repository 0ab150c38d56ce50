// "Gestione Help" against the simulated gateway: the subject's help tree, the host folder of the library
// prepared on a session of its own, the buttons only for users entitled to maintain help, and a window
// that shows the help of the format it opened over.
#include "../env/kvUIEnvironmentFixture.h"
#include "../host/kvHostEnvironmentFixture.h"
#include "kvGatewayLog.h"
#include "kvScreenshot.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfHelpEditDialog.h"
#include "xfHelpPropertiesDialog.h"
#include "xfMessageBox.h"
#include "xfTempNames.h"
#include "xfXml.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a format with one field and two help rules, one standard and one customised, and opens
// the dialog on it against the help scenario. The model belongs to the fixture and outlives each
// dialog, so what one dialog changes is still there when the next one opens. Tests that reach the
// editor replace it with a runner of their own.
class HelpEntries : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        kvtest::UseDemoApplication(*env);
        xfXmlSetUtf8(1);
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{
            (kvtest::SourceFolder() / "tools/testhost/scenarios/help").string()});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
        env->SetUser(L"DEMO");
        env->SetPassword(L"DEMO1234");
        format.SetName(L"KVENTRY");
        format.GetHeader().displayFileName = L"CUSTDSPF";
        format.GetHeader().displayFileLibrary = L"KVDEMO";
        // The pointer is taken before the field is moved into the format. The format owns the
        // field from then on, and `field` stays valid as long as the format does.
        auto made = std::make_unique<xfFieldModel>(L"CUSTNO", L'N');
        field = made.get();
        format.AddFieldModel(std::move(made));
        // The two sequences lie on either side of the border: 4999 is treated as standard help,
        // 5000 as customised.
        Entry(*field, 6001, 4999, L"CUSTNO000000000001::Codice cliente");
        Entry(*field, 6001, 5000, L"CUSTNO000000000002::Codice cliente (filiale)");
    }
    void TearDown() override {
        gateway.reset();
        xfXmlSetUtf8(0);
        UIEnvironmentTest::TearDown();
        xfRemoveProcessTempFolder();
    }
    // The rule text is R(key::title); so the first entry reads R(CUSTNO000000000001::Codice
    // cliente); and the tree shows the part after the two colons.
    static void Entry(xfBaseModel& model, int helpClass, int sequence, const std::wstring& value) {
        auto entry = std::make_unique<xfAttribute>(helpClass, L"R(" + value + L");");
        entry->sequence = sequence;
        model.AddAttribute(std::move(entry));
    }
    // Opens the dialog on the model and runs `act` on it once it shows.
    void Open(xfBaseModel* model, const std::function<void(xfHelpPropertiesDialog&)>& act) {
        xfHelpPropertiesDialog dialog;
        dialog.SetModel(model);
        // The timer is set before DoModal but fires only once the dialog's own event loop runs.
        // reject() then ends that loop. A failed ASSERT inside `act` returns from `act` alone, so
        // the dialog is still closed and the test cannot hang.
        QTimer::singleShot(0, &dialog, [&] {
            act(dialog);
            dialog.reject();
        });
        (void)dialog.DoModal();
    }
    static QTreeWidgetItem* Item(xfHelpPropertiesDialog& dialog, const QString& text) {
        // Searches all levels for the exact text. A title found twice gives null just like a
        // missing one, so a duplicated entry fails the tests too.
        const auto found = dialog.GetTree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // A control that does not exist counts as not enabled.
    static bool Enabled(xfHelpPropertiesDialog& dialog, int id) {
        return dialog.GetDlgItem(id) != nullptr && dialog.GetDlgItem(id)->isEnabled();
    }

    xfManualClock clock{std::chrono::system_clock::now()};
    xfScopedClock scopedClock{clock};
    std::unique_ptr<kvtest::TestGateway> gateway;
    xfFormatModel format;
    xfFieldModel* field = nullptr;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(HelpEntries, AFieldsHelpOpensUnderItsNameAfterTheLibrarysFolderIsPrepared) {
    Open(field, [&](xfHelpPropertiesDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Gestione Help");
        const std::vector<std::pair<int, const char*>> buttons = {
            {xfHelpPropertiesDialog::kAddId, "Aggiungi"},
            {xfHelpPropertiesDialog::kModifyId, "Modifica"},
            {xfHelpPropertiesDialog::kDeleteId, "Elimina"},
            {xfHelpPropertiesDialog::kCancelId, "Annulla"}};
        for (const auto& [id, text] : buttons) {
            auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
            ASSERT_NE(button, nullptr) << text;
            EXPECT_EQ(button->text(), text);
            EXPECT_TRUE(button->isEnabled()) << text;
        }
        EXPECT_EQ(dialog.GetDlgItem(xfHelpPropertiesDialog::kTreeId), &dialog.GetTree());
        // A field is subject kind 2; a format is kind 1, as the window test shows.
        EXPECT_EQ(dialog.GetSubjectKind(), 2);
        EXPECT_EQ(dialog.GetLibrary(), L"KVDEMO");
        EXPECT_EQ(dialog.GetDisplayFile(), L"CUSTDSPF");
        QTreeWidgetItem* root = dialog.GetTree().GetRootItem();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), "CUSTNO");
        ASSERT_NE(Item(dialog, "Codice cliente"), nullptr);
        // Image 3 is the customised document. After a deletion the same entry changes to image 5.
        EXPECT_EQ(xfHelpTreeView::GetImage(Item(dialog, "Codice cliente (filiale)")), 3);
        dialog.GetTree().setCurrentItem(Item(dialog, "Codice cliente"));
        EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "help-entries.png"));
    });
    // Opening the dialog sends exactly one folder check, for "/KVH" followed by the library name.
    // The agent and user recorded with it show which session sent it.
    const auto prepared = kvtest::GatewayRequests(*gateway, "CHKIFSPATH");
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared.front()["query"]["IFSPATH"].text, "/KVHKVDEMO");
    EXPECT_EQ(prepared.front()["agent"].text, "KESTRAV400 2.0");
    EXPECT_EQ(prepared.front()["user"].text, "DEMO");
}

TEST_F(HelpEntries, WithoutTheRightToAddHelpTheThreeButtonsAreOff) {
    // The right is taken away before the dialog opens. The help remains readable without it: the
    // tree is filled and Annulla works, while the three maintenance buttons are off.
    env->GetSessionConfig().KVADDHLP = 0;
    Open(field, [&](xfHelpPropertiesDialog& dialog) {
        for (int id : {xfHelpPropertiesDialog::kAddId, xfHelpPropertiesDialog::kModifyId,
                       xfHelpPropertiesDialog::kDeleteId}) {
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        }
        EXPECT_TRUE(Enabled(dialog, xfHelpPropertiesDialog::kCancelId));
        EXPECT_NE(Item(dialog, "Codice cliente"), nullptr);
    });
    // Without a subject there is nothing to maintain either, and nothing is asked of the host.
    env->GetSessionConfig().KVADDHLP = 1;
    // Counted after the first dialog has closed, so that any request by the dialog without a
    // model, even the folder check, would change the number.
    const std::size_t asked = kvtest::GatewayLog(*gateway).size();
    Open(nullptr, [&](xfHelpPropertiesDialog& dialog) {
        EXPECT_FALSE(Enabled(dialog, xfHelpPropertiesDialog::kAddId));
        EXPECT_EQ(dialog.GetTree().topLevelItemCount(), 0);
    });
    EXPECT_EQ(kvtest::GatewayLog(*gateway).size(), asked);
}

TEST_F(HelpEntries, StandardHelpNeedsItsOwnRight) {
    env->GetSessionConfig().KVADDHLS = 0;
    int edited = 0;
    // The runner takes the place of the editor's modal run. It counts its calls, so zero at the
    // end means that the refusal came before an editor was run.
    xfHelpEditDialog::SetRunner([&edited](xfHelpEditDialog&) { return ++edited; });
    // Each button gets a dialog of its own. The entry has sequence 4999, so without the KVADDHLS
    // right both buttons answer with message 57350 and the document is not even fetched.
    for (const int id : {xfHelpPropertiesDialog::kModifyId, xfHelpPropertiesDialog::kDeleteId}) {
        Open(field, [&](xfHelpPropertiesDialog& dialog) {
            dialog.GetTree().setCurrentItem(Item(dialog, "Codice cliente"));
            qobject_cast<QPushButton*>(dialog.GetDlgItem(id))->click();
        });
    }
    EXPECT_EQ(boxes.ShownIds(), (std::vector<unsigned>{57350, 57350}));
    EXPECT_EQ(edited, 0);
    EXPECT_TRUE(kvtest::GatewayRequests(*gateway, "KVHDCGET").empty());
    // A class item is no document: nothing happens.
    Open(field, [&](xfHelpPropertiesDialog& dialog) {
        dialog.GetTree().setCurrentItem(Item(dialog, "Generale"));
        qobject_cast<QPushButton*>(dialog.GetDlgItem(xfHelpPropertiesDialog::kDeleteId))->click();
    });
    // Still the two refusals from before: a class item brings neither a message nor a deletion.
    EXPECT_EQ(boxes.ShownIds().size(), 2u);
}

TEST_F(HelpEntries, AWindowShowsTheHelpOfTheFormatItOpenedOver) {
    xfFormatModel window;
    window.SetName(L"KVDETAIL");
    window.SetRecordType(6);
    // With an owner set, a window of record type 6 hands its subject over to that owner. Both
    // models get an entry of their own, so the tree tells which of them was used.
    window.SetOwner(&format);
    Entry(format, 6001, 5001, L"ENTRY0000000000001::La selezione");
    Entry(window, 6001, 5002, L"DETAIL000000000001::Il dettaglio");
    Open(&window, [&](xfHelpPropertiesDialog& dialog) {
        EXPECT_EQ(dialog.GetModel(), &format);
        EXPECT_EQ(dialog.GetSubjectKind(), 1);
        ASSERT_NE(dialog.GetTree().GetRootItem(), nullptr);
        EXPECT_EQ(dialog.GetTree().GetRootItem()->text(0), "KVENTRY");
        EXPECT_NE(Item(dialog, "La selezione"), nullptr);
        EXPECT_EQ(Item(dialog, "Il dettaglio"), nullptr);
    });
    // A window of its own shows its own help.
    window.SetOwner(nullptr);
    Open(&window, [&](xfHelpPropertiesDialog& dialog) {
        EXPECT_EQ(dialog.GetTree().GetRootItem()->text(0), "KVDETAIL");
        EXPECT_NE(Item(dialog, "Il dettaglio"), nullptr);
    });
}

TEST_F(HelpEntries, AddingFilesWhatTheEditorStoredOrLinkedAndShowsIt) {
    format.SetDisplayFileCcsid(280);
    const auto rule = [](int sequence, const std::wstring& value) {
        xfAttribute made(6001, L"R(" + value + L");");
        made.sequence = sequence;
        return made;
    };
    // `added` lists the titles expected in the tree. The last case carries a rule as well, to show
    // that it is ignored when the result says nothing was stored.
    const struct Case {
        const char* name;
        int result;
        std::vector<xfAttribute> rules; // the stored rule, or the linked ones
        QStringList added;
    } cases[] = {
        {"a stored document",
         xfHelpEditDialog::kResultStored,
         {rule(5003, L"CUSTNO000000000005::Fattura cliente n.1")},
         {"Fattura cliente n.1"}},
        {"two linked documents",
         xfHelpEditDialog::kResultLinked,
         {rule(5004, L"CUSTNO000000000006::Primo"), rule(5005, L"CUSTNO000000000007::Secondo")},
         {"Primo", "Secondo"}},
        {"nothing stored", xfHelpEditDialog::kResultNothing, {rule(5006, L"CUSTNO000000000008::Mai")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field keeps what earlier cases added, so the growth is measured per case: 2
        // documents become 3, then 5, and stay at 5.
        const std::size_t before = field->GetHelpDocuments().GetSize();
        int runs = 0;
        // Checks what the dialog hands to the editor, then sets the result as a finished editor
        // would. The returned value is 0 in each case, so the difference in outcome comes from the
        // result alone.
        xfHelpEditDialog::SetRunner([&](xfHelpEditDialog& editor) {
            ++runs;
            EXPECT_EQ(editor.GetMode(), xfHelpEditDialog::kModeNew);
            EXPECT_EQ(editor.GetSubjectKind(), xfHelpEditDialog::kSubjectField);
            EXPECT_EQ(editor.GetKey().m_library, L"KVDEMO");
            EXPECT_EQ(editor.GetKey().m_field.text, L"CUSTNO");
            editor.SetResultForTest(c.result);
            // A stored document hands its rule back in the descriptor, linked ones in a list. The
            // case with nothing stored also fills the list, which the dialog must then leave
            // alone.
            if (c.result == xfHelpEditDialog::kResultStored) {
                editor.GetDescriptorForTest().m_attribute = c.rules.front();
            } else {
                for (const xfAttribute& linked : c.rules) {
                    editor.GetLinkedRulesForTest().Add(std::make_unique<xfAttribute>(linked));
                }
            }
            return 0;
        });
        QStringList shown;
        Open(field, [&](xfHelpPropertiesDialog& dialog) {
            qobject_cast<QPushButton*>(dialog.GetDlgItem(xfHelpPropertiesDialog::kAddId))->click();
            // Looked up while the dialog is still open, because the tree goes away with it.
            for (const auto& expected : c.added) {
                if (Item(dialog, expected) != nullptr) {
                    shown << expected;
                }
            }
        });
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(field->GetHelpDocuments().GetSize(), before + static_cast<std::size_t>(c.added.size()));
        EXPECT_EQ(shown, c.added);
    }
}

TEST_F(HelpEntries, DeletingMarksTheEntryOnlyWhenTheEditorDeletedIt) {
    // The customised entry: the right to add help is enough.
    xfKVHDC& custom = field->GetHelpDocuments().GetAt(1)->document;
    // kResultNothing has to come first: a successful deletion marks the field's entry for good,
    // and the next dialog would then start from a deleted document.
    for (const int result : {xfHelpEditDialog::kResultNothing, xfHelpEditDialog::kResultStored}) {
        SCOPED_TRACE(result);
        std::vector<int> modes;
        xfHelpEditDialog::SetRunner([&](xfHelpEditDialog& editor) {
            modes.push_back(editor.GetMode());
            EXPECT_EQ(editor.GetDescriptor().m_title, L"Codice cliente (filiale)");
            EXPECT_EQ(editor.GetDescriptor().m_attribute.sequence, 5000);
            // The editor's key takes its user from the entry being edited.
            EXPECT_EQ(editor.GetKey().m_user.text, custom.m_attribute.xfu);
            editor.SetResultForTest(result);
            return 0;
        });
        int image = -1;
        Open(field, [&](xfHelpPropertiesDialog& dialog) {
            QTreeWidgetItem* item = Item(dialog, "Codice cliente (filiale)");
            ASSERT_NE(item, nullptr);
            dialog.GetTree().setCurrentItem(item);
            // A change stores the document again; the entry stays as it is.
            qobject_cast<QPushButton*>(dialog.GetDlgItem(xfHelpPropertiesDialog::kModifyId))->click();
            EXPECT_EQ(xfHelpTreeView::GetImage(item), 3);
            qobject_cast<QPushButton*>(dialog.GetDlgItem(xfHelpPropertiesDialog::kDeleteId))->click();
            image = xfHelpTreeView::GetImage(item);
            // A deleted document is not opened again.
            if (image == xfHelpTreeView::kImageDeletedCustomDocument) {
                // An item view receives mouse events on its viewport, in whose coordinates
                // visualItemRect is given. Were the editor opened again, `modes` would hold a
                // third value.
                const QPoint at = dialog.GetTree().visualItemRect(item).center();
                QTest::mouseDClick(dialog.GetTree().viewport(), Qt::LeftButton, {}, at);
            }
        });
        EXPECT_EQ(modes, (std::vector<int>{xfHelpEditDialog::kModeChanged, xfHelpEditDialog::kModeDelete}));
        // The image and the mark on the model must agree: image 5 and deleted after a stored
        // deletion, image 3 and unchanged when the editor gave up.
        EXPECT_EQ(image, result == xfHelpEditDialog::kResultStored ? 5 : 3);
        EXPECT_EQ(custom.m_deleted, result == xfHelpEditDialog::kResultStored);
    }
    EXPECT_TRUE(kvtest::GatewayRequests(*gateway, "KVHDCGET").empty());
    EXPECT_TRUE(boxes.ShownIds().empty());
}

} // namespace
