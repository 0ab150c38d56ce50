// The per-user grid settings of a subfile (column order and widths, hidden columns, zoom, reading
// options), the generated columns of the extended model and the grouped rows export, over the records
// of data/grid.
#include "SubfileColumnOrder.h"
#include "ZXMLWriter.h"
#include "kvGridFixture.h"
#include "kvSubfileFixture.h"
#include "xfFileHelpers.h"
#include "xfIniFile.h"
#include "xfSflFilterList.h"
#include "xfSubfileModelEx.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kGridData = fs::path(KV_TEST_DATA_DIR) / "grid";

// A test puts a settings file in place if it needs one, then loads the record, loads the settings,
// sets the arrangement and applies the order. Results are read both from the model and, through
// Saved, from the file itself.
class GridSettings : public kvtest::GridFixture {
protected:
    [[nodiscard]] fs::path SettingsFile() const {
        return xml / "KVLIB" / "Settings" / "za400GridSettings.ini";
    }
    // Makes the folder first, since no model may have done so yet, and overwrites, so that one
    // test can use several fixtures. It must run before LoadGridSettings for the model to see the
    // file.
    void UseSettings(const char* fixture) {
        fs::create_directories(SettingsFile().parent_path());
        fs::copy_file(kGridData / fixture, SettingsFile(), fs::copy_options::overwrite_existing);
    }
    // The section is the master format's name followed by the subfile's, MSTFMT and SFL01. Reading
    // the file directly shows what was written, not what the model remembers.
    [[nodiscard]] std::optional<std::wstring> Saved(const wchar_t* key) const {
        return xfIniReadValue(SettingsFile(), L"MSTFMTSFL01", key);
    }

    // The names of the visible columns, in their order.
    static std::vector<std::wstring> Columns(xfSubfileModelEx& m) {
        std::vector<std::wstring> names;
        // The loop is bounded by the column count because the map has a closing -1 after its last
        // column.
        for (int i = 0; i < m.GetVisibleColumnCount(); ++i) {
            names.push_back(
                m.GetColumnMainField(m.GetVisibleColumnMap()[static_cast<std::size_t>(i)])->GetName());
        }
        return names;
    }
    // A filter of one condition on one field.
    static std::unique_ptr<xfSflFilterList> MakeFilter(const std::wstring& field, const std::wstring& rule) {
        return kv::MakeFilter(field, rule);
    }
    // Gives the order of the cells in the row itself, which need not be the order of the column
    // map that Columns reads.
    static std::vector<std::wstring> CellNames(const xfSubfileRow& row) {
        std::vector<std::wstring> names;
        for (const auto& cell : row.GetCells()) {
            names.push_back(cell->GetName());
        }
        return names;
    }

    xfSubfileModelEx model;
};

TEST_F(GridSettings, PathAndSectionComeFromTheMasterFormatAndItsLibrary) {
    Load(model, "grid/gridRecord.xml");
    model.FormatSettingsPath();
    EXPECT_EQ(xfToPath(model.GetSettingsPath()), SettingsFile());
    EXPECT_EQ(model.GetSettingsSection(), L"MSTFMTSFL01");
    // The folder must stand as soon as the path is formed, before any setting is written.
    EXPECT_TRUE(fs::is_directory(SettingsFile().parent_path()));
}

TEST_F(GridSettings, WithoutAFileLoadsAreEmptyGettersAnswerDefaultsAndNothingIsWritten) {
    struct Case {
        const char* what;
        const wchar_t* library;
        bool master;
    };
    // Three ways to end up without a usable library. All must act alike: setters store nothing and
    // getters give their defaults.
    const Case cases[] = {{"no master format", L"KVLIB", false},
                          {"an empty library", L"", true},
                          {"a library that is only dots", L"..", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        master.GetHeader().displayFileLibrary = c.library;
        xfSubfileModelEx m;
        Load(m, "grid/gridRecord.xml");
        if (!c.master) {
            m.SetMasterFormat(nullptr);
        }
        m.LoadGridSettings();
        // There is no file to take the 150, and the model does not hold on to it either: the
        // getter below still answers 100.
        m.SetZoomFactor(150);
        // Filled beforehand to show that a load which finds nothing also clears the caller's text.
        std::wstring text = L"left over";
        EXPECT_EQ(m.LoadFieldsOrder(text), 0);
        EXPECT_EQ(text, L"");
        EXPECT_EQ(m.LoadHiddenFields(text), 0);
        EXPECT_EQ(m.GetZoomFactor(), 100);
        EXPECT_EQ(m.GetEasyReading(), 1);
        EXPECT_EQ(m.GetFlatColumnArrangement(), 1);
        // The columns still get an order, but HideColumn cannot record its change, so both A and B
        // stay visible.
        m.ApplyFieldsOrder();
        m.HideColumn(0);
        EXPECT_EQ(Columns(m), (std::vector<std::wstring>{L"A", L"B"}));
        // An empty library name joined into the path would drop out of it and lead to Settings
        // directly under the Xml folder.
        EXPECT_FALSE(fs::exists(xml / "Settings")) << "nothing in the Xml folder itself";
        EXPECT_FALSE(fs::exists(SettingsFile()));
    }
}

TEST_F(GridSettings, AHostLibraryIsConfinedAndASectionCannotAddLines) {
    // Only the last part of this name, KVLIB, may take part in the path, which is why the usual
    // settings file is expected.
    master.GetHeader().displayFileLibrary = L"../../outside/KVLIB";
    // Written as it stands, the line break would end the section's line and leave a FieldsOrder
    // entry of its own in the file.
    master.SetName(L"MST\nFieldsOrder=X:W1;");
    Load(model, "grid/gridRecord.xml");
    model.LoadGridSettings();
    EXPECT_EQ(xfToPath(model.GetSettingsPath()), SettingsFile());
    model.ApplyFieldsOrder();
    model.SetZoomFactor(120);
    EXPECT_FALSE(fs::exists(xml.parent_path() / "outside"));
    // The section would break the file's lines: nothing of it reaches the file.
    const std::string bytes = fs::exists(SettingsFile()) ? kvtest::ReadFile(SettingsFile()) : std::string();
    EXPECT_EQ(bytes.find("X:W1"), std::string::npos) << bytes;
    // The first half of the name must be absent too: the section is refused as a whole, not cut at
    // the line break. A file that was never made passes as an empty string.
    EXPECT_EQ(bytes.find("MST"), std::string::npos) << bytes;
}

TEST_F(GridSettings, ZoomReadingAndFlatArrangementAreStoredAndMissingIntegersWrittenBack) {
    Load(model, "grid/gridRecord.xml");
    model.LoadGridSettings();
    EXPECT_EQ(model.GetZoomFactor(), 100);
    EXPECT_EQ(Saved(L"ZoomFactor"), L"100") << "a missing integer's default is written back";
    model.SetZoomFactor(140);
    model.SetEasyReading(0);
    model.SetFlatColumnArrangement(0);
    // A second model has nothing in memory from the first, so its values can only have come from
    // the file.
    xfSubfileModelEx again;
    Load(again, "grid/gridRecord.xml");
    again.LoadGridSettings();
    EXPECT_EQ(again.GetZoomFactor(), 140);
    EXPECT_EQ(again.GetEasyReading(), 0);
    EXPECT_EQ(again.GetFlatColumnArrangement(), 0);
    EXPECT_EQ(again.IsFlatColumnModel(), 0);
    // The flag is stored as a word, although the setter takes and the getter returns a number.
    EXPECT_EQ(Saved(L"EasyReading"), L"FALSE");
}

TEST_F(GridSettings, SavedOrdersBecomeTheColumnMap) {
    // An entry is a name, ":W" and a width, so A:W5 is column A five wide. The columns expected on
    // display and the order expected in the file are separate because they can differ: with
    // onlyB.ini A is shown after B, yet the file keeps B alone.
    struct Case {
        const char* fixture; // none: no file
        bool flat;
        std::vector<std::wstring> columns;
        std::optional<std::wstring> saved;
    };
    const Case cases[] = {
        // First display: the order is made from the columns and saved.
        {nullptr, true, {L"A", L"B"}, L"A:W5;B:W3;"},
        {nullptr, false, {L"A", L"B"}, L"A:W5;B:W3;"},
        // An old file of bare names is converted and saved back.
        {"oldFormat.ini", true, {L"A", L"B"}, L"A:W5;B:W3;"},
        {"oldFormat.ini", false, {L"A", L"B"}, L"A:W5;B:W3;"},
        // Columns not saved follow in column order.
        {"onlyB.ini", false, {L"B", L"A"}, L"B:W3;"},
        {"onlyB.ini", true, {L"B", L"A"}, L"B:W3;"},
        // A name without a column is dropped (and the flat file follows) or closes up.
        {"unknownName.ini", true, {L"B", L"A"}, L"B:W3;A:W5;"},
        {"unknownName.ini", false, {L"B", L"A"}, L"ZZ:W4;B:W3;A:W5;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture ? c.fixture : "no file") + (c.flat ? " flat" : " columns"));
        // The cases share one folder, and an order saved by the case before would be read as this
        // one's.
        fs::remove_all(xml / "KVLIB");
        if (c.fixture != nullptr) {
            UseSettings(c.fixture);
        }
        xfSubfileModelEx m;
        Load(m, "grid/gridRecord.xml");
        m.LoadGridSettings();
        // Set after the load, so that the case decides and not a stored value, and before
        // ApplyFieldsOrder, which acts by the arrangement.
        m.SetFlatColumnArrangement(c.flat ? 1 : 0);
        m.ApplyFieldsOrder();
        EXPECT_EQ(Columns(m), c.columns);
        EXPECT_EQ(Saved(L"FieldsOrder"), c.saved);
        // In the flat arrangement the cells themselves must stand in the column order; for the
        // other one only the map is checked.
        if (c.flat) {
            EXPECT_EQ(CellNames(m.GetTemplateRow()), c.columns);
        }
    }
}

// Without a saved order the columns stand as the fields do on the screen, line by line and left to right,
// whatever order the description lists them in; in both arrangements.
TEST_F(GridSettings, TheProgramsOwnOrderIsTheScreens) {
    for (const bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "flat" : "columns");
        // The first round saves the order it makes. Left in place, the second would read that
        // order back instead of working it out from the screen positions.
        fs::remove_all(xml / "KVLIB");
        xfSubfileModelEx m;
        Load(m, "grid/screenOrderRecord.xml");
        m.LoadGridSettings();
        m.SetFlatColumnArrangement(flat ? 1 : 0);
        m.ApplyFieldsOrder();
        EXPECT_EQ(Columns(m), (std::vector<std::wstring>{L"O", L"T", L"Y", L"N"}));
        EXPECT_EQ(Saved(L"FieldsOrder"), std::optional<std::wstring>(L"O:W1;T:W30;Y:W4;N:W8;"));
    }
}

TEST_F(GridSettings, TheFlatModelSavesAgainOnlyWhenTheKeptOrderDiffers) {
    UseSettings("keptOrder.ini");
    const std::string before = kvtest::ReadFile(SettingsFile());
    Load(model, "grid/gridRecord.xml");
    model.LoadGridSettings();
    model.ApplyFieldsOrder();
    EXPECT_EQ(Columns(model), (std::vector<std::wstring>{L"B", L"A"}));
    // The whole file is compared, so a write that changes any byte fails, even if the order in it
    // stays the same.
    EXPECT_EQ(kvtest::ReadFile(SettingsFile()), before);
}

TEST_F(GridSettings, AHiddenColumnLeavesTheOrderAndTheNextLoadDropsItsCells) {
    Load(model, "grid/gridRecord.xml");
    model.LoadGridSettings();
    model.ApplyFieldsOrder();
    for (int i = 0; i < 3; ++i) {
        model.NewRow(i + 1)->FindField(L"A")->SetValue(L"a" + std::to_wstring(i), false);
    }
    // Index 0 is a place among the visible columns, here A. Its entry leaves FieldsOrder, and only
    // the name, without the width, goes to HiddenFields.
    model.HideColumn(0);
    EXPECT_EQ(Saved(L"FieldsOrder"), L"B:W3;");
    EXPECT_EQ(Saved(L"HiddenFields"), L"A;");

    // The cells go at this second load. The field of the hidden column stays in the row, so its
    // value can still be found by name.
    model.LoadGridSettings();
    EXPECT_NE(model.FindColumnField(L"A")->GetHiddenFlag(), 0);
    EXPECT_EQ(CellNames(model.GetTemplateRow()), (std::vector<std::wstring>{L"B"}));
    for (xfSubfileRow* row : model.GetRows()) {
        EXPECT_EQ(CellNames(*row), (std::vector<std::wstring>{L"B"}));
        EXPECT_NE(row->FindField(L"A"), nullptr) << "the value still goes to the host";
    }
    // A is missing from the saved order, as a column not yet listed would be, but being hidden it
    // is not added at the end.
    model.ApplyFieldsOrder();
    EXPECT_EQ(Columns(model), (std::vector<std::wstring>{L"B"}));
}

TEST_F(GridSettings, HidingANameRemovesThatEntryNotOneThatHoldsIt) {
    UseSettings("prefix.ini");
    Load(model, "grid/prefixRecord.xml");
    model.LoadGridSettings();
    model.ApplyFieldsOrder();
    model.HideColumn(1); // AB
    // The text "AB:" also occurs inside "XAB:", so the entry has to be matched by its whole name,
    // or XAB would be damaged.
    EXPECT_EQ(Saved(L"FieldsOrder"), L"XAB:W4;");
    // "B;" is likewise the end of "AB;", so the name B already in the list must not pass for AB.
    EXPECT_EQ(Saved(L"HiddenFields"), L"B;AB;");
}

TEST_F(GridSettings, ADamagedOrderIsBoundedAndEntriesWithoutWidthMatchNothing) {
    // The file is written directly here, before any model has made its folder.
    fs::create_directories(SettingsFile().parent_path());
    std::wstring longOrder = L"A:W5;";
    // Five thousand names without a column follow the one good entry, and the end of the text adds
    // a name without a width, an entry of colons and empty entries.
    for (int i = 0; i < 5000; ++i) {
        longOrder += L"Q" + std::to_wstring(i) + L":W9;";
    }
    ASSERT_TRUE(xfIniWriteValue(SettingsFile(), L"MSTFMTSFL01", L"FieldsOrder", longOrder + L"B;:::;;"));
    Load(model, "grid/gridRecord.xml");
    model.LoadGridSettings();
    model.SetFlatColumnArrangement(0);
    model.ApplyFieldsOrder();
    // A comes from its entry. B has no usable entry, so it follows as an unlisted column, and the
    // unknown names leave no gaps between them.
    EXPECT_EQ(Columns(model), (std::vector<std::wstring>{L"A", L"B"}));
}

TEST_F(GridSettings, TreeColumnsAreMadeOnceAndLeaveByNameWithTheTreeKeyword) {
    Load(model, "subfileRecord.xml");
    for (int i = 0; i < 2; ++i) {
        model.NewRow(i + 1);
    }
    // Taken before the tree keyword is set, as the counts to measure the ten added columns
    // against.
    const std::vector<std::wstring> cells = CellNames(model.GetTemplateRow());
    const std::size_t columns = model.GetContainedModels().GetSize();
    Keyword(model, kKeywordTreeFields, L"LEVELFLD;");
    std::vector<std::wstring> entries;
    // The list is filled anew each time because BuildSummaryColumns adds to it: 10 tree entries
    // and the 2 given make 12. The second pass must find the columns of the first and not make ten
    // more.
    for (int pass = 0; pass < 2; ++pass) {
        entries = {L"REGION:W10", L"AGENT:W6"};
        model.BuildSummaryColumns(entries);
        ASSERT_EQ(entries.size(), 12U);
        EXPECT_EQ(entries[0], L"LEVELFLD0:W2");
        EXPECT_EQ(entries[9], L"LEVELFLD9:W2");
        EXPECT_EQ(model.GetContainedModels().GetSize(), columns + 10) << "made once";
        EXPECT_EQ(model.GetTreeColumnCount(), 10);
    }
    EXPECT_EQ(model.FindColumnField(L"LEVELFLD3")->GetSizeX(), 2);
    // A reorder puts the tree columns behind the first ones: they still go, and only they.
    std::vector<std::wstring> order = {L"REGION:W10", L"AGENT:W6"};
    model.ReorderColumns(order);
    EXPECT_EQ(CellNames(model.GetTemplateRow())[0], L"REGION");
    for (xfSubfileRow* row : model.GetRows()) {
        EXPECT_EQ(row->GetCellCount(), static_cast<int>(cells.size()) + 10);
    }
    // Clearing the keyword is not enough by itself; the columns are taken out by the next
    // BuildSummaryColumns, from the template and from each row.
    Keyword(model, kKeywordTreeFields, L"");
    entries = {L"REGION:W10"};
    model.BuildSummaryColumns(entries);
    EXPECT_EQ(model.GetContainedModels().GetSize(), columns);
    EXPECT_EQ(model.GetTreeColumnCount(), 0);
    EXPECT_EQ(model.FindColumnField(L"LEVELFLD0"), nullptr);
    std::vector<std::wstring> left = CellNames(model.GetTemplateRow());
    std::vector<std::wstring> expected = {L"REGION", L"AGENT", L"AMOUNT", L"STATUSA"};
    EXPECT_EQ(left, expected);
    for (xfSubfileRow* row : model.GetRows()) {
        EXPECT_EQ(CellNames(*row), expected);
    }
}

// Column changes made while a filter shows some rows only reach the rows it leaves out too: once it is
// lifted every row has the template's cells, in its order, and none of a column that went.
TEST_F(GridSettings, ColumnChangesUnderAFilterReachTheRowsItLeavesOut) {
    struct Case {
        const char* what;
        bool treeBeforeFilter;
        bool treeAfterFilter;
        std::vector<std::wstring> order; // a reorder under the filter, when not empty
    };
    const Case cases[] = {
        {"tree columns made under the filter", false, true, {}},
        {"tree columns removed under the filter", true, false, {}},
        {"columns reordered under the filter", false, false, {L"AMOUNT", L"AGENT", L"REGION"}},
        {"tree columns made and reordered under the filter", false, true, {L"AGENT", L"LEVELFLD4"}},
    };
    // Each case runs on a new model, so tree columns or an order left by one cannot help the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xfSubfileModelEx m;
        Load(m, "subfileRecord.xml");
        // Only one of the four rows is SUD, so the filter leaves three rows out of reach of a
        // change that walks the shown rows alone.
        for (const wchar_t* region : {L"NORD", L"SUD", L"NORD", L"EST"}) {
            m.NewRow(m.GetAllRows().GetCount() + 1)->FindField(L"REGION")->SetValue(region, false);
        }
        const auto buildColumns = [&](bool tree) {
            Keyword(m, kKeywordTreeFields, tree ? L"LEVELFLD;" : L"");
            std::vector<std::wstring> entries = {L"REGION:W10", L"AGENT:W6"};
            m.BuildSummaryColumns(entries);
        };
        buildColumns(c.treeBeforeFilter);
        // The model is given a plain pointer, so the list is kept here until the filter has been
        // lifted.
        const auto filter = MakeFilter(L"REGION", L"='SUD'");
        m.ApplyFilter(filter.get());
        ASSERT_EQ(m.GetRows().GetCount(), 1);
        if (c.treeAfterFilter != c.treeBeforeFilter) {
            buildColumns(c.treeAfterFilter);
        }
        if (!c.order.empty()) {
            // Reordered through a copy, because ReorderColumns appends the names of the unlisted
            // cells to the list it gets.
            std::vector<std::wstring> order = c.order;
            m.ReorderColumns(order);
        }
        m.ApplyFilter(nullptr);
        ASSERT_EQ(m.GetRows().GetCount(), 4);
        const std::vector<std::wstring> expected = CellNames(m.GetTemplateRow());
        for (xfSubfileRow* row : m.GetRows()) {
            SCOPED_TRACE(row->GetRecordNumber());
            EXPECT_EQ(CellNames(*row), expected);
            for (const auto& cell : row->GetCells()) {
                // Each cell shows one of the row's own fields, of a column that still exists.
                const xfFieldModel* main = cell->GetMainField();
                ASSERT_NE(main, nullptr);
                // The search is by address: a cell still tied to a field of the template or of
                // another row would not be found here.
                EXPECT_GE(row->GetFields().Find(main), 0);
                EXPECT_NE(m.FindColumnField(main->GetName()), nullptr);
            }
        }
    }
}

TEST_F(GridSettings, SortGroupAndSummaryKeywordsShapeTheOrder) {
    struct Case {
        const char* what;
        const wchar_t* sort;
        const wchar_t* group;
        const wchar_t* summary;
        std::vector<std::wstring> entries;
        std::vector<std::wstring> expected;
        const wchar_t* label;
    };
    // The labels go to the first column that is no group key and stands before the sum. It is
    // widened to 12 only when it is directly in front of the sum: REG, QT$ gives REG:W12, while
    // REG, NDF, QT$ leaves REG as it was. With no such column, XFSUMLABEL is made.
    const Case cases[] = {
        {"group keys lead with width 5",
         L"",
         L"REG;AGT;",
         L"",
         {L"QT$", L"REG", L"AGT"},
         {L"REG:W5", L"AGT:W5", L"QT$"},
         L""},
        {"sort fields lead in their order",
         L"QT$;NDF;",
         L"",
         L"",
         {L"REG", L"AGT", L"NDF", L"QT$"},
         {L"QT$", L"NDF", L"REG", L"AGT"},
         L""},
        {"the narrow column before the sum holds the labels",
         L"",
         L"",
         L"QT$<SUM>;",
         {L"REG", L"QT$", L"NDF"},
         {L"REG:W12", L"QT$", L"NDF"},
         L"REG"},
        {"after the group keys",
         L"",
         L"REG;",
         L"QT$<SUM>;",
         {L"REG", L"AGT", L"QT$"},
         {L"REG:W5", L"AGT:W12", L"QT$"},
         L"AGT"},
        {"a column between keeps its width",
         L"",
         L"",
         L"QT$<SUM>;",
         {L"REG", L"NDF", L"QT$"},
         {L"REG", L"NDF", L"QT$"},
         L"REG"},
        {"a sum in front gets a label column",
         L"",
         L"",
         L"QT$<SUM>;",
         {L"QT$", L"REG"},
         {L"XFSUMLABEL:W12", L"QT$", L"REG"},
         L"XFSUMLABEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xfSubfileModelEx m;
        Load(m, "grid/exportRecord.xml");
        // The row exists before the columns are built, so the last check can tell whether a label
        // column reaches existing rows too.
        m.NewRow(1);
        Keyword(m, kKeywordSortFields, c.sort);
        Keyword(m, kKeywordGroupFields, c.group);
        Keyword(m, kKeywordSummaries, c.summary);
        // Both passes start from the same entries and must end with the same list, as the grid may
        // build its columns more than once.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::wstring> entries = c.entries;
            m.BuildSummaryColumns(entries);
            EXPECT_EQ(entries, c.expected);
        }
        EXPECT_EQ(m.GetSummaryDefinitions().GetLabel(), c.label);
        const bool labelColumn = std::wstring_view(c.label) == L"XFSUMLABEL";
        // The record has seven columns of its own; an eighth is right only where XFSUMLABEL was
        // needed, also after two passes.
        EXPECT_EQ(m.GetContainedModels().GetSize(), labelColumn ? 8U : 7U) << "a label column is made once";
        EXPECT_EQ(m.GetRow(0)->FindCellIndex(L"XFSUMLABEL") >= 0, labelColumn);
    }
}

TEST_F(GridSettings, MovedColumnsStandOverTheSortFieldsAndALabelColumnGoesOnceUnneeded) {
    Load(model, "grid/exportRecord.xml");
    model.NewRow(1);
    model.LoadGridSettings();
    model.SetFlatColumnArrangement(1);
    Keyword(model, kKeywordSortFields, L"AGT;");
    Keyword(model, kKeywordGroupFields, L"REG;");
    Keyword(model, kKeywordSummaries, L"QT$<SUM>;");
    // The cases name just the leading columns. The smaller of the two sizes is used because resize
    // would otherwise add empty names to a short list.
    const auto first = [this](std::size_t n) {
        std::vector<std::wstring> names = Columns(model);
        names.resize(std::min(n, names.size()));
        return names;
    };
    struct Case {
        const char* what;
        bool moved;
        const wchar_t* saved;
        std::vector<std::wstring> columns;
    };
    // The order of these cases matters, since they share one model: the third makes the label
    // column that the fourth must take away again.
    const Case cases[] = {
        {"the sort field leads an order nobody arranged", false, L"REG:W4;NDF:W4;QT$:W7;AGT:W4;",
         {L"REG", L"AGT", L"NDF", L"QT$"}},
        {"a column the user put behind the sum stays there", true, L"REG:W4;NDF:W4;QT$:W7;AGT:W4;",
         {L"REG", L"NDF", L"QT$", L"AGT"}},
        {"the sum dragged next to the key gets a label column", true, L"REG:W4;QT$:W7;NDF:W4;AGT:W4;",
         {L"REG", L"XFSUMLABEL", L"QT$", L"NDF"}},
        {"and loses it when a column of the record holds the labels again", true, L"REG:W4;NDF:W4;QT$:W7;AGT:W4;",
         {L"REG", L"NDF", L"QT$", L"AGT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the order is applied, because it decides whether the sort field AGT is pulled
        // forward behind the key REG or stays where the saved order has it.
        xfSetColumnsMoved(model, c.moved);
        EXPECT_EQ(xfGetColumnsMoved(model), c.moved);
        model.SaveFieldsOrder(c.saved);
        model.ApplyFieldsOrder();
        EXPECT_EQ(first(c.columns.size()), c.columns);
        const bool label = c.columns[1] == L"XFSUMLABEL";
        EXPECT_EQ(model.FindColumnField(L"XFSUMLABEL") != nullptr, label);
        EXPECT_EQ(model.GetRow(0)->FindCellIndex(L"XFSUMLABEL") >= 0, label);
        // The labels go to the column after the key.
        EXPECT_EQ(model.GetSummaryDefinitions().GetLabel(), c.columns[1]);
    }
}

TEST_F(GridSettings, ReorderingPutsListedCellsFirstAndTheRestAfter) {
    Load(model, "grid/exportRecord.xml");
    model.NewRow(1);
    // One entry with a width, one name without a column and one bare name. Here REG counts without
    // a width, and ZZ is passed over without leaving a gap.
    std::vector<std::wstring> entries = {L"OTH:W4", L"ZZ:W1", L"REG"};
    model.ReorderColumns(entries);
    const std::vector<std::wstring> expected = {L"OTH", L"REG", L"AGT", L"QT$", L"NDF", L"DF", L"BTN"};
    EXPECT_EQ(CellNames(model.GetTemplateRow()), expected);
    EXPECT_EQ(CellNames(*model.GetRow(0)), expected);
    // Seven columns numbered in their new order, then the closing -1.
    EXPECT_EQ(model.GetVisibleColumnMap(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, -1}));
    // The three given entries, ZZ among them, and the five unlisted names AGT, QT$, NDF, DF and
    // BTN make 8.
    EXPECT_EQ(entries.size(), 8U) << "the unlisted cells' names are appended";
}

} // namespace
