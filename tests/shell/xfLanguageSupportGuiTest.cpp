/*
 * Drives the language chain from the stored LanguageId setting through LoadBestLanguage and
 * LoadLanguageDll to the process-wide string table, and checks at each end which language was
 * tried, loaded and shown. The first fixture replaces the locale probe, the message box handler
 * and the search folders with its own, so results depend on files written into a scratch folder.
 * Further tests cover the language menu, the toolkit's button texts and the native names. The last
 * one runs in an installed environment and reads the outcome back from the trace files.
 */
#include "xfLanguageSupport.h"

#include "../env/kvUIEnvironmentFixture.h"

#include "kvTestSupport.h"
#include "xfLocaleProbe.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfResourceString.h"
#include "xfStringTable.h"

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Records every language the chain tries to load.
class RecordingLanguageSupport : public xfLanguageSupport {
public:
    // The id is noted before the base class runs, so languages whose load fails are listed too, in
    // order.
    bool LoadLanguageDll() override {
        tried.push_back(GetCurrentLanguage());
        return xfLanguageSupport::LoadLanguageDll();
    }
    std::vector<uint16_t> tried;
};

class FixedLocale : public xfLocaleProbe {
public:
    // Names other than LANG read as empty, so a test steers the user's locale through one field.
    std::string GetVariable(const char* name) const override {
        return std::string(name) == "LANG" ? user : "";
    }
    std::string GetSystemSetting(const char* name) const override {
        return std::string(name) == "LANG" ? system : "";
    }
    std::string user;
    std::string system;
};

class LanguageSupportTest : public ::testing::Test {
protected:
    // The probe and the box handler are registered by address and live in the fixture, so TearDown
    // has to unregister them before the members are destroyed. The order of the two folders is the
    // search order.
    void SetUp() override {
        xfSetProfileApplicationName(L"KESTRAV400");
        xfSetLocaleProbe(&locale);
        xfSetMessageBoxHandler(&boxes);
        component = scratch.path() / "component";
        machine = scratch.path() / "machine";
        fs::create_directories(component);
        fs::create_directories(machine);
        support.SetSearchFolders({component, machine});
    }
    void TearDown() override {
        xfSetMessageBoxHandler(nullptr);
        xfSetLocaleProbe(nullptr);
        xfSetProfileApplicationName(L"");
        // The string table outlives the fixture; without the reset a loaded language would carry
        // over into the next test.
        xfStringTable::Current().ResetLanguage();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it.
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    void InstallEnglish(const fs::path& folder) {
        Write(folder / "kv400ENU.lang", "LANGUAGE 1033\n2238, Restart the application.\n");
    }

    kvtest::ScratchFolder scratch;
    FixedLocale locale;
    xfScriptedMessageBox boxes;
    fs::path component;
    fs::path machine;
    RecordingLanguageSupport support;
};

// A regional id is followed by its primary language, the low ten bits: 2057 is 0x0809 and gives 9,
// 1033 is 0x0409 and gives 9 too, 0x0422 gives 0x22. An empty list of tried languages still ends
// in 1040, whose text needs no file here.
TEST_F(LanguageSupportTest, TheChainTriesEachLanguageInTurn) {
    struct Case {
        const char* name;
        int setting;
        bool english;     // kv400ENU.lang installed
        std::string user; // the user's locale
        std::vector<uint16_t> tried;
        uint16_t loaded;
        std::wstring_view text2238;
    } cases[] = {
        {"UK English with US English installed",
         2057,
         true,
         "",
         {2057, 9, 1033},
         1033,
         L"Restart the application."},
        {"English missing, then the user's Italian",
         1033,
         false,
         "it_IT.UTF-8",
         {1033, 9, 1040},
         1040,
         L"Riavviare l'applicazione."},
        {"the program's own language", 1040, true, "", {1040}, 1040, L"Riavviare l'applicazione."},
        // 1033 + 65536: no language id, never read as 1033.
        {"a setting out of range", 66569, true, "", {}, 1040, L"Riavviare l'applicazione."},
        {"nothing at all", 0, false, "", {}, 1040, L"Riavviare l'applicazione."},
        {"unknown abbreviation skipped",
         0x0422,
         true,
         "en_US",
         {0x0422, 0x22, 1033},
         1033,
         L"Restart the application."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one folder and one support object, so the previous case's file goes
        // first. Removing a file that does not exist is no error.
        fs::remove(component / "kv400ENU.lang");
        if (c.english) {
            InstallEnglish(component);
        }
        xfWriteProfileInt(L"", L"LanguageId", c.setting);
        locale.user = c.user;
        support.tried.clear();
        support.LoadBestLanguage();
        EXPECT_EQ(support.tried, c.tried);
        EXPECT_EQ(support.GetCurrentLanguage(), c.loaded);
        EXPECT_EQ(xfStringTable::Current().GetLanguage(), c.loaded);
        xfResourceString text;
        text.Load(2238, L"x");
        EXPECT_EQ(text, c.text2238);
    }
}

// The second step leaves the valid machine file in place: a refused component file ends the search
// instead of passing it on. The last step shows that an empty folder list finds nothing although
// both files still exist.
TEST_F(LanguageSupportTest, TheMachineFolderIsSearchedAfterTheComponentFolderAndNothingElse) {
    InstallEnglish(machine);
    support.SetCurrentLanguage(1033);
    EXPECT_TRUE(support.LoadLanguageDll());
    Write(component / "kv400ENU.lang", "2238, no header\n");
    EXPECT_FALSE(support.LoadLanguageDll()); // the component folder's file comes first, and is refused
    support.SetSearchFolders({});
    EXPECT_FALSE(support.LoadLanguageDll());
}

// Of the three files only the English one earns an item: the German one has no LANGUAGE header,
// and notes.lang has a header but not the expected file name. Italian is listed without any file.
TEST_F(LanguageSupportTest, TheMenuOffersInstalledLanguagesAndAChoiceWaitsForTheNextStart) {
    InstallEnglish(component);
    Write(component / "kv400DEU.lang", "# no header\n2238, Neu starten\n");
    Write(component / "notes.lang", "LANGUAGE 1031\n");
    support.SetCurrentLanguage(1040);
    QAction item(QStringLiteral("Lingua"));
    // Disabled beforehand, so the later check proves that building the menu enables the item.
    item.setEnabled(false);
    support.BuildLanguageMenu(&item);
    ASSERT_NE(item.menu(), nullptr);
    EXPECT_TRUE(item.isEnabled());
    const auto actions = item.menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(support.GetLanguages(), (std::vector<uint16_t>{1040, 1033}));
    // An item's number is 28416 plus its index in GetLanguages, so 28417 stands for index 1,
    // language 1033.
    EXPECT_EQ(actions[0]->data().toUInt(), 28416u);
    EXPECT_EQ(actions[1]->data().toUInt(), 28417u);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("italiano"));
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_FALSE(actions[1]->isChecked());
    ASSERT_NE(actions[0]->actionGroup(), nullptr);
    EXPECT_TRUE(actions[0]->actionGroup()->isExclusive());

    // The trigger runs its handler before returning, so the setting and the box can be checked at
    // once. The box speaks the chosen English while the string table still answers in Italian.
    actions[1]->trigger();
    EXPECT_EQ(xfGetProfileInt(L"", L"LanguageId", 0), 1033);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"Restart the application.");
    EXPECT_EQ(shown[0].icon, xfMsgIcon::Information);
    // The language in use stays until the next start.
    EXPECT_EQ(support.GetCurrentLanguage(), 1040);
    xfResourceString text;
    text.Load(2238, L"x");
    EXPECT_EQ(text, L"Riavviare l'applicazione.");

    // 28421 would be index 5 of a list of two; the box count staying at 1 shows that the choice
    // was ignored.
    support.SelectLanguage(28416 + 5, false); // no such item
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

// A standard button as a dialog made now shows it.
QString CancelText() {
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

// The toolkit's own texts (standard buttons, edit menus) follow the language the start chose, from the
// toolkit's installed translations; without a translation for it they stay the toolkit's English.
TEST_F(LanguageSupportTest, TheToolkitsOwnTextsFollowTheLanguageInUse) {
    InstallEnglish(component);
    const struct {
        const char* name;
        int setting;
        bool withTranslations;
        QString cancel;
    } cases[] = {
        {"the program's own Italian", 0, true, QStringLiteral("Annulla")},
        {"English chosen", 1033, true, QStringLiteral("Cancel")},
        {"Italian again", 1040, true, QStringLiteral("Annulla")},
        {"no translations installed", 1040, false, QStringLiteral("Cancel")},
    };
    // The order matters: English must displace the Italian of the case before it, and the last
    // case must drop "Annulla" again, since the scratch folder has no translations.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support.SetToolkitTranslationsFolder(c.withTranslations ? QString()
                                                                : QString::fromStdString(scratch.path().string()));
        xfWriteProfileInt(L"", L"LanguageId", c.setting);
        support.LoadBestLanguage();
        EXPECT_EQ(CancelText(), c.cancel);
    }
    support.SetToolkitTranslationsFolder(QString::fromStdString(scratch.path().string()));
    EXPECT_FALSE(support.LoadToolkitTranslations());
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
}

// 1058 is the 0x0422 of the chain test, an id without a known name, so its number is shown
// instead.
TEST(LanguageNameTest, NativeNameElseTheNumber) {
    EXPECT_EQ(xfLanguageSupport::GetLanguageName(1040), QStringLiteral("italiano"));
    EXPECT_EQ(xfLanguageSupport::GetLanguageName(1058), QStringLiteral("1058 - ???"));
    EXPECT_EQ(xfLanguageSupport::GetLanguageName(0x0407), QStringLiteral("Deutsch"));
}

} // namespace

namespace {

// Without folders of its own the search takes the installation's component folder; a language the
// program has no file name for is skipped and the trace says why.
class LanguageSupportInstalledTest : public kvtest::UIEnvironmentTest {};

TEST_F(LanguageSupportInstalledTest, TheComponentFolderIsSearchedAndUnknownLanguagesAreTraced) {
    std::ofstream(install / "kv400ENU.lang") << "LANGUAGE 1033\n2238, Restart the application.\n";
    env->SetTraceEnabled(1);
    xfLanguageSupport support;
    // No folders were set on this object, so the front entry is the default one.
    EXPECT_EQ(support.GetSearchFolders().front(), install);
    support.SetCurrentLanguage(1058);
    EXPECT_FALSE(support.LoadLanguageDll());
    support.SetCurrentLanguage(1033);
    EXPECT_TRUE(support.LoadLanguageDll());
    EXPECT_EQ(xfStringTable::Current().GetLanguage(), 1033);
    support.FreeLanguageDll();
    env->SetTraceEnabled(0);

    std::string traces;
    const auto folder = scratch.path() / "XDG_DATA_HOME" / "ZOL Srl" / "Kestrav400" / "TRACES";
    // Joining all files keeps the test independent of how traces are named or split. A missing
    // folder makes the iterator throw, which fails the test as well.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        traces += kvtest::ReadFile(entry.path());
    }
    EXPECT_NE(traces.find("Attempt to load DLL for unsupported language. Language = 1058"),
              std::string::npos);
    EXPECT_NE(traces.find("kv400ENU.lang"), std::string::npos);
}

} // namespace
