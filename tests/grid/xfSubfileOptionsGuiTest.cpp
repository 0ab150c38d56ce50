// The subfile grid's options, double clicks and column moves: an option value reaches every selected record
// the option field is not protected in, a row heading's double click puts the first option value and
// presses Enter, a cell's double click hands its text to the object execution only (a print list's CALL to
// its spool file), and a dragged column is refused where the session or the locked columns forbid it, else
// its new order is saved with every column's own width.
#include "../env/kvUIEnvironmentFixture.h"
#include "kvGridScreen.h"
#include "xfJobModel.h"
#include "xfMessages.h"
#include "xfSubfileControlEx.h"
#include "xfSubfileTimers.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using kvtest::Add;
using kvtest::GridField;
using Texts = std::vector<std::wstring>;

constexpr int kProtect = 40;

// The grid with the print list's spool-file hook recorded.
class SpoolGrid final : public xfSubfileControlEx {
public:
    void ShowSpoolFile(const std::wstring& command, int flag) override {
        spooled.push_back(command + L"|" + std::to_wstring(flag));
    }
    static inline Texts spooled;
};

std::unique_ptr<xfBaseViewport> MakeSpoolGrid(xfFormatModel& subfile, xfFormatViewport& view) {
    auto grid = std::make_unique<SpoolGrid>();
    if (grid->CreateGridWindow(dynamic_cast<xfSubfileModelEx*>(&subfile), &view) == 0) {
        return nullptr;
    }
    return grid;
}

// OPT (input, protected while 40 is on), CODE, XCODE (a name holding CODE), NOTE (input), LINK (an object
// text), REF (keyword 2202 naming LINK). Record b shows on grid row b + 2, the fields on columns 1 to 6.
const std::vector<GridField> kFields = {
    {L"OPT", L'A', 1, 1, 1, 2},    {L"CODE", L'A', 2, 6, 1, 5},   {L"XCODE", L'A', 2, 4, 1, 13},
    {L"NOTE", L'A', 1, 10, 1, 19}, {L"LINK", L'A', 2, 20, 1, 31}, {L"REF", L'A', 2, 8, 1, 53},
};

class GridOptions : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        // The object execution's environment, its desktop recorded.
        ui = std::make_unique<za400UIEnvironmentControl>();
        ui->LoadUserInterfaceSettings(L"KESTRAV400");
        ui->SetHost(L"srv:4400");
        ui->SetUser(L"ROSSI");
        ui->SetDesktop(&desktop);
        xfSetEnvironment(ui.get());
        master.AddObserver(&keys);
        MakeSubfile(kFields);
        Add(Field(L"OPT"), 2041, L"PR", L"40");
        Add(Field(L"REF"), kKeywordReferencedField, L"LINK");
        AddRecords(4);
        for (int b = 0; b < 4; ++b) {
            subfile->GetRow(b)->SetFieldValue(subfile->GetRow(b)->FindField(L"OPT"), L"", false);
        }
    }
    void TearDown() override {
        master.RemoveObserver(&keys);
        GridScreenTest::TearDown();
        ui->SetDesktop(nullptr);
        ui->Shutdown();
        xfSetEnvironment(nullptr);
        ui.reset();
        SpoolGrid::spooled.clear();
    }
    xfFieldModel& Field(const wchar_t* name) { return *subfile->FindColumnField(name); }
    // The grid the form's view makes (with the spool hook recorded, for `spool`).
    xfSubfileControl* Open(bool spool = false) {
        if (spool) {
            xfSetSubfileCreator(&MakeSpoolGrid);
        } else {
            xfRegisterGridControls();
        }
        xfSubfileControl* made = Show();
        if (made != nullptr) {
            QApplication::setActiveWindow(window.get());
            made->setFocus();
        }
        return made;
    }
    [[nodiscard]] Texts Values(const wchar_t* name) const {
        Texts values;
        for (int b = 0; b < subfile->GetRowCount(); ++b) {
            values.push_back(subfile->GetRow(b)->FindField(name)->GetShownText());
        }
        return values;
    }
    [[nodiscard]] std::wstring Changes() const {
        std::wstring codes;
        for (int b = 0; b < subfile->GetRowCount(); ++b) {
            codes += subfile->GetRow(b)->GetChangeCode() == L'C' ? L'C' : L'-';
        }
        return codes;
    }
    void DoubleClickCell(int row, int column) {
        const QRect cell = grid->visualRect(grid->IndexOfCell(row, column));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCoreApplication::processEvents();
    }
    void DoubleClickRowHeading(int row) {
        QHeaderView& headings = *grid->verticalHeader();
        const int section = grid->ViewRowOfGrid(row);
        const QPoint point(headings.width() / 2,
                           headings.sectionViewportPosition(section) + headings.sectionSize(section) / 2);
        QTest::mouseDClick(headings.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QCoreApplication::processEvents();
    }
    // The layout the grid shows now: "name:Wwidth;" of each column in grid order.
    [[nodiscard]] std::wstring Saved() const { return Setting(L"FieldsOrder"); }

    kvtest::RecordingDesktop desktop;
    std::unique_ptr<za400UIEnvironmentControl> ui;
    kvtest::KeyRecorder keys;
};

TEST_F(GridOptions, AnOptionValueReachesEverySelectedRecordItMayGoInto) {
    struct Case {
        const char* what;
        std::wstring optionField;
        std::vector<std::pair<int, int>> selected; // grid cells
        std::vector<int> protectedRecords;
        Texts expected;
        std::wstring changes;
    };
    const Case cases[] = {
        {"three selected rows, one protected",
         L"OPT",
         {{2, 2}, {3, 2}, {4, 2}},
         {1},
         {L"5", L"", L"5", L""},
         L"C-C-"},
        {"a record with several selected cells counts once",
         L"OPT",
         {{5, 2}, {5, 4}, {5, 6}},
         {},
         {L"", L"", L"", L"5"},
         L"---C"},
        {"whatever column is selected, the option cell takes it",
         L"OPT",
         {{3, 6}},
         {},
         {L"", L"5", L"", L""},
         L"-C--"},
        {"no option field named: nothing", L"", {{2, 1}, {3, 1}}, {}, {L"", L"", L"", L""}, L"----"},
        {"an option field the subfile lacks: nothing", L"XOPT", {{2, 1}}, {}, {L"", L"", L"", L""}, L"----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int b = 0; b < subfile->GetRowCount(); ++b) {
            xfSubfileRow& row = *subfile->GetRow(b);
            row.SetFieldValue(row.FindField(L"OPT"), L"", false);
            row.SetChangeCode(L' ');
            row.GetIndicators().SetIndicator(kProtect, false);
        }
        for (const int b : c.protectedRecords) {
            subfile->GetRow(b)->GetIndicators().SetIndicator(kProtect, true);
        }
        ASSERT_NE(Open(), nullptr);
        grid->SetOptionField(c.optionField, {});
        grid->selectionModel()->clearSelection();
        for (const auto& [row, column] : c.selected) {
            grid->selectionModel()->select(grid->IndexOfCell(row, column), QItemSelectionModel::Select);
        }
        // As the options bar sends it: a subfile message carrying the value.
        subfile->UpdateAllObservers(nullptr, xfSubfileTextMessage(xfSubfileTextMessage::kOptionValue, L"5"));
        EXPECT_EQ(Values(L"OPT"), c.expected);
        EXPECT_EQ(Changes(), c.changes);
        // The grid shows the values at once: its cells are the records'.
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(grid->GetCellText(b + 2, 1), c.expected[static_cast<std::size_t>(b)]);
        }
    }
}

TEST_F(GridOptions, ARowHeadingsDoubleClickPutsTheFirstOptionValueThenEnter) {
    struct Case {
        const char* what;
        std::wstring optionField;
        Texts optionValues;
        const wchar_t* valueList; // keyword 2169 of the option field, or none
        bool protect;
        std::wstring expected; // record 2's option afterwards
        bool enter;
    };
    const Case cases[] = {
        {"the subfile's first option value", L"OPT", {L"2", L"5"}, nullptr, false, L"2", true},
        {"protected in the record: nothing", L"OPT", {L"2"}, nullptr, true, L"", false},
        {"no value anywhere: nothing", L"OPT", {}, nullptr, false, L"", false},
        {"no option field: nothing", L"", {L"2"}, nullptr, false, L"", false},
        // Last: the field's value list is built once.
        {"else the field's first listed value", L"OPT", {}, L"4 5", false, L"4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.valueList != nullptr) {
            Field(L"OPT").BuildValueList(c.valueList);
        }
        xfSubfileRow& row = *subfile->GetRow(2);
        row.SetFieldValue(row.FindField(L"OPT"), L"", false);
        row.SetChangeCode(L' ');
        row.GetIndicators().SetIndicator(kProtect, c.protect);
        ASSERT_NE(Open(), nullptr);
        grid->SetOptionField(c.optionField, c.optionValues);
        keys.keys.clear();
        DoubleClickRowHeading(4);
        EXPECT_EQ(row.FindField(L"OPT")->GetShownText(), c.expected);
        EXPECT_EQ(row.GetChangeCode() == L'C', !c.expected.empty());
        EXPECT_EQ(keys.keys, c.enter ? std::vector<int>{kVirtualKeyReturn} : std::vector<int>{});
        EXPECT_EQ(grid->GetClickedRecordNumber(), 3);
    }
}

TEST_F(GridOptions, ACellsDoubleClickRunsItsTextOnlyAsAnObjectReference) {
    struct Case {
        const char* what;
        const wchar_t* displayFile;
        std::wstring link; // record 1's LINK and NOTE (REF shows LINK through keyword 2202)
        int column;
        Texts opened;  // what the desktop was handed
        Texts spooled; // what reached the spool-file hook
        bool handled;  // false: the cell's own double click runs instead
    };
    const Case cases[] = {
        {"an object reference runs", L"CUSTDSPF", L"mailto:a@b.it", 5, {L"mailto:a@b.it"}, {}, true},
        {"keyword 2202: the referenced field's text",
         L"CUSTDSPF",
         L"mailto:c@d.it",
         6,
         {L"mailto:c@d.it"},
         {},
         true},
        {"the print list's CALL shows its spool file", L"KVPRTD", L"CALL A\\B", 5, {}, {L"CALL A/B|1"}, true},
        {"another text of the print list is an object",
         L"KVPRTD",
         L"mailto:e@f.it",
         5,
         {L"mailto:e@f.it"},
         {},
         true},
        // Elsewhere a CALL is no command: the object execution finds no object in it and nothing runs.
        {"CALL outside the print list", L"CUSTDSPF", L"CALL A\\B", 5, {}, {}, true},
        {"a shell line is no object either", L"CUSTDSPF", L"x; rm -rf /tmp/kv", 5, {}, {}, true},
        {"an empty cell is left to the grid's own double click", L"CUSTDSPF", L"", 4, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        master.GetHeader().displayFileName = c.displayFile;
        xfSubfileRow& row = *subfile->GetRow(1);
        row.SetFieldValue(row.FindField(L"LINK"), c.link, false);
        row.SetFieldValue(row.FindField(L"NOTE"), c.link, false);
        desktop.files.clear();
        desktop.opened.clear();
        SpoolGrid::spooled.clear();
        ASSERT_NE(Open(true), nullptr);
        grid->SetCurrentCell(3, c.column);
        DoubleClickCell(3, c.column);
        EXPECT_EQ(desktop.files, c.opened);
        EXPECT_TRUE(desktop.opened.empty());
        EXPECT_EQ(SpoolGrid::spooled, c.spooled);
        EXPECT_EQ(grid->OnDblClkCell(3, c.column) != 0, c.handled);
        EXPECT_EQ(grid->GetClickedRecordNumber(), 2);
        EXPECT_NE(row.GetChangeCode(), L'C') << "nothing stored";
    }
}

TEST_F(GridOptions, AColumnMoveIsRefusedWhereForbiddenElseSavedWithEachColumnsWidth) {
    // XCODE's entry comes first: CODE's width is read from its own entry only.
    const std::wstring saved = L"OPT:W3;XCODE:W9;CODE:W4;NOTE:W12;LINK:W20;REF:W8;";
    struct Case {
        const char* what;
        int kvcscol;
        Texts locked;
        int first, last, destination;
        int result;
        std::wstring after;
    };
    const std::wstring unchanged = saved;
    const Case cases[] = {
        {"moves off for the session", 0, {}, 4, 4, 1, 0, unchanged},
        {"into the locked columns", 1, {L"OPT", L"XCODE"}, 4, 4, 2, 0, unchanged},
        {"a locked column moved", 1, {L"OPT", L"XCODE"}, 2, 2, 5, 0, unchanged},
        {"a block holding a locked column", 1, {L"OPT"}, 1, 2, 5, 0, unchanged},
        {"past the locked columns",
         1,
         {L"OPT", L"XCODE"},
         4,
         4,
         3,
         1,
         L"OPT:W3;XCODE:W9;NOTE:W12;CODE:W4;LINK:W20;REF:W8;"},
        {"a free move to the front", 1, {}, 6, 6, 1, 1, L"REF:W8;OPT:W3;XCODE:W9;CODE:W4;NOTE:W12;LINK:W20;"},
        {"a block to the end", 1, {}, 1, 2, 7, 1, L"CODE:W4;NOTE:W12;LINK:W20;REF:W8;OPT:W3;XCODE:W9;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->GetSessionConfig().KVCSCOL = c.kvcscol;
        Store(L"FieldsOrder", saved);
        ASSERT_NE(Open(), nullptr);
        ASSERT_EQ(Saved(), saved);
        grid->SetLockedColumns(c.locked);
        EXPECT_EQ(grid->OnMoveColumns(c.first, c.last, c.destination, 0), c.result);
        EXPECT_EQ(Saved(), c.after);
        // The grid shows the columns in the saved order, its order map empty again.
        EXPECT_TRUE(grid->GetOrderMaps().GetColumnMap().empty());
        std::wstring order;
        for (int column = 1; column <= grid->GetGridColumnCount(); ++column) {
            const xfFieldModel* field = grid->GetColumnFieldAt(grid->GetCellFieldIndex(2, column));
            order += (field != nullptr ? field->GetName() : L"?") + L";";
        }
        std::wstring names;
        for (std::size_t at = 0; at < c.after.size();) {
            const std::size_t colon = c.after.find(L':', at);
            names += c.after.substr(at, colon - at) + L";";
            at = c.after.find(L';', colon) + 1;
        }
        EXPECT_EQ(order, names);
    }
}

// Through the form's own grid: a heading dragged onto another, a row heading and a cell double-clicked.
TEST_F(GridOptions, TheFormsGridMovesDraggedHeadingsAndAnswersDoubleClicks) {
    Store(L"FieldsOrder", L"OPT:W3;XCODE:W9;CODE:W4;NOTE:W12;LINK:W20;REF:W8;");
    subfile->GetRow(0)->SetFieldValue(subfile->GetRow(0)->FindField(L"LINK"), L"mailto:rossi@example.it",
                                      false);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(dynamic_cast<xfSubfileControlEx*>(grid), nullptr);
    grid->SetOptionField(L"OPT", {L"5"});

    // NOTE's heading dragged onto CODE's left edge.
    QHeaderView& heading = *grid->horizontalHeader();
    ASSERT_TRUE(heading.sectionsMovable());
    const auto point = [&heading](int column, bool leftEdge) {
        const int section = column - 1;
        return QPoint(heading.sectionViewportPosition(section) +
                          (leftEdge ? 2 : heading.sectionSize(section) / 2),
                      heading.height() / 2);
    };
    const QPoint start = point(4, false);
    const QPoint end = point(3, true);
    QTest::mousePress(heading.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(heading.viewport(), (start + end) / 2);
    QTest::mouseMove(heading.viewport(), end);
    QTest::mouseRelease(heading.viewport(), Qt::LeftButton, {}, end);
    QCoreApplication::processEvents();
    EXPECT_EQ(Saved(), L"OPT:W3;XCODE:W9;NOTE:W12;CODE:W4;LINK:W20;REF:W8;");
    EXPECT_EQ(grid->GetCellText(2, 3), L"NOTE1");

    // The second record's row heading: "5" into its option, then Enter.
    DoubleClickRowHeading(3);
    EXPECT_EQ(Values(L"OPT"), (Texts{L"", L"5", L"", L""}));
    EXPECT_EQ(subfile->GetRow(1)->GetChangeCode(), L'C');
    EXPECT_EQ(keys.keys, std::vector<int>{kVirtualKeyReturn});

    // The first record's object reference goes to the desktop through the object execution.
    DoubleClickCell(2, 5);
    EXPECT_EQ(desktop.files, Texts{L"mailto:rossi@example.it"});
    EXPECT_EQ(grid->GetClickedRecordNumber(), 1);
    EXPECT_EQ(grid->GetClickedTopRecordNumber(), 1);

    // Moves off for the session: the headings no longer move.
    ui->GetSessionConfig().KVCSCOL = 0;
    grid->DoDataExchange(0);
    EXPECT_FALSE(heading.sectionsMovable());
}

// Released on a heading's right half the dragged column goes after that heading, on its left half before
// it, whichever way it was dragged.
TEST_F(GridOptions, ADraggedHeadingGoesAfterTheRightHalfItIsReleasedOnAndBeforeTheLeftHalf) {
    struct Case {
        const char* what;
        int from;
        int onto;
        double at; // where along the heading released on, 0 left edge, 1 right edge
        const wchar_t* saved;
    };
    const Case cases[] = {
        {"to the left, on the left half", 4, 3, 0.25, L"OPT:W3;XCODE:W9;NOTE:W12;CODE:W4;LINK:W20;REF:W8;"},
        {"to the left, on the right half", 5, 3, 0.75, L"OPT:W3;XCODE:W9;CODE:W4;LINK:W20;NOTE:W12;REF:W8;"},
        {"to the right, on the left half", 2, 5, 0.25, L"OPT:W3;CODE:W4;NOTE:W12;XCODE:W9;LINK:W20;REF:W8;"},
        {"to the right, on the right half", 2, 5, 0.75, L"OPT:W3;CODE:W4;NOTE:W12;LINK:W20;XCODE:W9;REF:W8;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store(L"FieldsOrder", L"OPT:W3;XCODE:W9;CODE:W4;NOTE:W12;LINK:W20;REF:W8;");
        ASSERT_NE(Open(), nullptr);
        QHeaderView& heading = *grid->horizontalHeader();
        ASSERT_TRUE(heading.sectionsMovable());
        const auto point = [&heading](int column, double at) {
            const int section = column - 1;
            return QPoint(heading.sectionViewportPosition(section) + static_cast<int>(heading.sectionSize(section) * at),
                          heading.height() / 2);
        };
        const QPoint start = point(c.from, 0.5);
        const QPoint end = point(c.onto, c.at);
        QTest::mousePress(heading.viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(heading.viewport(), (start + end) / 2);
        QTest::mouseMove(heading.viewport(), end);
        QTest::mouseRelease(heading.viewport(), Qt::LeftButton, {}, end);
        QCoreApplication::processEvents();
        EXPECT_EQ(Saved(), c.saved);
    }
}

// Without an option field named for the grid, the subfile's code field (keyword 2177) is the option field
// of the row heading's double click and of the options bar alike; its first code is the double click's.
TEST_F(GridOptions, TheCodeFieldServesTheDoubleClickAndTheOptionsBar) {
    Add(Field(L"OPT"), kKeywordCodeList, L"2:Modifica;5:Visualizza;");
    subfile->ReadCodeList(Field(L"OPT"));
    ASSERT_NE(Open(), nullptr);
    keys.keys.clear();
    DoubleClickRowHeading(3);
    EXPECT_EQ(Values(L"OPT"), (Texts{L"", L"2", L"", L""}));
    EXPECT_EQ(keys.keys, std::vector<int>{kVirtualKeyReturn});
    grid->selectionModel()->clearSelection();
    grid->selectionModel()->select(grid->IndexOfCell(5, 2), QItemSelectionModel::Select);
    subfile->UpdateAllObservers(nullptr, xfSubfileTextMessage(xfSubfileTextMessage::kOptionValue, L"5"));
    EXPECT_EQ(Values(L"OPT"), (Texts{L"", L"2", L"", L"5"}));
}

} // namespace
