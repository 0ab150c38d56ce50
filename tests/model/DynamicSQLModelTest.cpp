// The subfile of a form field that runs an SQL query: the query text split into statement and option
// blocks, the loading row, and the column widths from the template cells; the drill-down and link class
// records.
#include "kvGridFixture.h"
#include "xfDrillDownModel.h"
#include "xfDynamicSQLModel.h"
#include "xfLinkClass.h"
#include "xfSubfileCell.h"
#include "xfSubfileRow.h"

#include <gtest/gtest.h>

namespace {

using kvtest::GridFixture;

// One query text and what parsing must make of it. Blocks lose their brackets but keep their code,
// so "[610=a]" is stored as "610=a". In these cases 602 goes to the settings, 610 and 615 to
// options610, and 650 and 651 to options650.
struct QueryCase {
    const char* what;
    std::wstring text;
    std::wstring statement;
    std::wstring settings;
    std::wstring options610;
    std::wstring options650;
};

TEST(DynamicSQLModel, QueryTextSplitsIntoStatementAndOptionBlocks) {
    const std::vector<QueryCase> cases = {
        {"plain statement", L"SELECT * FROM T", L"SELECT * FROM T", L"", L"", L""},
        {"a block first is no block", L"<?602=A;?>SELECT * FROM T", L"<?602=A;?>SELECT * FROM T", L"", L"",
         L""},
        {"settings block", L"SELECT * FROM T <?602=A;?>", L"SELECT * FROM T ", L"602=A;", L"", L""},
        {"bracket blocks", L"SELECT X [610=a] [651=b]", L"SELECT X ", L"", L"610=a", L"651=b"},
        {"a later block of a range replaces", L"SELECT X <?610=a?><?615=b?>", L"SELECT X ", L"", L"615=b",
         L""},
        {"other codes are ignored", L"SELECT X <?700=z?>[630=y][abc]", L"SELECT X ", L"", L"", L""},
        {"next-line characters and trailing blanks go", L"SELECT X\u0085 FROM T \u0085  ", L"SELECT X FROM T",
         L"", L"", L""},
        {"a block without an end runs to the end", L"SELECT X <?610=a?> <?650=open", L"SELECT X ", L"",
         L"610=a", L"650=open"},
        {"without \"?>\" a \"]\" ends the block", L"SELECT X <?650=a [610=b]", L"SELECT X ", L"", L"",
         L"650=a [610=b"},
        {"\"?>\" ends before \"]\"", L"S <?610=a]?>[651=b]", L"S ", L"", L"610=a]", L"651=b"},
        {"an empty block", L"SELECT X [", L"SELECT X ", L"", L"", L""},
        {"a long code is no code", L"SELECT X [6100000000000000000000=a]", L"SELECT X ", L"", L"", L""},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The field is declared before the model because the model gets its address: locals are
        // destroyed in reverse order, so the field outlives the model. Both are new for each case,
        // so no option block is carried over from the one before.
        xfFieldModel query(L"QUERY", L'A');
        query.SetValue(c.text, false);
        xfDynamicSQLModel model;
        model.SetQueryField(&query);
        // Parsing comes first, as the three getters below return what it found. A blank in front
        // of a block stays in the statement, while blanks at the very end of the text are removed.
        EXPECT_EQ(model.ParseQueryText(), c.statement);
        EXPECT_EQ(model.GetSettingsOptions(), c.settings);
        EXPECT_EQ(model.GetOptions610(), c.options610);
        EXPECT_EQ(model.GetOptions650(), c.options650);
    }
}

TEST(DynamicSQLModel, ASettingsBlockSetsTheSortKeys) {
    xfFieldModel query(L"QUERY", L'A');
    query.SetValue(L"SELECT A, B FROM T <?602=A;?>", false);
    xfDynamicSQLModel model;
    model.SetQueryField(&query);
    EXPECT_EQ(model.ParseQueryText(), L"SELECT A, B FROM T ");
    EXPECT_EQ(model.GetSortFieldNames(), std::vector<std::wstring>{L"A"});
}

TEST(DynamicSQLModel, WithoutAQueryFieldTheStatementStays) {
    xfDynamicSQLModel model;
    EXPECT_EQ(model.ParseQueryText(), L"");
    EXPECT_EQ(model.GetRecordType(), kRecordTypeSubfile);
    // With no query field there is nothing to copy, so Clear leaves neither a column nor a loading
    // row, unlike the grid test below.
    model.Clear();
    EXPECT_EQ(model.GetColumnCount(), 0);
    EXPECT_EQ(model.GetRows().GetSize(), 0U);
}

class DynamicSQLGrid : public GridFixture {};

TEST_F(DynamicSQLGrid, ClearLeavesOneLoadingRowOverACopyOfTheQueryField) {
    xfFieldModel query(L"QUERY", L'A');
    query.SetValue(L"SELECT * FROM T", false);
    xfDynamicSQLModel model;
    Load(model, "sqlResult.xml", L"SQL01", false);
    // The loaded template and this row give Clear something to discard; on an empty model, one
    // column and one row afterwards would prove less.
    model.NewRow(1);
    ASSERT_EQ(model.GetColumnCount(), 3);
    model.SetQueryField(&query);
    model.Clear();
    // These two checks are ASSERTs because column 0 and row 0 are used next and must exist.
    ASSERT_EQ(model.GetColumnCount(), 1);
    ASSERT_EQ(model.GetRows().GetSize(), 1U);
    xfFieldModel* column = model.GetColumnField(0);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetName(), L"QUERY");
    EXPECT_EQ(column->GetComponentKind(), 2);
    xfSubfileRow* row = model.GetRows().GetAt(0);
    EXPECT_EQ(row->GetRecordNumber(), 0);
    EXPECT_EQ(row->GetField(0)->GetValue(), L"Caricamento in corso...");
    // The loading text went into the row's own field. Had the row shared the query field, the SQL
    // text would be overwritten and lost to the next parse.
    EXPECT_EQ(query.GetValue(), L"SELECT * FROM T");
}

TEST_F(DynamicSQLGrid, NarrowColumnsWidenToTheirLongestHeadingWord) {
    xfDynamicSQLModel model;
    Load(model, "sqlResult.xml", L"SQL01", false);
    struct Case {
        int minimum;
        std::wstring order;
    };
    // CODE (3) has the word "ARTICOLO" (8), QTY (4) "QT" (2), DESCR is 30 wide.
    const std::vector<Case> cases = {
        {-1, L"CODE:W3;QTY:W4;DESCR:W30;"},
        {6, L"CODE:W8;QTY:W4;DESCR:W30;"},
        {8, L"CODE:W3;QTY:W4;DESCR:W30;"},
    };
    for (const Case& c : cases) {
        // With 6, CODE grows from 3 to 8, the length of "ARTICOLO", while QTY stays 4 because "QT"
        // is shorter. With 8 the word is no longer than the setting and CODE stays 3. That row
        // follows the widened one, so it also shows that widths start from the template again on
        // each call.
        env.GetSessionConfig().KVMICOL = c.minimum;
        model.ApplyFieldsOrder();
        EXPECT_EQ(model.GetColumnOrder(), c.order) << c.minimum;
        EXPECT_EQ(model.GetColumnCount(), 3);
    }
}

TEST(DrillDownModel, StartsEmptyWithItsSeparator) {
    xfDrillDownModel model;
    EXPECT_EQ(model.GetKind(), xfModelKind::Plain);
    EXPECT_EQ(model.m_value1, 0);
    // Not every number starts at 0: this one starts at 1 and the first parameter value at -1, so
    // filling the record with zeros is no substitute for constructing it.
    EXPECT_EQ(model.m_value2, 1);
    EXPECT_EQ(model.m_entry, nullptr);
    EXPECT_EQ(model.m_separator, L" _ ");
    EXPECT_EQ(model.m_command.m_parameterValues[0], -1);
    EXPECT_TRUE(model.m_button.m_caption.empty());
}

TEST(LinkClass, RemoveAllDeletesTheObjects) {
    xfLinkClass link;
    EXPECT_EQ(link.m_pdfAllowed, 0);
    link.m_templates.Add(std::make_unique<xfLinkTemplatesClass>());
    link.m_templates.Add(std::make_unique<xfLinkTemplatesClass>());
    link.RemoveAll();
    EXPECT_TRUE(link.m_templates.IsEmpty());
    // Adding after RemoveAll also shows that the emptied list can be used again. The list takes
    // over each object through its unique_ptr, so the test deletes nothing itself.
    link.m_templates.Add(std::make_unique<xfLinkTemplatesClass>()); // the destructor deletes it (the leak check sees)
}

} // namespace
