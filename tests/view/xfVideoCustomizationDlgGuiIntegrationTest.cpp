// Saving the demo's entry screen as a default against the simulated gateway: the customisation keys
// dialog in its defaults mode, opened for the screen the way the view's customisation command opens it.
#include "../services/kvModalSteps.h"
#include "kvGatewaySessionFixture.h"
// After the fixture: the saved-defaults dialogs share their name with the host screens' ones.
#include "xfFormatServiceDialogs.h"
#include "xfFormatController.h"
#include "xfVideoCustomizationDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Dlg = xfVideoCustomizationDlg;

// The code dialog answers the scripted codes in turn, then Cancel; the dates dialog records the fields.
class ScriptedDefaultsDialogs final : public xfFormatServiceDialogs {
public:
    bool AskDefaultCodeAndDescription(QWidget* /*parent*/, std::wstring& code,
                                      std::wstring& description) override {
        ++asked;
        if (codes.empty()) {
            return false;
        }
        code = codes.front();
        codes.erase(codes.begin());
        description = L"Cliente abituale";
        return true;
    }
    void EditDefaultsDates(QWidget* /*parent*/, std::vector<xfDefaultsDateField>& fields) override {
        for (const xfDefaultsDateField& field : fields) {
            dateFields.push_back(field.field->GetName() + L"=" + *field.value + L" | " + field.label);
            if (!relativeDate.empty()) {
                *field.value = relativeDate;
            }
        }
    }
    int ChooseDefault(QWidget* /*parent*/, xfKvDftMap& /*defaults*/, xfKestrav400Session& /*session*/,
                      xfFormatModel& /*target*/) override {
        return -1;
    }

    std::vector<std::wstring> codes;
    int asked = 0;
    std::vector<std::wstring> dateFields;
    std::wstring relativeDate; // what the dates dialog makes of each date field's value, when set
};

class SavingDefaults : public kvtest::GatewaySessionTest {
protected:
    void SetUp() override {
        GatewaySessionTest::SetUp();
        xfSetFormatServiceDialogs(dialogs);
    }
    void TearDown() override {
        kvtest::CancelModalSteps();
        xfSetFormatServiceDialogs(nullptr);
        GatewaySessionTest::TearDown();
    }

    // The gateway on a scenario folder written by the test.
    void TestGatewayOn(const std::filesystem::path& folder) {
        gateway.reset();
        gateway = std::make_unique<kvtest::TestGateway>(kvtest::TestGateway::Options{folder.string()});
        ASSERT_TRUE(gateway->running());
        env->SetHost(xfFromUtf8(gateway->hostAndPort()));
    }

    // The entry screen with a customer number typed and taken into the model, as the view's customisation
    // command does before it opens the dialog; its target format.
    xfFormatModel* EntryScreenWithCustomer() {
        xfFormView* view = OpenEntryScreen();
        if (view == nullptr) {
            return nullptr;
        }
        QWidget* number = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO");
        if (number == nullptr) {
            return nullptr;
        }
        QTest::keyClicks(number, QStringLiteral("4711"));
        xfFormatViewport& canvas = view->GetCanvas();
        if (canvas.ValidateInput() == 0 || canvas.DoDataExchange(1) == 0) {
            return nullptr;
        }
        xfFormatModel* format = canvas.GetFormat();
        return format != nullptr && format->GetParentModel() != nullptr ? format->GetParentModel() : format;
    }

    // Opens the dialog in mode 4 for the target, ticks the keys given and confirms.
    void SaveWithKeys(xfFormatModel& target, std::initializer_list<int> ticks) {
        kvtest::WhenModal<Dlg>([ticks](Dlg& dialog) {
            for (int id : ticks) {
                QTest::mouseClick(qobject_cast<QCheckBox*>(dialog.GetDlgItem(id)), Qt::LeftButton);
            }
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)),
                              Qt::LeftButton);
        });
        EXPECT_EQ(xfShowVideoCustomization(&host->window, target, Dlg::kModeDefaults), xfBaseDialog::kIdOk);
    }

    std::shared_ptr<ScriptedDefaultsDialogs> dialogs = std::make_shared<ScriptedDefaultsDialogs>();
};

constexpr const char* kUpload = "/kestrav400/temp/A1B2C3D4E5F6G7H8I9dft.xml";

TEST_F(SavingDefaults, ADuplicateCodeIsAskedAgainAndTheSavedOneRemovesItsUpload) {
    StartGateway("defaults");
    xfFormatModel* target = EntryScreenWithCustomer();
    ASSERT_NE(target, nullptr);
    dialogs->codes = {L"D1", L"D2"};
    SaveWithKeys(*target, {Dlg::kIdUseLanguage, Dlg::kIdUseUser});

    // D1 exists: 57363, and the code dialog asks again; D2 is saved; the third question is not asked.
    EXPECT_EQ(dialogs->asked, 2);
    EXPECT_EQ(boxes.ShownIds(), std::vector<unsigned>{57363});
    const auto uploads = Requests("*UPLOAD");
    ASSERT_EQ(uploads.size(), 2u);
    for (const kvtest::Json& upload : uploads) {
        EXPECT_EQ(upload["upload_name"].text, kUpload);
        const std::string& body = upload["body"].text;
        EXPECT_NE(body.find("<KVDOC>"), std::string::npos) << body;
        EXPECT_NE(body.find("<KVENTRY O=\"KVENTRY\">"), std::string::npos) << body;
        EXPECT_NE(body.find("<CUSTNO O=\"CUSTNO\">4711</CUSTNO>"), std::string::npos) << body;
        EXPECT_NE(body.find(">MI</PROV>"), std::string::npos) << body;
        // No static text, no subfile, no window; no field without a value.
        for (const char* absent : {"LBLCUSTNO", "KVLIST", "KVDETWIN", "KVDETAIL", "CUSTNAME"}) {
            EXPECT_EQ(body.find(absent), std::string::npos) << absent << " in " << body;
        }
    }
    const auto saves = Requests("KVDFTSAVE");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(kvtest::RequestHead(saves[0], "DFTID"), "D1");
    EXPECT_EQ(kvtest::RequestHead(saves[1], "DFTID"), "D2");
    const kvtest::Json& saved = saves[1];
    EXPECT_EQ(kvtest::RequestHead(saved, "DFTKEY"), "CUSTDSPF  ENTRY     ");
    EXPECT_EQ(kvtest::RequestHead(saved, "DFTDES"), "Cliente abituale");
    EXPECT_EQ(kvtest::RequestHead(saved, "DFTFLN"), kUpload);
    EXPECT_EQ(kvtest::RequestHead(saved, "KVLANGID"), "ITA");
    EXPECT_EQ(kvtest::RequestHead(saved, "KVUSR"), "DEMO");
    EXPECT_EQ(kvtest::RequestHead(saved, "KVCOMP"), "");
    EXPECT_EQ(kvtest::RequestHead(saved, "KVGRPID"), "");
    EXPECT_EQ(kvtest::RequestHead(saved, "STDDFT"), "N");
    EXPECT_EQ(kvtest::RequestHead(saved, "KVADLIB"), "KVDEMO");
    const auto removed = Requests("RMIFSOBJ");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]["query"]["IFSOBJNAME"].text, kUpload);
    EXPECT_LT(std::stoi(saves[1]["seq"].text), std::stoi(removed[0]["seq"].text));
    // The customer number is numeric and six long, but no date: the dates dialog was not opened.
    EXPECT_TRUE(dialogs->dateFields.empty());
}

TEST_F(SavingDefaults, WithoutKeysTheDefaultIsGenericAndWhatTheDatesDialogMadeIsSaved) {
    StartGateway("defaults");
    xfFormatModel* target = EntryScreenWithCustomer();
    ASSERT_NE(target, nullptr);
    dialogs->codes = {L"D2"};
    dialogs->relativeDate = L"*TODAY+10";
    // The number written as a date (year, month, day), as a date conversion makes it.
    xfFieldModel* number = target->FindField(L"CUSTNO", true);
    ASSERT_NE(number, nullptr);
    number->SetValueDateCode(16);
    // Every key unticked but one, whose value is then blank: the four keys go empty.
    kvtest::WhenModal<Dlg>([](Dlg& dialog) {
        QTest::mouseClick(qobject_cast<QCheckBox*>(dialog.GetDlgItem(Dlg::kIdUseGroup)), Qt::LeftButton);
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(Dlg::kIdGroup))->clear();
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)), Qt::LeftButton);
    });
    EXPECT_EQ(xfShowVideoCustomization(&host->window, *target, Dlg::kModeDefaults), xfBaseDialog::kIdOk);
    const auto saves = Requests("KVDFTSAVE");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(kvtest::RequestHead(saves[0], "STDDFT"), "Y");
    for (const char* key : {"KVLANGID", "KVUSR", "KVCOMP", "KVGRPID"}) {
        EXPECT_EQ(kvtest::RequestHead(saves[0], key), "") << key;
    }
    const auto uploads = Requests("*UPLOAD");
    ASSERT_EQ(uploads.size(), 1u);
    // The dialog names the field by its label.
    EXPECT_EQ(dialogs->dateFields, std::vector<std::wstring>{L"CUSTNO=4711 | Codice cliente"});
    EXPECT_NE(uploads[0]["body"].text.find(">*TODAY+10</CUSTNO>"), std::string::npos)
        << uploads[0]["body"].text;
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SavingDefaults, NoUploadNoSaveAndAnotherErrorEndsWithoutAMessage) {
    struct Case {
        const char* what;
        std::string faults;
        std::wstring code;
        std::size_t saves;
    } cases[] = {
        {"the upload fails", R"("faults": [{"action": "*UPLOAD", "status": 500}])", L"D2", 0},
        {"the host refuses the default", R"("faults": [])", L"D3", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = scratch.path() / ("scenario-" + std::to_string(c.saves));
        kvtest::WriteFile(folder / "rules.json", R"({"base": "defaults", )" + c.faults + "}");
        TestGatewayOn(folder);
        xfFormatModel* target = EntryScreenWithCustomer();
        ASSERT_NE(target, nullptr);
        dialogs->codes = {c.code};
        dialogs->asked = 0;
        SaveWithKeys(*target, {Dlg::kIdUseUser});
        EXPECT_EQ(Requests("KVDFTSAVE").size(), c.saves);
        EXPECT_TRUE(Requests("RMIFSOBJ").empty());
        EXPECT_EQ(dialogs->asked, 1);
        EXPECT_TRUE(boxes.Shown().empty());
        for (QMdiSubWindow* window : host->area->subWindowList()) {
            delete window;
        }
    }
}

TEST_F(SavingDefaults, WithoutInstalledDialogsNothingIsSaved) {
    StartGateway("defaults");
    xfFormatModel* target = EntryScreenWithCustomer();
    ASSERT_NE(target, nullptr);
    xfSetFormatServiceDialogs(nullptr);
    SaveWithKeys(*target, {Dlg::kIdUseUser});
    EXPECT_TRUE(Requests("*UPLOAD").empty());
    EXPECT_TRUE(Requests("KVDFTSAVE").empty());
}

TEST_F(SavingDefaults, TheCustomisationCommandOfTheScreenSavesItsValuesAsADefault) {
    StartGateway("defaults");
    xfFormView* view = OpenEntryScreen();
    ASSERT_NE(view, nullptr);
    QWidget* number = kvtest::FieldWidgetOf(view->GetCanvas(), L"CUSTNO");
    ASSERT_NE(number, nullptr);
    QTest::keyClicks(number, QStringLiteral("4711"));
    auto* controller = dynamic_cast<xfFormatController*>(view->GetCanvas().GetController());
    ASSERT_NE(controller, nullptr);
    dialogs->codes = {L"D2"};
    // The command takes the typed value into the screen and opens the dialog in its defaults mode.
    int mode = 0;
    kvtest::WhenModal<Dlg>([&mode](Dlg& dialog) {
        mode = dialog.GetMode();
        QTest::mouseClick(qobject_cast<QCheckBox*>(dialog.GetDlgItem(Dlg::kIdUseUser)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog.GetDlgItem(xfBaseDialog::kIdOk)), Qt::LeftButton);
    });
    EXPECT_EQ(controller->OnCommand(kCommandCustomizeKeys), 1);
    EXPECT_EQ(mode, Dlg::kModeDefaults);
    const auto uploads = Requests("*UPLOAD");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["upload_name"].text, kUpload);
    EXPECT_NE(uploads[0]["body"].text.find("<CUSTNO O=\"CUSTNO\">4711</CUSTNO>"), std::string::npos)
        << uploads[0]["body"].text;
    const auto saves = Requests("KVDFTSAVE");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(kvtest::RequestHead(saves[0], "DFTID"), "D2");
    EXPECT_EQ(kvtest::RequestHead(saves[0], "DFTKEY"), "CUSTDSPF  ENTRY     ");
    EXPECT_EQ(Requests("RMIFSOBJ").size(), 1u);
}

} // namespace
