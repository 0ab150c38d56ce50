// The server environments, the user profile and the CGI environment read from their files and answers,
// and the host text the sign-on splits.
#include "xfServerEnvironment.h"

#include "kvHostEnvironmentFixture.h"
#include "xfFileHelpers.h"
#include "xfHostEnvironmentLink.h"
#include "xfHostServices.h"
#include "xfProfile.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// KV_TEST_DATA_DIR is a string macro set by the build, so the catalogues are found whatever folder
// the tests are started from.
const fs::path kData = fs::path(KV_TEST_DATA_DIR) / "catalogues";

// The base fixture provides env and the scratch folder. SetUp names the host on top of that, after
// the base SetUp, because the paths taken from env below are asked for once host and user are
// known.
class ServerEnvironment : public kvtest::HostEnvironmentTest {
protected:
    void SetUp() override {
        HostEnvironmentTest::SetUp();
        env->SetHost(L"srv:4400");
    }
};

TEST_F(ServerEnvironment, EntriesAreTheirFirstTenNonBlanksAndErrorIsDropped) {
    xfServerEnvs envs;
    ASSERT_EQ(envs.ParseFile((kData / "serverenv.xml").wstring()), 1);
    ASSERT_EQ(envs.GetList().GetSize(), 2u);
    EXPECT_EQ(envs.GetList()[0]->m_value, L"001");
    // The position in the list is checked along with the value, so a dropped entry must leave no
    // gap. The second value is cut to exactly ten characters, A to J.
    EXPECT_EQ(envs.GetList()[0]->m_text, L"Spaced");
    EXPECT_EQ(envs.GetList()[1]->m_value, L"ABCDEFGHIJ");
    const fs::path broken = scratch.path() / "broken.xml";
    // Neither element is closed, so the parse fails and returns 0. The two entries of the first
    // file must survive that, so a list cleared before the document has proved readable would
    // break this test.
    kvtest::WriteFile(broken, "<XFENVDOC><ENV>");
    EXPECT_EQ(envs.ParseFile(broken.wstring()), 0);
    EXPECT_EQ(envs.GetList().GetSize(), 2u);
}

TEST_F(ServerEnvironment, CataloguePathsTakeOnlyPlainLibraryNames) {
    const std::wstring xml = env->GetXmlDirectory();
    ASSERT_FALSE(xml.empty());
    xfServerEnvs envs;
    // An empty library means the catalogue directly in the XML directory, and a plain name such as
    // KVDEMO adds one folder of that name. A name with dots or slashes gives an empty path, which
    // is the sign of refusal.
    struct Case {
        const wchar_t* library;
        std::wstring path;
    } cases[] = {{L"", xml + L"/serverenv.xml"},
                 {L"KVDEMO", xml + L"/KVDEMO/serverenv.xml"},
                 {L"../../evil", L""},
                 {L"..", L""}};
    for (const Case& c : cases) {
        EXPECT_EQ(envs.FormatLocalPathName(c.library), c.path) << c.library;
    }
    EXPECT_FALSE(fs::exists(xfToPath(xml) / "evil")); // a library that is no plain name makes nothing
    // Without a per-user host folder there is no place, and nothing is written.
    env->SetUser(L"..");
    // KVDEMO gave a path in the loop above, so the empty result can come only from the changed
    // user.
    EXPECT_EQ(envs.FormatLocalPathName(L"KVDEMO"), L"");
}

TEST_F(ServerEnvironment, ProfileValuesComeFromTheirOwnSections) {
    const fs::path file = xfToPath(env->GetUserProfileFile());
    // copy_file makes no folders, so the parent of the profile file has to exist first.
    fs::create_directories(file.parent_path());
    fs::copy_file(kData / "usrprf.xml", file);
    xfUserProfile profile;
    // This load is also the baseline for the broken files below, whose values are compared with
    // the ones read here.
    ASSERT_EQ(profile.Load(true), 1);
    // XODTIT is in both sections: the later one wins. XODHTP belongs to AODAZI only.
    EXPECT_EQ(profile.GetValue(xfUserProfile::XODTIT), L"Azienda");
    EXPECT_EQ(profile.GetValue(xfUserProfile::XODUSR), L"DEMO");
    EXPECT_EQ(profile.GetValue(xfUserProfile::XODHTP), L"4455");
    EXPECT_EQ(profile.GetValue(xfUserProfile::XODUSD), L"");
    EXPECT_EQ(profile.GetValue(xfUserProfile::XODCLI), L"");
    EXPECT_EQ(profile.GetValue(xfUserProfile::XODSSL), L"S");
    EXPECT_EQ(profile.GetResponse().GetPasswordExpiryDays(), 5);

    // A broken file, or one without KVUSRDTA, changes nothing.
    for (const char* content :
         {"<KVDOC><KVHEAD><ACTION>PROCEED", "<KVDOC><KVHEAD><ACTION>PROCEED</ACTION></KVHEAD></KVDOC>"}) {
        // The file is overwritten in place, so the same profile object reads the new content from
        // the same path. The first text stops inside ACTION; the second is complete but holds only
        // a head.
        kvtest::WriteFile(file, content);
        profile.Load(false);
        EXPECT_EQ(profile.GetValue(xfUserProfile::XODTIT), L"Azienda") << content;
        EXPECT_EQ(profile.GetValue(xfUserProfile::XODHTP), L"4455") << content;
    }
}

TEST_F(ServerEnvironment, CgiValuesKeepTheirDefaultsWhenMissing) {
    // A fresh object holds its defaults, and the answer overwrites the members whose names it
    // carries. An element without a member, such as UNKNOWN, is passed over and the load still
    // returns 1.
    xfHttpServerEnvironment cgi;
    EXPECT_EQ(
        cgi.LoadBuffer(
            "<?xml "
            "version=\"1.0\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION><KESTRAV_VERSION>4.10</KESTRAV_VERSION>"
            "<CGI_EBCDIC_CCSID>37</CGI_EBCDIC_CCSID><SERVER_NAME>as400</SERVER_NAME>"
            "<UNKNOWN>x</UNKNOWN><SCRIPT_NAME/></KVHEAD></KVDOC>"),
        1);
    EXPECT_EQ(cgi.KESTRAV_VERSION, L"4.10");
    EXPECT_EQ(cgi.SERVER_NAME, L"as400");
    EXPECT_EQ(cgi.CGI_EBCDIC_CCSID, 37);
    // The answer names neither this port nor the two CCSIDs below, so these three numbers are the
    // defaults of the object.
    EXPECT_EQ(cgi.SERVER_PORT, 4400);
    EXPECT_EQ(cgi.CGI_ASCII_CCSID, 819);
    EXPECT_EQ(cgi.IBM_CCSID_VALUE, 280);
    EXPECT_EQ(cgi.SCRIPT_NAME, L"");
    // A broken answer reads nothing.
    cgi.LoadBuffer("<?xml version=\"1.0\"?><KVDOC><KVHEAD><SERVER_PORT>1");
    // The cut answer already held a 1 for the port. Values stored while parsing was still under
    // way would show here as 1 instead of 4400.
    EXPECT_EQ(cgi.SERVER_PORT, 4400);
    EXPECT_EQ(cgi.KESTRAV_VERSION, L"4.10");
}

TEST_F(ServerEnvironment, TheReleaseFolderIsOneNameUnderTheInstallation) {
    const fs::path install = scratch.path() / "install";
    fs::create_directories(install);
    xfHostEnvironmentLink& link = xfGetHostLink();
    struct Case {
        const char* release;
        const char* folder; // made under the installation, or nullptr for none
    } cases[] = {{"KVREL2", "KVREL2"}, {"../outside", nullptr}, {"a/b", nullptr}, {"KESTRAV400", nullptr}};
    for (const Case& c : cases) {
        // The same link is loaded again in each pass, so the name checked next must follow the
        // latest answer and not the first one.
        link.GetServerEnvironment().LoadBuffer(
            std::string("<?xml version=\"1.0\"?><KVDOC><KVHEAD><KESTRAV_LIBRARY>") + c.release +
            "</KESTRAV_LIBRARY></KVHEAD></KVDOC>");
        // The name is kept as it was received even when it makes no folder; the restriction
        // concerns the folder alone.
        EXPECT_EQ(link.GetReleaseName(), xfFromUtf8(c.release));
        if (c.folder) {
            EXPECT_TRUE(fs::is_directory(install / c.folder)) << c.release;
        }
    }
    // Joined to the installation, "../outside" would land here, beside it. For "a/b" both parts
    // are checked below, so neither the whole path nor its last name alone may be created.
    EXPECT_FALSE(fs::exists(scratch.path() / "outside"));
    EXPECT_FALSE(fs::exists(install / "a"));
    EXPECT_FALSE(fs::exists(install / "b"));
    // KESTRAV400 is a plain name like KVREL2 and still makes no folder.
    EXPECT_FALSE(fs::exists(install / "KESTRAV400"));
}

TEST(HostText, HostAndPortOfTheSignOn) {
    struct Case {
        const wchar_t* text;
        const wchar_t* host;
        int port;
    } cases[] = {{L"srv", L"srv", 4400},       {L"srv:4455", L"srv", 4455}, {L"srv:abc", L"srv", 4400},
                 {L"srv:99999", L"srv", 4400}, {L"srv:0", L"srv", 4400},    {L"", L"", 4400}};
    for (const Case& c : cases) {
        std::wstring host;
        // Starting from 0 shows that the split itself writes the port, also when the text has
        // none. Text that is no number, 0 and 99999, which is above 65535, fall back to 4400 while
        // the host part is kept.
        int port = 0;
        xfSplitHostText(c.text, host, port);
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

} // namespace
