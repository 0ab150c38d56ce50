// Query result files read into a subfile record format: the model made or found, the columns, the rows,
// the diagnostics and aggregates kept, and the files that load nothing.
#include "xfQQueryFile.h"
#include "xfFormatModel.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfXml.h"

#include "kvTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path Data(const char* name) {
    return fs::path(KV_TEST_DATA_DIR) / name;
}

// A contained model of another class comes back from the cast as nullptr, just as a null from the
// lookup does, so one check against nullptr covers both.
xfSubfileModelEx* Subfile(const xfFormatModel& model, const wchar_t* name) {
    return dynamic_cast<xfSubfileModelEx*>(model.FindContainedModel(name));
}

// Goes the way the grid goes, from row to cell to the cell's main field, so the column is a cell
// position and not a field index. Nothing is checked on the way: row and column must exist, which
// is why the tests assert the counts before they call it.
std::wstring Value(xfSubfileModelEx& subfile, int row, int column) {
    return subfile.GetRow(row)->GetCell(column)->GetMainField()->GetValue();
}

// FIELD elements C0, C1, ... of one character each.
std::string OneCharacterColumns(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "<FIELD n=\"C" + std::to_string(i) + "\" db=\"1\"/>";
    }
    return text;
}

class QueryFile : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& text) const {
        const fs::path path = scratch.path() / name;
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned. Binary mode keeps the bytes as given, and a second call with the
        // same name replaces the first file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    kvtest::ScratchFolder scratch;
};

// Follows one answer from the empty model through container, subfile, columns and rows to what the
// file object itself keeps. The true lets Load make the container and, inside it, the subfile
// under the last argument's name.
TEST_F(QueryFile, QueryAnswerMakesTheResultSubfile) {
    xfFormatModel model;
    xfQQueryFile file;
    ASSERT_TRUE(file.Load(Data("queryResult.xml"), &model, true, L"SQL01"));

    EXPECT_EQ(model.GetName(), L"RQUERY");
    EXPECT_EQ(model.GetRecordType(), kRecordTypeGroup);
    EXPECT_EQ(model.GetSizeX(), 132);
    EXPECT_EQ(model.GetSizeY(), 27);
    xfSubfileModelEx* subfile = Subfile(model, L"SQL01");
    ASSERT_NE(subfile, nullptr);
    EXPECT_EQ(subfile->GetRecordType(), kRecordTypeSubfile);
    EXPECT_EQ(subfile->GetSizeX(), 130);
    EXPECT_EQ(subfile->GetSizeY(), 35);
    EXPECT_EQ(subfile->GetPosX(), 2);
    EXPECT_EQ(subfile->GetPosY(), 2);

    // The positions are derived from the lengths: a field is one wider than its length and the
    // next one starts right after it. PRICE of length 9 takes 10 from position 2, so QTY starts at
    // 12; QTY of length 5 takes 6, so DESCR starts at 18.
    struct Column {
        const wchar_t* name;
        wchar_t type;
        int length;
        int decimals;
        int column;
        const wchar_t* tag;
    } columns[] = {
        {L"PRICE", L'N', 9, 2, 2, L"Prezzo"},
        {L"QTY", L'N', 5, 0, 12, L""},
        {L"DESCR", L'A', 20, 0, 18, L"Descrizione"},
    };
    ASSERT_EQ(subfile->GetColumnCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const Column& c = columns[i];
        SCOPED_TRACE(i);
        xfFieldModel* field = subfile->GetColumnField(i);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetName(), c.name);
        EXPECT_EQ(field->GetDataType(), c.type);
        EXPECT_EQ(field->GetLength(), c.length);
        EXPECT_EQ(field->GetDecimals(), c.decimals);
        EXPECT_EQ(field->GetSizeX(), c.length + 1);
        EXPECT_EQ(field->GetSizeY(), 1);
        EXPECT_EQ(field->GetPosX(), c.column);
        EXPECT_EQ(field->GetComponentKind(), kFieldKindDefault);
        EXPECT_EQ(field->GetTagText(), c.tag);
    }
    // The "h" text is the column's heading.
    EXPECT_EQ(subfile->GetColumnField(0)->BuildCompositeText(), L"PREZZO UNITARIO");
    EXPECT_TRUE(subfile->GetColumnField(1)->GetCompositeFallbacks().empty());

    // Four records (the NOTE child makes no row); values by column order, not by element name.
    struct RowValues {
        const wchar_t* price;
        const wchar_t* qty;
        const wchar_t* descr;
    } rows[] = {
        {L"12.50", L"3", L"Vite"},
        {L"7.25", L"1", L""},        // decimal comma made a point; a short record leaves the rest
        {L"1,234,5", L"2", L"Dado"}, // two commas: kept as it came; the fourth value ignored
        {L"", L"5", L"Rondella"},
    };
    ASSERT_EQ(subfile->GetRowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Value(*subfile, r, 0), rows[r].price);
        EXPECT_EQ(Value(*subfile, r, 1), rows[r].qty);
        EXPECT_EQ(Value(*subfile, r, 2), rows[r].descr);
    }
    // One cell stands for the state loading leaves behind: the value counts as a change and the
    // field as displayed.
    xfFieldModel* cell = subfile->GetRow(0)->GetCell(2)->GetMainField();
    EXPECT_TRUE(cell->IsChanged());
    EXPECT_EQ(cell->GetDisplayedFlag(), 1);
    EXPECT_NE(cell->GetCommandFlag(1), -1); // worked out once the value came
    EXPECT_EQ(subfile->GetSubfilePosition().endOfSubfile, 1);

    EXPECT_EQ(file.GetStatementText(), L"SELECT PRICE, QTY, DESCR FROM ITEMS");
    EXPECT_EQ(file.GetSqlCode(), L"100");
    EXPECT_EQ(file.GetSqlMessage(), L"Row not found");
    EXPECT_EQ(file.GetSqlWarning(), L"W");
    EXPECT_EQ(file.GetErrorTokens(), L"ITEMS");
    EXPECT_EQ(file.GetCpfMessageId(), L"CPF0001");
    EXPECT_EQ(file.GetCpdMessageId(), L"CPD0002");
    EXPECT_EQ(file.GetSqlState(), L"02000");
    EXPECT_EQ(file.GetRecordCount(), 4);
    // The aggregates are read from the file and not worked out from the rows: the minimum of -1.5
    // is no value of the four rows above.
    EXPECT_DOUBLE_EQ(file.GetSum(), 19.75);
    EXPECT_DOUBLE_EQ(file.GetAvg(), 6.58);
    EXPECT_DOUBLE_EQ(file.GetMin(), -1.5);
    EXPECT_DOUBLE_EQ(file.GetMax(), 12.5);
    EXPECT_EQ(file.GetCount(), 3);
    EXPECT_EQ(file.GetString(), L"Totale");
}

TEST_F(QueryFile, ElementCountsOfTheLoaders) {
    // The node pointers below point into this tree, so doc has to outlive them.
    xfXmlDocument doc(xfXmlParseFile(Data("queryResult.xml")));
    ASSERT_TRUE(doc);
    xmlNodePtr query = xmlDocGetRootElement(doc.get())->children;
    // libxml2 also lists the blank text between elements as children, so the element is looked for
    // by name. The walk relies on the sample having a QUERY directly under its root.
    while (!xfXmlIsElement(query, "QUERY")) {
        query = query->next;
    }
    xfFormatModel model;
    xfQQueryFile file;
    file.Load(Data("fileResult.xml"), &model, true, L"RECORDS"); // any result subfile to load into
    // With -1 as the start, a section missing from the sample can be told from a loader that ran
    // and counted 0.
    int fields = -1, records = -1, drill = -1, diagnostics = -1;
    for (xmlNodePtr child = query->children; child != nullptr; child = child->next) {
        if (xfXmlIsElement(child, "DDS")) {
            fields = file.LoadFields(child, &model);
        } else if (xfXmlIsElement(child, "RECORDS")) {
            records = file.LoadRecords(child, &model);
            xmlNodePtr first = child->children;
            while (!xfXmlIsElement(first, "RECORD")) {
                first = first->next;
            }
            EXPECT_EQ(file.LoadRecord(first, *Subfile(model, L"RECORDS")), 3);
        } else if (xfXmlIsElement(child, "DRILLDOWN")) {
            drill = file.LoadDrillDown(child);
        } else if (xfXmlIsElement(child, "DIAGNOSTICS")) {
            diagnostics = file.LoadDiagnostics(child);
        }
    }
    EXPECT_EQ(fields, 3);
    EXPECT_EQ(records, 5); // every child of RECORDS, the NOTE too
    EXPECT_EQ(drill, 7);
    EXPECT_EQ(diagnostics, 9);
}

// The kind of file decides the names and sizes: RQUERYFM and a height of 25 here, where a query
// answer gives RQUERY and 35.
TEST_F(QueryFile, HostFileMakesItsOwnContainer) {
    xfFormatModel model;
    xfQQueryFile file;
    ASSERT_TRUE(file.Load(Data("fileResult.xml"), &model, true, L"RECORDS"));
    EXPECT_EQ(model.GetName(), L"RQUERYFM");
    xfSubfileModelEx* subfile = Subfile(model, L"RECORDS");
    ASSERT_NE(subfile, nullptr);
    EXPECT_EQ(subfile->GetSizeY(), 25);
    // The column list ends at the first element that is no FIELD.
    ASSERT_EQ(subfile->GetColumnCount(), 3);
    ASSERT_EQ(subfile->GetRowCount(), 2);
    EXPECT_EQ(Value(*subfile, 1, 0), L"42");
    EXPECT_EQ(Value(*subfile, 1, 2), L"/kvhelp/ord");
    EXPECT_EQ(file.GetSqlCode(), L"0");
}

// A form's own query grid: its subfile and statement field are there already.
TEST_F(QueryFile, ExistingModelGetsColumnsRowsAndStatement) {
    xfFormatModel model;
    auto control = std::make_unique<xfFormatModel>();
    control->SetName(L"QUERYCTL");
    control->AddFieldModel(std::make_unique<xfFieldModel>(L"QUERYTEXT", L'A'));
    model.AddFormatModel(std::move(control));
    auto owned = std::make_unique<xfSubfileModelEx>();
    owned->SetName(L"SQL01");
    owned->SetPosX(4);
    owned->AddFieldModel(std::make_unique<xfFieldModel>(L"OLD", L'A'));
    // Taken before the move, which leaves owned empty. The model owns the subfile from then on, so
    // the pointer is good as long as the model keeps it.
    xfSubfileModelEx* subfile = owned.get();
    model.AddFormatModel(std::move(owned));
    subfile->NewRow(0);

    xfQQueryFile file;
    ASSERT_TRUE(file.Load(Data("queryResult.xml"), &model, false, L"SQL01"));
    EXPECT_EQ(model.GetContainedModels().GetSize(), 2u); // no container made
    xfFieldModel* statement = model.FindFormatField(L"QUERYCTL", L"QUERYTEXT");
    EXPECT_EQ(statement->GetValue(), L"SELECT PRICE, QTY, DESCR FROM ITEMS");
    EXPECT_TRUE(statement->IsChanged());
    ASSERT_EQ(subfile->GetColumnCount(), 3); // the old column and row went
    // The columns start at the subfile's own position, here the 4 set above; in a subfile Load
    // makes itself that is 2.
    EXPECT_EQ(subfile->GetColumnField(0)->GetPosX(), 4);
    EXPECT_EQ(subfile->GetRowCount(), 4);

    // Under a name no subfile has, the columns and rows are left alone; the diagnostics are still read.
    xfQQueryFile other;
    ASSERT_TRUE(other.Load(Data("queryResult.xml"), &model, false, L"NOSUCH"));
    EXPECT_EQ(subfile->GetRowCount(), 4);
    EXPECT_EQ(other.GetSqlCode(), L"100");
    EXPECT_EQ(other.GetStatementText(), L"SELECT PRICE, QTY, DESCR FROM ITEMS");
}

// Load is asked to make a container, as in the first tests, and must fail before it touches the
// model: the name stays MINE and nothing is contained.
TEST_F(QueryFile, FilesThatDoNotParseLeaveTheModel) {
    struct Case {
        const char* name;
        const char* text; // nullptr: no file
    } cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"malformed", "<DOCUMENT><QUERY><TEXT>x</QUERY>"},
        {"entity declared",
         "<!DOCTYPE D [<!ENTITY e \"x\">]><DOCUMENT><QUERY><TEXT>&e;</TEXT></QUERY></DOCUMENT>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer is tested and not the text, because the empty string is a case of its own
        // that writes a file of no bytes.
        const fs::path path = c.text ? Write("bad.xml", c.text) : scratch.path() / "none.xml";
        xfFormatModel model;
        model.SetName(L"MINE");
        xfQQueryFile file;
        // The entity case is well-formed XML and is refused all the same.
        EXPECT_FALSE(file.Load(path, &model, true, L"RECORDS"));
        EXPECT_EQ(model.GetName(), L"MINE");
        EXPECT_TRUE(model.GetContainedModels().IsEmpty());
        EXPECT_EQ(file.GetStatementText(), L"");
    }
}

// These files parse, so Load answers true, unlike the ones above. What differs is how far it gets:
// a wrong root or a wrong first element ends it before a container is made, while FILE or QUERY as
// the first element makes one even when nothing usable follows.
TEST_F(QueryFile, FilesThatHoldNothingLoadNothing) {
    struct Case {
        const char* name;
        const char* text;
        bool containerMade;
    } cases[] = {
        {"root is not DOCUMENT", "<QUERY><TEXT>x</TEXT></QUERY>", false},
        {"first element neither FILE nor QUERY", "<DOCUMENT><OTHER/><QUERY><TEXT>x</TEXT></QUERY></DOCUMENT>",
         false},
        {"FILE without element children", "<DOCUMENT><FILE> text </FILE></DOCUMENT>", true},
        {"DDS without RECORD or FORMAT", "<DOCUMENT><QUERY><DDS><FIELD n=\"A\"/></DDS></QUERY></DOCUMENT>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xfFormatModel model;
        xfQQueryFile file;
        EXPECT_TRUE(file.Load(Write("nothing.xml", c.text), &model, true, L"RECORDS"));
        EXPECT_EQ(file.GetSqlCode(), L"0");
        EXPECT_EQ(file.GetStatementText(), L"");
        xfSubfileModelEx* subfile = Subfile(model, L"RECORDS");
        EXPECT_EQ(subfile != nullptr, c.containerMade);
        if (subfile != nullptr) {
            // A FIELD directly under DDS makes no column; it has to stand in a RECORD or FORMAT.
            EXPECT_EQ(subfile->GetColumnCount(), 0);
            EXPECT_EQ(subfile->GetRowCount(), 0);
        }
    }
}

TEST_F(QueryFile, OversizedColumnsAreBounded) {
    std::string text = "<DOCUMENT><QUERY><DDS><RECORD>"
                       "<FIELD n=\"BIG\" t=\"char\" db=\"99999999999\"/>"
                       "<FIELD n=\"NUM\" t=\"decimal\" db=\"400\" dp=\"-3\"/>";
    // With BIG and NUM in front, the list has two FIELD elements more than the limit, so two must
    // be left out.
    text += OneCharacterColumns(kQueryColumnLimit);
    text += "</RECORD></DDS><RECORDS><RECORD><A>x</A></RECORD></RECORDS></QUERY></DOCUMENT>";
    xfFormatModel model;
    xfQQueryFile file;
    ASSERT_TRUE(file.Load(Write("wide.xml", text), &model, true, L"RECORDS"));
    xfSubfileModelEx* subfile = Subfile(model, L"RECORDS");
    ASSERT_NE(subfile, nullptr);
    ASSERT_EQ(subfile->GetColumnCount(), kQueryColumnLimit);
    // The limits cut the numbers, not the columns: 99999999999, too large for a 32-bit int,
    // becomes 32767, a decimal length of 400 becomes 63 and -3 decimals become 0.
    EXPECT_EQ(subfile->GetColumnField(0)->GetLength(), 32767);
    EXPECT_EQ(subfile->GetColumnField(1)->GetLength(), 63);
    EXPECT_EQ(subfile->GetColumnField(1)->GetDecimals(), 0);
    // C0 starts after both wide columns, each one wider than its length: 2 + (32767 + 1) + (63 +
    // 1) = 32834.
    EXPECT_EQ(subfile->GetColumnField(2)->GetPosX(), 2 + 32768 + 64);
    EXPECT_EQ(subfile->GetRowCount(), 1);
}

// A row counts at least one cell, so a file of bare records cannot make rows without end either. (Rows of
// many columns stop the same way, at the same count of cells.)
TEST_F(QueryFile, RowsStopAtTheCellLimit) {
    std::string text = "<DOCUMENT><QUERY><RECORDS>";
    for (long long r = 0; r < kQueryCellLimit + 2; ++r) {
        text += "<RECORD/>";
    }
    text += "</RECORDS><TEXT>after</TEXT></QUERY></DOCUMENT>";
    xfFormatModel model;
    xfQQueryFile file;
    ASSERT_TRUE(file.Load(Write("long.xml", text), &model, true, L"RECORDS"));
    xfSubfileModelEx* subfile = Subfile(model, L"RECORDS");
    ASSERT_NE(subfile, nullptr);
    EXPECT_EQ(subfile->GetRowCount(), kQueryCellLimit);
    // Rows cut off at the limit leave the same end mark as a complete load.
    EXPECT_EQ(subfile->GetSubfilePosition().endOfSubfile, 1);
    EXPECT_EQ(file.GetStatementText(), L"after"); // the rest of the file is still read
}

} // namespace
