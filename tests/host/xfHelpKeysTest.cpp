// The keys help entries are added, changed and deleted with, made from the models a display-file
// description gives (their help entries are the rules), and who may change which help.
#include "xfHelpKeys.h"

#include "kvHelpDisplayFile.h"
#include "kvHostEnvironmentFixture.h"
#include "kvTestSupport.h"
#include "xfDisplayFile.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfResourceString.h"

#include <gtest/gtest.h>

#include <string>

namespace fs = std::filesystem;

namespace {

// The key as one line: "std" for standard help, the library and folder library, then every part that
// has a text or is selected, "+" selected and "-" not.
std::wstring Describe(const xfCustomKeys& key) {
    // Compares a whole key in one string, so a part that should be absent is checked as well as
    // those that should be there.
    std::wstring text = key.m_standardFunction ? L"std " : L"";
    text += L"lib=" + key.m_library + L"/" + key.m_folderLibrary;
    const std::pair<const wchar_t*, const xfCustomKeys::Part*> parts[] = {
        {L"dspf", &key.m_displayFile}, {L"fmt", &key.m_format},        {L"fld", &key.m_field},
        {L"key", &key.m_functionKey},  {L"menu", &key.m_menuFunction}, {L"opt", &key.m_option},
        {L"comp", &key.m_company},     {L"lang", &key.m_language},     {L"grp", &key.m_group},
        {L"usr", &key.m_user}};
    for (const auto& [name, part] : parts) {
        // A part with text that is not selected is still shown: fmt-W02 means the format is known
        // but not part of the key's choice. Only a part both empty and unselected is left out.
        if (part->selected || !part->text.empty()) {
            text += L" " + std::wstring(name) + (part->selected ? L"+" : L"-") + part->text;
        }
    }
    return text;
}

// Loads the display file under a library name with special characters and keeps pointers to two
// formats and a field found in master. KVW01 and its field have help entries, which serve as the
// rules to change or delete.
class HelpEntryKeys : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        UseDemoApplication();
        // Expected as usr+DEMO in the keys for adding customised help.
        env->GetSessionConfig().KVUSRI = L"DEMO";
        // What the host's answer tells of the display file: its name and an awkward library.
        kvtest::LoadHelpDisplayFile(scratch.path(), master, L"A$B&C");
        if (HasFatalFailure()) {
            return;
        }
        // The display file knows the format as KVW01, while the keys are expected to carry W01,
        // without the first two letters.
        w01 = master.FindFormat(L"KVW01");
        w02 = master.FindFormat(L"KVW02");
        ASSERT_NE(w01, nullptr);
        ASSERT_NE(w02, nullptr);
        cliente = w01->FindField(L"CLIENTE", false);
        ASSERT_NE(cliente, nullptr);
        // The tests take entries 0 and 1 of the field and entry 0 of the format by index, so these
        // counts must hold before Rule is called.
        ASSERT_EQ(cliente->GetHelpDocuments().GetSize(), 2u);
        ASSERT_EQ(w01->GetHelpDocuments().GetSize(), 1u);
    }
    // The rule of a model's help entry.
    static const xfAttribute& Rule(xfBaseModel& model, std::size_t index) {
        // Gives a reference into the model's entry, not a copy, so the case tables can keep its
        // address while master lives. The index is not checked here.
        return model.GetHelpDocuments().GetAt(index)->document.m_attribute;
    }

    xfFormatModel master;
    xfFormatModel* w01 = nullptr;
    xfFormatModel* w02 = nullptr;
    xfFieldModel* cliente = nullptr;
};

TEST_F(HelpEntryKeys, AddModifyAndDeleteKeysOfFieldsFormatsAndMenuEntries) {
    using enum xfHelpEntryAction;
    // A rule this client wrote without a format: "N" names none.
    xfAttribute withoutFormat = Rule(*cliente, 1);
    // Changes a copy; the rule in master keeps its format for the other cases. The key expected
    // for it still carries HELPKF and W01, both unselected.
    withoutFormat.xff = L"N";
    xfAttribute menuRule(6003, L"R(HKMNU00000000000001::Ordini);");
    menuRule.sequence = 5001;
    // The expected menu+ORD01 has one plus sign, the mark Describe sets for a selected part. The
    // key's own text is therefore ORD01, without the sign written here.
    menuRule.xfo = L"+ORD01";
    menuRule.xfu = L"DEMO";

    struct Case {
        const char* what;
        // The field or format comes first, then the format under the mouse, then the menu entry
        // with its library, option and function key. For a format the mouse decides the format
        // part: W01 is selected, W02 without help is carried unselected, and no format leaves the
        // part out.
        xfHelpSubject subject;
        xfHelpEntryAction action;
        // Null when adding, since there is no rule yet: language, group and user then come from
        // the session. For a change or a deletion they come from the rule, such as group VEND and
        // user ROSSI of rule 5000.
        const xfAttribute* rule;
        // Matters only when adding: YES makes the new help standard and leaves language, group and
        // user unselected. A change follows the rule's number instead, so rule 5000 stays
        // customised even with YES.
        const wchar_t* standardHelp; // "KVADDHLS"
        // The folder library is the library with its special characters replaced: A$B&C becomes
        // A_dB_aC and MNU$LIB becomes MNU_dLIB. A menu entry without a library falls back to
        // KVDEMO.
        std::wstring expected;
    };
    const Case cases[] = {
        {"add for a field of KVW01",
         {cliente},
         Add,
         nullptr,
         L"N",
         L"lib=A$B&C/A_dB_aC dspf+HELPKF fmt+W01 fld+CLIENTE lang+ITA grp+GRP1 usr+DEMO"},
        {"add standard help for a field",
         {cliente},
         Add,
         nullptr,
         L"YES",
         L"std lib=A$B&C/A_dB_aC dspf+HELPKF fmt+W01 fld+CLIENTE lang-ITA grp-GRP1 usr-DEMO"},
        {"add for a format, mouse on a format with help",
         {w01, w01},
         Add,
         nullptr,
         L"N",
         L"lib=A$B&C/A_dB_aC dspf+HELPKF fmt+W01 lang+ITA grp+GRP1 usr+DEMO"},
        {"add for a format, mouse on a format without help",
         {w01, w02},
         Add,
         nullptr,
         L"N",
         L"lib=A$B&C/A_dB_aC dspf+HELPKF fmt-W02 lang+ITA grp+GRP1 usr+DEMO"},
        {"add for a format, no format under the mouse",
         {w01},
         Add,
         nullptr,
         L"N",
         L"lib=A$B&C/A_dB_aC dspf+HELPKF lang+ITA grp+GRP1 usr+DEMO"},
        {"add for a menu entry of a library",
         {nullptr, nullptr, L"ORD01", L"MNU$LIB", L"2", L"F5"},
         Add,
         nullptr,
         L"N",
         L"lib=MNU$LIB/MNU_dLIB key+F5 menu+ORD01 opt+2 lang+ITA grp+GRP1 usr+DEMO"},
        {"add for a menu entry without a library",
         {nullptr, nullptr, L"ORD01"},
         Add,
         nullptr,
         L"N",
         L"lib=KVDEMO/KVDEMO menu+ORD01 lang+ITA grp+GRP1 usr+DEMO"},
        {"modify the field's rule 4999: standard",
         {cliente},
         Modify,
         &Rule(*cliente, 0),
         L"N",
         L"std lib=A$B&C/A_dB_aC dspf+HELPKF fmt+W01 fld+CLIENTE lang+ITA"},
        {"modify the field's rule 5000: customised, generic field",
         {cliente},
         Modify,
         &Rule(*cliente, 1),
         L"YES",
         L"lib=A$B&C/A_dB_aC dspf+HELPKF fmt+W01 fld+*CLI grp+VEND usr+ROSSI"},
        {"delete a field's rule whose format text is N",
         {cliente},
         Delete,
         &withoutFormat,
         L"N",
         L"lib=A$B&C/A_dB_aC dspf-HELPKF fmt-W01 fld+*CLI grp+VEND usr+ROSSI"},
        {"modify a format's rule",
         {w01, w01},
         Modify,
         &Rule(*w01, 0),
         L"N",
         L"std lib=A$B&C/A_dB_aC dspf+HELPKF fmt+W01"},
        {"delete a format's rule, mouse on a format without help",
         {w01, w02},
         Delete,
         &Rule(*w01, 0),
         L"N",
         L"std lib=A$B&C/A_dB_aC dspf+HELPKF fmt-W02"},
        {"delete a menu entry's rule",
         {nullptr, nullptr, L"ORD01", L"MNULIB"},
         Delete,
         &menuRule,
         L"N",
         L"lib=MNULIB/MNULIB menu+ORD01 usr+DEMO"},
    };
    for (const Case& c : cases) {
        // Works on a copy, so the switch set for one case reaches neither the environment nor the
        // next case.
        xfSessionConfig config = env->GetSessionConfig();
        ASSERT_TRUE(config.SetValue(L"KVADDHLS", c.standardHelp));
        EXPECT_EQ(Describe(MakeHelpEntryKey(c.subject, c.action, c.rule, config)), c.expected) << c.what;
    }
}

TEST_F(HelpEntryKeys, StandardHelpNeedsKvaddhlsAndCustomisedHelpKvaddhlp) {
    struct Case {
        // The border lies between 4999 and 5000: 0 and 4999 are standard, 5000 and 12000
        // customised.
        int sequence;
        const wchar_t* standardHelp; // "KVADDHLS": on only when it begins with "Y"
        const wchar_t* help;         // "KVADDHLP": on unless it begins with "N"
        bool standard;
        // 0 means the change is allowed, otherwise it is the number of the message to show.
        unsigned refusal;
    };
    // Each kind of help obeys its own switch only. Rule 4999 is allowed with KVADDHLP set to NO,
    // and rule 5000 is refused with KVADDHLS set to YES.
    const Case cases[] = {
        {4999, L"Y", L"NO", true, 0},
        {4999, L"", L"", true, kMsgHelpMaintenanceRefused},
        {0, L"S", L"", true, kMsgHelpMaintenanceRefused},
        {5000, L"", L"", false, 0},
        {5000, L"YES", L"NO", false, kMsgHelpMaintenanceRefused},
        {12000, L"Y", L"N", false, kMsgHelpMaintenanceRefused},
    };
    for (const Case& c : cases) {
        xfSessionConfig config;
        ASSERT_TRUE(config.SetValue(L"KVADDHLS", c.standardHelp));
        ASSERT_TRUE(config.SetValue(L"KVADDHLP", c.help));
        EXPECT_EQ(IsStandardHelpRule(c.sequence), c.standard) << c.sequence;
        EXPECT_EQ(CheckHelpRuleMaintenance(c.sequence, config), c.refusal)
            << c.sequence << " " << xfToUtf8(c.standardHelp) << " " << xfToUtf8(c.help);
    }
    // The rules a display file gives are judged by their own numbers.
    xfSessionConfig customisedOnly;
    EXPECT_EQ(CheckHelpRuleMaintenance(Rule(*cliente, 0).sequence, customisedOnly),
              kMsgHelpMaintenanceRefused);
    EXPECT_EQ(CheckHelpRuleMaintenance(Rule(*cliente, 1).sequence, customisedOnly), 0u);
    // Ties the message number to its text, so that one cannot be changed without the other.
    EXPECT_EQ(xfLoadString(kMsgHelpMaintenanceRefused, L""), kTextHelpMaintenanceRefused);
}

} // namespace
