// The environment's folders: installation, work, per-user host folders, objects cache, Res, component and
// temporary folders, and the confinement of names that come from outside.
#include "xfEnvironmentFolders.h"
#include "kvEnvironmentFixture.h"
#include "xfFileHelpers.h"
#include "xfInstallation.h"
#include "xfPathConfinement.h"
#include "xfRegistry.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using kvtest::EnvironmentTest;
using kvtest::RecordingHostLink;

namespace {

// The same key is used under both roots: the installation settings are in the machine's part, the
// markers for copied trees in the current user's part.
const wchar_t kProductKey[] = L"Software\\ZOL Srl\\KESTRAV400";

// Reads the stored setting itself, so a test can tell what a getter wrote back from what it merely
// returned.
std::optional<std::wstring> machineValue(const wchar_t* name) {
    return xfRegistryGetString(xfRegistryRoot::LocalMachine, kProductKey, name);
}

// Sets up an empty installation folder inside the scratch folder and records it as the installed
// one. User and host are left to each test, because most paths checked here depend on them.
class EnvironmentFolders : public EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        Name();
        install = scratch.path() / "install";
        fs::create_directories(install);
        // Recorded before any folder is asked for, since the getters find the installation and its
        // trees through this setting.
        xfRegistrySetString(xfRegistryRoot::LocalMachine, kProductKey, L"DirectoryInstallazione",
                            xfFromPath(install));
    }
    // Builds the expected work folder from the scratch path without asking the environment, so the
    // getters are checked against an independent value. It does not create the folder.
    [[nodiscard]] fs::path Work() const {
        return scratch.path() / "XDG_DATA_HOME" / "ZOL Srl" / "Kestrav400";
    }
    fs::path install;
};

// Confining keeps only the last level of a name, with both slash and backslash as separators and
// trailing ones ignored: "a\b\" gives "b". A last level of "." or ".." gives an empty text, so
// "x/.." does not fall back to "x". Dots that are only part of a name stay, as in "..srv".
TEST(PathConfinement, NamesFromOutsideBecomeOneFolderName) {
    struct Case {
        const wchar_t* name;
        const wchar_t* confined;
    } cases[] = {
        {L"ROSSI", L"ROSSI"}, {L"../../etc", L"etc"},
        {L"a/b", L"b"},       {L"a\\b\\", L"b"},
        {L"..", L""},         {L".", L""},
        {L"/", L""},          {L"", L""},
        {L"x/..", L""},       {L"..srv", L"..srv"},
        {L"4.2", L"4.2"},     {L"/etc/passwd", L"passwd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfConfineName(c.name), c.confined) << xfToUtf8(c.name);
    }
    // The length is given because a plain literal would end at the embedded null. The null acts as
    // a separator: "a", null, "b" gives "b", and with ".." after the null nothing is left.
    EXPECT_EQ(xfConfineName(std::wstring_view(L"a\0b", 3)), L"b");
    EXPECT_EQ(xfConfineName(std::wstring_view(L"a\0..", 4)), L"");
}

// The user's level comes first and the host's below it, with the port cut off: "srv:4400" becomes
// "srv". The objects cache lies outside this branch and is shared by all users and hosts of the
// work folder.
TEST_F(EnvironmentFolders, PerUserHostFolderSitsUnderTheWorkFolder) {
    env->SetHost(L"srv:4400");
    env->SetUser(L"ROSSI");
    const fs::path xml = Work() / "Xml" / "ROSSI" / "srv";
    EXPECT_EQ(xfToPath(env->GetWorkingDirectory()), Work());
    EXPECT_EQ(xfToPath(env->GetXmlDirectory()), xml);
    EXPECT_EQ(xfToPath(env->GetLogDirectory()), xml / "Log");
    EXPECT_EQ(xfToPath(env->GetUserProfileFile()), xml / "usrprf.xml");
    EXPECT_EQ(xfToPath(env->GetNotificationDirectory()), xml / "Notification");
    EXPECT_EQ(xfToPath(env->GetObjectsCacheDirectory()), Work() / "ObjectsCache");
    // No test code made these folders; asking for the paths did.
    for (const fs::path& p : {xml, xml / "Log", xml / "Notification", Work() / "ObjectsCache"}) {
        EXPECT_TRUE(fs::is_directory(p)) << p;
    }
    // For the profile file only the path is given. Asking for it does not create the file.
    EXPECT_FALSE(fs::exists(xml / "usrprf.xml"));

    // Another user or host: every per-user path follows.
    env->SetUser(L"VERDI");
    // The paths are asked for again after each change, so one kept from the earlier user or host
    // would show here.
    EXPECT_EQ(xfToPath(env->GetLogDirectory()), Work() / "Xml" / "VERDI" / "srv" / "Log");
    EXPECT_EQ(xfToPath(env->GetNotificationDirectory()), Work() / "Xml" / "VERDI" / "srv" / "Notification");
    env->SetHost(L"other");
    EXPECT_EQ(xfToPath(env->GetUserProfileFile()), Work() / "Xml" / "VERDI" / "other" / "usrprf.xml");
}

// The strict counterpart of confining: a text that would have to be shortened is rejected as a
// whole. "a/b" is false here, where confining would return "b".
TEST(PathConfinement, OnlyPlainTextsNameAFolderOfTheirOwn) {
    struct Case {
        std::wstring name;
        bool plain;
    };
    // Control characters are refused in both ranges, including delete and 0x85, and so is a lone
    // surrogate, which has no valid UTF-8 form. The length limit is 255 bytes in UTF-8, not
    // characters: 128 letters of two bytes each make 256 and are too long, while 255 plain letters
    // still fit.
    const std::vector<Case> cases = {
        {L"ROSSI", true},
        {L"srv.example.com", true},
        {L"[::1]", true},
        {L"..srv", true},
        {L"Müller €", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"a/b", false},
        {L"a\\b", false},
        {std::wstring(L"x\0y", 3), false},
        {L"tab\there", false},
        {L"del\x7F", false},
        {L"c1\x85", false},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), false},
        {std::wstring(255, L'a'), true},
        {std::wstring(256, L'a'), false},
        {std::wstring(127, L'\u00E8'), true},  // 254 bytes in UTF-8
        {std::wstring(128, L'\u00E8'), false}, // 256 bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfIsPlainFolderName(c.name), c.plain) << xfToUtf8(c.name);
    }
}

// Both paths are judged by where they lead once links and ".." are resolved, not by how they are
// written.
TEST(PathConfinement, AFileIsWithinAFolderOnlyWhereItsLinksResolve) {
    kvtest::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "service";
    fs::create_directories(folder / "sub");
    kvtest::WriteFile(folder / "sub" / "a.pdf", "a");
    kvtest::WriteFile(scratch.path() / "outside.txt", "o");
    // One link leads out of the folder and the other leads into it, so each is misjudged by a
    // check that looks only at the written path.
    fs::create_symlink(scratch.path() / "outside.txt", folder / "out.txt");
    fs::create_symlink(folder / "sub" / "a.pdf", scratch.path() / "in.pdf");
    // "service2" begins with the text "service", so comparing the paths as plain text without
    // regard to whole levels would wrongly accept it.
    fs::create_directories(scratch.path() / "service2");
    kvtest::WriteFile(scratch.path() / "service2" / "b.pdf", "b");
    const std::wstring base = xfFromPath(folder);
    // The folder is not within itself, and a file that does not exist is not within it either,
    // even though its written path lies below.
    const struct {
        fs::path path;
        bool within;
    } cases[] = {
        {folder / "sub" / "a.pdf", true},
        {folder / "sub" / ".." / "sub" / "a.pdf", true},
        {scratch.path() / "in.pdf", true}, // a link from outside to a file inside
        {folder / "out.txt", false},       // a link from inside to a file outside
        {folder / ".." / "outside.txt", false},
        {scratch.path() / "service2" / "b.pdf", false}, // a sibling whose name begins alike
        {folder, false},
        {folder / "missing.pdf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(xfIsWithinFolder(base, xfFromPath(c.path)), c.within);
    }
    // An empty base contains nothing. It must not be taken as a prefix of every path.
    EXPECT_FALSE(xfIsWithinFolder(L"", xfFromPath(folder / "sub" / "a.pdf")));
}

// Runs accepted and refused pairs through one environment, then compares the complete tree below
// "Xml" with the folders the accepted ones should have left.
TEST_F(EnvironmentFolders, UserAndHostFromTheCommandLineCannotLeaveTheWorkFolder) {
    struct Case {
        std::wstring user;
        std::wstring host;
        const char* xml; // below the work folder; empty when refused
    };
    // The port is cut at the colon, but for a host in brackets only after the closing one:
    // "[::1]:4400" keeps "[::1]", and "[::1]" and "[::2]" get separate folders. A bracket that is
    // never closed, or followed by anything but a port, is refused. An empty user or host just
    // drops its level, so ROSSI without a host gives "Xml/ROSSI".
    const std::vector<Case> cases = {
        {L"ROSSI", L"srv:4400", "Xml/ROSSI/srv"},
        {L"ROSSI", L"[::1]:4400", "Xml/ROSSI/[::1]"},
        {L"ROSSI", L"[::2]:4400", "Xml/ROSSI/[::2]"},
        {L"ROSSI", L"[fe80::1]", "Xml/ROSSI/[fe80::1]"},
        {L"ROSSI", L"", "Xml/ROSSI"},
        {L"", L"srv", "Xml/srv"},
        // Anything that would have to be cut down to fit one level is refused, never reduced: "a/b" must
        // not meet "b", nor "x\0y" meet "y".
        {L"../../../evil", L"srv", ""},
        {L"/etc", L"srv", ""},
        {L"a/b", L"srv", ""},
        {std::wstring(L"x\0y", 3), L"srv", ""},
        {L"..", L"srv", ""},
        {L"ROSSI", L"../../x:4400", ""},
        {L"ROSSI", L"..:4400", ""},
        {L"ROSSI", L"a\\b", ""},
        {L"ROSSI", L"[::1", ""},
        {L"ROSSI", L"[::1]x:4400", ""},
        {L"ROSSI\nVERDI", L"srv", ""},
        // Longer than one file name can be: refused rather than a folder that was never made.
        {std::wstring(256, L'U'), L"srv", ""},
        {L"ROSSI", std::wstring(256, L'h') + L":4400", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.user) + " " + xfToUtf8(c.host));
        // Both are set anew for each case, so an accepted pair that follows or precedes a refused
        // one does not influence it.
        env->SetUser(c.user);
        env->SetHost(c.host);
        const std::wstring xml = env->GetXmlDirectory();
        if (*c.xml == 0) {
            // A refusal must reach every path built on the Xml folder. If only the base were
            // empty, appending "Log" to it would give a path relative to the current folder.
            EXPECT_EQ(xml, L"");
            EXPECT_EQ(env->GetLogDirectory(), L"");
            EXPECT_EQ(env->GetUserProfileFile(), L"");
            EXPECT_EQ(env->GetNotificationDirectory(), L"");
        } else {
            EXPECT_EQ(xfToPath(xml), Work() / c.xml);
            // The log folder is not asked for on this branch, so its presence shows that it is
            // made together with the Xml folder.
            EXPECT_TRUE(fs::is_directory(Work() / c.xml / "Log"));
        }
    }
    // Nothing refused was made anywhere: below "Xml" only the folders of the accepted texts.
    std::set<std::string> made;
    // Collected into a set of relative names because the order in which a folder is listed is not
    // defined.
    for (auto it = fs::recursive_directory_iterator(Work() / "Xml"); it != fs::recursive_directory_iterator();
         ++it) {
        made.insert(fs::relative(it->path(), Work() / "Xml").string());
    }
    // "ROSSI/Log" comes from the case without a host and "srv/Log" from the one without a user.
    // There is no Notification folder, because that one is made only when asked for and here it
    // was asked for only in refused cases.
    const std::set<std::string> expected = {
        "ROSSI",           "ROSSI/Log",           "ROSSI/srv",   "ROSSI/srv/Log",
        "ROSSI/[::1]",     "ROSSI/[::1]/Log",     "ROSSI/[::2]", "ROSSI/[::2]/Log",
        "ROSSI/[fe80::1]", "ROSSI/[fe80::1]/Log", "srv",         "srv/Log",
    };
    EXPECT_EQ(made, expected);
    EXPECT_FALSE(fs::exists(scratch.path() / "evil"));
    EXPECT_FALSE(fs::exists(scratch.path() / "XDG_DATA_HOME" / "x"));
}

// The installation's trees seed the work folder the first time its folders are asked for, and a
// marker for each tree then stops further copying.
TEST_F(EnvironmentFolders, InstallationTreesAreCopiedOnceWithoutOverwriting) {
    kvtest::WriteFile(install / "Xml" / "kvcmd.xml", "installed");
    kvtest::WriteFile(install / "Xml" / "ROSSI" / "srv" / "old.xml", "installed");
    kvtest::WriteFile(install / "ObjectsCache" / "logo.png", "png");
    // Put in the work folder before the first getter call, so the copy meets an existing file of
    // the same name and must leave it as it is.
    kvtest::WriteFile(Work() / "Xml" / "kvcmd.xml", "user's own");
    env->SetUser(L"ROSSI");
    env->SetHost(L"srv");

    // Called for their effect: the first brings over the Xml tree, the second the objects cache.
    env->GetXmlDirectory();
    env->GetObjectsCacheDirectory();
    EXPECT_EQ(kvtest::ReadFile(Work() / "Xml" / "kvcmd.xml"), "user's own");
    EXPECT_EQ(kvtest::ReadFile(Work() / "Xml" / "ROSSI" / "srv" / "old.xml"), "installed");
    EXPECT_EQ(kvtest::ReadFile(Work() / "ObjectsCache" / "logo.png"), "png");
    // The markers are kept per user, as the work folder is, so one user's copy does not count for
    // another.
    for (const wchar_t* marker : {L"WorkingDirCopied", L"ObjectsCacheCopied"}) {
        EXPECT_EQ(xfRegistryGetString(xfRegistryRoot::CurrentUser, kProductKey, marker), L"TRUE");
    }

    // Once marked, nothing is copied again.
    kvtest::WriteFile(install / "Xml" / "new.xml", "later");
    // A new user needs a new folder, so the getter has work to do. The marker still keeps it from
    // copying the file added to the installation since.
    env->SetUser(L"VERDI");
    env->GetXmlDirectory();
    EXPECT_FALSE(fs::exists(Work() / "Xml" / "new.xml"));
}

// The installation has no Xml folder here. The marker records that the copy was attempted, not
// that something was found, so a tree added later is not picked up.
TEST_F(EnvironmentFolders, AMissingInstallationTreeStillSetsTheMarker) {
    env->SetUser(L"ROSSI");
    env->GetXmlDirectory();
    EXPECT_EQ(xfRegistryGetString(xfRegistryRoot::CurrentUser, kProductKey, L"WorkingDirCopied"), L"TRUE");
}

TEST_F(EnvironmentFolders, InstallationFolderLosesTrailingSeparatorsInTheSettings) {
    xfRegistrySetString(xfRegistryRoot::LocalMachine, kProductKey, L"DirectoryInstallazione",
                        xfFromPath(install) + L"//");
    // The getter also repairs what is stored: the two trailing slashes are gone from the result
    // and from the setting read back below.
    EXPECT_EQ(xfToPath(env->GetInstallDirectory()), install);
    EXPECT_EQ(machineValue(L"DirectoryInstallazione"), xfFromPath(install));
    EXPECT_EQ(machineValue(L"InstallDirectory"), xfFromPath(install)); // written when missing

    // The second setting is cleaned in the same way once it exists, and trailing backslashes count
    // as separators too: "/opt/kv" remains.
    xfRegistrySetString(xfRegistryRoot::LocalMachine, kProductKey, L"InstallDirectory", L"/opt/kv\\\\");
    env->GetInstallDirectory();
    EXPECT_EQ(machineValue(L"InstallDirectory"), L"/opt/kv");
}

TEST_F(EnvironmentFolders, WithoutAnInstallationSettingAProgramOtherThanTheClientHasNoFolder) {
    // An empty value counts as no setting, and the result is an empty text rather than a guessed
    // folder.
    xfRegistrySetString(xfRegistryRoot::LocalMachine, kProductKey, L"DirectoryInstallazione", L"");
    EXPECT_EQ(env->GetInstallDirectory(), L"");
    // The application name follows the program's own name, which is not the client's.
    std::wstring program = xfUpperName(xfGetFileName(xfGetModuleFileName()));
    // The extension is cut at the last dot. A program name without a dot stays whole, because
    // rfind then returns npos and substr takes everything.
    EXPECT_EQ(env->GetApplicationName(), program.substr(0, program.rfind(L'.')));
}

// A server release gets its own folder below the installation, made when asked for. No release, or
// the product's own name, means the installation folder itself.
TEST_F(EnvironmentFolders, ComponentFolderFollowsTheServerRelease) {
    struct Case {
        const wchar_t* release;
        // Three outcomes are told apart: a name for a level of its own, an empty text for the
        // installation folder, and no value where the release is refused.
        std::optional<std::string> level; // below the installation folder; none: no folder
    } cases[] = {
        {L"", std::string()},       {L"KESTRAV400", std::string()}, {L"4.2", std::string("4.2")},
        {L"../../x", std::nullopt}, {L"4.2/x", std::nullopt},       {L"..", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.release));
        auto log = std::make_shared<RecordingHostLink::Log>();
        env->SetHostLink(std::make_unique<RecordingHostLink>(log, c.release));
        // Whether a release is required depends only on it being neither empty nor the product's
        // name. "../../x" therefore still gives 1, although no folder is given for it.
        EXPECT_EQ(env->IsReleaseVersionRequired(),
                  *c.release && std::wstring(c.release) != L"KESTRAV400" ? 1 : 0);
        const std::wstring folder = env->GetComponentDirectory();
        if (!c.level) {
            // Refused rather than replaced by the installation folder, so components of an
            // unusable release are not mixed with those of the installation.
            EXPECT_EQ(folder, L"");
        } else if (c.level->empty()) {
            EXPECT_EQ(xfToPath(folder), install);
        } else {
            EXPECT_EQ(xfToPath(folder), install / *c.level);
            EXPECT_TRUE(fs::is_directory(install / *c.level));
        }
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "x"));
}

// The path lies under the machine's folder instead of the work folder, and it is available
// although neither a user nor a host has been set.
TEST_F(EnvironmentFolders, ResFolderIsMachineWide) {
    const fs::path res = scratch.path() / "KV_MACHINE_DIR" / "ZOL Srl" / "Kestrav400" / "Res";
    EXPECT_EQ(xfToPath(env->GetResDirectory()), res);
    EXPECT_TRUE(fs::is_directory(res));
}

TEST_F(EnvironmentFolders, TemporaryFolderIsPrivateMadeOnFirstUseAndRemovedAtShutdown) {
    // The first call makes the folder, and the path is kept for comparison with the later calls.
    const fs::path temp = xfToPath(env->GetTempDirectory());
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.parent_path(), scratch.path() / "TMPDIR");
    EXPECT_TRUE(temp.filename().string().starts_with("@KV"));
    // The mask leaves out special bits such as set-group-id. What remains must be exactly read,
    // write and search for the owner, with nothing for group or others.
    EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_all);
    // Creating it again while one exists must keep the same folder, or paths already handed out
    // would point to a folder no longer in use.
    env->CreateTempDirectory();
    EXPECT_EQ(xfToPath(env->GetTempDirectory()), temp);
    // Temporary names are made inside it.
    EXPECT_EQ(xfGetTempFileName(L"@XF").parent_path(), temp);

    // The environment owns the folder, so no path inside it may be used after this call.
    env->Shutdown();
    EXPECT_FALSE(fs::exists(temp));
}

// The contents go but the folder itself stays. A link is removed as an entry, and the folder it
// points to is not entered.
TEST_F(EnvironmentFolders, DeleteDirectoryTreeEmptiesTheFolderWithoutFollowingLinks) {
    const fs::path folder = scratch.path() / "tree";
    const fs::path outside = scratch.path() / "outside";
    kvtest::WriteFile(folder / "a.txt", "a");
    kvtest::WriteFile(folder / "sub" / "deeper" / "b.txt", "b");
    kvtest::WriteFile(outside / "keep.txt", "keep");
    // Following this link would delete keep.txt, which lies outside the tree.
    fs::create_directory_symlink(outside, folder / "link");

    za400EnvironmentControl::DeleteDirectoryTree(xfFromPath(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

// The result tells the two successful cases apart: 1 when the folder was made by this call, 0 when
// it was already there. So 0 is not an error here.
TEST_F(EnvironmentFolders, EnsureDirectoryTellsWhetherItHadToMakeTheFolder) {
    const fs::path folder = scratch.path() / "made";
    EXPECT_EQ(xfEnsureDirectory(xfFromPath(folder)), 1);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(xfEnsureDirectory(xfFromPath(folder)), 0);
}

} // namespace
