/*
 * Checks the program's built-in texts, the language files that may replace them, and the formatter
 * that fills their inserts. A language file is parsed into numbered texts and handed to the shared
 * string table, which uses a translation only if its inserts fit the built-in text. Lookups go
 * through a resource string with a fallback for unknown ids. The table is one object shared across
 * tests, so a loaded language has to be reset afterwards.
 */
#include "xfStringTable.h"
#include "kvTestSupport.h"
#include "xfMessageFormat.h"
#include "xfResourceString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const std::filesystem::path kEnglish = std::filesystem::path(KV_TEST_DATA_DIR) / "lang" / "kv400ENU.lang";

// The default fallback is a text that no expected translation uses, so a missing id can be told
// apart from a text that was found.
std::wstring Text(unsigned id, std::wstring_view fallback = L"<default>") {
    xfResourceString s;
    s.Load(id, fallback);
    return s;
}

class StringTableTest : public ::testing::Test {
protected:
    // Doing this here rather than at the end of a test also covers a test that a failed ASSERT
    // leaves early.
    void TearDown() override { xfStringTable::Current().ResetLanguage(); }
};

TEST_F(StringTableTest, BuiltInTextsAreTheProgramsOwnAndMissingIdsGiveTheDefault) {
    EXPECT_EQ(Text(2238), L"Riavviare l'applicazione.");
    EXPECT_EQ(Text(58029), L"Ok");
    EXPECT_EQ(Text(58028), L"Annulla");
    EXPECT_EQ(Text(57394), L"Accesso negato. Utente non AS400.");
    // Quoted texts keep their inner blanks; UTF-8 arrives as the character.
    EXPECT_EQ(Text(57478), L"Il valore  del campo %s deve essere uguale a %s.");
    EXPECT_EQ(Text(57352), L"Il valore del campo %1 non \u00E8 una data consentita.");
    EXPECT_EQ(Text(64999), L"<default>");
    EXPECT_EQ(xfStringTable::Current().GetProgramLanguage(), 1040);
}

TEST_F(StringTableTest, ALoadedLanguageReplacesOnlyItsTextsWithMatchingInserts) {
    const xfLanguageFile english = xfReadLanguageFile(kEnglish);
    ASSERT_EQ(english.language, 1033);
    // Texts refused for their inserts are not part of this number. They parse correctly and are
    // turned down only when compared with the built-in texts.
    EXPECT_EQ(english.skippedLines, 1u); // the unknown escape
    xfStringTable::Current().SetLanguage(english);
    EXPECT_EQ(xfStringTable::Current().GetLanguage(), 1033);

    // A refused translation leaves the built-in text in place. An id without a built-in text has
    // nothing to compare with, so it is accepted only when it has no inserts: 65001 is shown,
    // while 65000 gives the fallback.
    struct Case {
        unsigned id;
        std::wstring_view expected;
    } cases[] = {
        {2238, L"Restart the application."},
        {58028, L"Cancel"},
        {57477, L"Field %s must be between %s and %s."},                // same inserts
        {57352, L"The value %1 of the field is no date."},              // numbered insert moved
        {57478, L"Il valore  del campo %s deve essere uguale a %s."},   // one insert too many: refused
        {57479, L"Il valore  del campo %s deve essere diverso da %s."}, // "%s%s%s": one insert too many
        {57480, L"Il valore  del campo %s deve essere minore di %s."},  // "%n": refused
        {65000, L"<default>"},                                          // inserts the program never gives
        {65001, L"Plain extra text"},
        {58029, L"Ok"}, // unreadable line: built-in stays
        {57481, L"Il valore  del campo %s deve essere maggiore o uguale di %s."}, // not in the file
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.id), c.expected) << c.id;
    }
    // The built-in texts are kept beside the loaded ones, so they come back without reading
    // anything again.
    xfStringTable::Current().ResetLanguage();
    EXPECT_EQ(Text(2238), L"Riavviare l'applicazione.");
}

TEST(LanguageFileTest, HeaderAndLinesAreCheckedBeforeUse) {
    // Language 0 means that no valid header was found, and the entries are then dropped as well.
    // The range is checked before narrowing, since 70000 cut to 16 bits would pass as 4464. Blank
    // lines do not count as skipped, and a tab may separate id and text. In the sixth row each of
    // the seven lines after the header has its own fault, from id 0 to bytes that are not UTF-8.
    struct Case {
        std::string_view text;
        uint16_t language;
        std::size_t entries;
        std::size_t skipped;
    } cases[] = {
        {"2238, no header\n", 0, 0, 0},
        {"# only a comment\n", 0, 0, 0},
        {"LANGUAGE 0\n1, a\n", 0, 0, 0},
        {"LANGUAGE 70000\n1, a\n", 0, 0, 0},
        {"\xEF\xBB\xBFLANGUAGE 1033\r\n1, a\r\n\r\n2\tb\n", 1033, 2, 0},
        {"LANGUAGE 1033\n0, zero\n65536, big\nx, y\n5 missing comma\n7, \\x4\n8, \\u0000\n9, \xFF\xFE\n",
         1033, 0, 7},
        {"LANGUAGE 1033\n3, \"\\x41\\u00e8\\t\\\"q\\\"\"\n", 1033, 1, 0},
    };
    for (const auto& c : cases) {
        const xfLanguageFile f = xfParseLanguageText(c.text);
        EXPECT_EQ(f.language, c.language) << c.text;
        EXPECT_EQ(f.texts.size(), c.entries) << c.text;
        EXPECT_EQ(f.skippedLines, c.skipped) << c.text;
    }
    EXPECT_EQ(xfParseLanguageText("LANGUAGE 1033\n3, \"\\x41\\u00e8\\t\\\"q\\\"\"\n").texts.at(3),
              L"A\u00E8\t\"q\"");
    // One character above the limit drops the entry as a whole; it is not shortened.
    const std::string longText = "LANGUAGE 1033\n1, " + std::string(kStringTextMaxChars + 1, 'a') + "\n";
    EXPECT_TRUE(xfParseLanguageText(longText).texts.empty());
    EXPECT_EQ(xfParseLanguageText(std::string(kLanguageFileMaxBytes + 1, '#')).language, 0);
    EXPECT_EQ(GetLangIdFromFile(kEnglish), 1033);
    // A missing file gives 0, the same answer as a file without a valid header.
    EXPECT_EQ(GetLangIdFromFile(std::filesystem::path(KV_TEST_DATA_DIR) / "no-such.lang"), 0);
    kvtest::ScratchFolder scratch;
    // The text is an owning string because one row is built from a temporary, which a string_view
    // would outlive. Comments and blank lines may come before the header, and it needs no line
    // end, but it must begin its own line.
    struct HeaderCase {
        std::string text;
        uint16_t language;
    } headers[] = {
        {"# comment\r\n\r\nLANGUAGE 1031\r\n", 1031},
        {"LANGUAGE 1031", 1031},
        {std::string(20000, 'x') + "\nLANGUAGE 1031\n", 0}, // never read past the head of the file
        {"1, LANGUAGE 1031\n", 0},
    };
    for (const auto& h : headers) {
        const auto file = scratch.path() / "kv400DEU.lang";
        // Binary mode keeps the \r\n pairs as written. The temporary stream is closed at the end
        // of this statement, so the file is complete before it is read.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << h.text;
        // Only the first 40 characters are printed, because one row is more than 20000 long.
        EXPECT_EQ(GetLangIdFromFile(file), h.language) << h.text.substr(0, 40);
    }
}

TEST(MessageFormatTest, FillsEachPlaceholderFromTypedValues) {
    // Plain inserts take the values in order and numbered ones pick by position, so %2 takes the
    // second. An insert without a value becomes empty: three %s with one value leave two trailing
    // blanks. Sequences the formatter does not know, such as %n, stay as text.
    struct Case {
        std::wstring_view pattern;
        std::vector<xfMessageArg> args;
        std::wstring_view expected;
    } cases[] = {
        {L"%s e %s", {L"a", std::wstring(L"b")}, L"a e b"},
        {L"%d/%ld/%u/%c", {-5, 70000L, 7u, L'x'}, L"-5/70000/7/x"},
        {L"100%% %s", {L"%d%n%s"}, L"100% %d%n%s"}, // an insert is never read as a format
        {L"%2 before %1", {L"one", L"two"}, L"two before one"},
        {L"%s %s %s", {L"only"}, L"only  "},
        {L"%n %x %0d %", {1}, L"%n %x %0d %"},
        {L"%9", {}, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfFormatMessage(c.pattern, std::span<const xfMessageArg>(c.args)), c.expected)
            << std::wstring(c.pattern);
    }
}

TEST(MessageFormatTest, PlaceholdersOfATranslationMustMatch) {
    // Plain inserts are filled in order, so a translation must keep their number, kind and order;
    // swapping %s and %d would hand each the wrong value. Numbered inserts name their value and
    // may move. A loose percent sign is accepted unless the translation adds one that looks like
    // an insert and the built-in text does not have it.
    struct Case {
        std::wstring_view builtIn;
        std::wstring_view translation;
        bool same;
    } cases[] = {
        {L"%s tra %s", L"%s between %s", true},
        {L"%s: %d", L"%d: %s", false},    // order
        {L"%s", L"%d", false},            // kind
        {L"%s", L"%s%s", false},          // count
        {L"%s", L"%s %n", false},         // not filled
        {L"%1 e %2", L"%2 and %1", true}, // numbered ones may move
        {L"%1", L"%1 %1 %3", false},
        {L"100%%", L"100 %%", true},
        {L"testo", L"text", true},
        // A "%" that is text in the program's own text refuses nothing.
        {L"Sconto del 10% sul totale", L"10% discount on the total", true},
        {L"Completato al 100%", L"100 % done", true},
        {L"%s: 50% (%d)", L"%s: 50 % (%d)", true},
        {L"Sconto 10% su %s", L"%d", false},          // the inserts still count
        {L"Sconto 10%", L"Discount %n", false},       // a "%" added that looks like an insert
        {L"Codice 7%X", L"Code 7%X", true},           // held by the program's text as well
        {L"Sconto 10%", L"Discount 10%%", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfSamePlaceholders(c.builtIn, c.translation), c.same) << std::wstring(c.translation);
    }
}

} // namespace
