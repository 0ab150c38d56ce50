// The request log: file names, and passwords that never reach it.
#include "xfRequestLog.h"
#include "kvEnvironmentFixture.h"
#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;
using kvtest::EnvironmentTest;

namespace {

TEST(RequestLogMask, EveryPasswordElementIsMaskedAndNothingElseChanges) {
    struct Case {
        const char* document;
        const char* logged;
    } cases[] = {
        // Sign-on.
        {"<?xml version=\"1.0\" "
         "encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><PRINTLOG>0</PRINTLOG><ACTION>USRAUTH</ACTION>"
         "<U>ROSSI</U><P>s3gr&amp;ta</P><TIMET>1700000000</TIMET></KVHEAD></KVDOC>\n",
         "<?xml version=\"1.0\" "
         "encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD><PRINTLOG>0</PRINTLOG><ACTION>USRAUTH</ACTION>"
         "<U>ROSSI</U><P>********</P><TIMET>1700000000</TIMET></KVHEAD></KVDOC>\n"},
        // Password change.
        {"<KVDOC><KVHEAD><ACTION>2</ACTION><P1>ROSSI</P1><P2>old</P2><P3>new</P3></KVHEAD></KVDOC>",
         "<KVDOC><KVHEAD><ACTION>2</ACTION><P1>ROSSI</P1><P2>********</P2><P3>********</P3></KVHEAD></"
         "KVDOC>"},
        // Other spellings, attributes, CDATA, empty and self-closed elements (both written the one way).
        {"<A><PWD a=\"1\">x</PWD><password><![CDATA[a<b]]></password><P></P><P/><PX>keep</PX></A>",
         "<A><PWD a=\"1\">********</PWD><password>********</password><P/><P/><PX>keep</PX></A>"},
        // Whatever splits the secret is masked with it: comments, instructions, sections, elements.
        {"<K><P><!-- c -->s1</P><P><?pi?>s2</P><P>s3<![CDATA[s4]]>s5</P><PWD><B>s6</B></PWD></K>",
         "<K><P>********</P><P>********</P><P>********</P><PWD>********</PWD></K>"},
        // Prefixed names, bound or not; attributes named like a password field, on any element.
        {"<K xmlns:x=\"urn:x\"><x:P>s1</x:P><y:PASSWD>s2</y:PASSWD><U P=\"s3\" x:Pwd=\"s4\" N=\"k\"/></K>",
         "<K xmlns:x=\"urn:x\"><x:P>********</x:P><y:PASSWD>********</y:PASSWD>"
         "<U P=\"********\" x:Pwd=\"********\" N=\"k\"/></K>"},
        // Text right after an empty password element; blanks there stay.
        {"<K><P/>s1<U>k</U><P3/>\n <U>k</U></K>", "<K><P/>********<U>k</U><P3/>\n <U>k</U></K>"},
        // Not markup at all: a query has no elements, so nothing in it is a password element.
        {"ACTION=GETIFSOBJ&IFSOBJNAME=/x&DELOBJ=NO", "ACTION=GETIFSOBJ&IFSOBJNAME=/x&DELOBJ=NO"},
        // Markup that does not parse is never copied: its secrets could not be found.
        {"<KVDOC><P>cut", kRequestLogUnreadable},
        {"<KVDOC><P", kRequestLogUnreadable},
        {"<K><P>s1</K>", kRequestLogUnreadable},
        {"<!DOCTYPE K [<!ENTITY e \"s1\">]><K><P>&e;</P></K>", kRequestLogUnreadable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfMaskRequestPasswords(c.document), c.logged);
    }
}

TEST(RequestLogMask, DocumentsKeepTheirDeclarationEncodingAndLayout) {
    // A request in ISO-8859-1, indented as the builders save it: only the password changes.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<KVDOC>\n  <KVHEAD>\n"
                               "    <U>Citt\xE0</U>\n    <P>p\xE0ss</P>\n  </KVHEAD>\n</KVDOC>\n";
    EXPECT_EQ(xfMaskRequestPasswords(latin1), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<KVDOC>\n"
                                              "  <KVHEAD>\n    <U>Citt\xE0</U>\n    <P>********</P>\n"
                                              "  </KVHEAD>\n</KVDOC>\n");
}

// A debugging view shows at most a limit of a document: a longer one is masked as far as its head parses,
// the element cut at the limit ending there, so no password of it shows, whole or in part.
TEST(RequestLogMask, AShownHeadIsMaskedAsFarAsItParses) {
    const std::string document = "<KVDOC><U>ROSSI</U><P>first-secret</P><PWD>second-secret</PWD></KVDOC>";
    EXPECT_EQ(xfMaskedDocumentHead(document, document.size()), xfMaskRequestPasswords(document));
    for (const std::size_t limit : {document.find("first"), document.find("first") + 5, document.find("-secret"),
                                    document.find("second") + 3, document.size() - 3}) {
        SCOPED_TRACE(limit);
        const std::string shown = xfMaskedDocumentHead(document, limit);
        EXPECT_EQ(shown.find("first"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("sec"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("<U>ROSSI</U>"), 7u) << shown;
    }
    // A head that holds no markup is shown as it stands; a long one is cut at the limit.
    EXPECT_EQ(xfMaskedDocumentHead("ACTION=GETIFSOBJ&IFSOBJNAME=/x", 6), "ACTION");
}

class RequestLog : public EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        Name();
        env->SetUser(L"ROSSI");
        env->SetHost(L"srv:4400");
        clock.SetTime(1'700'000'000);
    }
    [[nodiscard]] fs::path Logged(const char* suffix) const {
        std::tm tm{};
        const std::time_t t = 1'700'000'000;
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        return xfToPath(env->GetLogDirectory()) / (std::string(stamp) + suffix);
    }
    xfManualClock clock;
    xfScopedClock scopedClock{clock};
};

TEST_F(RequestLog, CopiesAreWrittenOnlyWhileTheFlagIsOn) {
    const std::string body = "<KVDOC><KVHEAD><U>ROSSI</U><P>segreta</P></KVHEAD></KVDOC>";
    env->LogDocument(L"post.xml", body);
    EXPECT_FALSE(fs::exists(Logged("post.xml")));

    env->SetRequestLog(1);
    env->LogDocument(L"post.xml", body);
    env->LogDocument(L"get_.txt", std::wstring_view(L"ACTION=GETMSG&JOB=\u00E8"));
    EXPECT_EQ(kvtest::ReadFile(Logged("post.xml")),
              "<KVDOC><KVHEAD><U>ROSSI</U><P>********</P></KVHEAD></KVDOC>");
    EXPECT_EQ(kvtest::ReadFile(Logged("get_.txt")), "ACTION=GETMSG&JOB=\xC3\xA8");
    EXPECT_EQ(fs::status(Logged("post.xml")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The same second and suffix replace the earlier copy.
    env->LogDocument(L"post.xml", "<KVDOC/>");
    EXPECT_EQ(kvtest::ReadFile(Logged("post.xml")), "<KVDOC/>");

    // A suffix is a file name, never a path.
    env->LogDocument(L"../../clntreq.xml", "<KVDOC/>");
    EXPECT_TRUE(fs::exists(Logged("clntreq.xml")));
}

TEST_F(RequestLog, TheLastRequestAndAnswerStayUnderTheirOwnNamesMasked) {
    const fs::path log = xfToPath(env->GetLogDirectory());
    env->KeepLastDocument(kLastAnswerFile, "<KVDOC><KVHEAD><PWD>x</PWD></KVHEAD></KVDOC>");
    EXPECT_FALSE(fs::exists(log / "hostrsp.xml"));

    env->SetRequestLog(1);
    env->KeepLastDocument(kLastRequestFile, "<KVDOC><KVHEAD><P>segreta</P></KVHEAD></KVDOC>");
    env->KeepLastDocument(kLastAnswerFile, "<KVDOC><KVHEAD><ACTION>PROCEED</ACTION></KVHEAD></KVDOC>");
    // The next answer replaces the last one whole.
    env->KeepLastDocument(kLastAnswerFile, "<KVDOC><KVHEAD><PASSWORD>nuova</PASSWORD></KVHEAD></KVDOC>");
    EXPECT_EQ(kvtest::ReadFile(log / "clntreq.xml"), "<KVDOC><KVHEAD><P>********</P></KVHEAD></KVDOC>");
    EXPECT_EQ(kvtest::ReadFile(log / "hostrsp.xml"), "<KVDOC><KVHEAD><PASSWORD>********</PASSWORD></KVHEAD></KVDOC>");
    EXPECT_EQ(fs::status(log / "hostrsp.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RequestLog, OneCallWritesTheStampedAndTheLastCopyBothMasked) {
    struct Case {
        const char* what;
        std::string document;
        std::string logged;
    } cases[] = {
        {"answer with a password",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<KVDOC><KVHEAD><U>ROSSI</U><P>segreta</P></KVHEAD></KVDOC>\n",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<KVDOC><KVHEAD><U>ROSSI</U><P>********</P></KVHEAD></KVDOC>\n"},
        {"answer cut short", "<KVDOC><KVHEAD><P>segreta", kRequestLogUnreadable},
    };
    env->SetRequestLog(1);
    const fs::path log = xfToPath(env->GetLogDirectory());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->LogDocument(L"rsp_.txt", c.document, kLastAnswerFile);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(log)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{Logged("rsp_.txt").filename().string(), "hostrsp.xml"}));
        for (const fs::path& file : {Logged("rsp_.txt"), log / "hostrsp.xml"}) {
            EXPECT_EQ(kvtest::ReadFile(file), c.logged) << file;
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write)
                << file;
        }
    }
}

TEST_F(RequestLog, NothingIsWrittenWithoutALogFolder) {
    env->SetRequestLog(1);
    env->SetUser(L"..");
    env->LogDocument(L"post.xml", "<KVDOC/>");
    EXPECT_EQ(env->GetLogDirectory(), L"");
    EXPECT_FALSE(fs::exists(scratch.path() / "XDG_DATA_HOME" / "ZOL Srl" / "Kestrav400" / "Xml" / "Log"));
}

} // namespace
