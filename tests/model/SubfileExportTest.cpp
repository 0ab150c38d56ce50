// The grouped rows export of the extended subfile model, compared with the expected documents of
// data/grid (each of which xmllint accepts).
#include "ZXMLWriter.h"
#include "kvGridFixture.h"
#include "xfFileHelpers.h"
#include "xfQQueryFile.h"
#include "xfSubfileModelEx.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One row as a test writes it: the three texts go to REG, AGT and QT$, and each number in the list
// is an indicator that Show turns on for that row.
struct RowValues {
    const wchar_t* region;
    const wchar_t* agent;
    const wchar_t* quantity;
    std::vector<int> indicators;
};

class GroupedExport : public kvtest::GridFixture {
protected:
    // The base is named in the call because this overload hides the three-argument one it forwards
    // to.
    void Keyword(int id, const std::wstring& value) { GridFixture::Keyword(model, id, value); }
    // Rows as the host sends them, then what the grid does before it shows or exports them.
    // With kept the values go into the rows as the answer decoder puts them, without field models.
    void Show(const std::vector<RowValues>& rows, bool kept = false) { Show(model, rows, kept); }
    // The column order is applied before the first row is made, and the grid passes run once all
    // rows have their values and indicators. Record numbers start at 1, the row count plus one.
    void Show(xfSubfileModelEx& shown, const std::vector<RowValues>& rows, bool kept) {
        shown.LoadGridSettings();
        shown.ApplyFieldsOrder();
        for (const RowValues& v : rows) {
            xfSubfileRow* row = shown.NewRow(shown.GetAllRows().GetCount() + 1);
            const auto set = [row, kept](const wchar_t* name, const std::wstring& value) {
                if (kept) {
                    // Writing by index asks the row for no field, so it can stay without field
                    // models; FindField in the other branch would make it hold them.
                    row->SetValue(row->FindLastFieldIndex(name), value, false);
                } else {
                    row->FindField(name)->SetValue(value, false);
                }
            };
            set(L"REG", v.region);
            set(L"AGT", v.agent);
            set(L"QT$", v.quantity);
            // These columns take their own name as text, so a value exported under the wrong
            // column shows up in the comparison.
            for (const wchar_t* name : {L"NDF", L"DF", L"OTH", L"BTN"}) {
                set(name, name);
            }
            for (const int n : v.indicators) {
                row->GetIndicators().SetIndicator(n, true);
            }
        }
        shown.RunGridPasses();
    }
    [[nodiscard]] std::string Export() { return Export(model); }
    // Returns the bytes, not the path, because a second export writes to the same scratch file.
    // The writer is closed before the file is read back.
    [[nodiscard]] std::string Export(xfSubfileModelEx& exported) {
        const fs::path out = scratch.path() / "export.xml";
        ZXMLWriter writer;
        // EXPECT rather than ASSERT: the fatal checks of gtest only compile in functions that
        // return void.
        EXPECT_EQ(writer.Open(out, "UTF-8"), 1);
        exported.ExportGroupedRows(writer);
        writer.Close();
        std::string bytes = kvtest::ReadFile(out);
        EXPECT_TRUE(xfXmlDocument(xfXmlParseMemory(bytes))) << "a well-formed document";
        return bytes;
    }
    // The file is compared as a string, so blanks, line ends and element order all count.
    [[nodiscard]] static std::string Expected(const char* file) {
        return kvtest::ReadFile(fs::path(KV_TEST_DATA_DIR) / "grid" / file);
    }

    xfSubfileModelEx model;
};

// With REG and AGT as keys these make two outer and three inner groups. A1 stands under both
// regions, so the same agent must still open a new inner group under SUD.
const std::vector<RowValues> kRows = {
    {L"NORD", L"A1", L"5", {}}, {L"NORD", L"A2", L"-5", {40, 41}}, {L"SUD", L"A1", L"12", {41}}};

TEST_F(GroupedExport, TwoGroupLevelsNestFoldersAndCloseThemByLevel) {
    Load(model, "grid/exportRecord.xml");
    Keyword(kKeywordGroupFields, L"REG;AGT;");
    Show(kRows);
    EXPECT_EQ(Export(), Expected("exportGroups.xml"));
}

TEST_F(GroupedExport, ARecordNamedWithDollarAndNoSavedOrderGivesEmptyRows) {
    Load(model, "grid/exportRecord.xml", L"SF$01", false);
    Show(kRows);
    EXPECT_EQ(Export(), Expected("exportNoOrder.xml"));
}

// Rows that keep their values export the same documents as rows with field models, and an export makes
// no field model for them.
TEST_F(GroupedExport, RowsKeepingTheirValuesExportTheSameGroupedDocument) {
    Load(model, "grid/exportRecord.xml");
    Keyword(kKeywordGroupFields, L"REG;AGT;");
    Show(kRows, true);
    EXPECT_EQ(Export(), Expected("exportGroups.xml"));
}

TEST_F(GroupedExport, RowsKeepingTheirValuesExportTheRowsOfFieldModels) {
    const std::vector<RowValues> rows = {{L"NORD", L"A1", L"5", {}},     {L"NORD", L"A1", L"-5", {40, 41}},
                                         {L"NORD", L"A1", L"7.5", {41}}, {L"SUD", L"A1", L"12", {40}},
                                         {L"SUD", L"A1", L"0", {}},      {L"SUD", L"A1", L"-0.25", {41}}};
    xfSubfileModelEx modelled;
    // Both models get the same record, key and rows; only the fixture's model is filled with kept
    // set.
    for (xfSubfileModelEx* shown : {&model, &modelled}) {
        Load(*shown, "grid/exportRecord.xml");
        GridFixture::Keyword(*shown, kKeywordGroupFields, L"REG;");
        Show(*shown, rows, shown == &model);
    }
    const auto keptRows = [this] {
        return std::count_if(model.GetAllRows().begin(), model.GetAllRows().end(),
                             [](const xfSubfileRow* row) { return row->HoldsValuesOnly(); });
    };
    // Six rows in two REG groups: 6 less the first row of each group leaves 4 that hold values
    // only.
    EXPECT_EQ(keptRows(), 4) << "the rows after each group's first";
    const std::string document = Export();
    EXPECT_EQ(keptRows(), 4) << "the export made no field model";
    EXPECT_EQ(document, Export(modelled));
    // Five blanks and two digits fill seven characters. The check also rules out two documents
    // that agree only because both lack the quantities.
    EXPECT_NE(document.find(">     12<"), std::string::npos) << document;
}

TEST_F(GroupedExport, SummaryRowsCarryTheirLabelAndTheFirstSumUnderASafeName) {
    Load(model, "grid/exportRecord.xml");
    Keyword(kKeywordGroupFields, L"REG;");
    // By region, the quantities of NORD add up to 5 - 5 = 0 over two rows, and SUD gives 12 over
    // one.
    Keyword(kKeywordSummaries, L"QT$<SUM>;NDF<COUNT>;");
    Show(kRows);
    EXPECT_EQ(Export(), Expected("exportSummary.xml"));
}

// A query's result, read as the grid reads it, exported under names a document can hold: each column's
// element is named by its XML-safe name and carries the column's own name in "O".
TEST_F(GroupedExport, AQueryResultsColumnsOfAnyNameKeepTheDocumentWellFormed) {
    xfFormatModel container;
    xfQQueryFile file;
    ASSERT_TRUE(file.Load(fs::path(KV_TEST_DATA_DIR) / "queryOddNames.xml", &container, true, L"SQL01"));
    auto* result = dynamic_cast<xfSubfileModelEx*>(container.FindContainedModel(L"SQL01"));
    // Null stands for both a missing model and one of another type, since the cast gives null for
    // either.
    ASSERT_NE(result, nullptr);
    // The master format is set before the settings are loaded, as their path and section are made
    // from it. No rows are added: they came with the file.
    result->SetMasterFormat(&master);
    result->LoadGridSettings();
    result->ApplyFieldsOrder();
    result->RunGridPasses();

    const fs::path out = scratch.path() / "query.xml";
    ZXMLWriter writer;
    ASSERT_EQ(writer.Open(out, "UTF-8"), 1);
    result->ExportGroupedRows(writer);
    writer.Close();
    const xfXmlDocument doc(xfXmlParseMemory(kvtest::ReadFile(out)));
    ASSERT_TRUE(doc) << kvtest::ReadFile(out);

    // A blank, "<", "&", ":" or an accented letter becomes "_", a leading digit gets "_" in front,
    // and "$" becomes "d". The entries must follow the column order, because the cells are walked
    // once from left to right.
    const struct {
        const wchar_t* name;
        const char* element;
        const wchar_t* text;
    } columns[] = {
        {L"CLIENTE", "CLIENTE", L"Rossi"},
        {L"IMPORTO TOTALE", "IMPORTO_TOTALE", L"1250"},
        {L"A<B", "A_B", L"x"},
        {L"P&L", "P_L", L"y"},
        {L"COD:ART", "COD_ART", L"VT01"},
        {L"1MESE", "_1MESE", L"gen"},
        {L"QUANTIT\u00C0", "QUANTIT_", L"12"},
        {L"KEY$", "KEYd", L"K1"},
    };
    xmlNodePtr record = xmlDocGetRootElement(doc.get());
    EXPECT_TRUE(xfXmlIsElement(record, "SQL01"));
    xmlNodePtr row = record->children;
    while (row != nullptr && !xfXmlIsElement(row, "KVROW")) {
        row = row->next;
    }
    ASSERT_NE(row, nullptr);
    xmlNodePtr cell = row->children;
    for (const auto& c : columns) {
        SCOPED_TRACE(c.element);
        while (cell != nullptr && cell->type != XML_ELEMENT_NODE) {
            cell = cell->next;
        }
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(xfXmlIsElement(cell, c.element)) << reinterpret_cast<const char*>(cell->name);
        EXPECT_EQ(xfXmlGetPropW(cell, "O").value_or(L"?"), c.name);
        // Position 0 asks only that the text begins with the value, so padding after it is
        // accepted.
        EXPECT_EQ(xfXmlGetNodeTextW(cell).value_or(L"").find(c.text), 0u);
        cell = cell->next;
    }
}

} // namespace
