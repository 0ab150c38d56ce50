// What the subfile grid draws over its cells, drawn into an image: the lines of the two-level headings,
// the heading corner's icon, the marks of a heading's field, the end and more marks below the records and
// the input mark of the cells that take input. And the grid with every mark on, as a person sees it.
#include "FieldCommands.h"
#include "WDFFile.h"
#include "kvGridScreen.h"
#include "xfFieldServices.h"
#include "xfGridIcons.h"
#include "xfHostEnvironmentLink.h"
#include "xfSubfileRow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include "kvScreenshot.h"

namespace {

using kvtest::Add;
using kvtest::GridField;

// The catalogue offers commands ("1"), attachment commands ("5") and help topics ("3") to every field, as
// each case asks.
class Catalogue final : public xfCommandCatalogue {
public:
    bool AnyCommand(std::wstring_view category,
                    const std::function<bool(const xfCommandRule&)>& /*visit*/) const override {
        return (commands && category == L"1") || (links && category == L"5") || (help && category == L"3");
    }
    [[nodiscard]] bool HasCommandKey(std::wstring_view /*key*/) const override { return true; }
    bool commands = false;
    bool links = false;
    bool help = false;
};

// OPT (input), CODE (output), NET and GROSS (numeric input under one group heading "Importi").
const std::vector<GridField> kFields = {
    {L"OPT", L'A', 1, 2, 1, 2},
    {L"CODE", L'A', 2, 8, 1, 6},
    {L"NET", L'N', 1, 9, 1, 16},
    {L"GROSS", L'N', 1, 9, 1, 27},
};

constexpr QRgb kWhite = 0xFFFFFFFFu;
const QRect kCell(0, 0, 40, 20);

class GridDrawing : public kvtest::GridScreenTest {
protected:
    void SetUp() override {
        GridScreenTest::SetUp();
        MakeSubfile(kFields);
        for (const GridField& f : kFields) {
            Field(f.name.c_str()).SetLength(f.width);
        }
        Add(Field(L"NET"), 2176, L"Importi//Netto");
        Add(Field(L"GROSS"), 2176, L"Importi//Lordo");
        Add(Field(L"OPT"), 2041, L"PR", L"40");
        AddRecords(3);
        // The host link installs its own catalogue when it is first made: made first, then replaced.
        (void)xfGetHostLink();
        xfSetCommandCatalogue(&catalogue);
        ASSERT_NE(Show(), nullptr);
    }
    void TearDown() override {
        xfSetCommandCatalogue(nullptr);
        GridScreenTest::TearDown();
    }
    xfFieldModel& Field(const wchar_t* name) { return *subfile->FindColumnField(name); }
    // The subfile's group fields ("A;B;"), as the host's keyword gives them.
    void GroupBy(const wchar_t* names) {
        auto entry = std::make_unique<xfAttribute>(kKeywordGroupFields, names);
        entry->value = names;
        subfile->AddAttribute(std::move(entry));
    }
    [[nodiscard]] int Col(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return grid->GetFieldColumn(i);
            }
        }
        return -1;
    }
    void RefreshCommandFlags() {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            grid->GetColumnFieldAt(i)->UpdateCommonActionFlags();
        }
    }
    // What OnDrawItem adds to a white cell.
    QImage Draw(int row, int column) {
        QImage image(kCell.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        grid->OnDrawItem(painter, row, column, kCell);
        return image;
    }
    static int Painted(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += image.pixel(x, y) != kWhite ? 1 : 0;
            }
        }
        return n;
    }
    static bool Has(const QImage& image, QRgb colour) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
    static QRgb GrayText() {
        return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text).rgb();
    }
    // The corner's paperclip: an icon container of the host's resources, already in the resource folder.
    void InstallPaperclip() {
        const std::filesystem::path res = xfToPath(env.GetResDirectory());
        std::filesystem::create_directories(res);
        WDFFile container;
        ASSERT_TRUE(container.Open(res / "PAPERCLIP.WDF", WDFFile::modeCreate | WDFFile::modeWrite));
        ASSERT_EQ(container.CreateFrom(std::filesystem::path(KV_TEST_DATA_DIR) / "view/data/good.ico"), 1);
        ASSERT_TRUE(container.Close());
    }

    Catalogue catalogue;
};

TEST_F(GridDrawing, InputMarkOnlyOnTheInputCellsOfRecords) {
    const QRgb grey = GrayText();
    const struct Case {
        const char* name;
        const wchar_t* field;
        int record;
        std::function<void()> setup;
        bool marked;
    } cases[] = {
        {"an input cell", L"OPT", 0, nullptr, true},
        {"a numeric input cell", L"NET", 2, nullptr, true},
        {"an output cell", L"CODE", 0, nullptr, false},
        {"KVENINP off", L"OPT", 0, [this] { env.GetSessionConfig().KVENINP = 0; }, false},
        {"PR in force", L"OPT", 1, [this] { subfile->GetRow(1)->GetIndicators().SetIndicator(40, true); }, false},
        {"a summary row", L"NET", 2, [this] { subfile->GetRow(2)->SetGenerated(1); }, false},
        {"beyond the fixed columns", L"NET", 0, [this] { grid->SetFixedColumnCount(Col(L"NET") - 1); }, true},
        {"a fixed column", L"NET", 0, [this] { grid->SetFixedColumnCount(Col(L"NET")); }, false},
        {"a fixed column grouped on one level", L"NET", 0,
         [this] {
             grid->SetFixedColumnCount(Col(L"NET"));
             GroupBy(L"CODE;");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.GetSessionConfig().KVENINP = 1;
        if (c.setup) {
            c.setup();
        }
        const QImage image = Draw(c.record + 2, Col(c.field));
        // A 4-pixel line at the bottom left.
        EXPECT_EQ(image.pixel(1, kCell.bottom() - 2) == grey && image.pixel(4, kCell.bottom() - 2) == grey,
                  c.marked);
        EXPECT_EQ(Painted(image), c.marked ? 4 : 0);
        subfile->GetRow(1)->GetIndicators().SetIndicator(40, false);
        subfile->GetRow(2)->SetGenerated(0);
        grid->SetFixedColumnCount(0);
        GroupBy(L"");
    }
}

TEST_F(GridDrawing, HeadingsShowTheMarksOfTheirFieldAndTheLinesOfTheirGroup) {
    ASSERT_FALSE(grid->GetGroupHeadings().empty());
    const QRgb red = qRgb(255, 0, 0);
    const QRgb green = qRgb(71, 139, 83);
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb orange = qRgb(255, 156, 23);
    // Nothing to mark: no marks.
    EXPECT_EQ(Painted(Draw(0, Col(L"CODE"))), 0);

    catalogue.commands = true;
    catalogue.links = true;
    catalogue.help = true;
    RefreshCommandFlags();
    Add(Field(L"CODE"), kKeywordPutRule, L"*put:X");
    // A column of its own: its marks over both heading rows (row 0).
    const QImage own = Draw(0, Col(L"CODE"));
    EXPECT_TRUE(Has(own, red));
    EXPECT_TRUE(Has(own, green));
    EXPECT_TRUE(Has(own, blue));
    EXPECT_TRUE(Has(own, orange));
    EXPECT_EQ(own.pixel(kCell.right() - 3, kCell.top()), red) << "the commands mark 3 off the right";
    EXPECT_EQ(Painted(Draw(1, Col(L"CODE"))), 0) << "row 1 of a column of its own is covered";

    // A grouped column: its marks in its own row below the group's, the group's lines in grey.
    const QImage groupTop = Draw(0, Col(L"NET"));
    EXPECT_FALSE(Has(groupTop, red));
    EXPECT_EQ(groupTop.pixel(5, kCell.bottom()), GrayText()) << "the line under the group's key";
    EXPECT_TRUE(Has(Draw(1, Col(L"NET")), red));
    // The group's other column: a line one pixel left of its cell (outside the image), no line under it.
    const QImage second = Draw(1, Col(L"GROSS"));
    EXPECT_NE(second.pixel(5, kCell.bottom()), GrayText());
    EXPECT_TRUE(Has(second, red));
}

TEST_F(GridDrawing, CornerShowsThePaperclipWhenCheckedAndTheExportMarkWhileSelecting) {
    InstallPaperclip();
    const QRgb excelGreen = qRgb(0x1D, 0x6F, 0x42);
    const struct Case {
        const char* name;
        bool checked;
        bool selecting;
        int exportMarks;
        const char* shows; // "none", "export" or "paperclip"
    } cases[] = {
        {"both flags clear", false, false, 1, "none"},
        {"selecting", false, true, 1, "export"},
        {"selecting without KVENEXC", false, true, 0, "none"},
        {"checked", true, false, 1, "paperclip"},
        {"checked wins over selecting", true, true, 1, "paperclip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.GetSessionConfig().KVENEXC = c.exportMarks;
        grid->SetAttachmentsChecked(c.checked);
        if (c.selecting) {
            grid->OnStartSelecting();
        }
        const QImage image = Draw(0, 0);
        const std::string shows = Painted(image) == 0 ? "none" : Has(image, excelGreen) ? "export" : "paperclip";
        EXPECT_EQ(shows, c.shows);
        if (c.selecting) {
            grid->OnEndSelecting();
        }
    }
}

TEST_F(GridDrawing, BelowTheRecordsTheEndOrMoreMarkByThePagingMark) {
    const int below = subfile->GetRowCount() + 2;
    const QRgb endRed = qRgb(0xD0, 0x10, 0x10);
    const QRgb moreGreen = qRgb(0x20, 0xA0, 0x40);
    const struct Case {
        const char* name;
        bool paging;
        int endOfFile;
        int column;
        const char* shows;
    } cases[] = {
        {"no paging mark", false, 0, 1, "none"},
        {"no paging mark at the end", false, 1, 1, "none"},
        {"more to come", true, 0, 1, "more"},
        {"the end", true, 1, 1, "end"},
        {"only in the first column", true, 1, 2, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetPagingMark(c.paging);
        subfile->GetSubfilePosition().endOfSubfile = c.endOfFile;
        grid->LoadRows();
        const QImage image = Draw(below, c.column);
        const std::string shows = Painted(image) == 0       ? "none"
                                  : Has(image, endRed)     ? "end"
                                  : Has(image, moreGreen)  ? "more"
                                                           : "other";
        EXPECT_EQ(shows, c.shows);
    }
    // The end mark at the cell's left + 2 and top + 1, the more mark at its corner.
    EXPECT_EQ(Draw(below, 1).pixel(2, 1), endRed);
    EXPECT_EQ(xfGridIcon(kIconEndMark).size(), QSize(13, 10));
    EXPECT_EQ(xfGridIcon(kIconMoreMark).size(), QSize(17, 12));
    EXPECT_EQ(xfGridIcon(kIconExcelExport).size(), QSize(16, 16));
}

TEST_F(GridDrawing, TheGridWithEveryMarkAsAPersonSeesIt) {
    catalogue.commands = true;
    catalogue.links = true;
    catalogue.help = true;
    RefreshCommandFlags();
    Add(Field(L"OPT"), kKeywordPutRule, L"*put:X");
    grid->SetPagingMark(true);
    grid->LoadRows();
    grid->OnStartSelecting();
    window->repaint();
    const QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save(kvtest::ScreenshotPath("grid-heading-marks.png")));
    // The corner paints its export mark, the headings their marks.
    const QAbstractButton* corner = grid->findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(Has(const_cast<QAbstractButton*>(corner)->grab().toImage(), qRgb(0x1D, 0x6F, 0x42)));
    EXPECT_TRUE(Has(grid->horizontalHeader()->viewport()->grab().toImage(), qRgb(255, 0, 0)));
    grid->OnEndSelecting();
}

} // namespace
