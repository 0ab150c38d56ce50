// File, folder, temporary-name and text-conversion helpers.
#include "xfFileHelpers.h"
#include "kvTestSupport.h"
#include "xfFolders.h"
#include "xfTempNames.h"
#include "xfTextConversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The mask keeps only the read, write and execute bits, so a set-group or sticky bit on the folder
// cannot upset the comparisons.
fs::perms permsOf(const fs::path& p) {
    return fs::status(p).permissions() & fs::perms::all;
}

// The process folder outlives a single call, so each test removes it at the end and the next one
// starts by making its own. TearDown runs before the scratch member is destroyed.
class xfTempNames : public ::testing::Test {
protected:
    void TearDown() override { xfRemoveProcessTempFolder(); }
    kvtest::ScratchFolder scratch;
};

TEST_F(xfTempNames, FilesAndFoldersAreMadeInTheProcessFolderWithTheirPrefix) {
    const fs::path processFolder = xfGetProcessTempFolder();
    ASSERT_FALSE(processFolder.empty());
    EXPECT_EQ(processFolder.parent_path(), xfSystemTempFolder());
    EXPECT_TRUE(processFolder.filename().string().starts_with("@KV"));
    EXPECT_EQ(permsOf(processFolder), fs::perms::owner_all);
    // A second call returns the same folder; it is made once and then remembered until it is
    // removed.
    EXPECT_EQ(xfGetProcessTempFolder(), processFolder);

    // Only the first three characters of a prefix count, so "@QFxyz" gives names that begin with
    // "@QF". A slash cannot stand in a file name and becomes an underscore: "a/b" gives "a_b".
    for (const wchar_t* prefix : {L"@XF", L"@QFxyz", L"KVC", L"a/b"}) {
        const fs::path a = xfGetTempFileName(prefix);
        const fs::path b = xfGetTempFileName(prefix);
        ASSERT_FALSE(a.empty());
        EXPECT_NE(a, b);
        EXPECT_EQ(a.parent_path(), processFolder);
        EXPECT_TRUE(a.filename().wstring().starts_with(
            std::wstring(prefix).substr(0, 3) == L"a/b" ? L"a_b" : std::wstring(prefix).substr(0, 3)));
        // The file already exists, empty and open to its owner alone, when the name is returned.
        // That reserves the name: a second call with the same prefix gets another.
        EXPECT_TRUE(fs::is_regular_file(a));
        EXPECT_EQ(fs::file_size(a), 0u);
        EXPECT_EQ(permsOf(a), fs::perms::owner_read | fs::perms::owner_write);
    }

    const fs::path f1 = xfCreateUniqueTempFolder();
    const fs::path f2 = xfCreateUniqueTempFolder();
    EXPECT_NE(f1, f2);
    for (const fs::path& f : {f1, f2}) {
        // Callers can append a file name directly because the path ends with a slash. It also
        // explains the double parent_path() below: the first call only strips the slash, the
        // second goes up to the process folder.
        EXPECT_TRUE(f.native().ends_with('/'));
        EXPECT_TRUE(fs::is_directory(f));
        EXPECT_EQ(f.parent_path().parent_path(), processFolder);
        EXPECT_TRUE(f.parent_path().filename().string().starts_with("@KV"));
    }

    // The files and folders made above are still inside, so the removal has to take the whole
    // tree.
    xfRemoveProcessTempFolder();
    EXPECT_FALSE(fs::exists(processFolder));
    // Asked again, a new one is made.
    EXPECT_TRUE(fs::is_directory(xfGetProcessTempFolder()));
}

TEST_F(xfTempNames, WithoutAProcessFolderTheSystemFolderAnswers) {
    kvtest::WriteFile(scratch.path() / "plainfile", "x");
    setenv("TMPDIR", (scratch.path() / "plainfile").c_str(), 1); // nothing can be made below a file
    EXPECT_TRUE(xfGetProcessTempFolder().empty());
    // The two functions fail differently. The folder function falls back to the system temporary
    // folder itself, with its closing slash (the empty last part adds it), while the file function
    // returns an empty path, which callers have to check.
    EXPECT_EQ(xfCreateUniqueTempFolder(), scratch.path() / "plainfile" / "");
    EXPECT_TRUE(xfGetTempFileName(L"@KV").empty());
}

class xfFiles : public ::testing::Test {
protected:
    // Tests name nested paths such as Res/sub/b.txt without making the folders first;
    // kvtest::WriteFile is relied on to make them.
    fs::path at(const std::string& relative) const { return scratch.path() / "work" / relative; }
    kvtest::ScratchFolder scratch;
};

TEST_F(xfFiles, CopyNeedsASourceAndKeepsItsTime) {
    const fs::path source = at("src.xml");
    const fs::path target = at("dst.xml");
    kvtest::WriteFile(target, "old");
    // A missing source must be noticed before the target is opened for writing, or the old content
    // would be lost.
    EXPECT_FALSE(xfCopyFileIfExists(at("missing.xml"), target));
    EXPECT_EQ(kvtest::ReadFile(target), "old");
    kvtest::WriteFile(source, "new content");
    EXPECT_FALSE(xfCopyFileIfExists(source, fs::path()));
    // A time well in the past tells a kept time from the moment of copying.
    ASSERT_TRUE(xfSetFileTime(source, 1'600'000'000));
    EXPECT_TRUE(xfCopyFileIfExists(source, target));
    EXPECT_EQ(kvtest::ReadFile(target), "new content");
    xfFileStatus status;
    ASSERT_TRUE(xfGetFileStatus(target, status));
    EXPECT_EQ(status.modificationTime, 1'600'000'000);
    // A copy that cannot be made (the target name is a folder) leaves it alone.
    fs::create_directories(at("folder.xml/inner"));
    // The failed copy must not clear the way by deleting the folder, so the inner folder is looked
    // for afterwards.
    EXPECT_FALSE(xfCopyFileIfExists(source, at("folder.xml")));
    EXPECT_TRUE(fs::is_directory(at("folder.xml/inner")));
}

// Six folder names of 60 letters add 366 characters with their slashes. Each name stays well under
// the usual limit of 255 for one name, so only the length of the whole path is put to the test.
TEST_F(xfFiles, PathsLongerThan260CharactersWorkWhole) {
    fs::path deep = at("");
    for (int i = 0; i < 6; ++i) {
        deep /= std::string(60, static_cast<char>('a' + i));
    }
    const fs::path source = deep / "container.wdf";
    ASSERT_GT(source.native().size(), 400u);
    kvtest::WriteFile(source, "wdf");
    const fs::path target = deep / "copy.wdf";
    // The source goes through the wide form and back, so a fixed-size buffer in either conversion
    // would cut the path and the copy would not find its file.
    EXPECT_TRUE(xfCopyFileIfExists(xfToPath(xfFromPath(source)), target));
    EXPECT_EQ(kvtest::ReadFile(target), "wdf");
    EXPECT_EQ(xfFromPath(target).size(), target.native().size());
}

TEST_F(xfFiles, TimesStatusRenameAndDelete) {
    const fs::path file = at("menu.xml");
    kvtest::WriteFile(file, "12345");
    EXPECT_TRUE(xfSetFileTime(file, 1'700'000'123));
    xfFileStatus status;
    ASSERT_TRUE(xfGetFileStatus(file, status));
    // The creation time is the modification time: it is what the time setter sets.
    EXPECT_EQ(status.creationTime, 1'700'000'123);
    EXPECT_EQ(status.modificationTime, 1'700'000'123);
    EXPECT_EQ(status.accessTime, 1'700'000'123);
    EXPECT_EQ(status.size, 5u);
    EXPECT_FALSE(status.isFolder);
    // Only the result is checked: true for a file that exists, false below for one that does not.
    EXPECT_TRUE(xfHideFile(file));
    EXPECT_FALSE(xfGetFileStatus(at("none"), status));
    EXPECT_FALSE(xfSetFileTime(at("none"), 1));
    EXPECT_FALSE(xfHideFile(at("none")));

    kvtest::WriteFile(at("other.xml"), "other");
    EXPECT_FALSE(xfRenameFile(file, at("other.xml"))); // never replaces a file
    EXPECT_EQ(kvtest::ReadFile(at("other.xml")), "other");
    EXPECT_TRUE(xfRenameFile(file, at("renamed.xml")));
    EXPECT_EQ(kvtest::ReadFile(at("renamed.xml")), "12345");
    EXPECT_TRUE(xfDeleteFile(at("renamed.xml")));
    EXPECT_FALSE(fs::exists(at("renamed.xml")));
    // Deleting a file that is already gone reports false; it does not count as done.
    EXPECT_FALSE(xfDeleteFile(at("renamed.xml")));
}

// The third argument of xfCopyFolder lets it overwrite, the fourth makes it a move. A file kept
// because it already exists is no failure: the first call returns true though a.txt still holds
// "a-old", and sub/b.txt, which was missing, is copied.
TEST_F(xfFiles, CopyFolderKeepsOrOverwritesAndMoves) {
    kvtest::WriteFile(at("Res/a.txt"), "a-new");
    kvtest::WriteFile(at("Res/sub/b.txt"), "b-new");
    kvtest::WriteFile(at("Copy/a.txt"), "a-old");
    EXPECT_TRUE(xfCopyFolder(at("Res"), at("Copy"), false, false));
    EXPECT_EQ(kvtest::ReadFile(at("Copy/a.txt")), "a-old");
    EXPECT_EQ(kvtest::ReadFile(at("Copy/sub/b.txt")), "b-new");
    EXPECT_TRUE(fs::exists(at("Res/a.txt")));
    EXPECT_TRUE(xfCopyFolder(at("Res"), at("Copy"), true, false));
    EXPECT_EQ(kvtest::ReadFile(at("Copy/a.txt")), "a-new");

    // Moving without overwriting removes the source file all the same, and the emptied folders.
    kvtest::WriteFile(at("Copy/a.txt"), "a-old");
    // Two moves in a row: Res goes whole to Moved, then Moved goes to Copy, where a.txt already
    // exists. That a.txt is kept and the moved one is dropped, so "a-new" is gone afterwards.
    EXPECT_TRUE(xfCopyFolder(at("Res"), at("Moved"), false, true) &&
                xfCopyFolder(at("Moved"), at("Copy"), false, true));
    EXPECT_EQ(kvtest::ReadFile(at("Copy/a.txt")), "a-old");
    EXPECT_FALSE(fs::exists(at("Res")));
    EXPECT_FALSE(fs::exists(at("Moved")));

    // A missing source copies nothing but still makes the target.
    EXPECT_FALSE(xfCopyFolder(at("NoSuch"), at("Made"), false, false));
    EXPECT_TRUE(fs::is_directory(at("Made")));
}

// A file may leave the source only once its copy has succeeded. One failure makes the result false
// but does not stop the rest: ok.xml is still moved, while menu.xml stays where it was.
TEST_F(xfFiles, MoveNeverLosesAFileItCouldNotCopy) {
    kvtest::WriteFile(at("Xml/menu.xml"), "only copy");
    kvtest::WriteFile(at("Xml/ok.xml"), "ok");
    fs::create_directories(at("Work/menu.xml/blocker")); // the copy cannot land there
    EXPECT_FALSE(xfCopyFolder(at("Xml"), at("Work"), true, true));
    EXPECT_EQ(kvtest::ReadFile(at("Xml/menu.xml")), "only copy");
    EXPECT_FALSE(fs::exists(at("Xml/ok.xml")));
    EXPECT_EQ(kvtest::ReadFile(at("Work/ok.xml")), "ok");
}

// The multi-byte form is Windows-1252, where ì is EC and € is 80, one byte each. The clef has no
// place there and becomes a single "?", since wchar_t holds it in one unit on Linux. In UTF-8 it
// takes 4 bytes, € takes 3 and ì takes 2, which makes 15 for the whole text.
TEST(xfTextConversion, LengthsFollowTheEncoding) {
    const std::wstring text = L"Forlì € 𝄞";
    EXPECT_EQ(xfToMultiByte(L"Forlì €"), "Forl\xEC \x80");
    EXPECT_EQ(xfWideToMultiByte(L"𝄞"), "?");
    EXPECT_EQ(xfToWideChar("Forl\xEC \x80"), L"Forlì €");
    EXPECT_EQ(xfWideToUtf8(text).size(), 4u + 2 + 1 + 3 + 1 + 4);
    EXPECT_EQ(xfUtf8ToWide(xfWideToUtf8(text)), text);
    EXPECT_EQ(xfWideToUtf8(L""), "");
    // The length counts the characters alone, without a closing null.
    EXPECT_EQ(xfUtf8ToWide("abc").size(), 3u);
}

} // namespace
