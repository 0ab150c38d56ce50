/*
 * Checks how a session configuration document becomes a list of configuration objects, what values
 * their members take, and where the document is looked for. The fixture sets the host, user and
 * installation folder, because the local file path depends on them. Some tests then place a
 * prepared XML file at that path and parse it, while others let a scripted host deliver it through
 * Load. The list belongs to an object held by the environment and outlasts a load, so it is
 * emptied before a load is repeated.
 */
#include "xfSessionConfig.h"
#include "kvEnvironmentFixture.h"
#include "xfFileHelpers.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class SessionConfig : public kvtest::EnvironmentTest {
protected:
    void SetUp() override {
        // The base class goes first because env is used right after it.
        EnvironmentTest::SetUp();
        env->SetHost(L"srv:4400");
        env->SetUser(L"ROSSI");
        // Made first: without an installation folder its lookup names the application after the program.
        ASSERT_FALSE(env->GetXmlDirectory().empty());
    }
    // Loads a fixture as if the host had just sent it.
    xfKVXParmsConfiguration& LoadFixture(const char* name) {
        xfKVXParmsConfiguration& parms = env->GetKVXParmsConfiguration();
        // The path comes from the configuration object itself, since LoadXmlFile takes no path and
        // has to find the copied file where it looks on its own.
        const std::wstring path = parms.FormatLocalPathName();
        fs::copy_file(fs::path(KV_TEST_DATA_DIR) / name, xfToPath(path),
                      fs::copy_options::overwrite_existing);
        // One test loads twice into the same object. Without this, configurations from the earlier
        // load could be counted or read by index as if they came from this one.
        parms.GetList().RemoveAndDeleteAll();
        // An ASSERT macro cannot be used here, because it returns without a value and this method
        // returns a reference. Callers therefore assert the list size before they index into it.
        EXPECT_EQ(parms.LoadXmlFile(), 1);
        return parms;
    }
};

// Writes the fixture while the "host" answers, and nothing once it has gone quiet.
class ScriptedSource final : public xfServerConfigurationSource {
public:
    long GetServerConfiguration(const std::filesystem::path& targetFile) override {
        // Recorded before the answer is decided, so a request that gets no answer is counted as
        // well.
        targets.push_back(targetFile);
        if (!answering) {
            // With 0 the target file is left untouched, which is what lets Load fall back to the
            // copy from an earlier answer.
            return 0;
        }
        fs::copy_file(fs::path(KV_TEST_DATA_DIR) / "kvxparms.xml", targetFile,
                      fs::copy_options::overwrite_existing);
        return 1;
    }
    bool answering = true;
    std::vector<fs::path> targets;
};

TEST_F(SessionConfig, ElementsAreStoredByTheirRules) {
    xfKVXParmsConfiguration& parms = LoadFixture("kvxparms.xml");
    // The configuration with KVENALLU "N" never reaches the list.
    ASSERT_EQ(parms.GetList().GetSize(), 3u);
    const xfSessionConfig& first = *parms.GetList()[0];
    // The index is not the position in the document: one configuration was dropped, so the one
    // called third sits at index 1.
    const xfSessionConfig& third = *parms.GetList()[1];
    const xfSessionConfig& negative = *parms.GetList()[2];
    EXPECT_EQ(third.KVAPPN, L"MAGAZZINO");

    // The type long long holds number and character members alike, so one loop can compare them.
    // The KVRTRY rows show that one is taken off a positive count (3 gives 2), while 0 and -3
    // stay. KVELKDP and KVCHGC are stored the other way round from KVMSM: Y gives 0 and N gives 1.
    struct Case {
        const char* what;
        long long got;
        long long want;
    } cases[] = {
        {"KVRTRY 3 keeps two retries", first.KVRTRY, 2},
        {"KVRTRY 0 as it is", third.KVRTRY, 0},
        {"KVRTRY -3 as it is", negative.KVRTRY, -3},
        {"KVELKDP Y", first.KVELKDP, 0},
        {"KVELKDP N", third.KVELKDP, 1},
        {"KVCHGC N", first.KVCHGC, 1},
        {"KVCHGC Y", third.KVCHGC, 0},
        {"KVFMTD *MDY", first.KVFMTD, 2},
        {"KVFMTD of another text keeps 1", third.KVFMTD, 1},
        {"KVMSM Y", first.KVMSM, 1},
        {"KVSCMD N", first.KVSCMD, 0},
        {"KVSCMD character", first.KVSCMDChar, L'N'},
        {"KVABGR X is on", first.KVABGR, 1},
        {"KVABGR character", first.KVABGRChar, L'X'},
        {"KVSIN", first.KVSIN, 12},
        {"KVUSRAM", first.KVUSRAM, L'7'},
        {"KVUSRAM default", third.KVUSRAM, L'2'},
        {"KVMICOL default", third.KVMICOL, -1},
        {"KVENCLO default", third.KVENCLO, 1},
        {"KVINFSN from the trailing MNUXCPNY, last configuration", negative.KVINFSN, 1},
        {"KVINFSN untouched on the others", first.KVINFSN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
    EXPECT_EQ(first.KVSESI, L"KVJOB*");
    EXPECT_EQ(first.KVLANGID, L""); // "*SYSVAL"
    EXPECT_EQ(first.KVGRPID, L"");  // "*ALL"
    EXPECT_EQ(third.KVGRPID, L"");  // "QPGMR"
    EXPECT_EQ(third.KVLANGID, L"ITA");
    EXPECT_EQ(first.KVPFFI, L"/home/docs/");
    EXPECT_EQ(first.KVMATS, L"/home/mats/");
    EXPECT_EQ(first.KVCCSID, L""); // blanks only: the default stays
    // The host names a library of the system folder; nothing but a plain name is taken from it.
    EXPECT_EQ(first.KVDLLN, L"/usr/lib/libdial.so");
}

TEST_F(SessionConfig, DocumentOpeningWithAnotherElementStillGivesAConfiguration) {
    struct Case {
        int promptStart;
        const wchar_t* application;
        int prompt;
        int shortcuts;
    } cases[] = {
        {0, L"KESTRAV400", 0, 0},
        {1, L"ALTRO", 1, 1},
    };
    for (const Case& c : cases) {
        // The configuration made for the opening element takes its prompt and shortcut members
        // from the environment while loading, so start mode and application name must be set
        // before LoadFixture. Both change together between the two rows.
        env->SetStartMode(za400EnvironmentControl::kStartModePrompt, c.promptStart);
        env->SetApplicationName(c.application);
        xfKVXParmsConfiguration& parms = LoadFixture("kvxparms-nosescfg.xml");
        ASSERT_EQ(parms.GetList().GetSize(), 2u);
        const xfSessionConfig& made = *parms.GetList()[0];
        EXPECT_EQ(made.KVAPPN, L"");
        EXPECT_EQ(made.KVINFSN, 1); // the MNUXCPNY that opened the document
        EXPECT_EQ(made.KVCPRMPT, c.prompt);
        EXPECT_EQ(made.KVDYNSQLP, c.prompt);
        EXPECT_EQ(made.KVSHRCTP, c.shortcuts);
        EXPECT_EQ(parms.GetList()[1]->KVAPPN, L"SECONDA");
        // The opening MNUXCPNY belongs to the configuration made for it and must not carry over to
        // the one that follows.
        EXPECT_EQ(parms.GetList()[1]->KVINFSN, 0);
    }
}

TEST_F(SessionConfig, AssignCopiesEveryMember) {
    // A member missing from this table is not covered by the test, so a new one has to be added
    // here too. Each listed member is moved off its default, so one that Assign forgets would keep
    // the default in the copy and make the final comparison fail.
    const wchar_t* names[] = {
        L"KVUSRI",   L"KVSESI",   L"KVAPPN",   L"KVALIB",    L"KVADLIB",  L"KVMNUN",   L"KVMNUL",
        L"KVDFTM",   L"KVDFTL",   L"KVINPR",   L"KVINPL",    L"KVCMDF",   L"KVCLPRE",  L"KVCLPOS",
        L"KVGSTYLE", L"KVUSRAM",  L"KVREMIP",  L"KVLOCIP",   L"KVPDEV",   L"KVLANGID", L"KVGRPID",
        L"KVCCSID",  L"KVSIN",    L"KVINFSN",  L"KVUSRPS",   L"KVMSM",    L"KVACNCT",  L"KVSCMD",
        L"KVDBLNKS", L"KVCPRMPT", L"KVDYNDFU", L"KVDYNSQLP", L"KVDYNQRY", L"KVSHRCTP", L"KVSHRCTM",
        L"KVADDHLP", L"KVDESIGN", L"KVENALLU", L"KVSQLEDT",  L"KVADDHLS", L"KVDSPA1O", L"KVDSPAAO",
        L"KVDSPA2O", L"KVSBSE",   L"KVUIDL",   L"KVISPATH",  L"KVISDES",  L"KVSFPATH", L"KVCALLIN",
        L"KVENWAJ",  L"KVENMSG",  L"KVENDFTS", L"KVENCHGU",  L"KVENCMDO", L"KVENMENU", L"KVENMSOS",
        L"KVTELQRY", L"KVELPRO",  L"KVELCMD",  L"KVELENT",   L"KVELCAR",  L"KVELPGM",  L"KVELMFM",
        L"KVELLOGO", L"KVELDBG",  L"KVELCID",  L"KVELIPA",   L"KVELCOL",  L"KVCLCOL",  L"KVCSCOL",
        L"KVENCPW",  L"KVENDUJ",  L"KVENEXC",  L"KVMICOL",   L"KVENINS",  L"KVENCLO",  L"KVENISS",
        L"KVENCS",   L"KVELKDP",  L"KVEN1AP",  L"KVHPTH",    L"KVENINP",  L"KVENRIE",  L"KVENPFE",
        L"KVENPTV",  L"KVRTRY",   L"KVCHGC",   L"KVRPTD",    L"KVPTFD",   L"KVFMTD",   L"KVMINRN",
        L"KVCMDCP",  L"KVABFL",   L"KVABGR",   L"KVMEFI",    L"KVPFCE",   L"KVPKPR",   L"KVPPFX",
        L"KVNRCT",   L"KVURIA",   L"KVUTSA",   L"KVPTSA",    L"KVPDTK",   L"KVDLLN",   L"KVSPIN",
        L"KVOUTD",   L"KVPFFI",   L"KVMATS",   L"KVPOTS",    L"KVCOTS",   L"KVWRID",
    };
    xfSessionConfig changed;
    for (const wchar_t* name : names) {
        // The first of these texts that moves the member off its default.
        std::wstring text;
        for (const wchar_t* candidate : {L"Y7", L"N7", L"7", L"*YMD"}) {
            // A fresh object per candidate means the comparison below shows the effect of this one
            // text. Members read their text by different rules, hence several candidates.
            xfSessionConfig single;
            ASSERT_TRUE(single.SetValue(name, candidate)) << xfToUtf8(name);
            if (!(single == xfSessionConfig())) {
                text = candidate;
                break;
            }
        }
        // This also fails when operator== ignores the member, because then no candidate could make
        // the object differ from a default one.
        ASSERT_FALSE(text.empty()) << xfToUtf8(name);
        changed.SetValue(name, text);
    }
    EXPECT_FALSE(xfSessionConfig().SetValue(L"KVNOTHING", L"Y"));
    xfSessionConfig copy;
    copy.Assign(changed);
    EXPECT_TRUE(copy == changed);
}

TEST_F(SessionConfig, LoadAsksTheHostEveryTimeAndFallsBackToTheCopyOnDisk) {
    ScriptedSource host;
    xfKVXParmsConfiguration& parms = env->GetKVXParmsConfiguration();
    EXPECT_EQ(parms.Load(host), 1);
    EXPECT_EQ(parms.GetList().GetSize(), 3u);
    const fs::path expected = xfToPath(env->GetXmlDirectory()) / "kvxparms.xml";
    ASSERT_EQ(host.targets.size(), 1u);
    EXPECT_EQ(host.targets[0], expected);

    host.answering = false;
    // Emptied so that the three configurations counted below must come from the file the first
    // Load left on disk.
    parms.GetList().RemoveAndDeleteAll();
    EXPECT_EQ(parms.Load(host), 1);
    // The second entry shows that the host was asked again although a usable copy already existed.
    EXPECT_EQ(host.targets.size(), 2u);
    EXPECT_EQ(parms.GetList().GetSize(), 3u);

    // A broken copy gives 0 and leaves the list as the caller left it.
    std::ofstream(expected) << "<SRVCFGDOC><SESCFG>";
    // The stream above is a temporary, so the broken text is flushed and closed before Load reads
    // it. The host is still silent, so nothing replaces that file.
    parms.GetList().RemoveAndDeleteAll();
    EXPECT_EQ(parms.Load(host), 0);
    EXPECT_TRUE(parms.GetList().IsEmpty());
}

TEST_F(SessionConfig, WithoutAPerUserHostFolderNothingIsAskedOrWritten) {
    // This user name cannot serve as a folder name. The local path then stays empty, and Load
    // returns 0 before it reaches the source.
    env->SetUser(L"..");
    ScriptedSource host;
    xfKVXParmsConfiguration& parms = env->GetKVXParmsConfiguration();
    EXPECT_EQ(parms.Load(host), 0);
    EXPECT_TRUE(host.targets.empty());
    EXPECT_EQ(parms.GetLocalPathName(), L"");
    // An empty folder joined with the file name would give this path in the root folder.
    EXPECT_FALSE(fs::exists("/kvxparms.xml"));
}

} // namespace
