// Answers read from files and buffers: header values, action codes, the display file's stamp, messages,
// reuse of one response, and every kind of bad answer.
#include "xfKestrav400Response.h"

#include "kvTestSupport.h"
#include "xfText.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(KV_TEST_DATA_DIR) / "responses";

using kvtest::LocalTime;

// The first argument becomes the content of KVHEAD, the first child of the root; the second
// follows the closed header, where formats, data and messages belong.
std::string Answer(const std::string& head, const std::string& rest = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD>" + head + "</KVHEAD>" + rest +
           "</KVDOC>\n";
}

// Opens and closes the same number of elements, so the result is well formed at any depth: 2 gives
// <a><a></a></a>. An answer refused because of it is refused for its depth alone.
std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) {
        s += "<a>";
    }
    for (int i = 0; i < depth; ++i) {
        s += "</a>";
    }
    return s;
}

// A plain copy of the three compared fields. The message list holds pointers, and comparing those
// would compare addresses instead of contents.
struct MessageView {
    int type;
    int severity;
    std::wstring text;
    bool operator==(const MessageView&) const = default;
};
std::vector<MessageView> View(const xfKestrav400MessageList& list) {
    std::vector<MessageView> v;
    for (const auto& m : list) {
        v.push_back({m->GetType(), m->GetSeverity(), m->GetText()});
    }
    return v;
}

TEST(Response, ReadsEveryHeaderValueAndSortsTheMessages) {
    xfKestrav400Response r;
    // Loading returns the action code directly, the same number that GetActionCode gives
    // afterwards.
    EXPECT_EQ(r.LoadFile(kData / "full.xml"), kActionNewFormat);
    EXPECT_EQ(r.GetParseState(), xfHostResponse::kXml);
    EXPECT_EQ(r.GetActionText(), L"NEWFORMAT");
    EXPECT_EQ(r.GetServerDate(), L"240115");
    EXPECT_EQ(r.GetServerTime(), L"093000");
    EXPECT_EQ(r.GetServerSystemName(), L"KVTEST");
    EXPECT_EQ(r.GetServerUser(), L"DEMO");
    EXPECT_EQ(r.GetJobKey(), L"A1B2C3D4E5F6G7H8I9");
    EXPECT_EQ(r.GetProgramKey(), L"123456CUSTPGM00001");
    EXPECT_EQ(r.GetDisplayFileName(), L"CUSTDSPF");
    EXPECT_EQ(r.GetDisplayFileLibrary(), L"KVDEMO");
    EXPECT_EQ(r.GetMasterFormatName(), L"KVLISTCTL");
    EXPECT_EQ(r.GetSubfileRoll(), L"0012");
    EXPECT_EQ(r.GetSubfileRollTop(), L"0001");
    EXPECT_EQ(r.GetMessage(), L"Città & €uro <ok>");
    EXPECT_EQ(r.GetExceptionId(), L"CPF9801");
    EXPECT_EQ(r.GetExceptionMessage(), L"Oggetto non trovato");
    EXPECT_EQ(r.GetErrorCode(), L"E42");
    EXPECT_EQ(r.GetJobNumber(), L"123456");
    EXPECT_EQ(r.GetJobName(), L"QPADEV0001");
    EXPECT_EQ(r.GetObjectName(), L"/kvdemo/clienti.txt");
    EXPECT_EQ(r.GetStatus(), L"3");
    EXPECT_EQ(r.GetCommandResult(), L"/tmp/res.xml");
    EXPECT_EQ(r.GetSavePath(), L"/tmp/save");
    EXPECT_EQ(r.GetReadyPath(), L"/tmp/res.rdy");
    // The flags are cut after 24 positions; whatever the answer carries beyond them is dropped.
    EXPECT_EQ(r.GetIndicatorFlags(), L"101000000000000000000001"); // the first 24 only
    EXPECT_TRUE(r.IsWindow());
    EXPECT_TRUE(r.HasSubfile());
    EXPECT_EQ(r.GetDisplayFileCcsid(), 280);
    EXPECT_EQ(r.GetPasswordExpiryDays(), 12);
    // Stamps are local times, so the expected values go through LocalTime and hold in any time
    // zone. A date that comes alone stands for midnight.
    EXPECT_EQ(r.GetPasswordChangeDate(), LocalTime(2024, 1, 31, 0, 0, 0));
    EXPECT_EQ(r.GetDisplayFileTime(), LocalTime(2008, 6, 23, 14, 23, 50));
    EXPECT_EQ(r.GetFormatNames(), (std::vector<std::wstring>{L"KVLISTCTL", L"KVLIST", L"KVDETWIN"}));
    EXPECT_EQ(r.GetStack(),
              (std::vector<std::wstring>{L"123456CUSTPGM00001,CUSTDSPF", L"654321MENUPGM00001,MENU"}));
    EXPECT_TRUE(xfXmlIsElement(r.GetDocumentNode(), "KVDOC"));
    EXPECT_TRUE(xfXmlIsElement(r.GetFormatsNode(), "KVFMTS"));
    EXPECT_TRUE(xfXmlIsElement(r.GetMessagesNode(), "KVMSG"));
    // A data element the answer does not have is reported as a null pointer, so callers must test
    // it before use.
    EXPECT_EQ(r.GetDataNode(), nullptr);
    EXPECT_EQ(r.GetUserDataNode(), nullptr);

    // Severities 99 and 9999 are severe; an out-of-range severity is just large; a message whose first
    // child is not text has no text; reading stops at the first element that is not a message.
    EXPECT_EQ(View(r.GetMessages()),
              (std::vector<MessageView>{{1, 0, L"Informazione"}, {-3, 30, L"Avviso"}, {5, 2147483647, L""}}));
    EXPECT_EQ(View(r.GetSevereMessages()),
              (std::vector<MessageView>{{2, 99, L"Errore grave"}, {0, 9999, L"Errore di sistema"}}));

    // A consumer takes a message out and owns it.
    std::unique_ptr<xfKestrav400Message> taken = r.GetSevereMessages().RemoveAt(0);
    EXPECT_EQ(taken->GetText(), L"Errore grave");
    EXPECT_EQ(r.GetSevereMessages().GetSize(), 1u);
}

TEST(Response, ClassifiesEveryActionExactly) {
    // The codes are written as plain numbers, so renumbering the constants would show up here.
    // Matching is exact: lower case or a single trailing blank turns PROCEED into 0.
    const struct {
        const char* action;
        int code;
    } cases[] = {
        {"PROCEED", 1}, {"NEWFORMAT", 2}, {"REWIND", 3},  {"RETRY", 4},  {"PROGRAMERROR", 5},
        {"QUIT", 6},    {"ENOENT", 7},    {"EDISUSR", 8}, {"ENOREC", 9}, {"ECHPWD", 10},
        {"proceed", 0}, {"PROCEED ", 0},  {"STOP", 0},    {"", 0},
    };
    // One response serves all the cases, so a 0 also proves that the action before it was
    // forgotten: the lower-case proceed comes straight after ECHPWD with 10.
    xfKestrav400Response r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(r.LoadBuffer(Answer(std::string("<ACTION>") + c.action + "</ACTION>")), c.code);
        EXPECT_EQ(r.GetActionCode(), c.code);
    }
    EXPECT_EQ(r.LoadBuffer(Answer("<JOBNAME>X</JOBNAME>")), 0); // no ACTION at all
}

TEST(Response, DisplayFileStampNeedsARealDateAndTime) {
    // The two-digit year belongs to the 2000s, so 99 is read as 2099 and not 1999. Date and time
    // may come in either order, but one without the other gives -1, as do a wrong length, anything
    // but digits, or a day or hour that does not exist.
    const struct {
        const char* head;
        std::int64_t expected;
    } cases[] = {
        {"<DSPFDATE>080623</DSPFDATE><DSPFTIME>142350</DSPFTIME>", LocalTime(2008, 6, 23, 14, 23, 50)},
        {"<DSPFTIME>000000</DSPFTIME><DSPFDATE>991231</DSPFDATE>", LocalTime(2099, 12, 31, 0, 0, 0)},
        {"<DSPFDATE>080623</DSPFDATE>", -1},
        {"<DSPFTIME>142350</DSPFTIME>", -1},
        {"<DSPFDATE>080023</DSPFDATE><DSPFTIME>142350</DSPFTIME>", -1}, // month 00
        {"<DSPFDATE>090229</DSPFDATE><DSPFTIME>142350</DSPFTIME>", -1}, // no 29 February in 2009
        {"<DSPFDATE>080623</DSPFDATE><DSPFTIME>246000</DSPFTIME>", -1},
        {"<DSPFDATE>08062</DSPFDATE><DSPFTIME>142350</DSPFTIME>", -1},
        {"<DSPFDATE>08-6-23</DSPFDATE><DSPFTIME>142350</DSPFTIME>", -1},
        {"<DSPFDATE/><DSPFTIME/>", -1},
    };
    // The response is reused, so each -1 also shows that the valid stamp of an earlier case has
    // not been carried over.
    xfKestrav400Response r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        // An unusable stamp does not spoil the answer; its action is still read.
        EXPECT_EQ(r.LoadBuffer(Answer(std::string("<ACTION>PROCEED</ACTION>") + c.head)), kActionProceed);
        EXPECT_EQ(r.GetDisplayFileTime(), c.expected);
    }
}

TEST(Response, MessagesCountOnlyAfterTheFormats) {
    xfKestrav400Response r;
    // This answer carries a data element. It is found, but no message is taken from the document:
    // the node stays null and both lists stay empty.
    EXPECT_EQ(r.LoadFile(kData / "data-messages.xml"), kActionProceed);
    EXPECT_TRUE(xfXmlIsElement(r.GetDataNode(), "KVDATA"));
    EXPECT_EQ(r.GetMessagesNode(), nullptr);
    EXPECT_TRUE(r.GetMessages().IsEmpty());
    EXPECT_TRUE(r.GetSevereMessages().IsEmpty());

    EXPECT_EQ(r.LoadFile(kData / "usrdta.xml"), kActionNoRecord);
    EXPECT_TRUE(xfXmlIsElement(r.GetUserDataNode(), "KVUSRDTA"));
    EXPECT_EQ(r.GetDataNode(), nullptr);
    // The number of days may be negative and is passed on as it stands.
    EXPECT_EQ(r.GetPasswordExpiryDays(), -5);
    EXPECT_TRUE(r.GetSevereMessages().IsEmpty());
}

TEST(Response, ReuseKeepsTextsButNotOneAnswersState) {
    xfKestrav400Response r;
    ASSERT_EQ(r.LoadFile(kData / "full.xml"), kActionNewFormat);
    // The second answer has no ACTION, hence the 0, but it is a good document. It brings a STATUS
    // and no JOBNAME, which is why the first is replaced below and the second is kept.
    ASSERT_EQ(r.LoadBuffer(Answer("<STATUS>0</STATUS>", "<KVFMTS/><KVMSG msgsev=\"99\">again</KVMSG>")), 0);
    // The texts of the earlier answer stay readable ...
    EXPECT_EQ(r.GetJobName(), L"QPADEV0001");
    EXPECT_EQ(r.GetStatus(), L"0");
    // ... but not what describes that answer alone: its action, message, error code, flags and stamps.
    EXPECT_EQ(r.GetActionText(), L"");
    EXPECT_EQ(r.GetActionCode(), kActionUnknown);
    EXPECT_EQ(r.GetMessage(), L"");
    EXPECT_EQ(r.GetErrorCode(), L"");
    EXPECT_FALSE(r.IsWindow());
    EXPECT_FALSE(r.HasSubfile());
    EXPECT_TRUE(r.GetFormatNames().empty());
    EXPECT_TRUE(r.GetStack().empty());
    // The value for nothing read differs by field: -1 for the expiry days and the file stamp, 0
    // for the CCSID.
    EXPECT_EQ(r.GetPasswordExpiryDays(), -1);
    EXPECT_EQ(r.GetDisplayFileTime(), -1);
    EXPECT_EQ(r.GetDisplayFileCcsid(), 0);
    // Messages pile up until taken.
    EXPECT_EQ(r.GetSevereMessages().GetSize(), 3u);
}

TEST(Response, BadAnswersReadNothing) {
    const std::string good = Answer("<ACTION>PROCEED</ACTION><JOBNAME>J1</JOBNAME>");
    // State and code answer different questions. kNotXml means that the bytes do not begin like an
    // XML document; kXml says only that they do, so a cut, refused or wrongly built answer has
    // kXml together with code 0.
    const struct {
        const char* what;
        std::string bytes;
        int state;
        int code;
    } cases[] = {
        {"empty", "", xfHostResponse::kNotXml, 0},
        {"not XML", kvtest::ReadFile(kData / "not-xml.txt"), xfHostResponse::kNotXml, 0},
        {"HTML page", "<html><body>500</body></html>", xfHostResponse::kNotXml, 0},
        {"blank before the declaration", "\n  " + good, xfHostResponse::kNotXml, 0},
        {"no '>' at all", "<?xml version", xfHostResponse::kXml, 0},
        {"truncated", kvtest::ReadFile(kData / "truncated.bin"), xfHostResponse::kXml, 0},
        {"cut inside the header", good.substr(0, good.find("</JOBNAME>")), xfHostResponse::kXml, 0},
        {"wrong root", kvtest::ReadFile(kData / "wrong-root.xml"), xfHostResponse::kXml, 0},
        {"header not first", kvtest::ReadFile(kData / "no-head.xml"), xfHostResponse::kXml, 0},
        {"no header", "<?xml version=\"1.0\"?><KVDOC/>", xfHostResponse::kXml, 0},
        // An answer that declares entities is refused whole, an external one included.
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE KVDOC [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<KVDOC><KVHEAD><ACTION>PROCEED</ACTION><MESSAGE>&x;</MESSAGE></KVHEAD></KVDOC>",
         xfHostResponse::kXml, 0},
        {"nesting beyond the parser's limit",
         Answer("<ACTION>PROCEED</ACTION><STACK>" + Nested(300) + "</STACK>"), xfHostResponse::kXml, 0},
        // A byte-order mark and padding after the document are no reason to refuse an answer.
        {"byte-order mark and padding", kvtest::ReadFile(kData / "bom-padded.bin"), xfHostResponse::kXml, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xfKestrav400Response r;
        // A good answer goes in first, so that each bad one has something to spoil: the action
        // must be gone afterwards, while the job name must still be J1.
        ASSERT_EQ(r.LoadBuffer(good), kActionProceed);
        EXPECT_EQ(r.LoadBuffer(c.bytes), c.code);
        EXPECT_EQ(r.GetParseState(), c.state);
        EXPECT_EQ(r.GetActionCode(), c.code);
        // The last case is a readable answer with code 9, so the checks for an empty result do not
        // apply to it.
        if (c.code == 0) {
            EXPECT_TRUE(r.GetActionText().empty());
            EXPECT_EQ(r.GetFormatsNode(), nullptr);
        }
        EXPECT_EQ(r.GetJobName(), L"J1"); // nothing read over what was there
    }
    // An external entity is never loaded.
    xfKestrav400Response r;
    // Index 10 is the external entity case, counted from 0. It goes by position, so a case
    // inserted before it moves the index. The text searched for is what the first line of that
    // system file normally begins with.
    r.LoadBuffer(cases[10].bytes);
    EXPECT_EQ(r.GetMessage().find(L"root:"), std::wstring::npos);

    // A huge text is read whole; huge numbers stop at the ends of their range.
    const std::string huge(5u << 20, 'A');
    EXPECT_EQ(r.LoadBuffer(Answer("<ACTION>PROCEED</ACTION><MESSAGE>" + huge + "</MESSAGE>")),
              kActionProceed);
    EXPECT_EQ(r.GetMessage().size(), huge.size());
    EXPECT_EQ(r.LoadBuffer(Answer("<ACTION>PROCEED</ACTION><DSPFCCSID>99999999999999999999999</DSPFCCSID>"
                                  "<PWDEXPDAYS>-99999999999999999999</PWDEXPDAYS>")),
              kActionProceed);
    // Numbers too long for an int stop at its limits instead of wrapping. The lower limit is
    // written as a subtraction because 2147483648 by itself does not fit in an int.
    EXPECT_EQ(r.GetDisplayFileCcsid(), 2147483647);
    EXPECT_EQ(r.GetPasswordExpiryDays(), -2147483647 - 1);

    // A missing file is no document.
    EXPECT_EQ(r.LoadFile(kData / "no-such-file.xml"), 0);
    // The document loaded just before is gone too: a failed load does not leave the previous tree
    // in place.
    EXPECT_EQ(r.GetDocument(), nullptr);
}

TEST(Response, AnEntityExpansionIsRefusedThroughBufferAndFile) {
    // A 50 KB entity referenced 20,000 times in a stack entry: read, it would be a gigabyte. The answer is
    // refused at the declaration, before any of it is expanded, and nothing of it is read over the last
    // answer's values.
    const fs::path bomb = kData / "entity-stack.xml";
    const std::string bytes = kvtest::ReadFile(bomb);
    // This answer carries a stack as well as a job name, since the two are treated differently:
    // the stack must be empty after the refusal, the job name must stay.
    const std::string good = Answer("<ACTION>PROCEED</ACTION><JOBNAME>J1</JOBNAME><STACK><E>S1</E></STACK>");
    // Both ways in run through the same checks. The lambdas hold bytes and bomb by reference, and
    // both live until the end of the test.
    const std::function<int(xfKestrav400Response&)> loads[] = {
        [&](xfKestrav400Response& r) { return r.LoadBuffer(bytes); },
        [&](xfKestrav400Response& r) { return r.LoadFile(bomb); },
    };
    for (const auto& load : loads) {
        xfKestrav400Response r;
        ASSERT_EQ(r.LoadBuffer(good), kActionProceed);
        EXPECT_EQ(load(r), kActionUnknown);
        // The state is kXml although there is no document, so a caller that needs the tree has to
        // test the document and not the state.
        EXPECT_EQ(r.GetParseState(), xfHostResponse::kXml);
        EXPECT_EQ(r.GetDocument(), nullptr);
        EXPECT_TRUE(r.GetStack().empty());
        EXPECT_EQ(r.GetJobName(), L"J1");
        EXPECT_EQ(r.GetActionText(), L"");
    }
}

TEST(Response, Iso88591AnswerIsDecoded) {
    xfKestrav400Response r;
    EXPECT_EQ(
        r.LoadBuffer("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION>"
                     "<MESSAGE>citt\xE0 \xA7</MESSAGE></KVHEAD></KVDOC>"),
        kActionProceed);
    EXPECT_EQ(r.GetMessage(), L"città §");
}

} // namespace
