// The user's style file as the configuration writes it: the three options go in, everything the drawing
// styles read besides them stays, and a write that fails leaves the old file whole.
#include "xfConfigurationParms.h"
#include "kvTestSupport.h"
#include "xfDrawingStyle.h"
#include "xfXml.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The element names of each XFSTYLE, in order.
std::vector<std::vector<std::string>> Entries(const fs::path& file) {
    std::vector<std::vector<std::string>> entries;
    xfXmlDocument doc(xfXmlParseFile(file));
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!xfXmlIsElement(root, "XFSTYLES")) {
        return entries;
    }
    for (xmlNodePtr entry = root->children; entry != nullptr; entry = entry->next) {
        if (xfXmlIsElement(entry, "XFSTYLE")) {
            entries.emplace_back();
            for (xmlNodePtr child = entry->children; child != nullptr; child = child->next) {
                if (child->type == XML_ELEMENT_NODE) {
                    entries.back().emplace_back(reinterpret_cast<const char*>(child->name));
                }
            }
        }
    }
    return entries;
}

xfAdvancedParms Chosen(int fontSize, int minFont, int option) {
    xfAdvancedParms parms;
    parms.m_fontSize = fontSize;
    parms.m_subfileMinFont = minFont;
    parms.m_subfileOption = option;
    return parms;
}

class StyleFile : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder); }
    kvtest::ScratchFolder scratch;
    fs::path folder = scratch.path() / "Xml";
    fs::path file = folder / "userstyles.xml";
};

TEST_F(StyleFile, OkKeepsTheScreenSizesAndColoursTheDrawingStylesRead) {
    WriteText(file, "<?xml version=\"1.0\"?>\n<XFSTYLES><XFSTYLE>"
                    "<FONTDIM>8</FONTDIM>"
                    "<VIDEODIM1>41</VIDEODIM1><VIDEODIM2>61</VIDEODIM2><VIDEODIM3>81</VIDEODIM3>"
                    "<VIDEODIM4>133</VIDEODIM4>"
                    "<VIDEOFONT1>9</VIDEOFONT1><VIDEOFONT2>10</VIDEOFONT2><VIDEOFONT3>11</VIDEOFONT3>"
                    "<VIDEOFONT4>12</VIDEOFONT4><WINDOW>255</WINDOW>"
                    "</XFSTYLE><XFSTYLE><FONTDIM>13</FONTDIM></XFSTYLE><NOTE>kept</NOTE></XFSTYLES>");
    ASSERT_TRUE(Chosen(10, 8, 1).WriteStyleFile(file));

    xfDrawingStyle style;
    xfDrawingStyles::ReadStyleFile(style, file);
    // The chosen values win, also over the later entry that named the font size again.
    EXPECT_EQ(style.m_fontSize, 10);
    EXPECT_EQ(style.m_smallestSubfileFont, 8);
    EXPECT_EQ(style.m_subfileOption, 1);
    EXPECT_EQ(style.m_videoWidths, (std::array<int, 4>{41, 61, 81, 133}));
    EXPECT_EQ(style.m_videoFonts, (std::array<int, 4>{9, 10, 11, 12}));
    EXPECT_EQ(style.GetNamedColour(xfSystemColour::COLOR_WINDOW), 255);
    // The values the file lacked join the first entry; the rest stays where it was.
    const std::vector<std::vector<std::string>> entries = Entries(file);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (std::vector<std::string>{"FONTDIM", "VIDEODIM1", "VIDEODIM2", "VIDEODIM3",
                                                    "VIDEODIM4", "VIDEOFONT1", "VIDEOFONT2", "VIDEOFONT3",
                                                    "VIDEOFONT4", "WINDOW", "SUBFILEOPT", "SUBFILEMINFONT"}));
    EXPECT_EQ(entries[1], std::vector<std::string>{"FONTDIM"});
    EXPECT_NE(ReadText(file).find("<NOTE>kept</NOTE>"), std::string::npos);

    // The dialog reads back what it wrote.
    xfAdvancedParms again;
    again.ReadStyleFile(file);
    EXPECT_EQ(again.m_fontSize, 10);
    EXPECT_EQ(again.m_subfileMinFont, 8);
    EXPECT_EQ(again.m_subfileOption, 1);
}

TEST_F(StyleFile, AFileWithNothingTheStylesReadStartsAgain) {
    const std::pair<const char*, const char*> cases[] = {
        {"missing", nullptr},
        {"broken", "<XFSTYLES><XFSTYLE><FONTDIM>8</FONT"},
        {"another document", "<OTHER><XFSTYLE><FONTDIM>8</FONTDIM></XFSTYLE></OTHER>"},
        {"no entry", "<XFSTYLES/>"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        fs::remove(file);
        if (content != nullptr) {
            WriteText(file, content);
        }
        ASSERT_TRUE(Chosen(13, 7, 0).WriteStyleFile(file));
        EXPECT_EQ(Entries(file),
                  (std::vector<std::vector<std::string>>{{"FONTDIM", "SUBFILEOPT", "SUBFILEMINFONT"}}));
        xfAdvancedParms read;
        read.ReadStyleFile(file);
        EXPECT_EQ(read.m_fontSize, 13);
        EXPECT_EQ(read.m_subfileMinFont, 7);
        EXPECT_EQ(read.m_subfileOption, 0);
    }
}

TEST_F(StyleFile, ReadingTakesTheLastValueAndKeepsOneNoItemShows) {
    WriteText(file, "<XFSTYLES><XFSTYLE><FONTDIM>8</FONTDIM><SUBFILEMINFONT>9</SUBFILEMINFONT></XFSTYLE>"
                    "<XFSTYLE><FONTDIM>9</FONTDIM></XFSTYLE></XFSTYLES>");
    xfAdvancedParms read;
    read.ReadStyleFile(file);
    EXPECT_EQ(read.m_fontSize, 9);
    EXPECT_EQ(read.m_subfileMinFont, 9);
    EXPECT_EQ(read.m_subfileOption, 0);
    xfAdvancedParms missing;
    missing.ReadStyleFile(folder / "none.xml");
    EXPECT_EQ(missing.m_fontSize, 8);
    EXPECT_EQ(missing.m_subfileMinFont, 7);
}

TEST_F(StyleFile, AWriteThatFailsLeavesTheOldFileWhole) {
    const std::string before = "<XFSTYLES><XFSTYLE><FONTDIM>8</FONTDIM><VIDEODIM1>41</VIDEODIM1>"
                               "<VIDEOFONT1>9</VIDEOFONT1></XFSTYLE></XFSTYLES>";
    WriteText(file, before);
    // The disk takes no file as long as the new one: the write stops half way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = before.size() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = Chosen(10, 8, 1).WriteStyleFile(file);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadText(file), before);
    // No half-written file is left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(StyleFile, AnOversizedFileIsNeitherReadNorRewritten) {
    const std::string big = "<XFSTYLES><XFSTYLE><FONTDIM>13</FONTDIM></XFSTYLE><!--" +
                            std::string(1100 * 1024, 'x') + "--></XFSTYLES>";
    WriteText(file, big);
    xfAdvancedParms read;
    read.ReadStyleFile(file);
    EXPECT_EQ(read.m_fontSize, 8);
    EXPECT_FALSE(Chosen(10, 8, 1).WriteStyleFile(file));
    EXPECT_EQ(ReadText(file), big);
}

} // namespace
