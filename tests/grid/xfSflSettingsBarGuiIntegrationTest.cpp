// The subfile settings bar on the demo's sales list against the simulated gateway: the bar opens filled
// from the grid, a heading dragged onto "Conteggio" counts the amounts, "Salva" keeps the setting on the
// host (the work file, the host program, the refreshed description) and the model lists it; "Elimina"
// deletes it there with its defaults. A save the host refuses says so and keeps the bar.
#include "../shell/kvClientRunFixture.h"
#include "CBase64Coder.h"
#include "kvGatewayLog.h"
#include "kvGridRun.h"
#include "xfFormatViewport.h"
#include "xfMainFrame.h"
#include "xfMessageBox.h"
#include "xfSflSettingsBar.h"
#include "xfSflSettingsSaveDlg.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileModelEx.h"
#include "xfXml.h"

#include <QCheckBox>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kHostFile = "/kestrav400/temp/stgA1B2C3D4E5F6G7H8I9.xml";

std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// The setting text inside a settings document's first "S".
std::string SettingOf(const std::string& xml) {
    xmlDocPtr doc = xfXmlParseMemory(xml);
    std::string text = "<no document>";
    if (doc != nullptr) {
        for (xmlNodePtr node = xmlDocGetRootElement(doc); node != nullptr;) {
            if (xfXmlIsElement(node, "S")) {
                text = Narrow(xfXmlGetNodeTextW(node).value_or(L""));
                break;
            }
            node = node->children != nullptr ? node->children : node->next;
            while (node != nullptr && node->type != XML_ELEMENT_NODE) {
                node = node->next;
            }
        }
        xmlFreeDoc(doc);
    }
    return text;
}

class SettingsRun : public kvtest::ClientRunTest {
protected:
    void TearDown() override {
        xfSetDragRunner(nullptr);
        xfSflSettingsSaveDlg::SetRunner(nullptr);
        ClientRunTest::TearDown();
    }
    void StartSettingsGateway() {
        kvtest::TestGateway::Options options;
        options.scenario = KV_SOURCE_DIR "/tools/testhost/scenarios/sflsettings";
        gateway = std::make_unique<kvtest::TestGateway>(options);
        ASSERT_TRUE(gateway->running());
        ASSERT_TRUE(xfSetServicePassword(L"KVSYS001"));
    }
    // The sales list with the settings bar opened on it (9218) and the amounts dragged onto "Conteggio".
    void OpenAndCountTheAmounts() {
        StartSettingsGateway();
        ASSERT_TRUE(StartClient());
        kvtest::SettleEvents();
        sales = kvtest::ShowFromTheList(app.get(), Qt::Key_F6, L"KVSALES");
        ASSERT_NE(sales, nullptr);
        ASSERT_EQ(sales->OnCommand(9218), 1);
        bar = xfGetSflSettingsBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_TRUE(bar->isFloating());
        EXPECT_TRUE(app->GetMainFrame()->IsSflSettingsBarVisible());
        // As the host sent them: grouped by region, the amounts totalled.
        EXPECT_EQ(Narrow(bar->GetGroupingRule()), "603=R(REGION;C:1;);");
        EXPECT_EQ(Narrow(bar->GetSummaryRule()), "607=R(AMOUNT<SUM>;);");

        // The AMOUNT heading dragged onto "Conteggio".
        const int amount = kvtest::CellColumnOf(*sales, L"AMOUNT");
        ASSERT_GT(amount, 0);
        sales->selectionModel()->clearSelection();
        sales->selectionModel()->select(sales->IndexOfCell(sales->GetFirstDataRow(), amount),
                                        QItemSelectionModel::Select | QItemSelectionModel::Columns);
        bool dropped = false;
        xfSetDragRunner([&](QDrag& drag) {
            xfSflSettingsBtn* count = bar->GetPageButton(xfSflSettingsBar::Count);
            (void)count->GetDropTarget().OnDrop(*drag.mimeData(), QPoint(5, 5));
            dropped = true;
            return Qt::CopyAction;
        });
        ASSERT_EQ(sales->OnStartRowDrag(0, amount), 1);
        ASSERT_TRUE(dropped);
        kvtest::SettleEvents();
        EXPECT_EQ(bar->GetCurrentPage(), xfSflSettingsBar::Count);
        EXPECT_EQ(Narrow(bar->GetSummaryRule()), "607=R(AMOUNT<SUM,COUNT>;);");
        EXPECT_EQ(sales->GetSubfile()->GetSummaryDefinitions().GetSize(), 1U);
    }
    // "Salva" with the name, for the user alone (the standard box unticked, the user's ticked).
    void SaveAs(const wchar_t* name) {
        xfSflSettingsSaveDlg::SetRunner([name](xfSflSettingsSaveDlg& dialog) {
            dialog.show();
            QCoreApplication::processEvents();
            auto* description = qobject_cast<QLineEdit*>(dialog.GetDlgItem(xfSflSettingsSaveDlg::kDescriptionId));
            description->clear();
            QTest::keyClicks(description, QString::fromWCharArray(name));
            auto* standard = qobject_cast<QCheckBox*>(dialog.GetDlgItem(xfSflSettingsSaveDlg::kStandardId));
            if (standard->isChecked()) {
                standard->click();
            }
            auto* user = qobject_cast<QCheckBox*>(dialog.GetDlgItem(xfSflSettingsSaveDlg::kUserCheckId));
            if (!user->isChecked()) {
                user->click();
            }
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)), Qt::LeftButton);
            return dialog.result() == xfBaseDialog::kIdOk ? xfBaseDialog::kIdOk : xfBaseDialog::kIdCancel;
        });
        bar->GetActionButton(xfSflSettingsBar::kSaveId)->click();
        kvtest::SettleEvents();
    }
    const xfSflSetting* SettingWithId(int id) const {
        xfSflSettingList& settings = sales->GetSubfile()->GetSflSettings();
        for (std::size_t i = 0; i < settings.GetSize(); ++i) {
            if (settings.GetAt(i) != nullptr && settings.GetAt(i)->entry.sequence == id) {
                return settings.GetAt(i);
            }
        }
        return nullptr;
    }
    // The bar floated again over the sales with the setting current, as editing a saved setting opens it.
    void EditSetting(const xfSflSetting* setting) {
        sales->FillSettingsBar();
        app->GetMainFrame()->ShowSflSettingsBar(sales, QRect(sales->mapToGlobal(QPoint(0, 0)), sales->size()), true,
                                                setting);
        ASSERT_TRUE(bar->isVisible());
        ASSERT_EQ(bar->GetCurrentSetting(), setting);
    }

    xfSubfileControlEx* sales = nullptr;
    xfSflSettingsBar* bar = nullptr;
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(SettingsRun, ASavedSettingGoesToTheHostAndIsDeletedThereWithItsDefaults) {
    OpenAndCountTheAmounts();
    if (HasFatalFailure()) {
        return;
    }
    SaveAs(L"Per regione");

    // The work file: the customised setting of DEMO, not the default, its document in Base64.
    const std::vector<kvtest::Json> uploads = kvtest::GatewayRequests(*gateway, "*UPLOAD");
    ASSERT_EQ(uploads.size(), 1U);
    EXPECT_EQ(uploads[0]["upload_name"].text, kHostFile);
    const kvtest::Json& upload = uploads[0];
    EXPECT_EQ(kvtest::RequestHead(upload, "ACTION"), "KVWRTCSFLSATR");
    EXPECT_EQ(kvtest::RequestHead(upload, "USER"), "DEMO");
    EXPECT_EQ(kvtest::RequestHead(upload, "DEFAULT"), "0");
    const std::string& body = upload["body"].text;
    const std::size_t open = body.find("<ENCODEDXML encoding=\"base64\">");
    ASSERT_NE(open, std::string::npos) << body;
    const std::size_t from = body.find('>', open) + 1;
    CBase64Coder coder;
    ASSERT_TRUE(coder.DecodeText(body.substr(from, body.find("</ENCODEDXML>", from) - from).c_str()));
    const std::string settings(reinterpret_cast<const char*>(coder.GetDecodedBytes()), coder.GetDecodedSize());
    const std::string setting = SettingOf(settings);
    EXPECT_NE(setting.find("603=R(REGION;C:1;);"), std::string::npos) << setting;
    EXPECT_NE(setting.find("607=R(AMOUNT<SUM,COUNT>;);"), std::string::npos) << setting;

    // The host program, the refreshed description, the work file removed.
    const std::vector<kvtest::Json> calls = kvtest::GatewayRequests(*gateway, "EXECGCWXO");
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(kvtest::RequestHead(calls[0], "COMMAND"),
              std::string("CALL JXSFLSTGS PARM('KVDEMO' 'CUSTDSPF' 'SALES' 'Per regione' '") + kHostFile + "')");
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "UPDDSPD").size(), 1U);
    const std::vector<kvtest::Json> removed = kvtest::GatewayRequests(*gateway, "RMIFSOBJ");
    ASSERT_EQ(removed.size(), 1U);
    EXPECT_NE(removed[0]["query"]["IFSOBJNAME"].text.find("stgA1B2C3D4E5F6G7H8I9.xml"), std::string::npos);
    EXPECT_TRUE(kvtest::GatewayRequests(*gateway, "KVDELCATR").empty());
    // The model lists it; the bar has closed.
    const xfSflSetting* saved = SettingWithId(5001);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Narrow(saved->name), "Per regione");
    EXPECT_EQ(Narrow(saved->value), "S5001");
    EXPECT_EQ(Narrow(saved->entry.xfu), "DEMO");
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(boxes.Shown().empty());

    // "Elimina" on that setting, Yes: gone on the host, with its defaults, and from the model.
    EditSetting(saved);
    boxes.Script({IDYES});
    bar->GetActionButton(xfSflSettingsBar::kDeleteId)->click();
    kvtest::SettleEvents();
    EXPECT_EQ(boxes.ShownIds(), (std::vector<unsigned>{xfSflSettingsBar::kMsgConfirmDelete}));
    const std::vector<kvtest::Json> deleted = kvtest::GatewayRequests(*gateway, "KVDELCATR");
    ASSERT_EQ(deleted.size(), 1U);
    EXPECT_EQ(kvtest::RequestHead(deleted[0], "XFSEQA"), "5001");
    EXPECT_EQ(kvtest::RequestHead(deleted[0], "XFFMTN"), "SALES");
    EXPECT_EQ(kvtest::RequestHead(deleted[0], "XFUSER"), "DEMO");
    EXPECT_EQ(kvtest::RequestHead(deleted[0], "XFRULE"), "Per regione::S5001");
    const std::vector<kvtest::Json> defaults = kvtest::GatewayRequests(*gateway, "KVDFTDEL");
    ASSERT_EQ(defaults.size(), 1U);
    EXPECT_EQ(kvtest::RequestHead(defaults[0], "DFTKEY"), "CUSTDSPF  SALES     S5001");
    EXPECT_EQ(SettingWithId(5001), nullptr);
    EXPECT_TRUE(sales->GetSubfile()->GetGroupFieldNames().empty());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(SettingsRun, ASaveTheHostRefusesSaysSoAndKeepsTheBarAndItsLists) {
    OpenAndCountTheAmounts();
    if (HasFatalFailure()) {
        return;
    }
    SaveAs(L"Per regione");
    const xfSflSetting* saved = SettingWithId(5001);
    ASSERT_NE(saved, nullptr);

    // Saved again under a name the host refuses: the old one was deleted first, and the save failed.
    EditSetting(saved);
    SaveAs(L"Rifiutata");
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "KVDELCATR").size(), 1U);
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "EXECGCWXO").size(), 2U);
    EXPECT_EQ(boxes.ShownIds(), (std::vector<unsigned>{xfSflSettingsBar::kMsgNotDone}));
    EXPECT_EQ(SettingWithId(5001), nullptr);
    EXPECT_EQ(bar->GetCurrentSetting(), nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(Narrow(bar->GetSettingText()).find("607=R(AMOUNT<SUM,COUNT>;);") != std::string::npos, true);
    // The work file goes anyway.
    EXPECT_EQ(kvtest::GatewayRequests(*gateway, "RMIFSOBJ").size(), 2U);
}

} // namespace
