// The extended combo cell of the subfile grid: a space or a click opens the list of the record's rows,
// other characters are dropped, Up and Down and a click beside the arrow step a cell of one choice, the
// list sits over the cell and is sized by its rows, a full field takes no more choices, closing stores into
// the record (and presses Enter when the field asks), a protected record does nothing, and the closed cell
// draws its choice and an arrow that is orange while something is chosen.
#include "kvGridScreen.h"
#include "xfExtendedComboBox.h"
#include "xfFieldParentView.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfSubfileExtComboControl.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

using kvtest::Add;
using kvtest::GridField;

// The rows another field lists: codes AA, BB, CC ... with their texts.
std::wstring Rows(int count) {
    // Each entry has the form ":AA:Voce 1;", so Rows(2) gives ":AA:Voce 1;:BB:Voce 2;". The letter
    // wraps after 26 entries, so a count above 26 would repeat codes; the largest list built here
    // has 25.
    std::wstring rows;
    for (int i = 0; i < count; ++i) {
        const wchar_t letter = static_cast<wchar_t>(L'A' + i % 26);
        rows += L":" + std::wstring(2, letter) + L":Voce " + std::to_wstring(i + 1) + L";";
    }
    return rows;
}

// Compared exactly with grabbed pixels, so it must stay the same colour the cell painting uses.
const QColor kOrange(0xFF, 0x80, 0x00);

// Fixture for a grid with one extended combo column. A test calls Build first, which sets the grid
// and `column` that the other helpers rely on, then Key or Click to act on a cell. ClickListRow
// and CloseList need a list that is already open. Build may be called again within one test, and
// each call makes a new subfile.
class ExtComboCell : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        master.AddObserver(&enters);
    }
    // The recorder comes off before the base class tears down, the reverse of SetUp, so the
    // observer is never left registered beyond the fixture's own life.
    void TearDown() override {
        master.RemoveObserver(&enters);
        GridScreenTest::TearDown();
    }

    // The defaults describe a cell of one choice. The tests that need several choices use the same
    // options without "S:S".
    struct Setup {
        const wchar_t* options = L"S:S L:2 V:T F:LIST";
        int rows = 3;
        std::wstring value = L"AA";
        bool autoEnter = false;
        // Record 1 (grid row 3) has indicator 40 on and PR under 40.
        bool protectSecond = false;
        // With the two-character codes of Rows, 6 leaves room for three choices.
        int length = 6;
    };
    // KEY (output), PICK (the extended combo, input length `length`), LIST (the rows, hidden); three
    // records, each PICK holding `value`.
    void Build(const Setup& setup) {
        // The order given here fixes the field indexes used below: KEY is 0, PICK 1 and LIST 2.
        MakeSubfile(
            {{L"KEY", L'A', 2, 6, 1, 2}, {L"PICK", L'A', 53, 6, 1, 10}, {L"LIST", L'A', 2, 1, 1, 20}});
        // Length, options and keywords go on the column's field before AddRecords, because the
        // records are copied from it.
        xfFieldModel& pick = *subfile->FindColumnField(L"PICK");
        pick.SetLength(setup.length);
        Add(pick, kKeywordExtendedComboOptions, setup.options);
        if (setup.autoEnter) {
            Add(pick, 2022, L"ER");
        }
        if (setup.protectSecond) {
            Add(pick, 2041, L"PR", L"40");
        }
        // LIST isn't shown as a column, but each record still carries its own value, which is
        // where the combo's rows come from.
        subfile->FindColumnField(L"LIST")->SetHiddenFlag(true);
        AddRecords(3);
        for (int r = 0; r < 3; ++r) {
            xfSubfileRow* row = subfile->GetRow(r);
            row->SetFieldValue(row->GetField(1), setup.value, false);
            row->SetFieldValue(row->GetField(2), Rows(setup.rows), false);
        }
        // Indicators belong to a record, so PR under 40 protects record 1 alone and its neighbours
        // stay open to input.
        if (setup.protectSecond) {
            subfile->GetRow(1)->GetIndicators().SetIndicator(40, true);
        }
        grid = Show();
        ASSERT_NE(grid, nullptr);
        QApplication::setActiveWindow(window.get());
        grid->setFocus();
        column = grid->GetFieldColumn(1);
        ASSERT_GE(column, 1);
    }
    // Returns the record's PICK without trailing blanks, so that a padded field compares equal to
    // its codes: "AABB  " gives "AABB", and a field of blanks only gives an empty string.
    [[nodiscard]] std::wstring Value(int record) const {
        std::wstring value = subfile->GetRow(record)->GetField(1)->GetShownText();
        value.erase(value.find_last_not_of(L' ') == std::wstring::npos ? 0
                                                                       : value.find_last_not_of(L' ') + 1);
        return value;
    }
    [[nodiscard]] QRect CellRect(int row) const { return grid->visualRect(grid->IndexOfCell(row, column)); }
    // `x` is a viewport coordinate, not an offset in the cell, so callers add the cell's left edge
    // themselves. The height is the middle of the row.
    void Click(int row, int x) {
        const QRect cell = CellRect(row);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, cell.center().y()));
        QCoreApplication::processEvents();
    }
    // A non-zero `typed` is sent as a character and `key` is then ignored. The cell is made
    // current first, so the key acts on that record wherever the cursor was before.
    void Key(int row, Qt::Key key, char typed = 0) {
        grid->SetCurrentCell(row, column);
        if (typed != 0) {
            QTest::keyClick(grid, typed);
        } else {
            QTest::keyClick(grid, key);
        }
        QCoreApplication::processEvents();
    }
    // Null when the grid has no combo control yet and also when the control has no list window, so
    // the tests can use it as "is the list open".
    [[nodiscard]] xfExtendedComboBox* OpenList() const {
        const auto* control = grid->findChild<xfSubfileExtComboControl*>(QStringLiteral("kvExtComboControl"));
        return control != nullptr ? control->GetListWindow() : nullptr;
    }
    // Escape closes the list but keeps the choices: the tests read the stored value after this
    // call. The repeated passes let events posted while closing, and those posted by their
    // handlers in turn, run before anything is checked.
    void CloseList() {
        xfExtendedComboBox* list = OpenList();
        ASSERT_NE(list, nullptr);
        QTest::keyClick(list->GetList(), Qt::Key_Escape);
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // Clicks one row of the open list, counted from 0. In a list of several choices it stays open
    // afterwards, so calls can follow one another.
    void ClickListRow(int row) {
        xfExtendedComboBox* list = OpenList();
        ASSERT_NE(list, nullptr);
        QListView* view = list->GetList();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    // The cell's pixel at (x, y) of the cell as the grid shows it.
    [[nodiscard]] QColor Pixel(int row, int dx, int dy) const {
        // The whole viewport is rendered anew on each call, so the colour reflects the grid's
        // current painting. The offsets are used directly as image pixels, which holds at a device
        // pixel ratio of 1.
        const QRect cell = CellRect(row);
        const QImage shot = grid->viewport()->grab().toImage();
        return shot.pixelColor(cell.left() + dx, cell.top() + dy);
    }

    kvtest::KeyRecorder enters;
    // Must stay declared before scopedBoxes, which is built from it: members are constructed in
    // the order of declaration and destroyed in reverse.
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
    int column = -1;
};

// Each case builds a fresh grid, performs one act on one cell, then checks the stored value,
// whether the list opened and where the cursor ended.
TEST_F(ExtComboCell, KeysAndClicksAsOneTable) {
    enum class Act { Space, Letter, Down, Up, ClickArrow, ClickText };
    struct Case {
        const char* what;
        Setup setup;
        Act act;
        int row;
        std::wstring value; // the record's value afterwards
        bool opens;
        // The key is the grid's own: the cursor goes on to the next record.
        bool moves = false;
    };
    const Setup single;
    Setup multi;
    multi.options = L"L:2 V:T F:LIST";
    multi.value = L"AA";
    Setup protectedRow = single;
    protectedRow.protectSecond = true;
    // CC is the last of the three default rows, so Down from it has to wrap to AA.
    Setup lastChosen = single;
    lastChosen.value = L"CC";
    const std::vector<Case> cases = {
        {"a space opens the list", single, Act::Space, 2, L"AA", true},
        {"another character is dropped", single, Act::Letter, 2, L"AA", false},
        {"Down steps to the next row", single, Act::Down, 2, L"BB", false},
        {"Down past the last row wraps to the first", lastChosen, Act::Down, 2, L"AA", false},
        {"Up on the first row wraps to the last", single, Act::Up, 2, L"CC", false},
        {"a click in the arrow's strip opens", single, Act::ClickArrow, 2, L"AA", true},
        {"a click on the text steps", single, Act::ClickText, 2, L"BB", false},
        {"a click on the text of several choices opens", multi, Act::ClickText, 2, L"AA", true},
        {"Down does not step several choices: it moves on", multi, Act::Down, 2, L"AA", false, true},
        {"a protected record does not open on a space", protectedRow, Act::Space, 3, L"AA", false},
        {"a protected record does not open on the arrow", protectedRow, Act::ClickArrow, 3, L"AA", false},
        {"a protected record does not step on a click", protectedRow, Act::ClickText, 3, L"AA", false},
        {"a protected record does not step on Down", protectedRow, Act::Down, 3, L"AA", false},
        {"the record beside a protected one still steps", protectedRow, Act::Down, 2, L"BB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.setup);
        // Measured after Build, since the rectangle belongs to the grid just shown.
        const QRect cell = CellRect(c.row);
        switch (c.act) {
        case Act::Space:
            Key(c.row, Qt::Key_Space, ' ');
            break;
        case Act::Letter:
            Key(c.row, Qt::Key_A, 'a');
            break;
        case Act::Down:
            Key(c.row, Qt::Key_Down);
            break;
        case Act::Up:
            Key(c.row, Qt::Key_Up);
            break;
        case Act::ClickArrow:
            // Five pixels in from the right edge falls in the arrow's strip, while ten from the
            // left, used for ClickText, falls on the text.
            Click(c.row, cell.left() + cell.width() - 5);
            break;
        case Act::ClickText:
            Click(c.row, cell.left() + 10);
            break;
        }
        // Grid row 2 shows record 0, so row 3 is record 1, the one Build can protect.
        const int record = c.row - 2;
        EXPECT_EQ(Value(record), c.value);
        EXPECT_EQ(OpenList() != nullptr, c.opens);
        EXPECT_EQ(grid->GetCurrentCell(), std::make_pair(c.moves ? c.row + 1 : c.row, column));
        // Every setup except lastChosen starts at AA, so another value here means that the act
        // stepped the cell, which must also mark the record as changed.
        if (c.value != L"AA") {
            EXPECT_EQ(subfile->GetRow(record)->GetChangeCode(), L'C');
        }
        if (c.act == Act::Letter) {
            EXPECT_EQ(grid->viewport()->findChildren<QWidget*>(QStringLiteral("kvExtComboEditor")).size(), 0)
                << "no editor opened either";
        }
        // The list is closed before the next case builds a new subfile and grid beneath it.
        if (OpenList() != nullptr) {
            CloseList();
        }
    }
}

TEST_F(ExtComboCell, TheListSitsOverTheCellSizedByItsRows) {
    struct Case {
        int entries;
        int shown;
        bool scrolls;
    };
    // Three entries are all visible, while 25 are cut to ten visible rows and need the scroll bar.
    for (const Case& c : {Case{3, 3, false}, Case{25, 10, true}}) {
        SCOPED_TRACE(c.entries);
        Setup setup;
        setup.options = L"L:2 V:T F:LIST";
        setup.rows = c.entries;
        Build(setup);
        const QRect cell = CellRect(2);
        Click(2, cell.left() + cell.width() - 3);
        xfExtendedComboBox* list = OpenList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());
        QListView* rows = list->GetList();
        EXPECT_EQ(list->GetCount(), c.entries);
        EXPECT_EQ(rows->viewport()->height() / list->RowHeight(), c.shown);
        EXPECT_EQ(rows->verticalScrollBar()->isVisible(), c.scrolls);

        // Placed at the cell's left edge, 2 pixels above it; the widest row + 62 wide, (rows + 1) cells high.
        const QPoint corner = grid->viewport()->mapToGlobal(cell.topLeft());
        EXPECT_EQ(list->geometry().left(), corner.x());
        EXPECT_EQ(list->geometry().top(), corner.y() - 2);
        const QFontMetrics metrics(list->font());
        // The width is taken over all entries, including those scrolled out of view: with 25
        // entries, rows past the tenth count too.
        int widest = 0;
        for (int row = 0; row < list->GetCount(); ++row) {
            widest =
                std::max(widest, metrics.horizontalAdvance(rows->model()->index(row, 0).data().toString()));
        }
        EXPECT_EQ(list->width(), widest + 62);
        // The height follows the visible rows, not the entries: 4 cell heights for 3 entries, 11
        // for 25.
        EXPECT_EQ(list->height(), cell.height() * (c.shown + 1));

        // One row is checked first so that the picture shows a choice. The list is a window of its
        // own and missing from the form's grab, so it is painted over it at its mapped position.
        if (c.entries == 3) {
            ClickListRow(1);
            // The form with its open list, as the user sees it.
            QPixmap shot = window->grab();
            QPainter painter(&shot);
            painter.drawPixmap(window->mapFromGlobal(list->geometry().topLeft()), list->grab());
            painter.end();
            EXPECT_TRUE(shot.save(kvtest::ScreenshotPath("grid-extcombo-open.png")));
        }
        CloseList();
        EXPECT_EQ(OpenList(), nullptr);
    }
}

TEST_F(ExtComboCell, AFullFieldTakesNoMoreChoices) {
    // Length 6 and two characters a choice: three choices at most.
    Setup setup;
    setup.options = L"L:2 V:T F:LIST";
    setup.rows = 5;
    setup.value = L"";
    Build(setup);
    const QRect cell = CellRect(2);
    // The click lands on the text, which opens the list because the field takes several choices.
    Click(2, cell.left() + 5);
    ASSERT_NE(OpenList(), nullptr);
    // Rows 0 to 2 fill the field with 3 x 2 = 6 characters, so the click on row 3 is the one to be
    // refused.
    for (int row = 0; row < 4; ++row) {
        ClickListRow(row);
    }
    xfExtendedComboBox* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemChecked(3), 0) << "the fourth choice is refused";
    // Exactly one message: the three accepted choices showed none.
    ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{57488});
    CloseList();
    EXPECT_EQ(Value(0), L"AABBCC");

    // A value holding more than the field allows (as the host may send it) refuses any further choice too.
    auto& control = xfGridExtComboControl(*grid);
    // Init points the control at the cell and Rebuild loads its rows, both needed before entries
    // can be selected directly.
    control.Init(2, column);
    ASSERT_TRUE(control.Rebuild());
    // Selecting through the control isn't refused as a click is, so four entries, 8 characters for
    // a length of 6, can be set to imitate an overfull value.
    for (int entry = 0; entry < 4; ++entry) {
        control.SetItemSelected(entry, 1);
    }
    EXPECT_EQ(control.CanSelectMore(), 0);
    control.SetItemSelected(3, 0);
    EXPECT_EQ(control.CanSelectMore(), 0) << "exactly three";
    // Two choices use 4 of the 6 characters, which leaves room for one more.
    control.SetItemSelected(2, 0);
    EXPECT_EQ(control.CanSelectMore(), 1);
}

TEST_F(ExtComboCell, ClosingStoresIntoTheRecordAndPressesEnterWhenAsked) {
    for (const bool autoEnter : {false, true}) {
        SCOPED_TRACE(autoEnter ? "with ER" : "without ER");
        Setup setup;
        setup.options = L"L:2 V:T F:LIST";
        setup.value = L"";
        setup.autoEnter = autoEnter;
        Build(setup);
        // Both passes share one fixture, so keys recorded earlier are dropped before counting.
        enters.keys.clear();
        xfFieldModel& template_ = *subfile->FindColumnField(L"PICK");
        const std::wstring templateValue = template_.GetShownText();
        Key(3, Qt::Key_Space, ' ');
        ClickListRow(0);
        ClickListRow(2);
        EXPECT_TRUE(enters.keys.empty()) << "no Enter while the list is open";
        CloseList();
        EXPECT_EQ(Value(1), L"AACC");
        EXPECT_EQ(subfile->GetRow(1)->GetChangeCode(), L'C');
        EXPECT_TRUE(subfile->GetRow(1)->GetField(1)->IsChanged());
        EXPECT_NE(subfile->GetRow(0)->GetChangeCode(), L'C') << "the other records stay as they were";
        // With ER exactly one Enter is expected for the whole list, not one per choice.
        EXPECT_EQ(enters.keys, autoEnter ? std::vector<int>{kVirtualKeyReturn} : std::vector<int>{});
        EXPECT_EQ(grid->GetCurrentCell(), std::make_pair(3, column));
        // The column's field, which new records are copied from, is untouched: the next rows come clean.
        EXPECT_EQ(template_.GetShownText(), templateValue);
        EXPECT_FALSE(template_.IsChanged());
        // Created after the choice was stored, so a value or change mark that leaked into the
        // column's field would show up in this record.
        xfSubfileRow* next = subfile->NewRow(4);
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(next->GetField(1)->IsChanged());
        EXPECT_NE(next->GetChangeCode(), L'C');
        // The closed cell shows the chosen rows' texts.
        xfExtComboCellState state;
        ASSERT_TRUE(state.Load(*grid, 3, column));
        EXPECT_EQ(state.GetDisplayText(), L"Voce 1;Voce 3;");
    }
}

TEST_F(ExtComboCell, TheClosedCellDrawsItsChoiceAndArrow) {
    Setup setup;
    setup.options = L"L:2 V:T F:LIST";
    setup.value = L"BB";
    Build(setup);
    // Row 2 keeps BB and row 3 is emptied, giving one cell with a choice and one without in the
    // same picture. The value is set directly in the record, so a repaint is requested before the
    // pixels are read.
    subfile->GetRow(1)->SetFieldValue(subfile->GetRow(1)->GetField(1), L"", false);
    grid->viewport()->update();
    QCoreApplication::processEvents();
    const QRect cell = CellRect(2);
    const int right = cell.width();
    const int middle = cell.height() / 2;
    // The arrow through the grid's own painting: orange with a choice, black without.
    EXPECT_EQ(Pixel(2, right - 8, middle), kOrange);
    EXPECT_EQ(Pixel(2, right - 10, middle - 1), kOrange);
    EXPECT_EQ(Pixel(3, right - 8, middle), QColor(Qt::black));
    EXPECT_EQ(Pixel(3, right - 8, middle + 1), QColor(Qt::black));

    // The text only when it fits the cell less 16 pixels.
    QFont font = grid->font();
    const QString text = QStringLiteral("Voce 1;Voce 2;");
    const int width = QFontMetrics(font).horizontalAdvance(text);
    struct Case {
        int cellWidth;
        bool drawn;
    };
    // The limit from both sides: the text's width plus 16 just fits, and one pixel less drops the
    // text altogether.
    for (const Case& c : {Case{width + 16, true}, Case{width + 15, false}, Case{width + 40, true}}) {
        SCOPED_TRACE(c.cellWidth);
        // White ground, blue text and a black arrow keep the three apart when pixels are examined.
        QImage image(c.cellWidth, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        xfDrawExtComboFace(painter, QRect(0, 0, c.cellWidth, 20), text, false, QColor(Qt::blue));
        painter.end();
        bool blue = false;
        for (int y = 0; y < image.height() && !blue; ++y) {
            // The scan stops 12 pixels before the right edge, leaving out most of the arrow's
            // strip, and ends at the first blue pixel.
            for (int x = 0; x < c.cellWidth - 12 && !blue; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The thresholds accept the blended edges of smoothed glyphs. White fails on its
                // red of 255 and black on its blue of 0.
                blue = pixel.blue() > 128 && pixel.red() < 128;
            }
        }
        EXPECT_EQ(blue, c.drawn);
        EXPECT_EQ(image.pixelColor(c.cellWidth - 8, 10), QColor(Qt::black))
            << "the arrow is drawn either way";
    }
}

} // namespace
