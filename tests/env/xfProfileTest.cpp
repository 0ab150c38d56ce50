// The profile functions over the settings registry and plain files, and the
// one-time import of the old profile file.
#include "xfProfile.h"
#include "kvTestSupport.h"
#include "xfFolders.h"
#include "xfPlatformTrace.h"
#include "xfRegistry.h"
#include "xfRegistryString.h"
#include "xfText.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Root = xfRegistryRoot;

namespace {

// Key that holds the settings while the application name is KESTRAV400. The name is the last part
// of the path, so the tests that set another name, or none, spell out their own path.
const wchar_t kApp[] = L"Software\\ZOL Srl\\KESTRAV400";

// Reads the registry directly, not through the profile functions. A profile read writes its
// default back when the value is missing, so using one to check would create the very value being
// looked for.
std::optional<std::wstring> stored(Root root, std::wstring_view key, std::wstring_view name) {
    return xfRegistryGetString(root, key, name);
}

// Sets the application name and collects the trace lines for each test, then undoes both. Both are
// set through free functions and would otherwise carry over from one test to the next.
class xfProfile : public ::testing::Test {
protected:
    void SetUp() override {
        xfSetProfileApplicationName(L"KESTRAV400");
        xfSetPlatformTraceSink([this](std::wstring_view l) { trace.emplace_back(l); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it has to be removed before the fixture is
        // destroyed; a later trace line would otherwise write into a dead vector.
        xfSetPlatformTraceSink(nullptr);
        xfSetProfileApplicationName(L"");
    }
    [[nodiscard]] std::wstring traced() const {
        std::wstring all;
        for (const auto& l : trace) {
            all += l + L"\n";
        }
        return all;
    }
    kvtest::ScratchFolder scratch;
    std::vector<std::wstring> trace;
};

// The hive depends on section and key together, and the case of the key counts: TraceEnabled goes
// to the machine, traceenabled to the user. A section named like the application adds no subkey,
// so its values sit directly in the application's key.
TEST_F(xfProfile, EachKeyGoesToItsHive) {
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        Root root;
        std::wstring keyPath;
    };
    const std::vector<Case> cases = {
        {L"SezioneApplicazioni", L"TraceEnabled", Root::LocalMachine,
         std::wstring(kApp) + L"\\SezioneApplicazioni"},
        {L"SezioneApplicazioni", L"traceenabled", Root::CurrentUser,
         std::wstring(kApp) + L"\\SezioneApplicazioni"},
        {L"SezioneApplicazioni", L"ScannerIndex", Root::LocalMachine,
         std::wstring(kApp) + L"\\SezioneApplicazioni"},
        {L"SezioneUtente", L"NumeroDitta1", Root::CurrentUser, std::wstring(kApp) + L"\\SezioneUtente"},
        {L"KESTRAV400", L"CurrentVersion", Root::LocalMachine, kApp},
        {L"KESTRAV400", L"Hostname", Root::CurrentUser, kApp},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(xfToUtf8(c.key));
        // Each row writes its own value, v0 to v5. The other hive may still hold an earlier row's
        // value under nearly the same name, which is why the check there is for a different value
        // and not for no value.
        const std::wstring value = L"v" + std::to_wstring(i);
        const Root other = c.root == Root::CurrentUser ? Root::LocalMachine : Root::CurrentUser;
        EXPECT_TRUE(xfWriteProfileString(c.section, c.key, value));
        EXPECT_EQ(stored(c.root, c.keyPath, c.key), value);
        EXPECT_NE(stored(other, c.keyPath, c.key), value);
        // The default differs from every written value, so this passes only if the read picks the
        // same hive as the write.
        EXPECT_EQ(xfGetProfileString(c.section, c.key, L"default"), value);
    }
}

TEST_F(xfProfile, OnlyFilesEndingInZa400IniAreTheRegistry) {
    // Only the end of the file name decides, in any case and whatever the folder: MyZa400.Ini ends
    // in za400.ini and goes to the registry, while myxf400.ini below does not and becomes a real
    // file.
    EXPECT_TRUE(xfWriteProfileStringToFile(L"/elsewhere/MyZa400.Ini", L"SezioneUtente", L"K", L"registry"));
    EXPECT_EQ(stored(Root::CurrentUser, std::wstring(kApp) + L"\\SezioneUtente", L"K"), L"registry");

    const fs::path plain = scratch.path() / "myxf400.ini";
    EXPECT_TRUE(xfWriteProfileStringToFile(plain.wstring(), L"SezioneUtente", L"K", L"plain"));
    EXPECT_EQ(kvtest::ReadFile(plain), "[SezioneUtente]\nK=plain\n");
}

TEST_F(xfProfile, BeforeTheApplicationNameTheSettingsStillGoToTheRegistry) {
    // The old profile file is the import's: nothing written before the name is set may land in it, and
    // nothing in it is read as a live setting.
    xfSetProfileApplicationName(L"");
    // The old file gets a key of its own, Old, so that a read reaching the file would return its
    // text and not the default.
    kvtest::WriteFile(xfOldProfileFile(), "[SezioneUtente]\nOld=from the old file\n");
    EXPECT_TRUE(xfWriteProfileString(L"SezioneUtente", L"K", L"early"));
    EXPECT_TRUE(xfWriteProfileBool(L"SezioneApplicazioni", L"TraceEnabled", true));
    EXPECT_TRUE(xfWritePrivateProfileString(L"SezioneUtente", L"P", L"x", L"/elsewhere/za400.ini"));
    // This read also has an effect: Old is not in the registry, so the default is returned and
    // stored there, trailing blank included. The check on Old further down relies on it.
    EXPECT_EQ(xfGetProfileString(L"SezioneUtente", L"Old", L"default "), L"default ");
    EXPECT_EQ(kvtest::ReadFile(xfOldProfileFile()), "[SezioneUtente]\nOld=from the old file\n");

    // Without an application name that part of the path drops out and the section follows the
    // company key directly. The choice of hive stays the same, as TraceEnabled still goes to the
    // machine.
    EXPECT_EQ(stored(Root::CurrentUser, L"Software\\ZOL Srl\\SezioneUtente", L"K"), L"early");
    EXPECT_EQ(stored(Root::CurrentUser, L"Software\\ZOL Srl\\SezioneUtente", L"P"), L"x");
    EXPECT_EQ(stored(Root::CurrentUser, L"Software\\ZOL Srl\\SezioneUtente", L"Old"), L"default ");
    EXPECT_EQ(stored(Root::LocalMachine, L"Software\\ZOL Srl\\SezioneApplicazioni", L"TraceEnabled"),
              L"TRUE");
    EXPECT_EQ(xfGetProfileString(L"SezioneUtente", L"K", L""), L"early");
    wchar_t buffer[16];
    // The result is the number of characters copied without the terminator: 2 for a "d" and a
    // blank.
    EXPECT_EQ(xfGetPrivateProfileString(L"SezioneUtente", L"Missing", L"d ", buffer, 16, xfGetIniFileName()),
              2u);
    EXPECT_STREQ(buffer, L"d ");
}

TEST_F(xfProfile, MissingValuesAreWrittenBackWithTheirDefault) {
    const std::wstring user = std::wstring(kApp) + L"\\SezioneUtente";
    // The first read finds nothing, answers 1 and stores it as the text "1", so from then on the
    // setting exists in the registry.
    EXPECT_EQ(xfGetProfileInt(L"SezioneUtente", L"NumeroDitta1", 1), 1);
    EXPECT_EQ(stored(Root::CurrentUser, user, L"NumeroDitta1"), L"1");
    EXPECT_EQ(xfGetProfileString(L"SezioneUtente", L"Host1", L"as400"), L"as400");
    EXPECT_EQ(stored(Root::CurrentUser, user, L"Host1"), L"as400");
    // The default is written back to the hive the key belongs to, here the machine's, and a
    // boolean is stored as the word TRUE.
    EXPECT_TRUE(xfGetProfileBool(L"SezioneApplicazioni", L"PrintLog", true));
    EXPECT_EQ(stored(Root::LocalMachine, std::wstring(kApp) + L"\\SezioneApplicazioni", L"PrintLog"),
              L"TRUE");
    // An empty value counts as missing.
    xfWriteProfileString(L"SezioneUtente", L"Empty", L"");
    // Written straight to the registry as well, so that an empty value is certain to be there
    // whatever the profile function does with empty text.
    xfRegistrySetString(Root::CurrentUser, user, L"Empty", L"");
    EXPECT_EQ(xfGetProfileInt(L"SezioneUtente", L"Empty", -7), -7);
    EXPECT_EQ(stored(Root::CurrentUser, user, L"Empty"), L"-7");
    // A stored value is never replaced by the default.
    xfWriteProfileInt(L"SezioneUtente", L"NumeroDitta1", 42);
    // The default passed here, 1, differs from the stored 42, so a wrong fallback or write-back
    // would show in this check or the next.
    EXPECT_EQ(xfGetProfileInt(L"SezioneUtente", L"NumeroDitta1", 1), 42);
    EXPECT_EQ(stored(Root::CurrentUser, user, L"NumeroDitta1"), L"42");
}

TEST_F(xfProfile, NumbersAndBooleansReadAsTheRuntimeReadsThem) {
    // Leading blanks and a sign are accepted and reading stops at the first character that is not
    // a digit, so "  -3x" gives -3. Text without digits gives 0, not the default 5, because a
    // value is present. A number too large for an int stops at 2147483647.
    const std::vector<std::pair<const wchar_t*, int>> numbers = {
        {L"12", 12}, {L"  -3x", -3}, {L"+7", 7}, {L"abc", 0}, {L"99999999999", 2147483647}};
    for (const auto& [text, value] : numbers) {
        xfWriteProfileString(L"SezioneUtente", L"N", text);
        EXPECT_EQ(xfGetProfileInt(L"SezioneUtente", L"N", 5), value) << xfToUtf8(text);
    }
    // TRUE, vero, On and 1 count as true and the other texts here as false, even "yes". Blanks are
    // not skipped as they are for numbers: " TRUE" is false.
    const std::vector<std::pair<const wchar_t*, bool>> flags = {
        {L"TRUE", true},   {L"vero", true}, {L"On", true}, {L"1", true},
        {L"FALSE", false}, {L"yes", false}, {L"0", false}, {L" TRUE", false}};
    for (const auto& [text, value] : flags) {
        xfWriteProfileString(L"SezioneUtente", L"B", text);
        // The default is the opposite of the expected answer, so falling back to it fails the
        // check.
        EXPECT_EQ(xfGetProfileBool(L"SezioneUtente", L"B", !value), value) << xfToUtf8(text);
    }
    xfWriteProfileBool(L"SezioneUtente", L"B", true);
    EXPECT_EQ(stored(Root::CurrentUser, std::wstring(kApp) + L"\\SezioneUtente", L"B"), L"TRUE");
    xfWriteProfileBool(L"SezioneUtente", L"B", false);
    EXPECT_EQ(stored(Root::CurrentUser, std::wstring(kApp) + L"\\SezioneUtente", L"B"), L"FALSE");
}

TEST_F(xfProfile, OwnSectionInAnyCaseIsOneKeyForReadsAndWrites) {
    EXPECT_TRUE(xfWriteProfileString(L"kestrav400", L"Jobname", L"J1"));
    EXPECT_EQ(stored(Root::CurrentUser, kApp, L"Jobname"), L"J1");
    // A lower-case spelling of the application's own section must not create a subkey beside the
    // real settings, or the two spellings would hold separate values.
    EXPECT_FALSE(stored(Root::CurrentUser, std::wstring(kApp) + L"\\kestrav400", L"Jobname"));
    EXPECT_EQ(xfGetProfileString(L"kestrav400", L"Jobname", L""), L"J1");
    EXPECT_EQ(xfGetProfileString(L"KESTRAV400", L"Jobname", L""), L"J1");
}

TEST_F(xfProfile, LongValuesAreCutToTheBuffer) {
    xfWriteProfileString(L"SezioneUtente", L"Long", L"abcdef");
    wchar_t buffer[8];
    // Filled with a visible character so that a terminator found after the call was put there by
    // the call.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    // The size counts the terminator: with 4, three characters of "abcdef" fit and the result is
    // 3. With 1, only the terminator fits and the result is 0.
    EXPECT_EQ(xfGetPrivateProfileString(L"SezioneUtente", L"Long", L"", buffer, 4, xfGetIniFileName()), 3u);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    EXPECT_EQ(xfGetPrivateProfileString(L"SezioneUtente", L"Long", L"", buffer, 1, xfGetIniFileName()), 0u);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(xfGetPrivateProfileString(L"SezioneUtente", L"None", L"", buffer, 8, xfGetIniFileName()), 0u);

    const std::wstring huge(3000, L'z');
    xfWriteProfileString(L"SezioneUtente", L"Huge", huge);
    // The string form cuts too, at 2047 characters, so a caller gets 2047 of these 3000 with no
    // sign that the rest is missing.
    EXPECT_EQ(xfGetProfileString(L"SezioneUtente", L"Huge", L""), huge.substr(0, 2047));
    // The stored value itself is whole.
    EXPECT_EQ(stored(Root::CurrentUser, std::wstring(kApp) + L"\\SezioneUtente", L"Huge"), huge);
}

TEST_F(xfProfile, TraceShowsWhereButNeverAPassword) {
    xfWriteProfileString(L"SezioneClientServer", L"Hostname", L"as400.example:4400");
    xfWriteProfileString(L"SezioneClientServer", L"ServicePassword", L"s3cr3t!");
    xfWriteProfileString(L"SezioneClientServer", L"KvSupPwd", L"0ther");
    // Drops the lines traced by the three writes, so the checks below concern the reads alone.
    trace.clear();
    EXPECT_EQ(xfGetProfileString(L"SezioneClientServer", L"Hostname", L""), L"as400.example:4400");
    EXPECT_EQ(xfGetProfileString(L"SezioneClientServer", L"ServicePassword", L""), L"s3cr3t!");
    EXPECT_EQ(xfGetProfileString(L"SezioneClientServer", L"KvSupPwd", L""), L"0ther");
    const std::wstring all = traced();
    // The trace line gives the section in capitals, while the registry path checked next keeps the
    // caller's spelling.
    EXPECT_NE(all.find(L"xfGetPrivateProfileString KESTRAV400 SEZIONECLIENTSERVER"), std::wstring::npos)
        << xfToUtf8(all);
    EXPECT_NE(all.find(L"Software\\ZOL Srl\\KESTRAV400\\SezioneClientServer\\Hostname"), std::wstring::npos);
    EXPECT_NE(all.find(L"HKEY_CURRENT_USER"), std::wstring::npos);
    EXPECT_NE(all.find(L"Trovato as400.example:4400"), std::wstring::npos);
    // The callers above received the real passwords; only the trace hides them. The whole trace is
    // searched, so a password in any line of these reads would fail.
    EXPECT_EQ(all.find(L"s3cr3t!"), std::wstring::npos);
    EXPECT_EQ(all.find(L"0ther"), std::wstring::npos);
    // The line for a found value is still written for a password, with a fixed row of asterisks
    // that does not give away its length.
    EXPECT_NE(all.find(L"Trovato ********"), std::wstring::npos);
}

TEST_F(xfProfile, PlainFilesThroughTheWrappers) {
    const fs::path folder = scratch.path() / "Xml" / "LIB" / "Settings";
    // The folder has to exist beforehand, because the profile functions create the file but not
    // the folder, as the end of this test shows.
    fs::create_directories(folder);
    const std::wstring grid = (folder / "za400GridSettings.ini").wstring();
    EXPECT_EQ(xfGetProfileIntFromFile(grid, L"FMTSFL", L"ZoomFactor", 100), 100);
    EXPECT_EQ(xfGetProfileStringFromFile(grid, L"FMTSFL", L"FieldsOrder", L"A:W10;"), L"A:W10;");
    EXPECT_FALSE(xfGetProfileBoolFromFile(grid, L"fmtsfl", L"EasyReading", false));
    // The three reads alone built this file: each missing key was added with its default, in the
    // order of the calls. The read with "fmtsfl" found the existing section and did not add a
    // second one.
    EXPECT_EQ(kvtest::ReadFile(folder / "za400GridSettings.ini"),
              "[FMTSFL]\nZoomFactor=100\nFieldsOrder=A:W10;\nEasyReading=FALSE\n");
    EXPECT_TRUE(xfWriteProfileIntToFile(grid, L"FMTSFL", L"ZoomFactor", 150));
    EXPECT_TRUE(xfWriteProfileBoolToFile(grid, L"FMTSFL", L"EasyReading", true));
    // Section and key are matched in any case in plain files, so this finds the 150 written under
    // the capitalised names.
    EXPECT_EQ(xfGetProfileIntFromFile(grid, L"fmtsfl", L"zoomfactor", 100), 150);
    EXPECT_TRUE(xfGetProfileBoolFromFile(grid, L"FMTSFL", L"EasyReading", false));
    // A folder that does not exist is not made: the write fails and the default still answers.
    const std::wstring lost = (scratch.path() / "missing" / "za400Font.ini").wstring();
    EXPECT_FALSE(xfWriteProfileIntToFile(lost, L"SezioneUtente", L"DSPF", 3));
    EXPECT_EQ(xfGetProfileIntFromFile(lost, L"SezioneUtente", L"DSPF", 0), 0);
    EXPECT_FALSE(fs::exists(scratch.path() / "missing"));
}

// Adds a way to put an old profile file where the import looks for it. The import leaves a
// RegistryCopyCreated marker in each hive; the machine's marker keeps the machine keys from being
// imported again, and once both are set nothing more is imported.
class xfProfileImport : public xfProfile {
protected:
    void writeOldProfile(const std::string& text) { kvtest::WriteFile(xfOldProfileFile(), text); }
    const std::wstring apps = std::wstring(kApp) + L"\\SEZIONEAPPLICAZIONI";
};

TEST_F(xfProfileImport, CopiesEverySectionOnceAndSetsTheMarker) {
    EXPECT_EQ(xfOldProfileFile(), xfMachineDataFolder() / "za400.ini");
    writeOldProfile("[SezioneClientServer]\r\nHostname=H1\r\n\r\n[SezioneApplicazioni]\r\nParametro1=X\r\n"
                    "PrintLog=TRUE\r\nspaced = kept as is \r\n[KESTRAV400]\r\nTraceEnabled=TRUE\r\nOwn=V\r\n"
                    "[PELLUXOR]\r\nOther=never\r\nno equals sign\r\n");
    EXPECT_TRUE(xfImportOldProfileIfNeeded());
    EXPECT_EQ(stored(Root::CurrentUser, std::wstring(kApp) + L"\\SEZIONECLIENTSERVER", L"Hostname"), L"H1");
    // Parametro1 is not copied under its own name. It becomes LastInformationSystem- followed by
    // the Hostname from the client-server section, here H1, and keeps its value X.
    EXPECT_EQ(stored(Root::CurrentUser, apps, L"LastInformationSystem-H1"), L"X");
    EXPECT_FALSE(stored(Root::CurrentUser, apps, L"Parametro1"));
    EXPECT_EQ(stored(Root::LocalMachine, apps, L"PrintLog"), L"TRUE");
    // Blanks around the equals sign are kept on both sides: the name ends in a blank and the value
    // starts and ends with one.
    EXPECT_EQ(stored(Root::CurrentUser, apps, L"spaced "), L" kept as is ");
    EXPECT_EQ(stored(Root::LocalMachine, kApp, L"TraceEnabled"), L"TRUE");
    EXPECT_EQ(stored(Root::CurrentUser, kApp, L"Own"), L"V");
    // Sections of the old file are not all taken: PELLUXOR is left out. The line without an equals
    // sign inside it does not stop the import either.
    EXPECT_FALSE(stored(Root::CurrentUser, std::wstring(kApp) + L"\\PELLUXOR", L"Other"));
    EXPECT_EQ(stored(Root::LocalMachine, kApp, L"RegistryCopyCreated"), L"TRUE");
    EXPECT_EQ(stored(Root::CurrentUser, kApp, L"RegistryCopyCreated"), L"TRUE");
    // Once done, a changed setting is never overwritten by the old file again.
    xfWriteProfileString(L"KESTRAV400", L"Own", L"changed");
    // The result says whether an import took place, so the second call returns false and the
    // changed value stays.
    EXPECT_FALSE(xfImportOldProfileIfNeeded());
    EXPECT_EQ(xfGetProfileString(L"KESTRAV400", L"Own", L""), L"changed");
}

TEST_F(xfProfileImport, NewUserOnAPreparedMachineImportsOnlyUserKeys) {
    // A machine marker without a user marker is the state met by a second user of the same
    // machine. PrintLog is set to FALSE beforehand so that overwriting it with the file's TRUE
    // would be noticed.
    xfRegistrySetString(Root::LocalMachine, kApp, L"RegistryCopyCreated", L"TRUE");
    xfRegistrySetString(Root::LocalMachine, apps, L"PrintLog", L"FALSE");
    writeOldProfile("[SezioneUtente]\nFirst=1\n[SezioneApplicazioni]\nPrintLog=TRUE\nAfter=2\n"
                    "[KESTRAV400]\nTraceEnabled=TRUE\nOwn=3\n");
    EXPECT_TRUE(xfImportOldProfileIfNeeded());
    EXPECT_EQ(stored(Root::CurrentUser, std::wstring(kApp) + L"\\SEZIONEUTENTE", L"First"), L"1");
    // After follows the skipped PrintLog in the same section, which shows that skipping a machine
    // key does not end the section.
    EXPECT_EQ(stored(Root::CurrentUser, apps, L"After"), L"2");
    EXPECT_EQ(stored(Root::LocalMachine, apps, L"PrintLog"), L"FALSE");
    EXPECT_FALSE(stored(Root::LocalMachine, kApp, L"TraceEnabled"));
    EXPECT_EQ(stored(Root::CurrentUser, kApp, L"Own"), L"3");
    EXPECT_EQ(stored(Root::CurrentUser, kApp, L"RegistryCopyCreated"), L"TRUE");
    EXPECT_FALSE(xfImportOldProfileIfNeeded());
}

TEST_F(xfProfileImport, NothingImportedLeavesNoMarker) {
    EXPECT_EQ(xfCopyIniToRegistry(true), 0); // no old file
    writeOldProfile("[KESTRAV400]\nOwn=1\n");
    xfSetProfileApplicationName(L"OTHERAPP");
    // The file exists now, but its only section is named after another application, so nothing is
    // copied and, as with no file at all, neither hive gets a marker.
    EXPECT_EQ(xfCopyIniToRegistry(true), 0);
    EXPECT_FALSE(stored(Root::CurrentUser, L"Software\\ZOL Srl\\OTHERAPP", L"RegistryCopyCreated"));
    EXPECT_FALSE(stored(Root::LocalMachine, L"Software\\ZOL Srl\\OTHERAPP", L"RegistryCopyCreated"));
}

TEST(xfRegistryString, SplitsThePathAndCachesTheValue) {
    kvtest::ScratchFolder scratch;
    // The last backslash separates the key from the value name. Backslashes at the start and the
    // doubled one before the name are dropped.
    xfRegistryString missing(L"\\\\Software\\ZOL Srl\\\\Value", L"dflt");
    EXPECT_EQ(missing.KeyPath(), L"Software\\ZOL Srl");
    EXPECT_EQ(missing.ValueName(), L"Value");
    EXPECT_TRUE(missing.IsMissing());
    EXPECT_EQ(missing.Get(), L"dflt");
    EXPECT_TRUE(missing.Set(L"new"));
    EXPECT_FALSE(missing.IsMissing());
    // A new object reads the registry afresh, so this shows that Set wrote the value through and
    // did not only change the cached copy.
    EXPECT_EQ(xfRegistryString(L"Software\\ZOL Srl\\Value", L"").Get(), L"new");

    // A path ending in a backslash has an empty value name, which in the registry means the key's
    // default value.
    xfRegistryString defaultValue(L"SOFTWARE\\Classes\\Excel.Application\\CurVer\\", L"", false,
                                  xfRegistryRoot::LocalMachine);
    EXPECT_EQ(defaultValue.KeyPath(), L"SOFTWARE\\Classes\\Excel.Application\\CurVer");
    EXPECT_EQ(defaultValue.ValueName(), L"");

    // Without re-reading, a value changed elsewhere is not seen; with it, it is.
    xfRegistryString cached(L"Software\\ZOL Srl\\Value", L"");
    xfRegistryString live(L"Software\\ZOL Srl\\Value", L"", true);
    // The change has to come after both objects are made. Neither has been asked for its value
    // yet, so the old text from the first one shows that it was read on construction, not on the
    // first Get.
    xfRegistrySetString(xfRegistryRoot::CurrentUser, L"Software\\ZOL Srl", L"Value", L"elsewhere");
    EXPECT_EQ(cached.Get(), L"new");
    EXPECT_EQ(live.Get(), L"elsewhere");
}

} // namespace
