// The names of help documents and where they lie on the host, with and without a help root of the
// session ("KVHPTH"), at a fixed local time.
#include "xfHelpStorage.h"

#include "kvTestSupport.h"
#include "xfClock.h"
#include "xfDocumentNames.h"
#include "xfSessionConfig.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Uses EXPECT because ASSERT works only in functions that return void. An empty path stands for a
// session without a help root.
xfSessionConfig Config(std::wstring_view helpPath) {
    xfSessionConfig config;
    EXPECT_TRUE(config.SetValue(L"KVHPTH", helpPath));
    return config;
}

TEST(HelpDocumentNames, NamesAndPlacesWithAndWithoutAHelpRoot) {
    xfManualClock clock;
    // Document names carry this time as 20071231.1015: hours and minutes are kept, the 30 seconds
    // are dropped.
    clock.SetTime(kvtest::LocalTime(2007, 12, 31, 10, 15, 30));
    // Puts the manual clock in place for the rest of the scope, so it has to live until the last
    // document path has been made.
    const xfScopedClock useClock(clock);
    // The three storages cover the ways a root comes about: "/KVH" plus the library, the folder
    // from KVHPTH, and a library whose $ and & have to be replaced before they can stand in a
    // path.
    const xfHelpStorage plain(Config(L""), L"LIB");
    const xfHelpStorage rooted(Config(L"HELP"), L"LIB");
    const xfHelpStorage odd(Config(L""), L"A$B&C");

    struct Case {
        const char* what;
        // The call is deferred until the loop runs it, so a failure is reported under its own
        // description. The lambdas that use a storage hold it by reference.
        std::function<std::wstring()> make;
        std::wstring expected;
    };
    // In titles a replaced character also splits words: "$conto" becomes "_d_conto", the
    // underscores go, and the words d and conto give "DConto". Class folders follow one of three
    // patterns: root and class number, the same under KVHPTH, or the class's own folder, then
    // library and number, with surplus slashes trimmed. Edit folders put an E before the first
    // folder name, but under KVHPTH they use an EDIT folder instead. If a title leaves no letters
    // or digits, the file's title is used in upper case, and "rep-2007" is reduced to REP.
    const Case cases[] = {
        // Titles become names of letters and digits, each word capitalised.
        {"accented title with leading blanks", [] { return MakeDocumentName(L"  citt\u00E0 gi\u00E0"); },
         L"CittaGia"},
        {"dollar passes through _d_", [] { return MakeDocumentName(L"$conto"); }, L"DConto"},
        {"words and punctuation", [] { return MakeDocumentName(L"fattura cliente n.1"); },
         L"FatturaClienteN1"},
        {"e acute is an upper-case E", [] { return MakeDocumentName(L"perch\u00E9 \u00C7a"); }, L"PerchECa"},
        {"nothing but punctuation", [] { return MakeDocumentName(L" .-/ "); }, L""},
        {"host-name rule on a path", [] { return MakeHostName(L"/H\u00A7/\u00A3$\u00C8"); },
         L"/H_r_/_p__d_E"},
        {"folder library", [] { return MakeFolderName(L"A$B&C\u00A3\u00A7"); }, L"A_dB_aC_p_s"},
        {"accented letters alone",
         [] { return xfMakeTitleName(L"fattura n\u00B0 12 \u00E9$", kAccentedLetterTable); }, L"FatturaN12E"},
        // The help root and the class folders.
        {"root from the library", [&] { return odd.GetRoot(); }, L"/KVHA_dB_aC"},
        {"root from KVHPTH", [&] { return rooted.GetRoot(); }, L"/HELP"},
        {"class folder", [&] { return plain.GetClassFolder(6001, L""); }, L"/KVHLIB/6001"},
        {"class folder under KVHPTH", [&] { return rooted.GetClassFolder(6001, L"DOCS"); }, L"/HELP/6001"},
        {"class with a folder of its own", [&] { return plain.GetClassFolder(6002, L"/DOCS//"); },
         L"/DOCS/LIB/6002"},
        {"own folder, unsafe library", [&] { return odd.GetClassFolder(6002, L"/DOCS"); },
         L"/DOCS/A_dB_aC/6002"},
        // New documents: name, time stamp of the clock, upper-case extension.
        {"new document",
         [&] { return plain.MakeDocumentPath(6001, L"", L"fattura cliente n.1", L"", L"doc"); },
         L"/KVHLIB/6001/FatturaClienteN1-Id(20071231.1015).DOC"},
        {"empty title takes the file's title",
         [&] { return plain.MakeDocumentPath(6001, L"", L"", L"C:\\tmp\\rep-2007.pdf", L"pdf"); },
         L"/KVHLIB/6001/REP-Id(20071231.1015).PDF"},
        {"a title without letters takes the file's title",
         [&] { return rooted.MakeDocumentPath(6001, L"", L"...", L"/tmp/nota.txt", L"TXT"); },
         L"/HELP/6001/NOTA-Id(20071231.1015).TXT"},
        {"time stamp", [] { return xfMakeDocumentTimeStamp(); }, L"-Id(20071231.1015)"},
        // What the descriptor keeps, and how it is completed.
        {"stored path without KVHPTH", [&] { return plain.GetStoredPath(L"/KVHLIB/6001/A.DOC", 6001); },
         L"/KVHLIB/6001/A.DOC"},
        {"stored path with KVHPTH", [&] { return rooted.GetStoredPath(L"/HELP/6001/A.DOC", 6001); },
         L"A.DOC"},
        {"stored path of a class with its own folder stays whole",
         [&] { return rooted.GetStoredPath(L"/DOCS/LIB/6002/A.DOC", 6002); }, L"/DOCS/LIB/6002/A.DOC"},
        {"relative path completed", [&] { return plain.GetAbsolutePath(L"A.DOC", 6001); },
         L"/KVHLIB/6001/A.DOC"},
        {"relative path completed under KVHPTH", [&] { return rooted.GetAbsolutePath(L"A.DOC", 6001); },
         L"/HELP/6001/A.DOC"},
        {"absolute path kept", [&] { return rooted.GetAbsolutePath(L"/X/A.DOC", 6001); }, L"/X/A.DOC"},
        // Templates, edit folders and companion folders.
        {"templates", [&] { return plain.GetTemplatesFolder(6001); }, L"/KVHLIB/6001/Templates"},
        {"templates under KVHPTH", [&] { return rooted.GetTemplatesFolder(6001); }, L"/HELP/6001/Templates"},
        {"edit folder", [&] { return plain.GetEditFolder(6001, L""); }, L"/EKVHLIB/6001"},
        {"edit folder of a class with its own folder", [&] { return plain.GetEditFolder(6002, L"/DOCS"); },
         L"/EDOCS/LIB/6002"},
        {"edit folder under KVHPTH", [&] { return rooted.GetEditFolder(6001, L""); }, L"/HELP/EDIT/6001"},
        {"companion folder", [] { return GetCompanionFolder(L"/KVHLIB/6001/Guida-Id(20071231.1015).HTM"); },
         L"/KVHLIB/6001/Guida-Id(20071231.1015)_file"},
        {"local companion folder",
         [] {
             // This function works on host paths, so its result goes through UTF-8 to the wide
             // text that the table compares.
             return xfFromUtf8(GetLocalCompanionFolder(fs::path("/cache/KVHLIB/6001/Guida.HTM")).string());
         },
         L"/cache/KVHLIB/6001/Guida_file"},
        // Template extensions.
        {"DOT", [] { return MapTemplateExtension(L"DOT"); }, L"DOC"},
        {"xlt", [] { return MapTemplateExtension(L"xlt"); }, L"XLS"},
        {"POT", [] { return MapTemplateExtension(L"POT"); }, L"PPT"},
        {"PPT", [] { return MapTemplateExtension(L"PPT"); }, L"PPT"},
        {"pdf kept", [] { return MapTemplateExtension(L"pdf"); }, L"PDF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.make(), c.expected) << c.what;
    }
    // Whatever a document's path, its stored form leads back to it.
    for (const xfHelpStorage* storage : {&plain, &rooted, &odd}) {
        // An empty class path gives a document in the common folder, "/DOCS" one in a folder of
        // the class's own. With three storages that makes six paths.
        for (const std::wstring& classPath : {std::wstring(), std::wstring(L"/DOCS")}) {
            const std::wstring path = storage->MakeDocumentPath(6003, classPath, L"Guida", L"", L"htm");
            // Neither call is told the class path, so a document in a class's own folder can be
            // found again only if it was stored whole. Under KVHPTH a path in the class folder may
            // shrink to its file name, because root and class number are enough to rebuild it.
            EXPECT_EQ(storage->GetAbsolutePath(storage->GetStoredPath(path, 6003), 6003), path)
                << xfToUtf8(path);
        }
    }
}

} // namespace
