// Drawing styles, image texts and the small shared records and helpers of the host catalogues.
#include "xfDrawingStyle.h"
#include "kvEnvironmentFixture.h"
#include "xfClQuote.h"
#include "xfCommandValues.h"
#include "xfFileHelpers.h"
#include "xfImgText.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Gives each test an environment for host srv:4400 and user ROSSI whose Xml folder holds the style
// files of the test data. The tests ask for a style by library name and check which of the files
// supplied each value.
class DrawingStyles : public kvtest::EnvironmentTest {
protected:
    // The host and user must be set before the Xml folder is asked for, because its path is built
    // from both. The assertion stops the setup when no folder comes back, since the copy would
    // otherwise go to an empty path.
    void SetUp() override {
        EnvironmentTest::SetUp();
        env->SetHost(L"srv:4400");
        env->SetUser(L"ROSSI");
        xml = xfToPath(env->GetXmlDirectory());
        ASSERT_FALSE(xml.empty());
        // The Xml folder already exists, so the contents of "styles" land directly in it and
        // "styles/x" becomes "x" below it.
        fs::copy(fs::path(KV_TEST_DATA_DIR) / "styles", xml, fs::copy_options::recursive);
        // Outside the Xml folder, where a style named "../x" would look.
        fs::create_directories(xml.parent_path() / "x");
        fs::copy_file(fs::path(KV_TEST_DATA_DIR) / "styles" / "x" / "styles.xml",
                      xml.parent_path() / "x" / "styles.xml");
        // With the inner "x" gone, the copy beside the Xml folder is the only x/styles.xml left,
        // so a value from it could only come from a lookup that left the folder.
        fs::remove_all(xml / "x");
        // A loaded set is kept and returned again by later lookups. The reset makes the first
        // lookup of the test read the files just put in place.
        env->ResetDrawingStyles();
    }
    fs::path xml;
};

TEST_F(DrawingStyles, LaterFilesOverrideEarlierOnesAndDefaultReadsNone) {
    // This pointer is read again after two more lookups, so loading further styles must not move
    // or replace a set already handed out.
    const xfDrawingStyle* lib = env->FindDrawingStyle(L"KVLIB");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->m_name, L"KVLIB"); // the first lookup returns the set it loaded
    // No library at all gives the style named DEFAULT.
    const xfDrawingStyle* deflt = env->FindDrawingStyle(std::nullopt);
    ASSERT_NE(deflt, nullptr);
    EXPECT_EQ(deflt->m_name, L"DEFAULT");
    const xfDrawingStyle* outside = env->FindDrawingStyle(L"../x");
    ASSERT_NE(outside, nullptr);
    // Built without any lookup, so its colours are the ones a style has before a file is read.
    const xfDrawingStyle plain;

    // The values are taken while the table is filled, before the first comparison. Field colours
    // are not stored apart from the named ones: with BTNFACE at 222, field colour 16 gives 222,
    // and with WINDOW at 333 both 18 and 20 give 333.
    struct Case {
        const char* what;
        int got;
        int want;
    } cases[] = {
        {"userlibstyles over styles over userstyles", lib->m_fontSize, 11},
        {"styles over userstyles", lib->GetNamedColour(xfSystemColour::COLOR_WINDOW), 333},
        {"userstyles where nothing later says", lib->GetNamedColour(xfSystemColour::COLOR_BTNFACE), 222},
        {"the second XFSTYLE over the first", lib->GetNamedColour(xfSystemColour::COLOR_WINDOWTEXT), 555},
        {"a colour named with a leading underscore", lib->GetNamedColour(xfSystemColour::COLOR_3DDKSHADOW),
         7},
        {"sizes", lib->m_smallestSubfileFont, 6},
        {"video widths", lib->m_videoWidths[3], 160},
        {"field colour 16 follows BTNFACE", lib->GetFieldColour(16), 222},
        {"field colour 18 follows WINDOW", lib->GetFieldColour(18), 333},
        {"field colour 19 follows WINDOWTEXT", lib->GetFieldColour(19), 555},
        {"field colour 20 follows WINDOW", lib->GetFieldColour(20), 333},
        {"field colour 21", lib->GetFieldColour(21), 0xCDFBFE},
        {"field colour 24", lib->GetFieldColour(24), 0x20000},
        {"DEFAULT never reads userstyles.xml", deflt->m_fontSize, 8},
        {"DEFAULT window", deflt->GetNamedColour(xfSystemColour::COLOR_WINDOW),
         xfGetSystemColour(xfSystemColour::COLOR_WINDOW)},
        {"a name leaving the Xml folder reads only the user's file", outside->m_fontSize, 9},
        {"EASYREADING", plain.GetNamedColour(xfSystemColour::COLOR_EASYREADING), 0xCDFBFE},
        {"GRADIENTACTIVECAPTION", plain.GetNamedColour(xfSystemColour::COLOR_GRADIENTACTIVECAPTION), 0},
        {"GRADIENTINACTIVECAPTION", plain.GetNamedColour(xfSystemColour::COLOR_GRADIENTINACTIVECAPTION), 0},
        {"HOTLIGHT", plain.GetNamedColour(xfSystemColour::COLOR_HOTLIGHT), 0},
        {"MENUHILIGHT", plain.GetNamedColour(xfSystemColour::COLOR_MENUHILIGHT), 0},
        {"MENUBAR", plain.GetNamedColour(xfSystemColour::COLOR_MENUBAR), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
    // Loaded once: a second lookup finds the same set.
    EXPECT_EQ(env->FindDrawingStyle(L"KVLIB"), lib);
}

// The environment picks the style by library name and then the colour by its role, so the KVLIB
// values match those read straight from the style.
TEST_F(DrawingStyles, FieldColoursComeFromTheStyleOfTheDisplayFileLibrary) {
    EXPECT_EQ(env->GetFieldColour(L"KVLIB", xfFieldStyleColour::Window), 333);
    EXPECT_EQ(env->GetFieldColour(L"KVLIB", xfFieldStyleColour::ButtonFace), 222);
    // An empty library name falls back to the system colour, not to the 555 that KVLIB has for its
    // window text.
    EXPECT_EQ(env->GetFieldColour(L"", xfFieldStyleColour::WindowText),
              xfGetSystemColour(xfSystemColour::COLOR_WINDOWTEXT));
}

TEST_F(DrawingStyles, WithoutAnXmlFolderNothingIsRead) {
    // A user named ".." is refused as a folder name, so the Xml folder is empty text and there is
    // no place to read styles from.
    env->SetUser(L"..");
    env->ResetDrawingStyles();
    const xfDrawingStyle* lib = env->FindDrawingStyle(L"KVLIB");
    ASSERT_NE(lib, nullptr);
    // Still a usable set rather than null: the font size is 8, as in DEFAULT, where the files
    // would have given 11.
    EXPECT_EQ(lib->m_fontSize, 8);
}

TEST(ImageTexts, NamesAreMadeAsTheHostNamesItsImages) {
    xfImgTextMap map(L"KVLIB");
    // Parsing returns 1 on success. The lookups below all depend on it, so a failure ends the test
    // here.
    ASSERT_EQ(map.ParseFile(fs::path(KV_TEST_DATA_DIR) / "imgtext.xml"), 1);
    std::wstring text;
    struct Case {
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {{L"#A#B", L"Immagine A"},
                 {L"A%B", L"Percentuale"},
                 {L"#X#Y", L"Sterlina"},
                 {L"LOGO", L"Secondo"},
                 {L"VUOTO", L""}};
    // Lookup's result tells whether the name is known, not whether it has a text: VUOTO is found
    // and its text is empty.
    for (const Case& c : cases) {
        EXPECT_TRUE(map.Lookup(c.name, text)) << xfToUtf8(c.name);
        EXPECT_EQ(text, c.text) << xfToUtf8(c.name);
    }
    // The name must match as converted: "#A#B" is found above, while the same letters with percent
    // signs are not.
    EXPECT_FALSE(map.Lookup(L"%A%B", text));
    EXPECT_EQ(map.GetList().GetSize(), 6u); // both LOGO entries stay listed
    // The count is of distinct names, so the two LOGO entries count once: six listed, five names.
    // Looking up LOGO gives the text "Secondo".
    EXPECT_EQ(map.GetCount(), 5u);
    EXPECT_EQ(map.GetList()[0]->m_extension, L"GIF");
    // A file that does not exist is reported by 0.
    EXPECT_EQ(map.ParseFile(fs::path(KV_TEST_DATA_DIR) / "missing.xml"), 0);
}

TEST(SmallRecords, ClQuotingCustomKeysAndCommandValues) {
    EXPECT_EQ(xfDoubleApostrophes(L"O'HARA"), L"O''HARA");
    // Each of the two apostrophes is doubled, which makes four, and the enclosing pair brings the
    // result to six.
    EXPECT_EQ(xfClString(L"''"), L"''''''");
    EXPECT_EQ(xfClString(L""), L"''");

    xfCustomKeys source;
    source.m_standardFunction = true;
    source.m_user = {true, L"ROSSI"};
    source.m_displayFile.text = L"ORDF";
    source.m_library = L"LIB$";
    source.m_folderLibrary = L"LIB_d";
    source.m_changed = true;
    xfCustomKeys target;
    // Given its own value beforehand to show that Copy leaves the library alone, although it does
    // take over the folder library and the changed flag.
    target.m_library = L"MINE";
    target.Copy(source);
    EXPECT_TRUE(target.m_standardFunction);
    EXPECT_EQ(target.m_user, source.m_user);
    EXPECT_EQ(target.m_displayFile, source.m_displayFile);
    EXPECT_EQ(target.m_library, L"MINE");
    EXPECT_EQ(target.m_folderLibrary, L"LIB_d");
    EXPECT_TRUE(target.m_changed);

    xfCommandValues values;
    // -1 marks a parameter without a value, so 0 stays usable as a real one.
    for (int v : values.m_parameterValues) {
        EXPECT_EQ(v, -1);
    }
    values.m_parameterValues[4] = 12;
    values.m_parameterTexts[4] = L"M";
    // Reset puts the numbers back to -1 but keeps the texts, so a text from before the reset is
    // still there afterwards.
    values.Reset();
    EXPECT_EQ(values.m_parameterValues[4], -1);
    EXPECT_EQ(values.m_parameterTexts[4], L"M");
}

} // namespace
