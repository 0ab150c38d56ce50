// The print box's list of spooled files as the host program writes it.
#include "xfPrintBox.h"

#include "kvTestSupport.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

// Binary mode keeps the line ends exactly as given. The stream is a temporary that closes at the
// end of its statement, so the text is complete on disk before the path is returned. The name is
// fixed: another call in the same folder replaces the earlier file.
std::filesystem::path Write(const kvtest::ScratchFolder& folder, const std::string& text) {
    const std::filesystem::path path = folder.path() / "prtr.xml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Each of the ten member elements has a value of its own, so two members filled the wrong way
// round would fail the first test.
const std::string kSpooled = "<DSXPRTXT>Fatture del mese</DSXPRTXT><DSXUSRDT>QPRINT</DSXUSRDT>"
                             "<DSXPDATA>15/12/26</DSXPDATA><DSXPTIME>10:15:00</DSXPTIME>"
                             "<DSXSPLNB>3</DSXSPLNB><DSXJOBNA>FATTJOB</DSXJOBNA><DSXJOBNU>123456</DSXJOBNU>"
                             "<DSXPSTAT>RDY</DSXPSTAT><DSXPIMG1>/spool/f1.pdf</DSXPIMG1>"
                             "<DSXPIMG2>exei://KVSPLPDF 3</DSXPIMG2><OTHER>x</OTHER>";

TEST(PrintBox, EveryElementFromAFirstPrintIsOneSpooledFileWithItsMembers) {
    kvtest::ScratchFolder folder;
    xfObjectArray<xfPrintBox> files;
    const auto path =
        Write(folder, "<?xml version=\"1.0\"?>\n<KVDOC>\n  <PRINT>" + kSpooled +
                          "</PRINT>\n  <ANYNAME>\n    <DSXPRTXT>  </DSXPRTXT>\n"
                          "    <DSXUSRDT><B>no text</B></DSXUSRDT><DSXPIMG1>/a/b.txt</DSXPIMG1>\n"
                          "  </ANYNAME>\n</KVDOC>\n");
    // The result counts the files this call added, not the list's size: the second read below
    // gives 2 again while the list grows to 4.
    ASSERT_EQ(xfReadPrintBoxFile(path, files), 2);
    ASSERT_EQ(files.GetSize(), 2U);
    const xfPrintBox& first = *files.GetAt(0);
    EXPECT_EQ(first.m_description, L"Fatture del mese");
    EXPECT_EQ(first.m_name, L"QPRINT");
    EXPECT_EQ(first.m_date, L"15/12/26");
    EXPECT_EQ(first.m_time, L"10:15:00");
    EXPECT_EQ(first.m_number, L"3");
    EXPECT_EQ(first.m_jobName, L"FATTJOB");
    EXPECT_EQ(first.m_jobNumber, L"123456");
    EXPECT_EQ(first.m_status, L"RDY");
    EXPECT_EQ(first.m_firstLink, L"/spool/f1.pdf");
    EXPECT_EQ(first.m_secondLink, L"exei://KVSPLPDF 3");
    // With both links present the second one is preferred. The other entry has only DSXPIMG1 and
    // falls back to it.
    EXPECT_EQ(first.GetPreferredLink(), L"exei://KVSPLPDF 3");
    EXPECT_TRUE(first.m_localFile.empty());
    // Blank texts and elements holding no text set nothing.
    const xfPrintBox& second = *files.GetAt(1);
    EXPECT_TRUE(second.m_description.empty());
    EXPECT_TRUE(second.m_name.empty());
    EXPECT_EQ(second.GetPreferredLink(), L"/a/b.txt");

    // Appended to what the list holds.
    EXPECT_EQ(xfReadPrintBoxFile(path, files), 2);
    EXPECT_EQ(files.GetSize(), 4U);
}

TEST(PrintBox, AFileThatDoesNotBeginWithPrintListsNothing) {
    kvtest::ScratchFolder folder;
    // In turn: another element before PRINT, an empty root, a root other than KVDOC, a document
    // cut short, and one that declares an entity.
    for (const std::string& text : {
             "<?xml version=\"1.0\"?><KVDOC><HEAD/><PRINT>" + kSpooled + "</PRINT></KVDOC>",
             std::string("<?xml version=\"1.0\"?><KVDOC/>"),
             "<?xml version=\"1.0\"?><OTHER><PRINT>" + kSpooled + "</PRINT></OTHER>",
             std::string("<?xml version=\"1.0\"?><KVDOC><PRINT>"), // broken
             std::string("<?xml version=\"1.0\"?><!DOCTYPE KVDOC [<!ENTITY e \"x\">]><KVDOC><PRINT>"
                         "<DSXPRTXT>&e;</DSXPRTXT></PRINT></KVDOC>"),
         }) {
        xfObjectArray<xfPrintBox> files;
        EXPECT_EQ(xfReadPrintBoxFile(Write(folder, text), files), 0) << text;
        EXPECT_TRUE(files.IsEmpty()) << text;
    }
    xfObjectArray<xfPrintBox> files;
    // A missing file gives 0 just as an unlisted document does, so the count alone does not tell
    // the two apart.
    EXPECT_EQ(xfReadPrintBoxFile(folder.path() / "missing.xml", files), 0);
}

TEST(PrintBox, TheListIsBoundedAndTheUserStaysOneValueOfTheCommand) {
    kvtest::ScratchFolder folder;
    std::string text = "<?xml version=\"1.0\"?><KVDOC>";
    // Three elements beyond the limit show that reading stops there and keeps the entries before
    // it. An empty PRINT still counts as a file.
    for (std::size_t i = 0; i < kPrintBoxMaxFiles + 3; ++i) {
        text += "<PRINT/>";
    }
    text += "</KVDOC>";
    xfObjectArray<xfPrintBox> files;
    EXPECT_EQ(xfReadPrintBoxFile(Write(folder, text), files), static_cast<int>(kPrintBoxMaxFiles));
    xfPrintBox file;
    // Text that is too long is shortened and still accepted: the last ten characters are dropped
    // and the call returns true.
    EXPECT_TRUE(file.SetByElement(L"DSXPRTXT", std::wstring(kPrintBoxMaxText + 10, L'x')));
    EXPECT_EQ(file.m_description.size(), kPrintBoxMaxText);
    // Element names are matched by case, so the lower-case spelling is not taken.
    EXPECT_FALSE(file.SetByElement(L"dsxprtxt", L"x"));

    // Each quote inside the user is doubled, so O'HARA' 'X becomes 'O''HARA'' ''X' and cannot end
    // the parameter early.
    EXPECT_EQ(xfPrintBoxCommand(L"O'HARA' 'X", L"A1B2C3D4E5F6G7H8I9"),
              L"CALL PGM(KVGPRTR) PARM('*LOCAL' 'O''HARA'' ''X' 'A1B2C3D4E5F6G7H8I9prtr.xml')");
    // The key and the ending prtr.xml must match the command's third parameter.
    EXPECT_EQ(xfPrintBoxHostFile(L"A1B2C3D4E5F6G7H8I9"), L"/kestrav400/temp/A1B2C3D4E5F6G7H8I9prtr.xml");
}

} // namespace
