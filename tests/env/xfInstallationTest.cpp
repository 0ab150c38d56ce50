// The installation record, the maker folders and the path helpers.
#include "xfInstallation.h"
#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfRegistry.h"
#include "xfText.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Gives nullopt when there is no such value, which lets the tests tell a value that was not
// written from an empty one.
std::optional<std::wstring> machine(const wchar_t* key, const wchar_t* name) {
    return xfRegistryGetString(xfRegistryRoot::LocalMachine, key, name);
}

TEST(xfInstallation, TheRunningProgramIsRecordedInTheMachineHive) {
    kvtest::ScratchFolder scratch;
    xfRegisterInstallation();
    // The kernel's link to the running binary supplies the expected folder and name, independently
    // of the functions under test.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const wchar_t* key = L"Software\\ZOL Srl\\Kestrav400";
    // The same folder is recorded under two value names, each time with a closing slash; code that
    // changes one has to change the other.
    EXPECT_EQ(machine(key, L"DirectoryInstallazione"), xfFromPath(self.parent_path()) + L"/");
    EXPECT_EQ(machine(key, L"InstallDirectory"), xfFromPath(self.parent_path()) + L"/");
    EXPECT_EQ(machine(key, L"CurrentVersion"), L"4.00.001");
    EXPECT_EQ(machine(key, L"BuidVersion"), L"4.00.001");
    EXPECT_EQ(machine(key, L"Filename"), xfFromPath(self.filename()));
    EXPECT_EQ(xfGetModuleFileName(), xfFromPath(self));

    std::wstring path;
    // The name is given in capitals while the key above is in mixed case, so the lookup must
    // ignore case. The path it returns is the recorded folder and file name joined.
    EXPECT_EQ(xfGetInstalledProgramPath(L"KESTRAV400", path), 1);
    EXPECT_EQ(xfToPath(path), self);
}

TEST(xfInstallation, OtherProgramsAndWhatIsMissing) {
    kvtest::ScratchFolder scratch;
    // The starting text shows that a failed lookup returns 0 and leaves the caller's string alone
    // instead of clearing it.
    std::wstring folder = L"unchanged", path = L"unchanged";
    EXPECT_EQ(xfGetInstallDirectory(L"KVDATAINTERCEPTOR", folder), 0);
    EXPECT_EQ(xfGetInstalledProgramPath(L"KVDATAINTERCEPTOR", path), 0);
    EXPECT_EQ(folder, L"unchanged");
    EXPECT_EQ(path, L"unchanged");

    xfRegisterProgram(L"KVDATAINTERCEPTOR", L"/opt/kvdi", L"KVDI.DLL");
    const wchar_t* key = L"Software\\ZOL Srl\\KVDATAINTERCEPTOR";
    EXPECT_EQ(machine(key, L"DirectoryInstallazione"), L"/opt/kvdi");
    // Registering another program records no version, unlike the registration of the running one.
    EXPECT_EQ(machine(key, L"CurrentVersion"), std::nullopt);
    EXPECT_EQ(xfGetInstallDirectory(L"KVDATAINTERCEPTOR", folder), 1);
    EXPECT_EQ(folder, L"/opt/kvdi");
    EXPECT_EQ(xfGetInstalledProgramPath(L"kvdatainterceptor", path), 1);
    // The folder was registered without a closing slash, so one is put in when the path is joined:
    // "/opt/kvdi" and "KVDI.DLL" give "/opt/kvdi/KVDI.DLL".
    EXPECT_EQ(path, L"/opt/kvdi/KVDI.DLL");

    // A folder without a file name is no program path.
    xfRegistrySetString(xfRegistryRoot::LocalMachine, L"Software\\ZOL Srl\\QDRRPTEDITOR", L"InstallDirectory",
                        L"/opt/qdr");
    EXPECT_EQ(xfGetInstallDirectory(L"QDRRPTEDITOR", folder), 1);
    EXPECT_EQ(xfGetInstalledProgramPath(L"QDRRPTEDITOR", path), 0);
}

TEST(xfInstallation, MakerFoldersAreMadeInTheMachineDataFolder) {
    kvtest::ScratchFolder scratch;
    // The machine data folder lies inside the scratch folder, under a folder named after the
    // variable, so the test makes nothing in the real one.
    const fs::path maker = scratch.path() / "KV_MACHINE_DIR" / "ZOL Srl";
    std::wstring common, program, shared;
    xfGetCommonAppDataFolder(common);
    xfGetProgramFilesFolder(program);
    xfGetSharedFolder(shared);
    // The common and the program folder are one and the same here; just the shared one is a level
    // deeper, and it must exist on disk after the calls.
    EXPECT_EQ(xfToPath(common), maker);
    EXPECT_EQ(xfToPath(program), maker);
    EXPECT_EQ(xfToPath(shared), maker / "Shared");
    EXPECT_TRUE(fs::is_directory(maker / "Shared"));
    EXPECT_EQ(xfToPath(xfGetSpecialFolderPath(kFolderUserAppData)), scratch.path() / "XDG_DATA_HOME");
    // A folder number without a counterpart gives an empty path, not some default folder.
    EXPECT_EQ(xfGetSpecialFolderPath(5), L"");
}

// In each row folder and name joined give the path back, which is why the folder keeps its closing
// slash. The extension starts at the last dot of the name, so "archive.tar.gz" has ".gz", and the
// dot in "/opt/kv.d/noext" does not count.
TEST(xfInstallation, PathParts) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* extension;
    } cases[] = {
        {L"/opt/kv/bin/kestrav400", L"/opt/kv/bin/", L"kestrav400", L""},
        {L"/opt/kv/jxobroker.exe", L"/opt/kv/", L"jxobroker.exe", L".exe"},
        {L"archive.tar.gz", L"", L"archive.tar.gz", L".gz"},
        {L"/opt/kv.d/noext", L"/opt/kv.d/", L"noext", L""},
        {L"/folder/", L"/folder/", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfGetFileFolder(c.path), c.folder);
        EXPECT_EQ(xfGetFileName(c.path), c.name);
        EXPECT_EQ(xfGetFileExtension(c.path), c.extension);
    }
    EXPECT_EQ(xfGetShortPathName(L"/a long/path name.txt"), L"/a long/path name.txt");
}

TEST(xfInstallation, ShortcutsAreDesktopEntries) {
    kvtest::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "Desktop";
    fs::create_directories(folder);
    // The name gathers characters that have a meaning in a desktop entry's command: blank, quote,
    // dollar and percent.
    const fs::path program = scratch.path() / "bin" / "my \"kv\" $x%.sh";
    kvtest::WriteFile(program, "#!/bin/sh\n");
    // The script is made executable and the document further down is not; the first is expected as
    // an application entry, the second as a link.
    fs::permissions(program, fs::perms::owner_all);
    const fs::path document = scratch.path() / "doc umento.pdf";
    kvtest::WriteFile(document, "%PDF");

    EXPECT_EQ(xfCreateShortcut(xfFromPath(program), L"Kestrav400", xfFromPath(folder)), 1);
    const std::string app = kvtest::ReadFile(folder / "Kestrav400.desktop");
    EXPECT_NE(app.find("Type=Application\n"), std::string::npos);
    // Two layers of escaping meet here. Quoting puts a backslash before the quote and the dollar,
    // and the entry's string rules then double that backslash. The percent sign is doubled because
    // a single one starts a field code.
    EXPECT_NE(app.find("Exec=\"" + (scratch.path() / "bin").string() + "/my \\\\\"kv\\\\\" \\\\$x%%.sh\"\n"),
              std::string::npos)
        << app;

    // The folder part of the caption is dropped, so the entry lands in the given folder and not in
    // its parent.
    EXPECT_EQ(xfCreateShortcut(xfFromPath(document), L"../Manuale", xfFromPath(folder)), 1);
    const std::string link = kvtest::ReadFile(folder / "Manuale.desktop");
    EXPECT_NE(link.find("Type=Link\nURL=file://" + scratch.path().string() + "/doc%20umento.pdf\n"),
              std::string::npos)
        << link;

    EXPECT_EQ(xfCreateShortcut(L"", L"", L""), 0);
    // A line break in the target could start a second group in the entry, so the call returns 0
    // instead of writing it.
    EXPECT_EQ(xfCreateShortcut(L"/x\n[Desktop Entry]", L"evil", xfFromPath(folder)), 0);
    EXPECT_EQ(xfCreateShortcut(L"/x", L"..", xfFromPath(folder)), 0);
    // The target folder has to exist; a missing one makes the call fail.
    EXPECT_EQ(xfCreateShortcut(L"/x", L"name", xfFromPath(scratch.path() / "missing")), 0);
}

TEST(xfInstallation, FilesAndErrors) {
    kvtest::ScratchFolder scratch;
    EXPECT_EQ(xfFileExists(xfFromPath(scratch.path())), 1);
    EXPECT_EQ(xfFileExists(xfFromPath(scratch.path() / "none")), 0);
    EXPECT_EQ(xfFileExists(L""), 0);
    // Set right before the call, because other library calls in between could overwrite errno.
    errno = ENOENT;
    std::wstring text;
    EXPECT_EQ(xfGetLastErrorText(text), ENOENT);
    // The wording depends on the system and its language, so the test asks just for some text.
    EXPECT_FALSE(text.empty());
}

} // namespace
