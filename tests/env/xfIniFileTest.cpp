// Plain profile files: the private-profile reading and writing rules, and
// writes that fail without harming the file.
#include "xfIniFile.h"
#include "kvTestSupport.h"
#include "xfProfile.h"
#include "xfRegistry.h"
#include "xfText.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Most lines here serve a row of the table in the next test. Mind three things when changing it:
// the section name recurs in another letter case further down, one key is given twice in different
// case, and the lines end in CRLF, so a reader that failed to strip the carriage return would fail
// the value checks.
const char kGrid[] = "; grid settings\r\n"
                     "  [ OrdFmt ]  \r\n"
                     "FieldsOrder = A:W10;B:W5; \r\n"
                     "Quoted=\"  padded  \"\r\n"
                     "Single='x'\r\n"
                     "Half=\"open\r\n"
                     ";Hidden=commented\r\n"
                     "Empty=\r\n"
                     "NoEquals\r\n"
                     "Twice=first\r\n"
                     "twice=second\r\n"
                     "\r\n"
                     "[ordfmt]\r\n"
                     "Later=only in the second section of that name\r\n"
                     "[Other]\r\n"
                     "FieldsOrder=other\r\n";

// Puts each lookup through both readers, the single-value one and the whole-section one, so that
// the two cannot come to disagree about blanks, quotes or duplicates.
TEST(xfIniFile, ReadsByThePrivateProfileRules) {
    kvtest::ScratchFolder scratch;
    const fs::path file = scratch.path() / "za400GridSettings.ini";
    kvtest::WriteFile(file, kGrid);
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        // Keeps two outcomes apart: nullopt when the key is not found, an empty string when it is
        // there with nothing to give. "Empty=" and the bare line "NoEquals" both count as present.
        std::optional<std::wstring> value;
    };
    // One pair of matching quotes comes off and the blanks inside it survive; a lone opening quote
    // stays as text. Of two equal keys the first wins, so TWICE gives "first". Later is not found
    // because the search ends with the first section of that name.
    const std::vector<Case> cases = {
        {L"OrdFmt", L"FieldsOrder", L"A:W10;B:W5;"},
        {L"ORDFMT", L"  fieldsorder ", L"A:W10;B:W5;"},
        {L"OrdFmt", L"Quoted", L"  padded  "},
        {L"OrdFmt", L"Single", L"x"},
        {L"OrdFmt", L"Half", L"\"open"},
        {L"OrdFmt", L"Hidden", std::nullopt},
        {L"OrdFmt", L"Empty", L""},
        {L"OrdFmt", L"NoEquals", L""},
        {L"OrdFmt", L"TWICE", L"first"},
        {L"OrdFmt", L"Later", std::nullopt},
        {L"Other", L"FieldsOrder", L"other"},
        {L"Missing", L"FieldsOrder", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfIniReadValue(file, c.section, c.key), c.value)
            << xfToUtf8(c.section) << "/" << xfToUtf8(c.key);
        // A whole section read at once answers every key the same way.
        const auto section = xfIniReadSection(file, c.section);
        // The section map is searched by upper-case name without outer blanks, so the key is
        // brought to that form: "  fieldsorder " becomes FIELDSORDER. A key of blanks alone would
        // end up empty without harm, since npos + 1 wraps to 0.
        std::wstring key(c.key);
        key.erase(0, key.find_first_not_of(L' '));
        key.erase(key.find_last_not_of(L' ') + 1);
        const auto found = section.find(xfUpperName(key));
        // Both arms are made optionals, so an absent entry equals nullopt while an entry with
        // empty text equals L"".
        EXPECT_EQ(found == section.end() ? std::nullopt : std::optional<std::wstring>(found->second), c.value)
            << "section " << xfToUtf8(c.section) << "/" << xfToUtf8(c.key);
    }
    // A file that does not exist reads like one without the section: no value, an empty map, no
    // exception.
    EXPECT_FALSE(xfIniReadValue(scratch.path() / "none.ini", L"OrdFmt", L"FieldsOrder"));
    EXPECT_TRUE(xfIniReadSection(scratch.path() / "none.ini", L"OrdFmt").empty());
}

TEST(xfIniFile, DefaultsAndCutsLikeTheWindowsCall) {
    kvtest::ScratchFolder scratch;
    const fs::path file = scratch.path() / "KvCmdSettings.ini";
    kvtest::WriteFile(file, "[DSPFFMT]\nFLDcmd=CALL PGM(A);CALL PGM(B)\n");
    wchar_t buffer[16];
    const std::wstring name = file.wstring();
    // The size counts the terminator: 9 leaves room for 8 characters, so "CALL PGM(A);CALL PGM(B)"
    // is cut to "CALL PGM" although the buffer itself could take 15. The result is the length
    // copied, without the terminator.
    EXPECT_EQ(xfGetPrivateProfileString(L"DSPFFMT", L"FLDcmd", L"", buffer, 9, name), 8u);
    EXPECT_EQ(std::wstring(buffer), L"CALL PGM");
    // The default loses its trailing blanks, as the system call did.
    EXPECT_EQ(xfGetPrivateProfileString(L"DSPFFMT", L"FLDlink", L"none  ", buffer, 16, name), 4u);
    EXPECT_EQ(std::wstring(buffer), L"none");
    EXPECT_EQ(xfGetPrivateProfileString(L"DSPFFMT", L"FLDlink", L"", buffer, 16, name), 0u);
    // A missing file falls back on the default just as a missing key does, and the 4 is the length
    // of "dflt".
    EXPECT_EQ(
        xfGetPrivateProfileString(L"X", L"Y", L"dflt", buffer, 16, (scratch.path() / "no.ini").wstring()),
        4u);
}

// The three writes build on one another and the file is compared once at the end, byte for byte,
// so a change to the lines around them shows up too.
TEST(xfIniFile, WritesChangeOnlyTheirLine) {
    kvtest::ScratchFolder scratch;
    const fs::path file = scratch.path() / "za400GridSettings.ini";
    kvtest::WriteFile(
        file, "; keep me\r\n[OrdFmt]\r\n  fieldsORDER = old \r\nZoomFactor=100\r\n\r\n[Other]\r\nA=1\r\n");
    EXPECT_TRUE(xfIniWriteValue(file, L"ordfmt", L"FieldsOrder", L"B:W5;"));
    EXPECT_TRUE(xfIniWriteValue(file, L"ORDFMT", L"HiddenFields", L"C;"));
    EXPECT_TRUE(xfIniWriteValue(file, L"New", L"EasyReading", L"TRUE"));
    // A replaced line keeps the file's spelling of the key but loses its indent and the blanks
    // around the equals sign. A new key goes after the section's last filled line, before the
    // blank one. A new section goes to the end behind a blank line, and the added lines take over
    // the file's CRLF.
    EXPECT_EQ(kvtest::ReadFile(file),
              "; keep me\r\n[OrdFmt]\r\nfieldsORDER=B:W5;\r\nZoomFactor=100\r\n"
              "HiddenFields=C;\r\n\r\n[Other]\r\nA=1\r\n\r\n[New]\r\nEasyReading=TRUE\r\n");

    const fs::path created = scratch.path() / "za400Font.ini";
    EXPECT_TRUE(xfIniWriteValue(created, L"SezioneUtente", L"DSPF", L"è 9"));
    // A file made from nothing gets plain LF endings and UTF-8 text: è is stored as the bytes C3
    // A8.
    EXPECT_EQ(kvtest::ReadFile(created), "[SezioneUtente]\nDSPF=\xC3\xA8 9\n");
    // The comparison covers all permission bits, so a new file readable by the group or by others
    // fails here.
    EXPECT_EQ(fs::status(created).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(xfIniFile, TextThatWouldBreakTheFileNeverGetsIn) {
    kvtest::ScratchFolder scratch;
    const fs::path file = scratch.path() / "KvCmdSettings.ini";
    kvtest::WriteFile(file, "[S]\nK=1\n");
    // A line break ends the value: what follows cannot become a key or a section.
    EXPECT_TRUE(xfIniWriteValue(file, L"S", L"K", L"CALL X\n[S]\nInjected=1"));
    // The write above reports success with the value cut at the line break; it does not refuse the
    // whole text.
    EXPECT_EQ(xfIniReadValue(file, L"S", L"K"), L"CALL X");
    EXPECT_FALSE(xfIniReadValue(file, L"S", L"Injected"));
    const std::string before = kvtest::ReadFile(file);
    // Each name would be read back as something else: "=" ends a key early, "]" closes a section
    // header, a line break starts a new line, a leading "[" looks like a header and a leading ";"
    // like a comment. Names are refused outright where values are cut, because a shortened name
    // would address another entry.
    for (const auto& [section, key] :
         std::vector<std::pair<const wchar_t*, const wchar_t*>>{{L"S", L"a=b"},
                                                                {L"S]x", L"K"},
                                                                {L"S", L"line\nbreak"},
                                                                {L"S\r", L"K"},
                                                                {L"S", L"[K"},
                                                                {L"S", L";K"}}) {
        EXPECT_FALSE(xfIniWriteValue(file, section, key, L"v")) << xfToUtf8(section) << "/" << xfToUtf8(key);
    }
    EXPECT_EQ(kvtest::ReadFile(file), before);
}

TEST(xfIniFile, FilesFromWindowsAreRead) {
    kvtest::ScratchFolder scratch;
    const fs::path ansi = scratch.path() / "ansi.ini";
    kvtest::WriteFile(ansi, "[Sezione]\nCitt\xE0=Forl\xEC \x80\n"); // Windows-1252
    // The byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so this
    // tells the two encodings apart. The key also shows that upper and lower case match beyond
    // ASCII: À finds à.
    EXPECT_EQ(xfIniReadValue(ansi, L"SEZIONE", L"CITTÀ"), L"Forlì €");
    const fs::path wide = scratch.path() / "wide.ini";
    // The length must be given because the text holds zero bytes, at the first of which a plain C
    // string would end. 18 is the two-byte order mark plus eight characters of two bytes each. The
    // last line has no line break and must still be read.
    kvtest::WriteFile(wide, std::string("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0\xE8\0", 18));
    EXPECT_EQ(xfIniReadValue(wide, L"S", L"K"), L"è");
    // A write keeps the other lines' text and stores UTF-8.
    EXPECT_TRUE(xfIniWriteValue(ansi, L"Sezione", L"Nuova", L"1"));
    // The whole file is converted, not just the new line: E0 becomes C3 A0, EC becomes C3 AC and
    // 80 becomes E2 82 AC. Otherwise one file would mix two encodings.
    EXPECT_EQ(kvtest::ReadFile(ansi), "[Sezione]\nCitt\xC3\xA0=Forl\xC3\xAC \xE2\x82\xAC\nNuova=1\n");
}

// Runs `write` in a folder the process may not write to. Root ignores
// permission bits, so as root the write runs as an ordinary user.
bool writeInReadOnlyFolder(const fs::path& scratchRoot, const fs::path& folder,
                           const std::function<bool()>& write) {
    // Once root has become an ordinary user it counts among the others, who need execute
    // permission here to pass through to the folder below.
    fs::permissions(scratchRoot, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Creating, renaming or removing an entry needs write permission on the folder, whatever the
    // file's own permissions say, so this blocks a replacement file as well.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const bool asRoot = geteuid() == 0;
    // Just the effective user changes. The real user stays root, which is what allows the way back
    // after the write.
    if (asRoot && seteuid(65534) != 0) {
        ADD_FAILURE() << "cannot become an ordinary user";
        return true;
    }
    const bool result = write();
    if (asRoot && seteuid(0) != 0) {
        ADD_FAILURE() << "cannot become root again";
    }
    // Has to follow the return to root, because an ordinary user may not change the mode of root's
    // folder. The caller goes on to write in this folder, so it must be writable again.
    fs::permissions(folder, fs::perms::owner_all);
    return result;
}

// Imitates a full disk with a limit on file size: a write that would take a file beyond `room`
// bytes fails. The limit holds for the whole process, so nothing but the write under test may run
// while it is lowered.
bool writeOnFullDisk(size_t room, const std::function<bool()>& write) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of killing the process
    // Lowers the soft limit and keeps the hard one, since an ordinary process could not raise a
    // hard limit again afterwards.
    const rlimit small{static_cast<rlim_t>(room), old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const bool result = write();
    // The limit goes back before the signal does; the other way round, an oversize write in
    // between would end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    return result;
}

TEST(xfIniFile, FailedWriteReportsFalseAndKeepsTheOldFile) {
    kvtest::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "Settings";
    const fs::path file = folder / "za400GridSettings.ini";
    const std::string content = "[OrdFmt]\nZoomFactor=100\n";
    kvtest::WriteFile(file, content);
    // Others may read the file so that, after the change of user, the failure comes from writing
    // and not from reading the old content.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const std::wstring big(5000, L'x');
    // The same write runs three times, twice under a hindrance and once freely. Its final success
    // shows that the refusals came from the hindrance and not from the arguments.
    auto write = [&] { return xfWriteProfileStringToFile(file.wstring(), L"OrdFmt", L"FieldsOrder", big); };

    EXPECT_FALSE(writeInReadOnlyFolder(scratch.path(), folder, write));
    EXPECT_EQ(kvtest::ReadFile(file), content);
    // The content is 24 bytes, so the limit is 40. That lets a write begin and then stops it long
    // before the 5000 characters are out, the case in which a file rewritten in place would be
    // left damaged.
    EXPECT_FALSE(writeOnFullDisk(content.size() + 16, write));
    EXPECT_EQ(kvtest::ReadFile(file), content);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file left";
    EXPECT_TRUE(write());
    // The read gives back the first 2047 of the 5000 characters, so a longer value comes back
    // shortened through this call.
    EXPECT_EQ(xfGetProfileStringFromFile(file.wstring(), L"OrdFmt", L"FieldsOrder", L""),
              big.substr(0, 2047));
}

} // namespace
