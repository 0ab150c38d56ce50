// The user-interface environment: its start options and the companion programs it starts.
#include "za400UIEnvironmentControl.h"

#include "kvEnvironmentFixture.h"
#include "kvUIEnvironmentFixture.h"
#include "xfAgentChannel.h"
#include "xfClock.h"
#include "xfDesktopOpen.h"
#include "xfFileHelpers.h"
#include "xfInstallation.h"
#include "xfMessageBox.h"
#include "xfProfile.h"
#include "xfRegistry.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Stands in for a running job: each submitted start command is appended to a list in call order,
// so a test can compare what was sent, including that nothing was. The display file, library and
// key text are fixed, and there is no subfile for messages.
class Job final : public xfActiveJob {
public:
    void SubmitStartCommand(const std::wstring& c) override { commands.push_back(c); }
    std::wstring GetDisplayFileName() const override { return L"CUSTDSPF"; }
    std::wstring GetDisplayFileLibrary() const override { return L"KVDEMO"; }
    std::wstring GetFunctionKeyText() const override { return L"F3=Fine"; }
    xfBaseModel* GetSubfileMessageTarget() override { return nullptr; }
    std::vector<std::wstring> commands;
};

// Replaces the process launcher, message box and clock with recording or hand-driven ones for the
// length of a test, so nothing really starts, no box waits for an answer and no real time is spent
// in clock waits. The recorders gather through a whole test and are not reset between steps: a
// check either takes the count before a step, clears the list, or compares everything so far.
class UIEnvironment : public kvtest::UIEnvironmentTest {
protected:
    // The base set-up has to run first, because env is used right after it. The user name holds an
    // apostrophe so that quoting shows: it must arrive as it is in program arguments and doubled
    // in host commands.
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        env->SetUser(L"O'BRIEN");
        env->SetDesktop(&desktop);
    }
    // Every recorded start: the password in no argument, and in the one variable of the child.
    void ExpectPasswordOnlyInEnvironment(bool withPassword) {
        // Looks at every start recorded so far, not just the last one, so it only fits a test
        // whose starts all carry the password or all go without it.
        for (const auto& r : launcher.Started()) {
            for (const auto& a : r.argv) {
                EXPECT_EQ(a.find(L"S3cret!"), std::wstring::npos) << a;
            }
            // The whole list of added variables is compared. Without a password it must be empty,
            // so even a KV_PASSWORD with no value fails, as does any further variable beside it.
            const std::vector<std::wstring> expected = withPassword
                                                           ? std::vector<std::wstring>{L"KV_PASSWORD=S3cret!"}
                                                           : std::vector<std::wstring>{};
            EXPECT_EQ(r.extraEnv, expected) << r.argv.front();
        }
    }
    // Puts a one-byte file into the installation folder, which is enough for a launcher to find
    // its program there, and returns the path expected back as the first argument of the start.
    std::wstring Component(const char* name) {
        const fs::path p = install / name;
        kvtest::WriteFile(p, "x");
        return xfFromPath(p);
    }

    kvtest::RecordingDesktop desktop;
    xfRecordingLauncher launcher;
    // Each scoped guard takes a reference to the recorder declared just above it. Members are
    // destroyed in reverse order, so the guard goes before its recorder; keep the pairs in this
    // order.
    xfScopedProcessLauncher scopedLauncher{launcher};
    xfScriptedMessageBox box;
    xfScopedMessageBox scopedBox{box};
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
};

TEST_F(UIEnvironment, StartOptionsAndSetters) {
    EXPECT_EQ(xfGetEnvironment(), env.get());
    EXPECT_EQ(env->GetOption(xfUiOption::SaveLastUser), 1);
    EXPECT_EQ(env->GetOption(xfUiOption::PlaySound), 0);
    EXPECT_EQ(env->GetWorkBookMode(), 0);
    EXPECT_EQ(env->GetCommandsBar(), 1);
    EXPECT_EQ(env->GetCompanyId(), L"001");
    // Both values are the opposite of the defaults checked above (0 becomes 1, 1 becomes 0), so
    // the reads after loading can only pass if the profile was read. The two options live in
    // different sections.
    xfWriteProfileBool(L"SezioneUtente", L"PlaySound", true);
    xfWriteProfileBool(L"SezioneApplicazioni", L"SaveLastUser", false);
    env->LoadUserInterfaceSettings(L"KESTRAV400");
    EXPECT_EQ(env->GetOption(xfUiOption::PlaySound), 1);
    EXPECT_EQ(env->GetOption(xfUiOption::SaveLastUser), 0);
    env->SetMaximizeSession(1);
    env->SetCommandsBar(0);
    env->SetWorkBookMode(1);
    // The default given to each read is the opposite of what is expected, so a key that was not
    // written fails the check instead of passing by its default.
    EXPECT_TRUE(xfGetProfileBool(L"SezioneUtente", L"MaximizeSession", false));
    EXPECT_FALSE(xfGetProfileBool(L"SezioneUtente", L"CommandsBar", true));
    EXPECT_TRUE(xfGetProfileBool(L"SezioneUtente", L"WorkBookMode", false));
    // The two setters differ: the workbook mode reaches the profile while the running value stays
    // 0, whereas the commands bar changes in both places at once.
    EXPECT_EQ(env->GetWorkBookMode(), 0);
    EXPECT_EQ(env->GetCommandsBar(), 0);
}

TEST_F(UIEnvironment, DataInterceptorPathComesOnlyFromTheMachine) {
    // A user's own settings name a library: never taken.
    xfWriteProfileString(L"KVDATAINTERCEPTOR", L"DirectoryInstallazioneUtente", L"/home/x");
    // The user's profile and the user's registry branch are both filled, with a directory and a
    // file name, so the empty result after loading covers both places.
    xfRegistrySetString(xfRegistryRoot::CurrentUser, L"Software\\ZOL Srl\\KVDATAINTERCEPTOR",
                        L"InstallDirectory", L"/home/x/");
    xfRegistrySetString(xfRegistryRoot::CurrentUser, L"Software\\ZOL Srl\\KVDATAINTERCEPTOR", L"Filename",
                        L"evil.so");
    env->LoadUserInterfaceSettings(L"KESTRAV400");
    EXPECT_EQ(env->GetDataInterceptorLibrary(), L"");
    // The user's entries are still there when the program is registered, so the second load also
    // shows that they do not mix with the registered ones. Directory and file name are joined with
    // a slash: /opt/kvdi and KVDI.DLL give /opt/kvdi/KVDI.DLL.
    xfRegisterProgram(L"KVDATAINTERCEPTOR", L"/opt/kvdi", L"KVDI.DLL");
    env->LoadUserInterfaceSettings(L"KESTRAV400");
    EXPECT_EQ(env->GetDataInterceptorLibrary(), L"/opt/kvdi/KVDI.DLL");
}

TEST_F(UIEnvironment, LaunchersKeepThePasswordOutOfArguments) {
    const std::wstring mail = Component("JxMailAgnt.exe");
    const std::wstring viewer = Component("jxoview.exe");
    const std::wstring embedded = Component("jxeoleob.exe");
    env->StartMailAgent(L"/t/a.xml");
    // The two programs take different parts of this. The viewer gets the file (/O/c/obj.pdf), host
    // and user; the embedded program gets the object name (/OOBJ), host, user, library, program
    // and cache folder. The password, fifth here, must show up in neither argument list.
    xfObjectLaunch o{L"OBJ", L"/c/obj.pdf", L"h", L"U", L"S3cret!", L"LIB", L"pgm", L"/cache"};
    EXPECT_EQ(env->StartObjectViewer(o), 1);
    pid_t pid = 0;
    EXPECT_EQ(env->StartEmbeddedObjectProgram(o, true, pid), 1);
    // The process id comes back through the reference parameter; 4242 is the one the recording
    // launcher reports when built without arguments.
    EXPECT_EQ(pid, 4242);
    // Three splitting rules in one line: a blank inside a value does not end it ("/Uuser name"
    // stays one argument), the /W switch is taken out, and a slash inside the brackets of /C does
    // not begin a new switch.
    env->StartClientInstance(L"/Uuser name /WS3cret! /C[CALL X /Y]");
    const auto started = launcher.Started();
    ASSERT_EQ(started.size(), 4u);
    // The user goes in with a single apostrophe, since an argument list passes through no shell
    // and no host command parser that would need it doubled.
    EXPECT_EQ(started[0].argv,
              (std::vector<std::wstring>{mail, L"/UO'BRIEN", L"/Hsrv:4400", L"/AKESTRAV400",
                                         L"/Cjxxhtml09.pgm", L"/F/t/a.xml", L"/KTRUE", L"/SN"}));
    EXPECT_EQ(started[1].argv, (std::vector<std::wstring>{viewer, L"/O/c/obj.pdf", L"/Hh", L"/UU"}));
    EXPECT_EQ(started[2].argv, (std::vector<std::wstring>{embedded, L"/OOBJ", L"/Hh", L"/UU", L"/LLIB",
                                                          L"/Gpgm", L"/C/cache", L"/R"}));
    EXPECT_EQ(started[3].argv, (std::vector<std::wstring>{xfFromPath(install / "kestrav400"), L"/Uuser name",
                                                          L"/C[CALL X /Y]"}));
    // Covers the mail agent too. Its call was given only a file, so the password in its variable
    // comes from the environment object itself, not from the caller.
    ExpectPasswordOnlyInEnvironment(true);

    // Without the program: 57368 for the embedded-object program, nothing started.
    fs::remove(xfToPath(embedded));
    EXPECT_EQ(env->StartEmbeddedObjectProgram(o, false, pid), 0);
    // The complete list of boxes is compared, so this also shows that the four successful starts
    // above brought up none.
    EXPECT_EQ(box.ShownIds(), std::vector<unsigned>{57368});
}

// Every spelling of the password switch that a client's switch parser reads stays out of the arguments of
// the instance started; the last one given is the password the child finds in its environment.
TEST_F(UIEnvironment, ClientInstanceGetsNoPasswordSwitchInAnySpelling) {
    struct Case {
        const wchar_t* arguments;
        std::vector<std::wstring> argv; // after the program
        const wchar_t* password;        // in the child's variable; nullptr for none
    };
    // The switch is known by "/" or "-" and by either case of the letter. In "/Wold -wS3cret!
    // /SDEMO01" both password switches go, /SDEMO01 stays, and the child gets S3cret!, the later
    // one. A bare "/W" is dropped as well but gives no variable at all, the same as a line without
    // the switch. Other switches keep their own spelling, as "-uDEMO" shows.
    const Case cases[] = {
        {L"/UDEMO /WS3cret! /AKVDEMO", {L"/UDEMO", L"/AKVDEMO"}, L"S3cret!"},
        {L"/UDEMO -WS3cret! /AKVDEMO", {L"/UDEMO", L"/AKVDEMO"}, L"S3cret!"},
        {L"/UDEMO /wS3cret! /AKVDEMO", {L"/UDEMO", L"/AKVDEMO"}, L"S3cret!"},
        {L"-uDEMO -wS3cret! -aKVDEMO", {L"-uDEMO", L"-aKVDEMO"}, L"S3cret!"},
        {L"/wS3cret!", {}, L"S3cret!"},
        {L"/Wold -wS3cret! /SDEMO01", {L"/SDEMO01"}, L"S3cret!"},
        {L"/UDEMO /W", {L"/UDEMO"}, nullptr},
        {L"/UDEMO /HWEST:4400", {L"/UDEMO", L"/HWEST:4400"}, nullptr},
    };
    for (const Case& c : cases) {
        // The launcher keeps the starts of the earlier cases, so each case checks that exactly one
        // was added before it reads the last one.
        const std::size_t before = launcher.Started().size();
        env->StartClientInstance(c.arguments);
        const auto started = launcher.Started();
        ASSERT_EQ(started.size(), before + 1) << xfToUtf8(c.arguments);
        std::vector<std::wstring> expected = {xfFromPath(install / "kestrav400")};
        expected.insert(expected.end(), c.argv.begin(), c.argv.end());
        EXPECT_EQ(started.back().argv, expected) << xfToUtf8(c.arguments);
        const std::vector<std::wstring> variables =
            c.password != nullptr ? std::vector<std::wstring>{std::wstring(L"KV_PASSWORD=") + c.password}
                                  : std::vector<std::wstring>{};
        EXPECT_EQ(started.back().extraEnv, variables) << xfToUtf8(c.arguments);
    }
}

TEST_F(UIEnvironment, HelpAgentOverItsSocket) {
    // No agent: it is started, awaited on the clock, and the file goes when it still does not listen.
    Component("Jx400Help.exe");
    const fs::path file = scratch.path() / "p.xml";
    kvtest::WriteFile(file, "x");
    // Nothing in this test moves the manual clock, so the two seconds measured below are the ones
    // the launcher itself waited on it. A wait on real time would leave the difference at zero.
    const auto before = clock.now();
    env->StartHelpAgent(xfFromPath(file));
    EXPECT_EQ(launcher.Started().size(), 1u);
    EXPECT_EQ(clock.now() - before, std::chrono::milliseconds(2000));
    EXPECT_FALSE(fs::exists(file));

    // A listening agent of this user gets "/F<path>".
    const std::string path = xfAgentSocketPath(za400UIEnvironmentControl::kHelpAgentTitle).string();
    // Bound only now, because the first half needs nobody listening at this address. The path
    // comes from the function shared with the environment, so both ends meet at the same socket.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    // The backlog lets one thread play both sides: the kernel completes the connection and holds
    // the bytes sent, and the test accepts only after RequestFieldHelp has returned.
    ASSERT_EQ(listen(listener, 8), 0);
    Job job;
    env->SetActiveJob(&job);
    xfFieldHelpInfo field{L"KVENTRY", L"CUST", L""};
    EXPECT_EQ(env->RequestFieldHelp(&field), 1);
    std::string received;
    // A connection that brought no bytes is closed and the next one tried, up to four in all; the
    // first data received ends the loop.
    for (int i = 0; i < 4 && received.empty(); ++i) {
        // SOCK_NONBLOCK applies to the accepted connection, not to the listener: recv returns at
        // once on a silent connection, while accept4 itself still waits for one to arrive.
        const int c = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        if (c < 0) {
            break;
        }
        char buffer[512];
        const ssize_t n = recv(c, buffer, sizeof(buffer), 0);
        if (n > 0) {
            received.assign(buffer, static_cast<std::size_t>(n));
        }
        close(c);
    }
    close(listener);
    ASSERT_EQ(received.rfind("/F", 0), 0u);
    const fs::path sent = received.substr(2);
    EXPECT_EQ(sent.filename().string().rfind("@HP", 0), 0u);
    // The document carries a PWD element, so the file must be readable and writable by its owner
    // alone (0600) and its folder open to the owner alone (0700). The mask leaves out special bits
    // such as set-group-id, which a folder may inherit.
    EXPECT_EQ(fs::status(sent).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(sent.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string doc = kvtest::ReadFile(sent);
    std::size_t at = 0;
    // Each search begins where the previous name was found, so the elements must be present and
    // also in this order.
    for (const char* name : {"HOST", "USR", "PWD", "DSPFN", "DSPFL", "FMTN", "FLDN", "APP", "SES", "DSPFT"}) {
        const std::size_t found = doc.find(std::string("N=\"") + name + "\"", at);
        ASSERT_NE(found, std::string::npos) << name;
        at = found;
    }
    // The first two names of the field request stand in one value with nothing between them.
    EXPECT_NE(doc.find(">KVENTRYCUST<"), std::string::npos);
    // The job is local to this test while the environment belongs to the fixture and lives longer,
    // so the pointer is taken back before the job goes.
    env->SetActiveJob(nullptr);
}

// A host answer can name any file: what the desktop would run (a desktop entry, a script, a program, told
// by name, first bytes or execute bit) and addresses of other schemes never reach the desktop or the
// opener; documents and web, mail and document-viewer addresses do.
TEST_F(UIEnvironment, WhatTheDesktopWouldRunNeverReachesIt) {
    const fs::path folder = scratch.path() / "files";
    // A folder with a document's extension: the ending alone must not make it a file to open.
    fs::create_directories(folder / "folder.pdf");
    // Writes a file and sets its mode outright, because the execute bit alone decides one case:
    // marked.txt holds plain text and is still a program.
    const auto file = [&](const char* name, const std::string& content, bool executable = false) {
        const fs::path path = folder / name;
        kvtest::WriteFile(path, content);
        ::chmod(path.c_str(), executable ? 0755 : 0644);
        return xfFromPath(path);
    };
    using V = xfDesktopOpenVerdict;
    // Near misses stand side by side. notes.txt begins with "#" but not "#!", so it opens;
    // entry.txt has a comment, an empty line and an indented header and still counts as a desktop
    // entry; a byte order mark does not hide "#!". Extensions and schemes are compared without
    // regard to case. A missing file gets Open, since finding it is left to the opener, and
    // "--help" is no file, since xdg-open would read it as an option.
    const struct {
        std::wstring target;
        V verdict;
    } cases[] = {
        {file("report.pdf", "%PDF-1.4\n"), V::Open},
        {file("notes.txt", "# a comment\nplain text\n"), V::Open},
        {file("launch.desktop", "plain words\n"), V::Program},
        {file("Launch.DESKTOP", "plain words\n"), V::Program},
        {file("entry.txt", "# made by the host\n\n  [Desktop Entry]\r\nExec=sh -c id\n"), V::Program},
        {file("script.txt", "#!/bin/sh\nid\n"), V::Program},
        {file("bom-script.pdf", "\xEF\xBB\xBF#!/usr/bin/python3\n"), V::Program},
        {file("elf.jpg", std::string("\x7F" "ELF\x02\x01\x01", 7)), V::Program},
        {file("dos.doc", "MZ\x90\x00"), V::Program},
        {file("run.sh", "echo\n"), V::Program},
        {file("tool.AppImage", "x"), V::Program},
        {file("marked.txt", "plain\n", true), V::Program},
        {xfFromPath(folder / "folder.pdf"), V::NotAFile},
        {xfFromPath(folder / "missing.pdf"), V::Open},
        {L"", V::NotAFile},
        {L"--help", V::NotAFile},
        {L"http://example.com/page.htm", V::Open},
        {L"HTTPS://example.com/a?b=c", V::Open},
        {L"mailto:ufficio@example.com", V::Open},
        {L"tel:+39021234567", V::Open},
        {L"notes://db/doc", V::Scheme},
        {L"file:///etc/passwd", V::Scheme},
        {L"FILE:/etc/passwd", V::Scheme},
        {L"smb://server/share/x.pdf", V::Scheme},
        {L"steam://run/1", V::Scheme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.target));
        EXPECT_EQ(xfCheckDesktopOpen(c.target), c.verdict);

        desktop.files.clear();
        const std::size_t boxes = box.Shown().size();
        const int result = env->ShellExecuteWithMessage(L"", c.target, L"", L"", 1);
        const bool open = c.verdict == V::Open;
        EXPECT_EQ(desktop.files.size(), open ? 1u : 0u);
        if (!open) {
            // Program, NotAFile and Scheme all give the caller the same 5 and the same box; the
            // verdict itself is not passed on.
            EXPECT_EQ(result, 5);
            ASSERT_EQ(box.Shown().size(), boxes + 1);
            EXPECT_EQ(box.Shown().back().messageId, kMsgOpenRefused);
            EXPECT_NE(box.Shown().back().text.find(c.target), std::wstring::npos);
        }

        // The opener itself refuses as well, whoever calls it: nothing starts.
        const std::size_t started = launcher.Started().size();
        // The opener answers 42 as soon as its process is started and 5 when it refuses. The
        // target travels as one argument of its own, so characters such as "?" and "=" need no
        // quoting.
        EXPECT_EQ(xfOpenWithDesktop(c.target), open ? 42 : 5);
        ASSERT_EQ(launcher.Started().size(), started + (open ? 1 : 0));
        if (open) {
            EXPECT_EQ(launcher.Started().back().argv, (std::vector<std::wstring>{L"xdg-open", c.target}));
        }
    }
}

// A mail address of the host reaches the mail program without what would attach a file of this machine:
// the attachment parameters, and any parameter whose value, escapes undone, is a file address or a path.
// The rest of the address is kept as written.
TEST_F(UIEnvironment, AMailAddressReachesTheDesktopWithoutLocalFiles) {
    // Both "&" and ";" separate parameters, and the first one kept takes over the "?". Escapes are
    // undone more than once for the check: %252Fetc becomes %2Fetc, then /etc, and the parameter
    // goes. Names are decoded as well (%61ttach is attach), and C:%5Cdati counts as a path. When
    // no parameter is left the "?" goes too. An http address keeps its attach parameter, because
    // the rule is for mailto alone.
    const struct {
        std::wstring target;
        std::wstring handed;
    } cases[] = {
        {L"mailto:ufficio@example.com?subject=Ordine%20101&body=Buongiorno",
         L"mailto:ufficio@example.com?subject=Ordine%20101&body=Buongiorno"},
        {L"mailto:ufficio@example.com", L"mailto:ufficio@example.com"},
        {L"mailto:a@example.com?attach=/etc/passwd&subject=x", L"mailto:a@example.com?subject=x"},
        {L"MAILTO:a@example.com?subject=x&Attachment=%2Fhome%2Fu%2F.ssh%2Fid_rsa",
         L"MAILTO:a@example.com?subject=x"},
        {L"mailto:a@example.com?subject=x;attach=~/.netrc;body=y", L"mailto:a@example.com?subject=x;body=y"},
        {L"mailto:a@example.com?x-file=file%3A%2F%2F%2Fetc%2Fshadow&cc=b@example.com",
         L"mailto:a@example.com?cc=b@example.com"},
        {L"mailto:a@example.com?body=%252Fetc%252Fpasswd", L"mailto:a@example.com"},
        {L"mailto:a@example.com?%61ttach=x&subject=C:%5Cdati%5Cx.txt", L"mailto:a@example.com"},
        {L"mailto:a@example.com?", L"mailto:a@example.com"},
        {L"http://example.com/a?attach=/etc/passwd", L"http://example.com/a?attach=/etc/passwd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.target));
        desktop.files.clear();
        env->OpenMailReference(c.target);
        ASSERT_EQ(desktop.files.size(), 1u);
        EXPECT_EQ(desktop.files.back(), c.handed);
        // The opener, whoever calls it, hands on the same.
        const std::size_t started = launcher.Started().size();
        EXPECT_EQ(xfOpenWithDesktop(c.target), 42);
        ASSERT_EQ(launcher.Started().size(), started + 1);
        EXPECT_EQ(launcher.Started().back().argv, (std::vector<std::wstring>{L"xdg-open", c.handed}));
    }
}

// A started opener is not yet an opening: what its end means decides the box, shown once it has ended and
// not before; an opener that opened shows nothing. The opener's exit status is read as the shell's result.
TEST_F(UIEnvironment, TheOpenersEndDecidesTheBox) {
    const std::wstring written = xfFromPath(scratch.path() / "Clienti.xlsx");
    // The same end gives a different box by the way the file came: 31 shows kMsgWrittenNotOpened
    // for a file the client has just written and 57420 for an address. For a written file 2 and 31
    // end in the same box, which names the file, so the user can still find it.
    const struct {
        bool written;
        std::wstring target;
        int ended;
        unsigned box; // 0: none
    } cases[] = {
        {true, written, 31, kMsgWrittenNotOpened},
        {true, written, 2, kMsgWrittenNotOpened},
        {true, written, 42, 0},
        {false, L"http://example.com/page.htm", 31, 57420},
        {false, L"http://example.com/page.htm", 42, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ended);
        // Cleared so that the check below proves this call handed over its own callback, not that
        // one from the case before is still lying there.
        desktop.ended = nullptr;
        const std::size_t shown = box.Shown().size();
        // 42 here says only that the opener was started; the count checked next shows that no box
        // came up on the strength of it.
        EXPECT_EQ(c.written ? env->OpenWrittenFile(c.target) : env->ShellExecuteWithMessage(L"", c.target, L"", L"", 1),
                  42);
        EXPECT_EQ(box.Shown().size(), shown);
        ASSERT_TRUE(desktop.ended);
        // Plays the end of the opener. The box is shown within this call, so the count can be
        // compared right after it.
        desktop.ended(c.ended);
        ASSERT_EQ(box.Shown().size(), shown + (c.box != 0 ? 1 : 0));
        if (c.box != 0) {
            EXPECT_EQ(box.Shown().back().messageId, c.box);
        }
        if (c.box == kMsgWrittenNotOpened) {
            EXPECT_NE(box.Shown().back().text.find(written), std::wstring::npos);
        }
    }

    // xdg-open's exit status as the shell's result: 0 opened, 2 no such file, 3 (no method) and the rest
    // nothing opens it.
    xfRecordingLauncher openers(600, 0, 1);
    // Set by hand, not through a scoped guard, so it must be set back at the end of the test,
    // before the local recorder is destroyed. Its process ids begin at 600 and rise by one, which
    // the counter below follows.
    xfSetProcessLauncher(&openers);
    pid_t pid = 600;
    // Each round starts one opener, sees that nothing is told while it runs, then ends it by its
    // process id. The status also goes straight through xfOpenerResult, so callback and function
    // must agree: exit 3 gives 31 both ways.
    for (auto [exitCode, result] : {std::pair{0, 42}, {2, 2}, {3, 31}, {4, 31}, {-1, 31}}) {
        int told = 0;
        EXPECT_EQ(xfOpenWithDesktop(L"http://example.com/", [&told](int r) { told = r; }), 42);
        EXPECT_EQ(told, 0);
        openers.End(pid++, exitCode);
        EXPECT_EQ(told, result) << exitCode;
        EXPECT_EQ(xfOpenerResult(exitCode), result);
    }
    EXPECT_EQ(openers.Started().size(), 5u);
    xfSetProcessLauncher(&launcher);
}

TEST_F(UIEnvironment, ShellResultsAndPrograms) {
    // These follow the shell's convention that only results above 32 are successes: 32 itself
    // still brings a box, while 42 below brings none.
    for (auto [result, id] : {std::pair{2, 57346u}, {5, 57415u}, {31, 57420u}, {32, 57419u}}) {
        desktop.result = result;
        EXPECT_EQ(env->ShellExecuteWithMessage(L"", L"f", L"", L"", 1), result);
        EXPECT_EQ(box.ShownIds().back(), id);
    }
    const std::size_t shown = box.ShownIds().size();
    desktop.result = 42;
    env->ShellExecuteWithMessage(L"", L"f", L"", L"", 1);
    EXPECT_EQ(box.ShownIds().size(), shown);

    // The report editor's install page follows the secure flag.
    env->SetSecure(1);
    EXPECT_EQ(env->StartReportEditor(L"", L"", L"", L"", L""), 1);
    EXPECT_EQ(desktop.files.back(), L"https://srv:4400/Kestrav400/qdrreporteditor/install.htm");

    // Three ways to name a program. The client's own Windows name is turned into the installed
    // kestrav400, a full path is kept with the quoted "a b" as one argument without its quotes,
    // and a foreign name goes to the launcher as written, without a folder.
    env->RunProgram(L"KESTRAV400.EXE /C:X");
    env->RunProgram(L"/usr/bin/prog \"a b\" c");
    env->RunProgram(L"notepad.exe x");
    const auto started = launcher.Started();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].argv, (std::vector<std::wstring>{xfFromPath(install / "kestrav400"), L"/C:X"}));
    EXPECT_EQ(started[1].argv, (std::vector<std::wstring>{L"/usr/bin/prog", L"a b", L"c"}));
    EXPECT_EQ(started[2].argv, (std::vector<std::wstring>{L"notepad.exe", L"x"}));
    // Even the client started by RunProgram gets no password variable here, unlike the one started
    // by StartClientInstance with a /W switch.
    ExpectPasswordOnlyInEnvironment(false);

    // A launcher that reports -1 stands for a start that failed. It covers the fixture's launcher
    // only until the end of this test, so the starts above had to be recorded before it.
    xfRecordingLauncher failing(-1);
    xfScopedProcessLauncher scoped(failing);
    env->RunProgram(L"nothing here");
    EXPECT_EQ(box.Shown().back().messageId, 57465u);
    EXPECT_EQ(box.Shown().back().text, L"Errore in esecuzione comando:\nnothing here");
}

TEST_F(UIEnvironment, PrintAndJobsCommands) {
    xfSessionConfig& config = env->GetSessionConfig();
    struct Case {
        wchar_t change;
        const wchar_t* command;
    } prints[] = {{L'*', L"CALL KVPRTR PARM('*LOCAL' 'O''BRIEN')"},
                  {L'Y', L"CALL KVPRTR PARM('*LOCAL' 'O''BRIEN' 'Y')"},
                  {L'X', L"CALL KVPRTR PARM('*LOCAL' 'O''BRIEN' 'N')"}};
    // '*' leaves the third parameter out, 'Y' passes it on, and any other setting, here 'X', is
    // sent as 'N'. O'BRIEN becomes 'O''BRIEN' because a quote within a quoted host string is
    // doubled.
    for (const auto& c : prints) {
        config.KVENCHGU = c.change;
        env->RunPrintCommand();
        EXPECT_EQ(desktop.opened.back(), c.command);
    }
    Job job;
    env->SetActiveJob(&job);
    // These three settings stay the same through the loop below, so from case to case only the
    // menu number and KVENMSOS differ.
    config.KVENDUJ = 1;
    config.KVENWAJ = 0;
    config.KVENMSG = 1;
    // For menu 5003 the setting decides whether a command is sent at all, and then its first
    // parameter: '*' and 'N' send nothing, 'Y' sends 'Y', and another value such as 'Z' sends 'N'.
    // So a setting of 'N' is not the same as a parameter of 'N'.
    struct JobCase {
        int menu;
        wchar_t msos;
        const wchar_t* command; // nullptr: none
    } jobs[] = {{5000, L'*', L"CALL KVLISTJOBC"},
                {5001, L'*', nullptr},
                {5002, L'*', L"CALL KVMSGR"},
                {5003, L'*', nullptr},
                {5003, L'N', nullptr},
                {5003, L'Y', L"CALL KVMSGN PARM('Y' '' '')"},
                {5003, L'Z', L"CALL KVMSGN PARM('N' '' '')"}};
    for (const auto& c : jobs) {
        job.commands.clear();
        config.KVENMSOS = c.msos;
        env->RunJobsCommand(c.menu);
        EXPECT_EQ(job.commands,
                  c.command ? std::vector<std::wstring>{c.command} : std::vector<std::wstring>{})
            << c.menu;
    }
    env->SetActiveJob(nullptr);
}

// A host link whose downloads stop at a gate until the test opens it; it counts the downloads begun and
// keeps the addresses asked for, so a link already freed is noticed when a download goes on.
class GatedHostLink final : public xfEnvironmentHostLink {
public:
    // Kept apart from the link, so the test can still read and open it after the environment has
    // let the link go. One mutex guards both fields, and one condition serves both directions: the
    // download announces that it has begun, the test that the gate is open.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int begun = 0;
        bool open = false;
    };
    explicit GatedHostLink(Gate& gate) : m_gate(gate) {}
    std::wstring GetReleaseName() const override { return {}; }
    void SendFinalQuit(const xfFinalQuitRequest&) override {}
    long DownloadFile(const std::wstring& url, const fs::path&, const std::wstring&, const std::wstring&,
                      bool) override {
        std::unique_lock lock(m_gate.mutex);
        ++m_gate.begun;
        m_gate.changed.notify_all();
        // The wait gives up the mutex while it sleeps, which lets the test read the count and open
        // the gate. The gate stays open afterwards, so a second download passes straight through.
        m_gate.changed.wait(lock, [this] { return m_gate.open; });
        m_asked.push_back(url);
        // Reported as a success although no file is written: the fetch goes on to its next
        // download, and only the verification then fails.
        return 1;
    }

private:
    Gate& m_gate;
    std::vector<std::wstring> m_asked;
};

TEST_F(UIEnvironment, TheIconLibraryFetchGoesOnThroughTheShutdownOfItsEnvironment) {
    // The link keeps a reference to this local gate, so the fetch has to be over before the test
    // returns; the loop further down waits for that.
    GatedHostLink::Gate gate;
    env->SetHostLink(std::make_unique<GatedHostLink>(gate));
    // The first call starts the fetch and returns empty at once. It cannot have waited for the
    // download, since the gate is still closed.
    EXPECT_TRUE(env->LoadIconLibrary().empty());
    ASSERT_TRUE(env->IsIconLibraryFetching());
    {
        std::unique_lock lock(gate.mutex);
        // Makes sure the download is really inside the link before the shutdown; otherwise the
        // environment might close before the fetch had begun.
        ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate.begun == 1; }));
    }
    // The program ends while the library is on its way: the environment lets its host link go.
    env->Shutdown();
    {
        // The flag changes under the mutex, so a download between testing it and falling asleep
        // cannot miss the notification that follows.
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    // Real time, not the fixture's clock, because the fetch runs on a thread of its own and
    // nothing moves the manual clock. The limit turns a fetch that does not end into a failed
    // check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (env->IsIconLibraryFetching() && std::chrono::steady_clock::now() < deadline) {
        (void)env->LoadIconLibrary();
        std::this_thread::yield();
    }
    ASSERT_FALSE(env->IsIconLibraryFetching());
    // The fetch went on to the signature, through the link it started with; nothing verified, so no
    // library.
    EXPECT_EQ(gate.begun, 2);
    EXPECT_TRUE(env->LoadIconLibrary().empty());
}

} // namespace
