// Object references on the client's side: kinds and icon references, path alternatives, the local probe,
// cache paths of one folder per source, and the object broker's markers played through.
#include "xfObjectURL.h"

#include "kvTestSupport.h"
#include "kvUIEnvironmentFixture.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfText.h"
#include "za400UIEnvironmentControl.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(xfObjectURL, KindsAndIcons) {
    // Prefixes match in either case. A lone slash or "C:x" is no usable reference and has kind 0,
    // while "/x" is 1 and "C:\x" is 3. The host's image folder is recognised ahead of the plain
    // leading slash and gives 5 instead of 1. The icon does not follow from the kind alone:
    // LOGO.GIF and ILENTE2 share kind 5 but differ in icon.
    const struct {
        const wchar_t* reference;
        int kind;
        long icon;
    } cases[] = {
        {L"", 0, 2029},
        {L"ftp://host/x", 2, 2029},
        {L"exec://x", 6, 2025},
        {L"/", 0, 2029},
        {L"\\", 0, 2029},
        {L"/x", 1, 2029},
        {L"\\x", 1, 2029},
        {L"C:x", 0, 2029},
        {L"C:\\x", 3, 2029},
        {L"\\\\srv\\share\\x", 3, 2029},
        {L"http://h/a", 1, 2029},
        {L"HTTPS://h/a", 1, 2029},
        {L"www.h.it", 1, 2029},
        {L"file:/tmp/x", 3, 2029},
        {L"notes://db", 4, 2029},
        {L"ifs://x", 11, 2029},
        {L"EXEI://CMD", 7, 2029},
        {L"exeb://x", 8, 2029},
        {L"sqli://SELECT", 10, 2029},
        {L"mailto:a@b", 9, 2029},
        {L"MAILTO://a@b", 9, 2029},
        {L"/kestrav400/images/ilente2.gif", 5, 2027},
        {L"/KESTRAV400/IMAGES/ILENTE2", 5, 2027},
        {L"/KESTRAV400/IMAGES/LOGO.GIF", 5, 2029},
        {L"x.jpg", 0, 2029},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.reference));
        EXPECT_EQ(xfObjectURL::GetKind(c.reference), c.kind);
        std::wstring icon;
        // The icon lookup returns the kind too, and the two functions have to agree on it.
        EXPECT_EQ(xfObjectURL::GetIconReference(c.reference, icon), c.kind);
        EXPECT_EQ(icon, L"#BMP(" + std::to_wstring(c.icon) + L")");
    }
}

TEST(xfObjectURL, IconReferencesReadBackWithTheirNumberBounded) {
    // The number must be plain digits from 0 to 65535: 65535 passes, 65536 does not, and the
    // 26-digit one must be refused rather than wrap round into range. Blanks are accepted after
    // the bracket but not before the mark or inside it.
    const struct {
        const wchar_t* text;
        // The -1 cannot be mistaken for a real number, since a sign inside the brackets is
        // refused.
        long id; // -1: not an icon reference
    } cases[] = {
        {L"#BMP(2029)", 2029},
        {L"#bmp(2025)", 2025},
        {L"#BMP(2027)   ", 2027},
        {L"#BMP(0)", 0},
        {L"#BMP(65535)", 65535},
        {L"#BMP(65536)", -1},
        {L"#BMP(99999999999999999999999999)", -1},
        {L"#BMP()", -1},
        {L"#BMP(-1)", -1},
        {L"#BMP(+1)", -1},
        {L"#BMP( 1)", -1},
        {L"#BMP(2029", -1},
        {L"#BMP(2029)x", -1},
        {L" #BMP(2029)", -1},
        {L"#BMP(\"FOLDER\")", -1},
        {L"#STAR1;#STAR2", -1},
        {L"/kvdemo/vendite/nord.jpg", -1},
        {L"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.text));
        const std::optional<long> id = xfObjectURL::ParseIconReference(c.text);
        EXPECT_EQ(id.value_or(-1), c.id);
    }
    // What the builder makes reads back as its number.
    for (const long id : {xfObjectURL::kIconObject, xfObjectURL::kIconHostImage, xfObjectURL::kIconExec}) {
        EXPECT_EQ(xfObjectURL::ParseIconReference(xfObjectURL::FormatIconReference(id)), id);
    }
}

TEST(xfPathAlternatives, PairsAndLimits) {
    // Each percent sign with its letter offers one beginning for the rest of the text: C and D,
    // each followed by ":\OBJ\A". Positions count from 1, and one outside the range gives an empty
    // string.
    xfPathAlternatives two(L"%C%D:\\OBJ\\A");
    ASSERT_EQ(two.GetCount(), 2);
    EXPECT_EQ(two.GetAt(1), L"C:\\OBJ\\A");
    EXPECT_EQ(two.GetAt(2), L"D:\\OBJ\\A");
    EXPECT_EQ(two.GetAt(0), L"");
    EXPECT_EQ(two.GetAt(3), L"");
    // Without a percent sign the path is its own single alternative.
    EXPECT_EQ(xfPathAlternatives(L"/tmp/x").GetAt(1), L"/tmp/x");

    std::wstring many;
    for (int i = 0; i < 200; ++i) {
        many += L"%X";
    }
    // 200 pairs are offered, and those beyond the maximum are dropped without failing the whole
    // path.
    EXPECT_EQ(xfPathAlternatives(many + L"/a").GetCount(), xfPathAlternatives::kMaxCount);
    // The limit applies to the expanded path: "C" and 127 letters make 128 characters, refused
    // just like the plain 128 on the next line.
    EXPECT_EQ(xfPathAlternatives(L"%C" + std::wstring(127, L'a')).GetCount(), 0);
    EXPECT_EQ(xfPathAlternatives(std::wstring(128, L'a')).GetCount(), 0);
}

TEST(xfFindObjectFile, NameAsGivenThenTheTable) {
    kvtest::ScratchFolder scratch;
    const auto at = [&](const char* name) { return xfFromPath(scratch.path() / name); };
    kvtest::WriteFile(scratch.path() / "A.DOCX", "x");
    kvtest::WriteFile(scratch.path() / "P.PDF", "x");
    kvtest::WriteFile(scratch.path() / "P.GIF", "x");
    kvtest::WriteFile(scratch.path() / "low.jpg", "x");
    // A folder that carries a fitting extension, to prove that the search asks for a file and not
    // merely for an existing name.
    fs::create_directories(scratch.path() / "D.JPG");
    const struct {
        std::wstring name;
        int result;
        std::wstring found;
    } cases[] = {
        {at("A.DOCX"), 1, at("A.DOCX")}, // four letters after the dot: found as it stands
        {at("P"), 1, at("P.GIF")},       // GIF comes before PDF in the table
        {at("low"), 1, at("low.jpg")},   // the extension in either case
        {at("D"), 0, L""},               // a folder is no file
        {at("A.DOC"), 0, L""},           // a name with an extension gets no other
        {L"", 0, L""},
        {at("P") + std::wstring(300, L'x'), 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.name));
        // Starts empty for each case, so the comparison also catches a path left behind by a
        // failed search.
        std::wstring found;
        EXPECT_EQ(xfFindObjectFile(found, c.name), c.result);
        EXPECT_EQ(found, c.found);
    }
}

// Gives each test its own cache folder together with a replaced launcher, message box and clock.
// Every replacement is declared before the guard that installs it: members are built in that order
// and destroyed in reverse, so no guard outlives what it refers to.
class ObjectCache : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        cache = scratch.path() / "cache";
    }
    // Makes a fresh object on the shared cache folder, so two objects with one reference meet in
    // the same files.
    xfObjectURL Object(const wchar_t* name) {
        xfObjectURL object(name, L"LIB");
        object.SetCacheFolder(xfFromPath(cache));
        return object;
    }

    fs::path cache;
    xfRecordingLauncher launcher;
    xfScopedProcessLauncher scopedLauncher{launcher};
    xfScriptedMessageBox box;
    xfScopedMessageBox scopedBox{box};
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
};

TEST_F(ObjectCache, OneFolderPerSourceAndGifAsTif) {
    xfObjectURL object = Object(L"LOGO");
    std::wstring logo, other, upperHost, direct, bad, marker;
    // A source address maps to cache, then a folder for that source, then the file. The GIF is
    // stored as LOGO.TIF, with the name in capitals.
    object.FormatLocalCachePath(L"http://h/a/b/LOGO.gif", logo);
    const fs::path path = xfToPath(logo);
    EXPECT_EQ(path.filename(), "LOGO.TIF");
    EXPECT_EQ(path.parent_path().parent_path(), cache);
    EXPECT_EQ(object.GetSourceFolder(), xfFromPath(path.parent_path()));

    object.FormatLocalCachePath(L"http://h/c/LOGO.gif", other); // same name, another folder
    // Without separate folders, two pictures of the same name would overwrite each other in the
    // cache.
    EXPECT_NE(other, logo);
    object.FormatLocalCachePath(L"HTTP://H/a/b/LOGO.gif", upperHost); // host names have no case
    EXPECT_EQ(upperHost, logo);
    // A last part of ".." would lead out of the source's folder, so no path is formed.
    object.FormatLocalCachePath(L"http://h/a/b/..", bad);
    EXPECT_EQ(bad, L"");

    object.SetDirect(1);
    object.FormatLocalCachePath(L"http://h/a/b/LOGO.gif", direct);
    // In direct mode the name keeps its case and its extension.
    EXPECT_EQ(xfToPath(direct).filename(), "LOGO.gif");

    object.FormatMarkerPath(xfFromPath(path.parent_path() / "logo.gif"), L".req", marker);
    // The marker takes the cached file's form, so "logo.gif" leads to LOGO.TIF.req even while the
    // object is in direct mode.
    EXPECT_EQ(xfToPath(marker), path.parent_path() / "LOGO.TIF.req");
}

TEST_F(ObjectCache, TheBrokerDeliversThroughItsMarkers) {
    const std::wstring broker = xfFromPath(install / "jxobroker.exe");
    kvtest::WriteFile(xfToPath(broker), "x");
    xfObjectURL object = Object(L"http://h/a/LOGO.gif");
    std::wstring path, found;
    object.FormatLocalCachePath(L"http://h/a/LOGO.gif", path);
    const fs::path folder = xfToPath(path).parent_path();

    // With neither a copy nor a request on disk, the first check leaves the .req marker and starts
    // the broker.
    EXPECT_EQ(object.CheckLocalCache(path, found), xfObjectURL::kQueued);
    EXPECT_TRUE(fs::exists(folder / "LOGO.TIF.req"));
    const auto started = launcher.Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].argv.at(0), broker);
    EXPECT_EQ(started[0].argv.at(1), L"/Ohttp://h/a/LOGO.gif");
    // The broker is told the source's own folder, so what it delivers lands where the checks look
    // for it.
    EXPECT_EQ(started[0].argv.at(6), L"/C" + xfFromPath(folder));
    // Other processes can read a command line, so the password must not be in any argument.
    for (const auto& a : started[0].argv) {
        EXPECT_EQ(a.find(L"S3cret!"), std::wstring::npos);
    }
    // The request marker is already there, so a further check waits instead of starting a second
    // broker.
    EXPECT_EQ(object.CheckLocalCache(path, found), xfObjectURL::kPending);

    // The broker writes the file, then the ready marker.
    kvtest::WriteFile(xfToPath(path), "GIF89a");
    // A new object carries on where the first left off, because the progress is kept in the marker
    // files and not in the object.
    xfObjectURL again = Object(L"http://h/a/LOGO.gif");
    // The file alone is not enough: it may still be in the middle of being written, and just the
    // ready marker says it is complete.
    EXPECT_EQ(again.CheckLocalCache(path, found), xfObjectURL::kPending);
    kvtest::WriteFile(folder / "LOGO.TIF.rdy", "");
    EXPECT_EQ(again.CheckLocalCache(path, found), xfObjectURL::kReady);
    EXPECT_EQ(found, path);
    EXPECT_EQ(again.IsJustArrived(), 1);
    // The check that reports the arrival also clears both markers. Left in place, they would make
    // the next check take the same copy for a new arrival.
    EXPECT_FALSE(fs::exists(folder / "LOGO.TIF.req"));
    EXPECT_FALSE(fs::exists(folder / "LOGO.TIF.rdy"));
    EXPECT_EQ(again.CheckLocalCache(path, found), xfObjectURL::kReady);
    // The file now stands without markers, so it is ready but no longer new.
    EXPECT_EQ(again.IsJustArrived(), 0);
    // Five checks by two objects have led to a single start.
    EXPECT_EQ(launcher.Started().size(), 1u);

    // Ignoring the local copy reports none; direct mode never asks the broker.
    again.SetIgnoreLocalCopy(1);
    EXPECT_EQ(again.CheckLocalCache(path, found), xfObjectURL::kNotAvailable);
    xfObjectURL direct = Object(L"x");
    direct.SetDirect(1);
    EXPECT_EQ(direct.CheckLocalCache(xfFromPath(folder / "NONE.JPG"), found), xfObjectURL::kNotAvailable);
    // A direct object leaves no request either, so a later check by an ordinary one does not wait
    // for a delivery nobody asked for.
    EXPECT_FALSE(fs::exists(folder / "NONE.JPG.req"));
}

// Host and port must both match. A name without a port takes the one passed in, so "srv" means
// port 80 and fails, while "SRV:4400" passes in either case. The text after the colon has to match
// in full: a right beginning, as in the third line, is not enough, or credentials would go to
// another server.
TEST_F(ObjectCache, CredentialsOnlyForTheGateway) {
    const xfObjectURL object = Object(L"x");
    EXPECT_TRUE(object.IsGatewayServer(L"SRV:4400", 80));
    EXPECT_FALSE(object.IsGatewayServer(L"srv", 80));
    EXPECT_FALSE(object.IsGatewayServer(L"srv:4400.evil", 80));
    EXPECT_FALSE(object.IsGatewayServer(L"other:4400", 80));
    EXPECT_FALSE(object.IsGatewayServer(L"", 80));
}

} // namespace
