// The format data of an answer decoded into the screen of data/formatScreen.xml: field values by kind,
// documents written into the temporary folder only, the job's error-message marks, subfile rows and the
// subfile values.
#include "kvFormatScreen.h"
#include "xfTempNames.h"
#include "xfTrace.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>

namespace {

// 25 hexadecimal digits with the given indicators on.
std::string Packed(std::initializer_list<int> on) {
    // A fresh model has no indicator on, so Packed({}) gives the digits of an answer that switches
    // everything off. One hexadecimal digit carries four indicators, which is why 99 of them take
    // 25 digits.
    xfInd99Model indicators;
    for (int n : on) {
        indicators.SetIndicator(n, true);
    }
    return xfToUtf8(indicators.PackIndicators(true));
}

// Binary mode keeps the bytes as they were written, so line ends and document contents compare
// exactly. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Wraps small XML fragments into a whole answer, lets the job's response decode them and leaves
// the result in the fixture's screen for the test to look at. The screen lasts for one test:
// values, rows and marks left by one Decode are still there at the next, so the order of the cases
// in a table can matter.
class AnswerFormatData : public kvtest::FormatScreenTest {
protected:
    // Loads an answer whose "KVFMTS" holds the given format elements and decodes each into the format of
    // its name; the number of elements handled.
    long Decode(const std::string& formats) {
        // The head has to carry the action, because LoadBuffer returns it and the check below
        // expects kActionProceed.
        const std::string answer =
            "<?xml version=\"1.0\" "
            "encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION></KVHEAD><KVFMTS>" +
            formats + "</KVFMTS></KVDOC>";
        xfKestrav400Response& response = job->GetResponse();
        EXPECT_EQ(response.LoadBuffer(answer), kActionProceed);
        long handled = 0;
        for (xmlNodePtr e = xmlFirstElementChild(response.GetFormatsNode()); e != nullptr;
             e = xmlNextElementSibling(e)) {
            // The attribute O wins over the element's own name. The helpers below give no O, so
            // their formats are found by the element name, KVHEAD or KVLIST.
            const std::wstring name =
                xfXmlGetPropW(e, "O").value_or(xfFromUtf8(reinterpret_cast<const char*>(e->name)));
            // The count grows by the children handled in a format, not by one per format: an
            // indicators element followed by one field gives 2.
            handled += response.DecodeFormatData(e, master->FindFormat(name));
        }
        return handled;
    }
    long DecodeHead(const std::string& children) { return Decode("<KVHEAD>" + children + "</KVHEAD>"); }
    long DecodeList(const std::string& children) { return Decode("<KVLIST>" + children + "</KVLIST>"); }

    // Builds a row in the order the reader expects: record number, indicators, change code, then
    // the fields. Fields placed before the READC element would be taken as part of the header and
    // lost. The change code is a blank.
    static std::string Row(int rrn, const std::string& fields, const std::string& indicators = "") {
        return "<KVROW><KVLISTRRN>" + std::to_string(rrn) + "</KVLISTRRN><KVLISTIND99>" + indicators +
               "</KVLISTIND99><KVLISTREADC> </KVLISTREADC>" + fields + "</KVROW>";
    }
    // Gives the numbers in the order in which the list holds its rows, so a comparison also
    // catches rows out of order.
    std::vector<int> RecordNumbers() const {
        std::vector<int> numbers;
        for (xfSubfileRow* row : list->GetAllRows()) {
            numbers.push_back(row->GetRecordNumber());
        }
        return numbers;
    }
};

// Decodes one element at a time into the head. An image kind turns % or the pound sign (bytes C2
// A3 in UTF-8) into # when the value starts with that sign, and then at its later places too: %A%B
// becomes #A#B, while A%B stays as it is. An ordinary field such as TITLE keeps its %1.
TEST_F(AnswerFormatData, FieldValuesFollowTheirKind) {
    struct Case {
        const char* element;
        const wchar_t* field;
        const wchar_t* value;
        int changed; // -1: not looked at
    };
    // The cases share one screen, so a field starts with what the case before left in it. CHOICE,
    // for example, holds A when the empty value arrives and must end as B, its default.
    const Case cases[] = {
        {"<TITLE>Clienti</TITLE>", L"TITLE", L"Clienti", -1},
        {"<ANY O=\"TITLE\">Ordini</ANY>", L"TITLE", L"Ordini", -1},
        {"<ICON>%A%B</ICON>", L"ICON", L"#A#B", -1},
        {"<ICON>A%B</ICON>", L"ICON", L"A%B", -1},
        {"<ICON>\xC2\xA3X\xC2\xA3</ICON>", L"ICON", L"#X#", -1},
        {"<ICON>X\xC2\xA3</ICON>", L"ICON", L"X\u00A3", -1},
        {"<IMAGE>%1</IMAGE>", L"IMAGE", L"#1", -1},
        {"<TITLE>%1</TITLE>", L"TITLE", L"%1", -1},
        // One value: changed exactly when the shown text differs.
        {"<ONE>A</ONE>", L"ONE", L"A", 0},
        // Several values: a value given is taken; an empty one takes the default without its apostrophes
        // and is changed, or a blank when the list holds one.
        {"<CHOICE>A</CHOICE>", L"CHOICE", L"A", 0},
        {"<CHOICE></CHOICE>", L"CHOICE", L"B", 1},
        {"<BLANK></BLANK>", L"BLANK", L" ", 0},
        {"<MDT>A</MDT>", L"MDT", L"A", 1},
    };
    for (const Case& c : cases) {
        // Cleared first, so that a flag found on afterwards was set by this decode and not by an
        // earlier case.
        HeadField(c.field)->SetChanged(false);
        EXPECT_EQ(DecodeHead(c.element), 1) << c.element;
        EXPECT_EQ(HeadField(c.field)->GetValue(), c.value) << c.element;
        if (c.changed >= 0) {
            EXPECT_EQ(HeadField(c.field)->IsChanged() ? 1 : 0, c.changed) << c.element;
        }
    }
}

// Indicator 50 decides whether KEEP takes the host's value. The indicators element stands before
// the field in the answer, and the same value is sent twice, once with 50 on and once with it off.
TEST_F(AnswerFormatData, FieldsThatRefuseHostDataKeepTheirValue) {
    HeadField(L"KEEP")->SetValue(L"MINE", false);
    // The refused field still counts as handled: one for the indicators and one for KEEP make 2.
    EXPECT_EQ(DecodeHead("<KVHEADIND99>" + Packed({50}) + "</KVHEADIND99><KEEP>HOST</KEEP>"), 2);
    EXPECT_EQ(HeadField(L"KEEP")->GetValue(), L"MINE");
    DecodeHead("<KVHEADIND99>" + Packed({}) + "</KVHEADIND99><KEEP>HOST</KEEP>");
    EXPECT_EQ(HeadField(L"KEEP")->GetValue(), L"HOST");
}

// A value for the message field becomes an entry in the response's message list, with type 0 and
// severity 0. An empty value adds none, so an answer that merely clears the field shows the user
// no blank message.
TEST_F(AnswerFormatData, MessageFieldAddsOneOrdinaryMessage) {
    xfKestrav400MessageList& messages = job->GetResponse().GetMessages();
    // The list is compared with its size before the decode, so messages already in it do not
    // matter.
    const std::size_t before = messages.GetSize();
    DecodeHead("<MSG>Cliente inesistente</MSG>");
    ASSERT_EQ(messages.GetSize(), before + 1);
    const xfKestrav400Message* message = messages.GetAt(messages.GetSize() - 1);
    EXPECT_EQ(message->GetType(), 0);
    EXPECT_EQ(message->GetSeverity(), 0);
    EXPECT_EQ(message->GetText(), L"Cliente inesistente");
    DecodeHead("<MSG></MSG>");
    EXPECT_EQ(messages.GetSize(), before + 1);
}

// The legend text is cut into keys, and these are counted through the fields of the head.
TEST_F(AnswerFormatData, KeyLegendIsSplit) {
    DecodeHead("<KEYS>F3=Esci F12=Ritorno</KEYS>");
    // One key field per key; the next answer's decode deletes them before it splits again.
    EXPECT_EQ(head->GetFields().GetSize(), 2u);
    DecodeHead("<KEYS>F3=Esci F5=Aggiorna F12=Ritorno</KEYS>");
    // Three and not five: the two keys of the first legend are gone.
    EXPECT_EQ(head->GetFields().GetSize(), 3u);
}

// The four flags stand for the keywords 2052, 2053, 2145 and 2146, in that order. A text is kept
// for 2052 in texts[0] and for 2145 in texts[1]; the other two set their flag and leave both texts
// empty.
TEST_F(AnswerFormatData, ErrorMessageKeywordsMarkTheJob) {
    struct Case {
        const char* what;
        std::string element;
        std::array<int, 4> flags;
        std::wstring text0, text1;
    };
    // When two conditions hold, the earlier keyword wins: with 31 and 32 on, 2052 is marked and
    // 2053 is not, and with 33 and 34 on, 2145 is marked and 2146 is not. The last case spans two
    // formats: the mark made by the head keeps the control record, decoded after it, from adding
    // its own.
    const std::vector<Case> cases = {
        {"2052 in force",
         "<KVHEAD><KVHEADIND99>" + Packed({31, 32}) + "</KVHEADIND99><ERR>X</ERR></KVHEAD>",
         {1, 0, 0, 0},
         L"Codice errato",
         L""},
        {"2053 in force",
         "<KVHEAD><KVHEADIND99>" + Packed({32}) + "</KVHEADIND99><ERR>X</ERR></KVHEAD>",
         {0, 1, 0, 0},
         L"",
         L""},
        {"none in force",
         "<KVHEAD><KVHEADIND99>" + Packed({}) + "</KVHEADIND99><ERR>X</ERR></KVHEAD>",
         {0, 0, 0, 0},
         L"",
         L""},
        {"2145 in force",
         "<KVLISTCTL><KVLISTCTLIND99>" + Packed({33, 34}) + "</KVLISTCTLIND99></KVLISTCTL>",
         {0, 0, 1, 0},
         L"",
         L"Nessun dato"},
        {"2146 in force",
         "<KVLISTCTL><KVLISTCTLIND99>" + Packed({34}) + "</KVLISTCTLIND99></KVLISTCTL>",
         {0, 0, 0, 1},
         L"",
         L""},
        {"2053 already marked",
         "<KVHEAD><KVHEADIND99>" + Packed({32}) + "</KVHEADIND99><ERR>X</ERR></KVHEAD>" +
             "<KVLISTCTL><KVLISTCTLIND99>" + Packed({33}) + "</KVLISTCTLIND99></KVLISTCTL>",
         {0, 1, 0, 0},
         L"",
         L""},
    };
    for (const Case& c : cases) {
        xfErrorMessageMarks& marks = job->GetErrorMessageMarks();
        // The marks belong to the job and outlast an answer. Without this reset the mark of the
        // first case would block those of the cases after it.
        marks.Reset();
        Decode(c.element);
        EXPECT_EQ((std::array<int, 4>{marks.flags[0], marks.flags[1], marks.flags[2], marks.flags[3]}),
                  c.flags)
            << c.what;
        EXPECT_EQ(marks.texts[0], c.text0) << c.what;
        EXPECT_EQ(marks.texts[1], c.text1) << c.what;
    }
}

TEST_F(AnswerFormatData, DocumentsLandInTheTemporaryFolderOnly) {
    const std::filesystem::path temp = xfGetProcessTempFolder();
    struct Case {
        const char* what;
        std::string element;
        const char* file; // null: the field keeps its value and no file is written
        const char* content;
    };
    // The encoding attribute may be missing, and the content is still read as Base64. Content that
    // cannot be decoded leaves the path in the field but no file. The last case names x.pdf again,
    // which the first one wrote, so a document without content must not leave the older file under
    // its name.
    const Case cases[] = {
        {"climbing name", "<DOC name=\"../../x.pdf\" encoding=\"base64\">UERGLTE=</DOC>", "x.pdf", "PDF-1"},
        {"absolute name", "<DOC name=\"/a/b/y\" encoding=\"base64\">UERGLTI=</DOC>", "y", "PDF-2"},
        {"backslashes", "<DOC name=\"..\\\\..\\\\z.txt\">UERGLTM=</DOC>", "z.txt", "PDF-3"},
        {"nothing left", "<DOC name=\"..\">UERGLTQ=</DOC>", nullptr, nullptr},
        {"not Base64", "<DOC name=\"bad.bin\">!!!</DOC>", "bad.bin", nullptr},
        {"no content", "<DOC name=\"x.pdf\"></DOC>", "x.pdf", nullptr},
    };
    for (const Case& c : cases) {
        // A known value, so that a name with nothing left, such as .., can be seen to leave the
        // field alone.
        HeadField(L"DOC")->SetValue(L"before", false);
        DecodeHead(c.element);
        if (c.file == nullptr) {
            EXPECT_EQ(HeadField(L"DOC")->GetValue(), L"before") << c.what;
            continue;
        }
        const std::filesystem::path path = temp / c.file;
        EXPECT_EQ(HeadField(L"DOC")->GetValue(), xfFromPath(path)) << c.what;
        // A null content means that the file must be absent, even though the field already names
        // it.
        EXPECT_EQ(std::filesystem::exists(path), c.content != nullptr) << c.what;
        if (c.content != nullptr) {
            EXPECT_EQ(ReadFile(path), c.content) << c.what;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(temp.parent_path() / "x.pdf"));
    // Joining a std::filesystem path with an absolute one drops the left side, so temp / "/a/b/y"
    // would be /a/b/y itself. This is the place a name used as it came would reach.
    EXPECT_FALSE(std::filesystem::exists("/a/b/y"));

    // Documents are written whatever the format's keyword 2113 says.
    DecodeHead("<KVHEADIND99>" + Packed({50}) + "</KVHEADIND99><DOC name=\"k.pdf\">UERGLTE=</DOC>");
    // Indicator 50 is on here, the same one that makes KEEP refuse its host value in the test
    // above.
    EXPECT_EQ(ReadFile(temp / "k.pdf"), "PDF-1");
}

// Record numbers drive the size of the list: a number past the end adds the rows in between,
// record 1 starts the list again, and numbers outside 1 to 9999 change nothing.
TEST_F(AnswerFormatData, SubfileRowsFollowTheRecordNumbers) {
    struct Case {
        const char* what;
        std::string element;
        std::vector<int> numbers;
    };
    // Each case starts from the rows the one before left, so the order is part of the test. Record
    // 4 arrives at rows 1 and 2 and gives 1 to 4; record 1 then leaves one row, and the refused
    // numbers must keep exactly that row. In the last case the missing number counts as 1, which
    // drops the row 2 just added.
    const std::vector<Case> cases = {
        {"rows 1 to 3, then the last is 2",
         Row(1, "") + Row(2, "") + Row(3, "") + "<SFLLASTRRN>2</SFLLASTRRN>",
         {1, 2}},
        {"record 4 adds rows up to it", Row(4, ""), {1, 2, 3, 4}},
        {"record 1 empties the subfile first", Row(1, ""), {1}},
        {"record 0 is refused", Row(0, ""), {1}},
        {"a negative record is refused", Row(-3, ""), {1}},
        {"record 10000 is refused", Row(10000, ""), {1}},
        {"a record beyond 32 bits is refused",
         Row(1, "") + "<KVROW><KVLISTRRN>99999999999</KVLISTRRN>"
                      "<KVLISTREADC/></KVROW>",
         {1}},
        {"a row without a number is record 1", Row(2, "") + "<KVROW><KVLISTREADC/></KVROW>", {1}},
    };
    for (const Case& c : cases) {
        DecodeList(c.element);
        EXPECT_EQ(RecordNumbers(), c.numbers) << c.what;
    }
    // The highest number accepted: a single row element fills the list up to 9999, where 10000 was
    // refused above.
    DecodeList(Row(9999, ""));
    EXPECT_EQ(list->GetAllRows().GetCount(), 9999);
}

// Covers a complete row, a row whose header has a field in its midst, and then the header reader
// by itself.
TEST_F(AnswerFormatData, RowFieldsAndHeaderAreRead) {
    DecodeList(Row(1, "<DESC M=\"m1\">Uno</DESC><ICON>%A</ICON><NOTE>n</NOTE>", Packed({7})) +
               "<KVROW><KVLISTRRN>2</KVLISTRRN><DESC>Due</DESC><KVLISTREADC>Y</KVLISTREADC>"
               "<NOTE>Nota</NOTE></KVROW>");
    ASSERT_EQ(RecordNumbers(), (std::vector<int>{1, 2}));
    xfSubfileRow* first = list->GetAllRows().GetAt(0);
    EXPECT_EQ(first->FindField(L"DESC")->GetValue(), L"Uno");
    EXPECT_EQ(first->FindField(L"DESC")->GetMAttribute(), L"m1");
    EXPECT_EQ(first->FindField(L"ICON")->GetValue(), L"#A");
    EXPECT_TRUE(first->GetIndicators().IsOn(7));
    EXPECT_EQ(first->GetChangeCode(), L' ');
    xfSubfileRow* second = list->GetAllRows().GetAt(1);
    // Fields before the READC element belong to the header and are not read.
    EXPECT_EQ(second->FindField(L"DESC")->GetValue(), L"");
    EXPECT_EQ(second->FindField(L"NOTE")->GetValue(), L"Nota");
    EXPECT_EQ(second->GetChangeCode(), L'Y');
    // The answer has no SFLLASTRSNT, so the value comes from the rows: the last one read was
    // record 2.
    EXPECT_EQ(list->GetSubfilePosition().lastRecordSent, 2);

    // The element names start with A and not with KVLIST, and the reader is not told the format,
    // so it has to know the header elements by their endings. The 100 digits are more than it
    // accepts.
    xfXmlDocument doc(xfXmlParseMemory("<KVROW><ARRN>5</ARRN><AIND99>" + std::string(100, '1') +
                                       "</AIND99><AREADC>C</AREADC><F/></KVROW>"));
    std::int32_t rrn = 0;
    std::wstring indicators;
    wchar_t readc = 0;
    xmlNodePtr next = nullptr;
    xfKestrav400Response::ReadRowHeader(xmlDocGetRootElement(doc.get()), rrn, indicators, readc, next);
    EXPECT_EQ(rrn, 5);
    // The surplus is cut: 79 of the 100 characters remain.
    EXPECT_EQ(indicators.size(), 79u);
    EXPECT_EQ(readc, L'C');
    // The reader hands back the first element after READC, which is where the reading of the
    // fields goes on.
    EXPECT_TRUE(xfXmlIsElement(next, "F"));
}

// The subfile values describe one answer, so a decode first puts them back to their start and then
// takes what the answer gives. Without the reset, a value the host leaves out would still be that
// of the page before.
TEST_F(AnswerFormatData, SubfileValuesAreResetThenRead) {
    xfSubfilePosition& position = list->GetSubfilePosition();
    // 50 differs from the starting value 1, so a value that was not reset shows up.
    position.topRrn = position.lastRrn = position.lastRecordSent = position.rollTop = 50;
    position.endOfSubfile = 1;
    DecodeList("");
    EXPECT_EQ(position.topRrn, 1);
    EXPECT_EQ(position.lastRrn, 1);
    EXPECT_EQ(position.lastRecordSent, 1);
    EXPECT_EQ(position.rollTop, 1);
    EXPECT_EQ(position.endOfSubfile, 0);

    DecodeList(
        "<SFLROLLTOP>13</SFLROLLTOP><SFLTOPRRN>99999999999</SFLTOPRRN><SFLLASTREC>-99999999999"
        "</SFLLASTREC><SFLLASTRSNT>7</SFLLASTRSNT><SFLPAG>12</SFLPAG><SFLFLINE>9</SFLFLINE>"
        "<SFLLASTRRN></SFLLASTRRN><KVLISTEOF>Y</KVLISTEOF><KVLISTEOF>N</KVLISTEOF><UNKNOWN>1</UNKNOWN>");
    EXPECT_EQ(position.rollTop, 13);
    // Numbers beyond 32 bits stop at the nearest limit instead of wrapping: 99999999999 becomes
    // INT_MAX and its negative INT_MIN.
    EXPECT_EQ(position.topRrn, INT_MAX);
    EXPECT_EQ(position.lastRecord, INT_MIN);
    EXPECT_EQ(position.lastRecordSent, 7);
    EXPECT_EQ(position.page, 12);
    EXPECT_EQ(position.firstLine, 9);
    // The element came empty, which leaves the value of the reset.
    EXPECT_EQ(position.lastRrn, 1);
    // Y was followed by N in the same answer: once set, the end mark is not taken back by a later
    // N.
    EXPECT_EQ(position.endOfSubfile, 1);
}

// An attribute that is missing leaves the caller's variable untouched, while one given as empty
// overwrites it, as M does in the second case. B is held to the 32-bit limits, and text that is no
// number reads as 0.
TEST(FormatDataAttributes, OnlyThoseGivenAreRead) {
    struct Case {
        const char* element;
        std::wstring lookup, e, m, name, encoding;
        std::int32_t b;
    };
    const Case cases[] = {
        {"<F/>", L"keep", L"keep", L"keep", L"keep", L"keep", -1},
        {"<F O=\"TITLE\" E=\"e\" M=\"\" B=\"12\" name=\"a.pdf\" encoding=\"base64\"/>", L"TITLE", L"e", L"",
         L"a.pdf", L"base64", 12},
        {"<F B=\"99999999999\"/>", L"keep", L"keep", L"keep", L"keep", L"keep", INT_MAX},
        {"<F B=\"-99999999999\"/>", L"keep", L"keep", L"keep", L"keep", L"keep", INT_MIN},
        {"<F B=\"x\"/>", L"keep", L"keep", L"keep", L"keep", L"keep", 0},
    };
    for (const Case& c : cases) {
        xfXmlDocument doc(xfXmlParseMemory(c.element));
        // Starting values that no case sends, so that an untouched variable can be told from one
        // that was read.
        std::wstring lookup = L"keep", e = L"keep", m = L"keep", name = L"keep", encoding = L"keep";
        std::int32_t b = -1;
        xfKestrav400Response::ReadAttributes(xmlDocGetRootElement(doc.get()), lookup, e, m, b, name,
                                             encoding);
        EXPECT_EQ(lookup, c.lookup) << c.element;
        EXPECT_EQ(e, c.e) << c.element;
        EXPECT_EQ(m, c.m) << c.element;
        EXPECT_EQ(name, c.name) << c.element;
        EXPECT_EQ(encoding, c.encoding) << c.element;
        EXPECT_EQ(b, c.b) << c.element;
    }
}

// Both null arguments give 0 before anything is decoded. The response stands alone here, with no
// answer loaded.
TEST_F(AnswerFormatData, NothingHappensWithoutElementOrFormat) {
    xfKestrav400Response response;
    EXPECT_EQ(response.DecodeFormatData(nullptr, head), 0);
    xfXmlDocument doc(xfXmlParseMemory("<KVHEAD><TITLE>X</TITLE></KVHEAD>"));
    EXPECT_EQ(response.DecodeFormatData(xmlDocGetRootElement(doc.get()), nullptr), 0);
}

// The lines of today's trace that hold the text.
std::size_t TraceLinesWith(const std::string& text) {
    // Reads the trace files anew at each call, so callers take a count before and after a decode
    // and compare the two. With the error code given, a folder that cannot be opened counts as no
    // lines and does not throw.
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(xfCreateTraceDirectory(), ec)) {
        std::istringstream lines(ReadFile(file.path()));
        for (std::string line; std::getline(lines, line);) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
    }
    return count;
}

// A value longer than its field is cut to what the field holds when the answer is read: its length, a
// numeric field's digits with a sign and a decimal point, a multi-line box its lines (with their line
// ends); hidden values, message fields, documents and fields of no declared length carry up to the
// longest field a display file declares. The trace says so once per answer.
TEST_F(AnswerFormatData, ValuesAreCutToWhatTheirFieldHolds) {
    struct Made {
        const wchar_t* name;
        wchar_t type;
        int length;
        int kind;
        int sizeX;
        int sizeY;
        int hidden;
    };
    // These give the limits the cases below expect. AMOUNT holds 7 digits plus sign and decimal
    // point, so 9. NOTES is a box of 3 lines of 30, each with 2 characters of line end, so 3 * 32
    // = 96; its declared length of 40 plays no part. LIST is hidden, and NOLEN has no length.
    const Made made[] = {
        {L"AMOUNT", L'N', 7, 2, 7, 1, 0}, {L"NOTES", L'A', 40, 45, 30, 3, 0},
        {L"LIST", L'A', 10, 2, 10, 1, 1}, {L"NOLEN", L'A', 0, 2, 0, 0, 0},
        {L"SHORT", L'A', 3, 1, 3, 1, 0},
    };
    for (const Made& m : made) {
        auto field = std::make_unique<xfFieldModel>();
        field->SetName(m.name);
        field->SetDataType(m.type);
        field->SetLength(m.length);
        field->SetComponentKind(m.kind);
        field->SetSizeX(m.sizeX);
        field->SetSizeY(m.sizeY);
        field->SetHiddenFlag(m.hidden);
        // The head takes over the field; the test later looks it up again by its name.
        ASSERT_TRUE(head->AddFieldModel(std::move(field)));
    }
    struct Case {
        const char* element;
        const wchar_t* field;
        std::size_t sent;
        std::size_t kept;
    };
    const std::size_t longest = 32767;
    // The cases stand on both sides of a limit where they can: 20 characters fit TITLE without a
    // cut, and 21 lose one.
    const Case cases[] = {
        {"TITLE", L"TITLE", 20, 20},       {"TITLE", L"TITLE", 21, 20},
        {"TITLE", L"TITLE", 16000, 20},    {"ICON", L"ICON", 500, 20},
        {"KEYS", L"KEYS", 41, 40},         {"SHORT", L"SHORT", 4, 3},
        {"AMOUNT", L"AMOUNT", 9, 9},       {"AMOUNT", L"AMOUNT", 16000, 9},
        {"NOTES", L"NOTES", 90, 90},       {"NOTES", L"NOTES", 16000, 96},
        {"LIST", L"LIST", 16000, 16000},   {"LIST", L"LIST", 40000, longest},
        {"MSG", L"MSG", 200, 200},         {"MSG", L"MSG", 40000, longest},
        {"NOLEN", L"NOLEN", 16000, 16000}, {"NOLEN", L"NOLEN", 40000, longest},
        {"SHEET", L"SHEET", 16000, 16000},
    };
    // The trace has to be on, or there would be no lines to count.
    env->SetTraceEnabled(1);
    for (const Case& c : cases) {
        const std::string element = c.element;
        const std::size_t before = TraceLinesWith("longer than their fields");
        // The digit 1 is valid in a character field and in a numeric one, so the same filler
        // serves AMOUNT too. A value that is cut still counts as one element handled.
        EXPECT_EQ(DecodeHead("<" + element + ">" + std::string(c.sent, '1') + "</" + element + ">"), 1)
            << c.element;
        // The value itself is what the model keeps.
        const xfFieldModel* field = HeadField(c.field);
        ASSERT_NE(field, nullptr) << c.element;
        EXPECT_EQ(field->GetValue().size(), c.kept) << c.element << " " << c.sent;
        // The trace grows by one line if something was cut and by none otherwise: 90 characters in
        // NOTES add nothing, 16000 add one line.
        EXPECT_EQ(TraceLinesWith("longer than their fields"), before + (c.kept < c.sent ? 1 : 0))
            << c.element << " " << c.sent;
    }
    // Many values cut in one answer: one line.
    const std::size_t before = TraceLinesWith("longer than their fields");
    std::string rows;
    for (int rrn = 1; rrn <= 50; ++rrn) {
        // Two values too long in each of 50 rows make 100 cuts in a single answer.
        rows += Row(rrn, "<DESC>" + std::string(300, 'D') + "</DESC><ICON>" + std::string(300, 'I') +
                             "</ICON><NOTE>Nota</NOTE>");
    }
    DecodeList(rows);
    EXPECT_EQ(TraceLinesWith("longer than their fields"), before + 1);
    ASSERT_EQ(list->GetAllRows().GetCount(), 50);
    for (xfSubfileRow* row : list->GetAllRows()) {
        // Rows are cut by the field definitions of their list: 30 characters for DESC and 20 for
        // ICON, while the short NOTE comes through whole.
        EXPECT_EQ(row->FindField(L"DESC")->GetValue(), std::wstring(30, L'D'));
        EXPECT_EQ(row->FindField(L"ICON")->GetValue(), std::wstring(20, L'I'));
        EXPECT_EQ(row->FindField(L"NOTE")->GetValue(), L"Nota");
    }
}

} // namespace
