// The format request: the head in its order, the cursor rules, the format data of the active formats with
// their changed fields and subfile rows, and the documents posted from the temporary folder.
#include "CBase64Coder.h"
#include "kvFormatScreen.h"
#include "kvRequestDocs.h"
#include "xfMessageBox.h"
#include "xfTempNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>

namespace {

using kvtest::Node;

// Sets values on the fixture's master, formats and job, builds a request and reads the XML back as
// head values or as format elements. Building is not a plain read: it uses up the status and the
// aid code, clears changed flags and deletes documents it has posted, so a second Build in a test
// can give a different request.
class FormatRequest : public kvtest::FormatScreenTest {
protected:
    // Goes through the master, as a key pressed on the main screen does. A result above 0 means
    // that a request was written.
    std::string Build(const wchar_t* action = L"ENTER") {
        std::string buffer;
        EXPECT_GT(job->GetRequest().BuildFormatRequest(master, action, buffer), 0);
        return buffer;
    }
    static std::vector<std::string> Names(const kvtest::Values& values) {
        std::vector<std::string> names;
        for (const auto& v : values) {
            names.push_back(v.first);
        }
        return names;
    }
    // The marker <absent> tells a value that was not sent from one sent empty.
    static std::string ValueOf(const kvtest::Values& values, const std::string& name) {
        for (const auto& v : values) {
            if (v.first == name) {
                return v.second;
            }
        }
        return "<absent>";
    }
    static std::filesystem::path WriteTempFile(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = xfGetProcessTempFolder() / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the path is returned. A file of the same name is overwritten.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// Status, status indicator and aid code are one-time values: the first request carries them and
// the next has none of the three. The remaining head values are checked by name and order, since
// the list is compared as a whole.
TEST_F(FormatRequest, HeadCarriesItsValuesInOrderAndStatusAndAidOnce) {
    master->GetCommandKeyIndicators() = L"100000000000000000000001";
    job->SetCurrentField(HeadField(L"TITLE"));
    job->SetCurrentFormat(head);
    job->GetRequest().GetFormatValues().status = 7;
    job->GetRequest().GetFormatValues().statusIndicator = 3;
    master->SetAidCode(0xF1);

    // The master's display-file CCSID is 0: no DSPFCCSID.
    const kvtest::Values first = kvtest::HeadValues(Build());
    const std::vector<std::string> expected = {
        "PRINTLOG", "ACTION",   "K18",      "KPGM18",    "DSPFNAME", "KVDSPFLIB", "MSTFMTN", "LANGID",
        "CCSID",    "KVUUID",   "KVIND24",  "JOBNAME",   "CURFLDN",  "CURFMTN",   "CURPOSF", "CURPOSX",
        "CURPOSY",  "WRELPOSX", "WRELPOSY", "CURSFLRRN", "TRRNDIST", "STATUS",    "STSIND",  "DSPAID"};
    EXPECT_EQ(Names(first), expected);
    EXPECT_EQ(ValueOf(first, "ACTION"), "ENTER");
    EXPECT_EQ(ValueOf(first, "K18"), "A1B2C3D4E5F6G7H8I9");
    EXPECT_EQ(ValueOf(first, "MSTFMTN"), "KVHEAD");
    EXPECT_EQ(ValueOf(first, "LANGID"), "ITA");
    EXPECT_EQ(ValueOf(first, "CCSID"), "280");
    EXPECT_EQ(ValueOf(first, "KVIND24"), "100000000000000000000001");
    EXPECT_EQ(ValueOf(first, "JOBNAME"), "123456/DEMO/QPADEV0001");
    EXPECT_EQ(ValueOf(first, "CURFLDN"), "TITLE");
    // The current format goes without its leading KV, whereas MSTFMTN keeps it.
    EXPECT_EQ(ValueOf(first, "CURFMTN"), "HEAD");
    EXPECT_EQ(ValueOf(first, "CURPOSF"), "1");
    // Column and row are those of TITLE, the current field, as the cursor test below also finds
    // them.
    EXPECT_EQ(ValueOf(first, "CURPOSX"), "31");
    EXPECT_EQ(ValueOf(first, "CURPOSY"), "2");
    EXPECT_EQ(ValueOf(first, "TRRNDIST"), "0");
    EXPECT_EQ(ValueOf(first, "STATUS"), "7");
    EXPECT_EQ(ValueOf(first, "STSIND"), "3");
    // The aid code is sent as two hexadecimal digits, so 0xF1 becomes F1.
    EXPECT_EQ(ValueOf(first, "DSPAID"), "F1");
    // Building has put the code back to 0, which keeps the next request from repeating it.
    EXPECT_EQ(master->GetAidCode(), 0);

    const kvtest::Values second = kvtest::HeadValues(Build());
    EXPECT_EQ(ValueOf(second, "STATUS"), "<absent>");
    EXPECT_EQ(ValueOf(second, "STSIND"), "<absent>");
    EXPECT_EQ(ValueOf(second, "DSPAID"), "<absent>");

    // Submitted from a contained format with a CCSID of its own: the master's goes.
    head->SetDisplayFileCcsid(280);
    master->SetDisplayFileCcsid(1144);
    std::string buffer;
    ASSERT_GT(job->GetRequest().BuildFormatRequest(head, L"ENTER", buffer), 0);
    EXPECT_EQ(ValueOf(kvtest::HeadValues(buffer), "DSPFCCSID"), "1144");
}

// A roll adds its group at the end of the head. The numbers come from the master's subfile
// position, and the request also keeps them as text for later use.
TEST_F(FormatRequest, RollNextSendsAndKeepsTheSubfileRollValues) {
    xfSubfilePosition& position = master->GetSubfilePosition();
    position.rollTop = 13;
    position.topRrn = 25;
    position.lastRrn = 36;
    position.lastRecordSent = 36;
    position.lastRecord = 99;
    job->GetRequest().GetFormatValues().roll = L"UP";
    job->GetRequest().GetFormatValues().rollUpIndicator = 27;
    job->GetRequest().GetFormatValues().sendRecordDistance = true;
    // The second number is the distance. With sendRecordDistance on it appears as TRRNDIST 3; the
    // head test above, which sets neither, sends 0.
    job->SetCursorRecord(5, 3);
    const kvtest::Values values = kvtest::HeadValues(Build(L"ROLLNEXT"));
    const std::vector<std::string> names = Names(values);
    const std::vector<std::string> tail(names.end() - 7, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"KVSFLROLL", "KVSFLROLLTOP", "SFLTOPRRN", "SFLLASTRRN",
                                              "SFLLASTRSNT", "SFLLASTREC", "ROLLUPIND"}));
    EXPECT_EQ(ValueOf(values, "KVSFLROLL"), "UP");
    EXPECT_EQ(ValueOf(values, "KVSFLROLLTOP"), "13");
    EXPECT_EQ(ValueOf(values, "SFLLASTREC"), "99");
    EXPECT_EQ(ValueOf(values, "ROLLUPIND"), "27");
    EXPECT_EQ(ValueOf(values, "TRRNDIST"), "3");
    // The order kept is roll top, top record, last record, last record sent, last record of the
    // subfile. The two values of 36 are therefore different numbers that happen to agree.
    EXPECT_EQ(job->GetRequest().GetRollValues(),
              (std::array<std::wstring, 5>{L"13", L"25", L"36", L"36", L"99"}));
    // The roll group belongs to the roll request; the ENTER that follows goes without it.
    EXPECT_EQ(ValueOf(kvtest::HeadValues(Build(L"ENTER")), "KVSFLROLL"), "<absent>");
}

// The master's own format comes first even though it is not among the active ones, and the active
// ones follow in their listed order. A format sends its name and both indicator strings in any
// case, but a field or a row goes out only when it is changed.
TEST_F(FormatRequest, MasterFirstThenActiveFormatsWithChangedFieldsAndRows) {
    master->GetActiveFormats() = {L"KVLISTCTL", L"KVLIST"}; // the master format KVHEAD is not active
    head->GetIndicators().SetIndicator(1, true);
    HeadField(L"TITLE")->SetValue(L"Clienti", false);
    HeadField(L"TITLE")->SetChanged(true);
    control->FindField(L"POS", false)->SetValue(L"ROSSI", false); // not changed: not sent
    xfSubfileRow* unchanged = list->NewRow(1);
    // The last argument is false, so row 1 holds a value without being changed and must not appear
    // in the request.
    unchanged->FindField(L"DESC")->SetValue(L"Uno", false);
    xfSubfileRow* changed = list->NewRow(2);
    // Changing a field through its row marks the row as well, which is why it is sent with change
    // code C.
    changed->SetFieldValue(changed->FindField(L"OPT"), L"2", true);
    changed->GetIndicators().SetIndicator(5, true);

    const std::vector<Node> formats = kvtest::FormatElements(Build());
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0].name, "KVHEAD");
    EXPECT_EQ(formats[1].name, "KVLISTCTL");
    EXPECT_EQ(formats[2].name, "KVLIST");

    const Node& h = formats[0];
    EXPECT_EQ(h.attributes.at("O"), "KVHEAD");
    // Three fixed elements, the name and the two indicator strings, and then the one changed
    // field.
    ASSERT_EQ(h.children.size(), 4u);
    EXPECT_EQ(h.children[0].name, "FMTNAME");
    EXPECT_EQ(h.children[0].text, "KVHEAD");
    EXPECT_EQ(h.children[1].name, "KVHEADIND99");
    EXPECT_EQ(h.children[1].attributes.at("O"), "KVHEADIND99");
    // Indicator 1 is the lowest bit of the first digit, which gives a leading 1.
    EXPECT_EQ(h.children[1].text, "1000000000000000000000000");
    EXPECT_EQ(h.children[2].name, "KVHEADOUT99");
    EXPECT_EQ(h.children[2].text, "1000000000000000000000000");
    EXPECT_EQ(h.children[3].name, "TITLE");
    EXPECT_EQ(h.children[3].attributes.at("O"), "TITLE");
    EXPECT_EQ(h.children[3].text, "Clienti");

    EXPECT_EQ(formats[1].children.size(), 3u); // nothing changed: name and indicators only

    const Node& l = formats[2];
    // The same three fixed elements and a single row: row 1 is left out.
    ASSERT_EQ(l.children.size(), 4u);
    const Node& row = l.children[3];
    ASSERT_EQ(row.name, "KVROW");
    ASSERT_EQ(row.children.size(), 5u);
    EXPECT_EQ(row.children[0].name, "KVLISTRRN");
    EXPECT_EQ(row.children[0].attributes.at("O"), "KVLISTRRN");
    EXPECT_EQ(row.children[0].text, "2");
    EXPECT_EQ(row.children[1].name, "KVLISTREADC");
    EXPECT_EQ(row.children[1].text, "C");
    EXPECT_EQ(row.children[2].name, "KVLISTIND99");
    // The first digit carries indicators 1 to 4, so indicator 5 is the lowest bit of the second
    // digit.
    EXPECT_EQ(row.children[2].text, "0100000000000000000000000");
    EXPECT_EQ(row.children[3].name, "KVLISTOUT99");
    EXPECT_EQ(row.children[4].name, "OPT");
    EXPECT_EQ(row.children[4].text, "2");

    // A contained format named like the master is not written twice.
    master->GetActiveFormats() = {L"KVHEAD"};
    EXPECT_EQ(kvtest::FormatElements(Build()).size(), 1u);
}

// Checks where the cursor goes for a field, given the job's column 3 and row 4 and a record
// number. A window field or no field keeps the job's place, a plain field gives its own, and a
// subfile field is worked out from record, page size and keyword 2142.
TEST_F(FormatRequest, CursorFollowsFieldRecordAndWindow) {
    xfFieldModel* title = HeadField(L"TITLE");
    xfFieldModel* desc = list->FindField(L"DESC", false);
    xfFieldModel* answer = master->FindFormat(L"KVWINREC")->FindField(L"ANSWER", false);
    // A field that belongs to no format. Its column 12 is used, but the negative row is not, so
    // the job's row 4 stands.
    xfFieldModel loose(L"LOOSE", L'A');
    loose.SetDPosX(12);
    loose.SetDPosY(-1);
    ASSERT_NE(desc, nullptr);
    ASSERT_NE(answer, nullptr);

    struct Case {
        const char* what;
        xfFieldModel* field;
        int page;
        const wchar_t* blocks; // keyword 2142 of the control record, null for none
        int record;
        int x, y;
    };
    // The subfile record lies on line 9; DESC is on its first line at column 5 (no design column: the
    // job's column 3 stands), each record takes two lines.
    const Case cases[] = {
        {"no field", nullptr, 0, nullptr, 1, 3, 4},
        {"field of no format", &loose, 0, nullptr, 1, 12, 4},
        {"plain field", title, 0, nullptr, 1, 31, 2},
        {"window keeps the job's place", answer, 0, nullptr, 1, 3, 4},
        {"record 30 of 12 per page", desc, 12, nullptr, 30, 3, 19},
        {"record 24 of 12 per page", desc, 12, nullptr, 24, 3, 31},
        {"record 3 without a page size", desc, 0, nullptr, 3, 3, 13},
        {"huge record number", desc, 0, nullptr, INT_MAX, 3, INT_MAX},
        {"huge page and record", desc, INT_MAX, nullptr, INT_MAX, 3, INT_MAX},
        {"negative record number", desc, 12, nullptr, INT_MIN, 3, 9},
        // Keyword 2142 from here on.
        {"record 12 in the first block", desc, 24, L"40;2", 12, 3, 20},
        {"record 13 in the second block", desc, 24, L"40;2", 13, 43, 9},
        {"record 24 in the second block", desc, 24, L"40;2", 24, 43, 20},
        {"blocks without ';'", desc, 24, L"40", 13, 3, 9},
        {"no width", desc, 24, L"0;2", 13, 3, 9},
        {"no blocks", desc, 24, L"40;0", 13, 3, 9},
        {"blocks wider than the page", desc, 24, L"40;30", 13, 3, 9},
        {"no page size", desc, 0, L"40;2", 13, 3, 9},
    };
    for (const Case& c : cases) {
        list->GetSubfilePosition().page = c.page;
        // The keyword is set but not taken away again, so the cases without blocks have to come
        // first in the table; placed later, they would run with the blocks of the case before.
        if (c.blocks != nullptr) {
            // An existing entry is changed in place, so the control record has one entry for 2142
            // and not one per case.
            if (xfAttribute* entry = control->FindAttribute(2142)) {
                entry->value = c.blocks;
            } else {
                control->AddAttribute(std::make_unique<xfAttribute>(2142, c.blocks));
            }
        }
        const xfCursorPosition cursor = xfFormatCursorPosition(c.field, 3, 4, c.record);
        EXPECT_EQ(cursor.column, c.x) << c.what;
        EXPECT_EQ(cursor.row, c.y) << c.what;
    }
}

// What happens to a document depends on the last key pressed: the field's save, delete or lose key
// names the operation, and another key posts it without one, provided the field is changed. A
// field with no save key saves.
TEST_F(FormatRequest, DocumentsArePostedByTheLastKeyAndDeleted) {
    xfFieldModel* doc = HeadField(L"DOC");
    xfFieldModel* sheet = HeadField(L"SHEET");
    // Without real key ids the save, delete and lose cases would all run with the same last key,
    // 0.
    ASSERT_NE(doc->GetSaveKeyId(), 0);
    ASSERT_NE(doc->GetDeleteKeyId(), 0);
    ASSERT_NE(doc->GetLoseKeyId(), 0);
    // With no active formats the request holds the master alone, so one format element is expected
    // below.
    master->GetActiveFormats() = {};
    const std::filesystem::path outside = scratch.path() / "outside.pdf";

    struct Case {
        const char* what;
        xfFieldModel* field;
        int key;
        bool changed;
        std::string content;
        bool inTemp;
        const char* operation; // null: no element
        bool deleted;
    };
    const Case cases[] = {
        {"no save key: save", sheet, 0, false, "PDF-1", true, "save", true},
        {"save key", doc, doc->GetSaveKeyId(), false, "PDF-2", true, "save", true},
        {"delete key", doc, doc->GetDeleteKeyId(), false, "PDF-3", true, "delete", true},
        {"lose key", doc, doc->GetLoseKeyId(), false, "PDF-4", true, "lose", true},
        {"another key, changed", doc, 5120, true, "PDF-5", true, "", true},
        {"another key, unchanged", doc, 5120, false, "PDF-6", true, nullptr, false},
        {"empty file", sheet, 0, false, "", true, nullptr, true},
        {"outside the temporary folder", sheet, 0, true, "SECRET", false, nullptr, false},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path =
            c.inTemp ? WriteTempFile("x.pdf", c.content) : (std::ofstream(outside) << c.content, outside);
        // Both document fields are emptied, so a path left by the case before cannot be posted
        // along with this one.
        doc->SetValue(L"", false);
        sheet->SetValue(L"", false);
        c.field->SetValue(xfFromPath(path), false);
        // Set after the value, so the flag is the one the case asks for whatever SetValue did to
        // it.
        c.field->SetChanged(c.changed);
        job->GetRequest().GetFormatValues().lastKeyId = c.key;

        const std::vector<Node> formats = kvtest::FormatElements(Build());
        ASSERT_EQ(formats.size(), 1u) << c.what;
        const Node* posted = nullptr;
        for (const Node& n : formats[0].children) {
            if (n.name == (c.field == doc ? "DOC" : "SHEET")) {
                posted = &n;
            }
        }
        if (c.operation == nullptr) {
            EXPECT_EQ(posted, nullptr) << c.what;
        } else {
            ASSERT_NE(posted, nullptr) << c.what;
            // The name goes without its folder, so the host does not see the local path.
            EXPECT_EQ(posted->attributes.at("name"), "x.pdf") << c.what;
            EXPECT_EQ(posted->attributes.at("encoding"), "base64") << c.what;
            CBase64Coder coder;
            ASSERT_TRUE(coder.DecodeText(posted->text.c_str())) << c.what;
            EXPECT_EQ(coder.DecodedString(), c.content) << c.what;
            for (const char* op : {"save", "delete", "lose"}) {
                // An empty operation matches none of the three, so the changed document sent by
                // another key must carry no operation at all.
                EXPECT_EQ(posted->attributes.count(op), std::string(op) == c.operation ? 1u : 0u)
                    << c.what << " " << op;
            }
        }
        // Posting deletes the file. An empty file is deleted too, though there is nothing to post,
        // while an unchanged document and one outside the temporary folder stay on disk.
        EXPECT_EQ(std::filesystem::exists(path), !c.deleted) << c.what;
        // The flag is cleared even when no element was written, as for the document outside the
        // folder.
        EXPECT_FALSE(c.field->IsChanged()) << c.what;
        // Clears away what the case left, so the next one starts without the file. Removing a file
        // that is already gone is no error.
        std::filesystem::remove(path);
    }
}

TEST_F(FormatRequest, ADocumentTooBigToSendStaysChangedAndTheUserIsTold) {
    xfScriptedMessageBox boxes;
    // Puts the scripted boxes in place of real ones for the length of the test, so the warning is
    // recorded and waits for nobody.
    xfScopedMessageBox scopedBoxes(boxes);
    xfFieldModel* sheet = HeadField(L"SHEET");
    master->GetActiveFormats() = {};
    // Key 0 with a field that has no save key means save, as in the table above.
    job->GetRequest().GetFormatValues().lastKeyId = 0;
    const std::filesystem::path path = WriteTempFile("big.pdf", "PDF");
    // Sparse: the size is what counts, no 64 MiB are written.
    std::filesystem::resize_file(path, 64u * 1024u * 1024u + 1u);
    sheet->SetValue(xfFromPath(path), false);
    sheet->SetChanged(true);

    // Each call builds a new request and so stands for one more key pressed, with the effects that
    // has on file, flag and message boxes.
    const auto posted = [&] {
        const std::vector<Node> formats = kvtest::FormatElements(Build());
        return formats.size() == 1 &&
               std::any_of(formats[0].children.begin(), formats[0].children.end(),
                           [](const Node& n) { return n.name == "SHEET"; });
    };
    // Each key tells again, and the document waits with its field.
    for (int key = 1; key <= 2; ++key) {
        EXPECT_FALSE(posted()) << key;
        EXPECT_TRUE(std::filesystem::exists(path)) << key;
        EXPECT_EQ(std::filesystem::file_size(path), 64u * 1024u * 1024u + 1u) << key;
        EXPECT_TRUE(sheet->IsChanged()) << key;
        const std::vector<xfMessageBoxRequest> shown = boxes.Shown();
        // One box per attempt: the count follows the key number.
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(key));
        EXPECT_EQ(shown.back().icon, xfMsgIcon::Warning);
        EXPECT_NE(shown.back().text.find(L"64 MB"), std::wstring::npos);
        EXPECT_NE(shown.back().text.find(xfFromPath(path)), std::wstring::npos);
    }

    // Once it fits it goes, and is deleted like any other.
    std::filesystem::resize_file(path, 3);
    EXPECT_TRUE(posted());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(sheet->IsChanged());
    // The request that succeeds shows no further box.
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

// The buffer is emptied even when nothing is built, so a caller cannot post the text of an earlier
// request by mistake.
TEST_F(FormatRequest, NothingIsBuiltWithoutAFormat) {
    std::string buffer = "old";
    EXPECT_EQ(job->GetRequest().BuildFormatRequest(nullptr, L"ENTER", buffer), 0);
    EXPECT_TRUE(buffer.empty());
}

} // namespace
