// The commands document of a drag: written to a "KVC" file of the process's temporary folder and read
// back; any other path is refused unread, and an entity in a document is never expanded.
#include "kvTestSupport.h"
#include "xfDropCommandsFile.h"
#include "xfTempNames.h"

#include <QString>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The path functions take wide text while the test holds filesystem paths, so the narrow form is
// read as UTF-8 and widened.
std::wstring Wide(const std::filesystem::path& path) {
    return QString::fromStdString(path.string()).toStdWString();
}

TEST(xfDropCommandsFile, ADocumentOfThisProgramIsReadBackAndOtherPathsAreRefused) {
    std::vector<xfDropEntry> entries(2);
    entries[0].key = L"DSPCUST";
    // The ampersand, angle brackets and apostrophes are markup in XML. They come back unchanged
    // only if writing escapes them and reading undoes it.
    entries[0].command = L"CALL PGM(DSPCUST) PARM('&1' '<x>')";
    entries[0].pre = L"A&B";
    entries[1].key = L"K2";
    entries[1].post = L"P";
    const std::filesystem::path path = xfWriteDropCommands(entries);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(xfIsDropCommandsPath(Wide(path)));
    const std::vector<xfDropEntry> read = xfReadDropCommands(Wide(path));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].command, entries[0].command);
    EXPECT_EQ(read[0].pre, L"A&B");
    EXPECT_EQ(read[1].key, L"K2");
    EXPECT_EQ(read[1].post, L"P");

    kvtest::ScratchFolder scratch;
    // Each copy breaks one condition: this one keeps the accepted file name but lies in another
    // folder, the next stays in the right folder under a name that does not begin with KVC. Both
    // hold a good document, so only the path can cause the refusal.
    const std::filesystem::path elsewhere = scratch.path() / path.filename();
    std::filesystem::copy_file(path, elsewhere);
    const std::filesystem::path renamed = path.parent_path() / "NOTKVC.xml";
    std::filesystem::copy_file(path, renamed);
    for (const std::wstring& text : {Wide(elsewhere), Wide(renamed), std::wstring(L"KVC123"),
                                     std::wstring(L"/etc/passwd"), std::wstring()}) {
        EXPECT_FALSE(xfIsDropCommandsPath(text));
        EXPECT_TRUE(xfReadDropCommands(text).empty());
    }
    std::filesystem::remove(renamed);
    std::filesystem::remove(path);
}

TEST(xfDropCommandsFile, AnEntityInTheDocumentIsNeverExpanded) {
    const std::filesystem::path path = xfGetTempFileName(L"KVC");
    ASSERT_FALSE(path.empty());
    // The file has an accepted KVC name, so the path check does not stop it and the entity reaches
    // the reader.
    std::ofstream(path) << "<?xml version=\"1.0\"?><!DOCTYPE CMDS [<!ENTITY x \"CALL PGM(EVIL)\">]>"
                           "<CMDS><CMD><KEY>K</KEY><CMD>&x;</CMD></CMD></CMDS>";
    // An empty result passes as well: the document may be refused whole or read with the entity
    // left out, but its text must not appear in a command.
    for (const xfDropEntry& entry : xfReadDropCommands(Wide(path))) {
        EXPECT_EQ(entry.command.find(L"EVIL"), std::wstring::npos);
    }
    std::filesystem::remove(path);
}

} // namespace
