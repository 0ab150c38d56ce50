// The attachment application's document rules as the host answers them.
#include "xfLinkRecords.h"

#include "kvTestSupport.h"
#include "xfDocumentNames.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

// Builds small XML answers and query results on disk, gives their paths to the readers of link
// classes, templates, data sources and revisions, and checks the objects or strings that come
// back. Other checks need no file: they call the functions that make SQL statements, revision
// numbers, merge arguments and document paths, and compare the text. Write puts its text into the
// test's scratch folder in binary mode. The temporary stream is closed at the end of its
// statement, so the file is complete before the path reaches a reader. A name used twice in one
// folder replaces the earlier file.
std::filesystem::path Write(const kvtest::ScratchFolder& folder, const char* name, const std::string& text) {
    const std::filesystem::path path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A non-empty cpf makes a failed query: SQLCODE becomes -204 and the id goes into SQLCPF. With the
// default, SQLCODE is 0 and there is no SQLCPF element. The arguments go in unescaped, so they
// must already be well-formed XML.
std::string QueryResult(const std::string& fields, const std::string& rows, const std::string& cpf = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DOCUMENT><QUERY><TEXT>SELECT</TEXT><DIAGNOSTICS>"
           "<SQLCODE>" +
           std::string(cpf.empty() ? "0" : "-204") + "</SQLCODE>" +
           (cpf.empty() ? "" : "<SQLCPF>" + cpf + "</SQLCPF>") + "</DIAGNOSTICS><DDS><RECORD>" + fields +
           "</RECORD></DDS><RECORDS>" + rows + "</RECORDS></QUERY></DOCUMENT>";
}

// One column definition for the fields argument of QueryResult; tests join several with +.
std::string Char(const char* name) {
    return std::string("<FIELD n=\"") + name + "\" t=\"char\" db=\"64\"/>";
}

TEST(LinkRecords, TheClassesProgramAnswerFillsTheClassesByTheirColumns) {
    kvtest::ScratchFolder folder;
    // The first row also carries OTHER, a column no field is checked for, which must not disturb
    // the rest. The second row has just a code and a description.
    const auto answer = Write(folder, "a.xml",
                              "<?xml version=\"1.0\"?>\n<KVDOC>\n  <KVHEAD>\n    <KVRECORDS>\n"
                              "      <R><XCLSDO>FT</XCLSDO><XCLSDS>Fatture</XCLSDS><XP1LNK>/DOC/FATT</XP1LNK>"
                              "<XP2LNK>/DOC/F2</XP2LNK><XM1LNK>/MOD/fatt.dot</XM1LNK><XBLPDF>S</XBLPDF>"
                              "<XBLZIP>s</XBLZIP><XLICD2>CLI</XLICD2><OTHER>x</OTHER></R>\n"
                              "      <R><XCLSDO>AB</XCLSDO><XCLSDS>Altro</XCLSDS></R>\n"
                              "    </KVRECORDS>\n  </KVHEAD>\n</KVDOC>\n");
    xfObjectArray<xfLinkClass> classes;
    ASSERT_TRUE(xfReadLinkClassesAnswer(answer, classes));
    ASSERT_EQ(classes.GetSize(), 2U);
    const xfLinkClass& first = *classes.GetAt(0);
    EXPECT_EQ(first.m_classCode, L"FT");
    EXPECT_EQ(first.m_classDescription, L"Fatture");
    EXPECT_EQ(first.m_documentFolder, L"/DOC/FATT");
    EXPECT_EQ(first.m_secondFolder, L"/DOC/F2");
    EXPECT_EQ(first.m_model, L"/MOD/fatt.dot");
    EXPECT_EQ(first.m_pdfAllowed, 1);
    EXPECT_EQ(first.m_zipAllowed, 0); // only an exact "S"
    // The array counts from zero, so column XLICD2 lands in slot 1.
    EXPECT_EQ(first.m_sourceCodes[1], L"CLI");
    EXPECT_TRUE(first.HasOwnModel());
    EXPECT_TRUE(first.HasSourceCode());
    // The second class got neither a model nor a source code, so nothing of the first row may
    // carry over to it.
    EXPECT_FALSE(classes.GetAt(1)->HasOwnModel());
    EXPECT_FALSE(classes.GetAt(1)->HasSourceCode());

    // Without the records element (or another root, or no file) nothing is read: the caller falls back
    // on the class table.
    for (const char* text :
         {"<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION></KVHEAD></KVDOC>",
          "<?xml version=\"1.0\"?><OTHER><KVHEAD><KVRECORDS/></KVHEAD></OTHER>", "not xml"}) {
        // A new array for each text, so that the emptiness checked below belongs to this answer
        // alone.
        xfObjectArray<xfLinkClass> none;
        EXPECT_FALSE(xfReadLinkClassesAnswer(Write(folder, "b.xml", text), none)) << text;
        EXPECT_TRUE(none.IsEmpty());
    }
}

TEST(LinkRecords, QueryResultsFillClassesTemplatesAndAtMostEightSources) {
    kvtest::ScratchFolder folder;
    xfObjectArray<xfLinkClass> classes;
    xfReadLinkClassesQuery(Write(folder, "c.xml",
                                 QueryResult(Char("XCLSDO") + Char("XCLSDS") + Char("XM1LNK"),
                                             "<RECORD><XCLSDO>FT</XCLSDO><XCLSDS>Fatture</XCLSDS>"
                                             "<XM1LNK>/M/f.dot</XM1LNK></RECORD>")),
                           classes);
    ASSERT_EQ(classes.GetSize(), 1U);
    EXPECT_EQ(classes.GetAt(0)->m_classDescription, L"Fatture");
    EXPECT_EQ(classes.GetAt(0)->m_model, L"/M/f.dot");

    xfLinkClass linkClass;
    // The first template fills XLICD1 and XLICD8 and nothing between. The codes must land in slots
    // 0 and 7, so a slot follows the column's number and not the order in which values turn up.
    EXPECT_TRUE(xfReadLinkTemplatesQuery(
        Write(folder, "t.xml",
              QueryResult(Char("XCLSMO") + Char("XM1LNK") + Char("XLICD1") + Char("XLICD8"),
                          "<RECORD><XCLSMO>T1</XCLSMO><XM1LNK>/M/t1.dot</XM1LNK><XLICD1>A</XLICD1>"
                          "<XLICD8>H</XLICD8></RECORD><RECORD><XCLSMO>T2</XCLSMO></RECORD>")),
        linkClass));
    ASSERT_EQ(linkClass.m_templates.GetSize(), 2U);
    EXPECT_EQ(linkClass.m_templates.GetAt(0)->m_model, L"/M/t1.dot");
    EXPECT_EQ(linkClass.m_templates.GetAt(0)->m_sourceCodes[0], L"A");
    EXPECT_EQ(linkClass.m_templates.GetAt(0)->m_sourceCodes[7], L"H");
    EXPECT_EQ(linkClass.m_templates.GetAt(1)->m_templateCode, L"T2");

    // A host message id: the table is not there, nothing is read.
    xfLinkClass none;
    // The row itself is well formed and would give a template; what differs from the query above
    // is the error code and message id in the diagnostics.
    EXPECT_FALSE(xfReadLinkTemplatesQuery(
        Write(folder, "u.xml",
              QueryResult(Char("XCLSMO"), "<RECORD><XCLSMO>T1</XCLSMO></RECORD>", "CPF4204")),
        none));
    EXPECT_TRUE(none.m_templates.IsEmpty());

    std::string rows;
    // Ten rows, two more than the limit of eight. Row 1 alone has S in XTIPBD and row 2 alone has
    // S in XSUNBD, so a flag set on the wrong row shows up.
    for (int i = 0; i < 10; ++i) {
        rows += "<RECORD><XLICDF>S" + std::to_string(i) + "</XLICDF><XTIPBD>" + (i == 1 ? "S" : "N") +
                "</XTIPBD><XPAMBD>/d/f" + std::to_string(i) + "</XPAMBD><XSUNBD>" + (i == 2 ? "S" : "") +
                "</XSUNBD></RECORD>";
    }
    xfObjectArray<xfLinkDataSourceClass> sources;
    xfReadLinkDataSourcesQuery(
        Write(folder, "d.xml",
              QueryResult(Char("XLICDF") + Char("XTIPBD") + Char("XPAMBD") + Char("XSUNBD"), rows)),
        sources);
    // S0 to S7 are kept in row order; S8 and S9 are dropped without an error.
    ASSERT_EQ(sources.GetSize(), 8U);
    EXPECT_EQ(sources.GetAt(7)->m_code, L"S7");
    EXPECT_EQ(sources.GetAt(1)->m_download, 1);
    EXPECT_EQ(sources.GetAt(0)->m_download, 0);
    EXPECT_EQ(sources.GetAt(2)->m_noDocument, 1);
    EXPECT_EQ(sources.GetAt(1)->m_sourceFile, L"/d/f1");
}

TEST(LinkRecords, StatementsTakeCodesOnlyAsLiterals) {
    // The quote inside the code is doubled: F' is written as an opening quote, F, two quotes and
    // the closing quote, so the code cannot end the literal early.
    EXPECT_EQ(xfLinkTemplatesStatement(L"F'"),
              L"SELECT XCLSMO, XM1LNK, XLICD1, XLICD2, XLICD3, XLICD4, XLICD5, XLICD6, XLICD7, XLICD8 "
              L"FROM LINLA WHERE XCLSDO = 'F'''");
    std::array<std::wstring, kLinkSourceCodes> codes{};
    // With every slot empty there is no condition to write, and the result is an empty string
    // instead of a statement that would select the whole table.
    EXPECT_EQ(xfLinkDataSourcesStatement(codes), L"");
    codes[1] = L"X";
    EXPECT_EQ(xfLinkDataSourcesStatement(codes),
              L"SELECT XLICDF, XTIPBD, XPAMBD, XSUNBD FROM LINDA WHERE XLICDF = 'X'");
    codes[4] = L"O'R";
    // Empty slots are skipped: the codes in slots 1 and 4 give two conditions joined by OR, and
    // O'R has its quote doubled.
    EXPECT_EQ(xfLinkDataSourcesStatement(codes),
              L"SELECT XLICDF, XTIPBD, XPAMBD, XSUNBD FROM LINDA WHERE XLICDF = 'X' OR XLICDF = 'O''R'");
}

TEST(LinkRecords, RevisionsFollowTheLastOne) {
    // The number is the revision read without its dot: 1.09 gives 109. The next one fits that
    // number plus one, with the dot after the first digit and zeros added up to two decimals: 109
    // gives 1.10, 25 gives 26 and so 2.60, and 999 gives 1.000. Empty or non-numeric text counts
    // as 0, whose successor is 1.00.
    const struct {
        const wchar_t* last;
        const wchar_t* next;
        long number;
    } cases[] = {
        {L"1.00", L"1.01", 100},  {L"1.09", L"1.10", 109}, {L"", L"1.00", 0},
        {L"9.99", L"1.000", 999}, {L"2.5", L"2.60", 25},   {L"x", L"1.00", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfNextRevision(c.last), c.next) << c.last;
        EXPECT_EQ(xfRevisionNumber(c.last), c.number) << c.last;
    }
    kvtest::ScratchFolder folder;
    EXPECT_EQ(xfReadLastRevisionAnswer(Write(folder, "r.xml",
                                             "<?xml version=\"1.0\"?><KVDOC><KVHEAD><ACTION>PROCEED</ACTION>"
                                             "<XLIVME>1.09</XLIVME></KVHEAD></KVDOC>")),
              L"1.09");
    // An answer without XLIVME gives an empty string, which xfNextRevision turns into 1.00 as in
    // the table above.
    EXPECT_EQ(xfReadLastRevisionAnswer(Write(folder, "s.xml", "<?xml version=\"1.0\"?><KVDOC><X/></KVDOC>")),
              L"");
}

TEST(LinkRecords, MergeArgumentsGiveThreeLettersPerSource) {
    xfObjectArray<xfLinkDataSourceClass> sources;
    const struct {
        const wchar_t* code;
        const wchar_t* document;
        const wchar_t* file;
    } given[] = {
        {L"C1", L"/t/d1.xml", L"/t/f1.pdf"}, {L"C2", L"/t/d2.xml", L"/t/f2"}, {L"C3", L"/t/d3.xml", L""}};
    // The order of adding matters, because the argument letters are handed out by position in the
    // list.
    for (const auto& g : given) {
        auto source = std::make_unique<xfLinkDataSourceClass>();
        source->m_code = g.code;
        source->m_dataDocument = g.document;
        source->m_dataFile = g.file;
        sources.Add(std::move(source));
    }
    // A is the document, then B, C, D are the code, data document and data file of the first
    // source, E, F, G those of the second, and H, I, J belong to the third. The third has no data
    // file, so no /J argument is written. The value follows its letter directly, which is why a
    // path gives /C/t/d1.xml.
    EXPECT_EQ(xfDataSourceArguments(L"/cache/doc.DOC", sources),
              (std::vector<std::wstring>{L"/A/cache/doc.DOC", L"/BC1", L"/C/t/d1.xml", L"/D/t/f1.pdf",
                                         L"/EC2", L"/F/t/d2.xml", L"/G/t/f2", L"/HC3", L"/I/t/d3.xml"}));
}

} // namespace

namespace {

TEST(LinkRecords, NewDocumentsAndRevisionsAreNamedByTitleIdentifierRevisionAndExtension) {
    // The folder ends in two slashes, yet the results have single ones. The document goes into the
    // Rev subfolder with its revision in the name; the link stays in the folder itself, without
    // it.
    const xfRevisionPaths paths =
        xfNewDocumentPaths(L"/DOC/FATT//", xfMakeTitleOrFileName(L"fattura n° 12", L"", kAccentedLetterTable),
                           L"-Id(20071231.1015)", L"1.00", L"PDF");
    EXPECT_EQ(paths.document, L"/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev(1.00).PDF");
    EXPECT_EQ(paths.link, L"/DOC/FATT/FatturaN12-Id(20071231.1015).PDF");

    // Words are joined with a capital at the start of each, the degree sign disappears and
    // accented letters lose their accent. Without a title the file name serves: rep-2007.pdf gives
    // REP, without folder, extension or the part from the hyphen on.
    const struct {
        const wchar_t* title;
        const wchar_t* file;
        const wchar_t* name;
    } names[] = {
        {L"fattura n° 12", L"", L"FatturaN12"},
        {L"  città è bella", L"", L"CittaEBella"},
        {L"", L"/tmp/rep-2007.pdf", L"REP"},
    };
    for (const auto& n : names) {
        EXPECT_EQ(xfMakeTitleOrFileName(n.title, n.file, kAccentedLetterTable), n.name);
    }

    const std::wstring revision = L"/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev(1.00).DOC";
    // Typed text is trimmed, so a leading space does not reach the name. A lone dot between spaces
    // counts as no revision and leaves the brackets empty.
    const struct {
        const wchar_t* typed;
        const wchar_t* path;
    } revisions[] = {
        {L"1.01", L"/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev(1.01).DOC"},
        {L" 2.10", L"/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev(2.10).DOC"},
        {L" . ", L"/DOC/FATT/Rev/FatturaN12-Id(20071231.1015)-Rev().DOC"},
    };
    for (const auto& r : revisions) {
        EXPECT_EQ(xfReplacePathRevision(revision, r.typed), r.path) << r.typed;
    }
    // A path without a revision part comes back unchanged, and below it has no link path either.
    EXPECT_EQ(xfReplacePathRevision(L"/kvatt/doc/a.pdf", L"1.01"), L"/kvatt/doc/a.pdf");
    // The link of every revision is the one name without the revision.
    EXPECT_EQ(xfRevisionLinkPath(revision), L"/DOC/FATT/FatturaN12-Id(20071231.1015).DOC");
    EXPECT_EQ(xfRevisionLinkPath(xfReplacePathRevision(revision, L"1.01")),
              L"/DOC/FATT/FatturaN12-Id(20071231.1015).DOC");
    EXPECT_EQ(xfRevisionLinkPath(L"/kvatt/doc/a.pdf"), L"");

    // Template extensions map to those of the documents made from them, and rtf is just put in
    // capitals. In /M.d/senza the dot belongs to the folder, so there is no extension.
    const struct {
        const wchar_t* model;
        const wchar_t* extension;
    } models[] = {{L"/M/template.dot", L"DOC"},
                  {L"/M/conti.xlt", L"XLS"},
                  {L"/M/s.pot", L"PPT"},
                  {L"/M/lettera.rtf", L"RTF"},
                  {L"/M.d/senza", L""}};
    for (const auto& m : models) {
        EXPECT_EQ(xfNewDocumentExtension(m.model), m.extension) << m.model;
    }
}

} // namespace
