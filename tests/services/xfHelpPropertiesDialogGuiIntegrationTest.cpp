// "Gestione Help" against the simulated gateway: the subject's help tree, the host folder of the library
// prepared on a session of its own, the buttons only for users entitled to maintain help, and a window
// that shows the help of the format it opened over.
#include "../env/kvUIEnvironmentFixture.h"
#include "kvGatewayLog.h"
#include "kvScreenshot.h"
#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfHelpPropertiesDialog.h"
#include "xfMessageBox.h"
#include "xfTempNames.h"
#include "xfXml.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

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
        auto made = std::make_unique<xfFieldModel>(L"CUSTNO", L'N');
        field = made.get();
        format.AddFieldModel(std::move(made));
        Entry(*field, 6001, 4999, L"CUSTNO000000000001::Codice cliente");
        Entry(*field, 6001, 5000, L"CUSTNO000000000002::Codice cliente (filiale)");
    }
    void TearDown() override {
        gateway.reset();
        xfXmlSetUtf8(0);
        UIEnvironmentTest::TearDown();
        xfRemoveProcessTempFolder();
    }
    static void Entry(xfBaseModel& model, int helpClass, int sequence, const std::wstring& value) {
        auto entry = std::make_unique<xfAttribute>(helpClass, L"R(" + value + L");");
        entry->sequence = sequence;
        model.AddAttribute(std::move(entry));
    }
    // Opens the dialog on the model and runs `act` on it once it shows.
    void Open(xfBaseModel* model, const std::function<void(xfHelpPropertiesDialog&)>& act) {
        xfHelpPropertiesDialog dialog;
        dialog.SetModel(model);
        QTimer::singleShot(0, &dialog, [&] {
            act(dialog);
            dialog.reject();
        });
        (void)dialog.DoModal();
    }
    static QTreeWidgetItem* Item(xfHelpPropertiesDialog& dialog, const QString& text) {
        const auto found = dialog.GetTree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.front() : nullptr;
    }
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
        const std::vector<std::pair<int, const char*>> buttons = {{xfHelpPropertiesDialog::kAddId, "Aggiungi"},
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
        EXPECT_EQ(dialog.GetSubjectKind(), 2);
        EXPECT_EQ(dialog.GetLibrary(), L"KVDEMO");
        EXPECT_EQ(dialog.GetDisplayFile(), L"CUSTDSPF");
        QTreeWidgetItem* root = dialog.GetTree().GetRootItem();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), "CUSTNO");
        ASSERT_NE(Item(dialog, "Codice cliente"), nullptr);
        EXPECT_EQ(xfHelpTreeView::GetImage(Item(dialog, "Codice cliente (filiale)")), 3);
        dialog.GetTree().setCurrentItem(Item(dialog, "Codice cliente"));
        EXPECT_TRUE(kvtest::SaveScreenshot(dialog, "help-entries.png"));
    });
    const auto prepared = kvtest::GatewayRequests(*gateway, "CHKIFSPATH");
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared.front()["query"]["IFSPATH"].text, "/KVHKVDEMO");
    EXPECT_EQ(prepared.front()["agent"].text, "KESTRAV400 2.0");
    EXPECT_EQ(prepared.front()["user"].text, "DEMO");
}

TEST_F(HelpEntries, WithoutTheRightToAddHelpTheThreeButtonsAreOff) {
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
    const std::size_t asked = kvtest::GatewayLog(*gateway).size();
    Open(nullptr, [&](xfHelpPropertiesDialog& dialog) {
        EXPECT_FALSE(Enabled(dialog, xfHelpPropertiesDialog::kAddId));
        EXPECT_EQ(dialog.GetTree().topLevelItemCount(), 0);
    });
    EXPECT_EQ(kvtest::GatewayLog(*gateway).size(), asked);
}

TEST_F(HelpEntries, StandardHelpNeedsItsOwnRight) {
    env->GetSessionConfig().KVADDHLS = 0;
    for (const int id : {xfHelpPropertiesDialog::kModifyId, xfHelpPropertiesDialog::kDeleteId}) {
        Open(field, [&](xfHelpPropertiesDialog& dialog) {
            dialog.GetTree().setCurrentItem(Item(dialog, "Codice cliente"));
            qobject_cast<QPushButton*>(dialog.GetDlgItem(id))->click();
        });
    }
    EXPECT_EQ(boxes.ShownIds(), (std::vector<unsigned>{57350, 57350}));
    EXPECT_TRUE(kvtest::GatewayRequests(*gateway, "KVHDCGET").empty());
    // A class item is no document: nothing happens.
    Open(field, [&](xfHelpPropertiesDialog& dialog) {
        dialog.GetTree().setCurrentItem(Item(dialog, "Generale"));
        qobject_cast<QPushButton*>(dialog.GetDlgItem(xfHelpPropertiesDialog::kDeleteId))->click();
    });
    EXPECT_EQ(boxes.ShownIds().size(), 2u);
}

TEST_F(HelpEntries, AWindowShowsTheHelpOfTheFormatItOpenedOver) {
    xfFormatModel window;
    window.SetName(L"KVDETAIL");
    window.SetRecordType(6);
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

} // namespace
