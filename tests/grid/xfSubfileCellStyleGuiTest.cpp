#include "SubfileDefinitions.h"
#include "kvGridScreen.h"
#include "xfAttribute.h"
#include "xfObjectIcons.h"
#include "xfObjectURLHost.h"
#include "xfSubfileItemModel.h"
#include "xfSubfileRow.h"
#include "xfText.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include "kvScreenshot.h"

namespace {

using kvtest::Add;
using kvtest::GridField;

// One fixture row: an input code with the six colours (indicators 41-46), RI (50) and PR (60); a name
// with BL, HI, RI, UL (31-34) and ND (35); a number; an image text; an empty combo; a date with a blank
// value; a check box with ND (70); a field shown only while 71 holds.
const std::vector<GridField> kStyled = {
    {L"CODE", L'A', 1, 6, 1, 2},   {L"NAME", L'A', 2, 12, 1, 10},   {L"AMOUNT", L'N', 2, 9, 1, 24},
    {L"PIC", L'A', 35, 16, 1, 35}, {L"CHOICE", L'A', 37, 3, 1, 52}, {L"DT", L'A', 1, 8, 1, 57},
    {L"FLAG", L'A', 5, 1, 1, 67},  {L"SHOWN", L'A', 1, 4, 1, 70},
};

int Colorref(const QVariant& v) {
    const QColor c = v.value<QColor>();
    return c.isValid() ? (c.blue() << 16) | (c.green() << 8) | c.red() : -1;
}

class CellStyles : public kvtest::GridScreenTest {
protected:
    void Build(int records = 2) {
        MakeSubfile(kStyled);
        xfFieldModel& code = *subfile->FindColumnField(L"CODE");
        const wchar_t* colours[] = {L"BLU", L"GRN", L"PNK", L"RED", L"TRQ", L"YLW"};
        for (int i = 0; i < 6; ++i) {
            Add(code, 2031, colours[i], std::to_wstring(41 + i).c_str());
        }
        Add(code, 2041, L"RI", L"50");
        Add(code, 2041, L"PR", L"60");
        xfFieldModel& name = *subfile->FindColumnField(L"NAME");
        Add(name, 2041, L"BL", L"31");
        Add(name, 2041, L"HI", L"32");
        Add(name, 2041, L"RI", L"33");
        Add(name, 2041, L"UL", L"34");
        Add(name, 2041, L"ND", L"35");
        xfFieldModel& date = *subfile->FindColumnField(L"DT");
        Add(date, 2197, L"*DMY");
        Add(date, 2199, L"*BLANK'00/00/00'");
        Add(*subfile->FindColumnField(L"FLAG"), 2041, L"ND", L"70");
        Add(*subfile->FindColumnField(L"SHOWN"), 2041, L"D", L"71");
        AddRecords(records);
        row = subfile->GetRow(0);
        ASSERT_NE(Show(), nullptr);
        def = Colorref(Data(L"SHOWN", Qt::BackgroundRole, 0));
    }
    int Index(const wchar_t* name) const {
        for (int i = 0; i < subfile->GetColumnCount(); ++i) {
            if (subfile->GetColumnField(i)->GetName() == name) {
                return i;
            }
        }
        return -1;
    }
    int Column(const wchar_t* name) const { return grid->GetFieldColumn(Index(name)); }
    QVariant Data(const wchar_t* name, int role, int record = 0) const {
        return grid->model()->index(record, Column(name) - 1).data(role);
    }
    void Indicators(std::initializer_list<int> on) {
        for (int n = 1; n <= 99; ++n) {
            row->GetIndicators().SetIndicator(n, false);
        }
        for (const int n : on) {
            row->GetIndicators().SetIndicator(n, true);
        }
    }
    void Value(const wchar_t* name, const std::wstring& value) {
        row->SetFieldValue(subfile->GetRowCellField(0, Index(name)), value, false);
    }

    xfSubfileRow* row = nullptr;
    int def = -1;
};

TEST_F(CellStyles, ConditionColoursAndAttributesComposeAtEveryRequest) {
    Build();
    ASSERT_GE(def, 0);
    const struct {
        int indicator;
        int colour;
        int reverse;
    } colours[] = {
        {41, 0xFF0000, 0xFFDDDD}, {42, 0x359533, 0xDDFFDD}, {43, 0xFF00FF, 0xFFDDFF},
        {44, 0x0000FF, 0x9FCFFF}, {45, 0xFABC03, 0xFDFEDE}, {46, 0x0380FC, 0xDDFFFF},
    };
    for (const auto& c : colours) {
        Indicators({c.indicator});
        EXPECT_EQ(Colorref(Data(L"CODE", Qt::ForegroundRole)), c.colour) << c.indicator;
        EXPECT_EQ(Colorref(Data(L"CODE", Qt::BackgroundRole)), def) << c.indicator;
        Indicators({c.indicator, 50});
        EXPECT_EQ(Colorref(Data(L"CODE", Qt::BackgroundRole)), c.reverse) << c.indicator;
    }
    // Without a colour, the attributes decide; RI with HI: text in the background colour on blue.
    const struct {
        std::initializer_list<int> on;
        int text;
        int background;
    } attributes[] = {
        {{31}, 0x0000FF, def},
        {{33, 32}, def, 0xFF0000},
        {{33, 31}, 0x000000, 0x0000FF},
        {{}, 0x000000, def},
    };
    for (const auto& a : attributes) {
        Indicators(a.on);
        EXPECT_EQ(Colorref(Data(L"NAME", Qt::ForegroundRole)), a.text);
        EXPECT_EQ(Colorref(Data(L"NAME", Qt::BackgroundRole)), a.background);
    }
    // ND in force: nothing shown, text and background alike.
    Indicators({33, 35});
    EXPECT_EQ(Data(L"NAME", Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(Colorref(Data(L"NAME", Qt::ForegroundRole)), def);
    EXPECT_EQ(Colorref(Data(L"NAME", Qt::BackgroundRole)), def);
    // D not holding hides the same way; holding shows the value.
    Indicators({});
    EXPECT_EQ(Data(L"SHOWN", Qt::DisplayRole).toString(), QString());
    Indicators({71});
    EXPECT_EQ(Data(L"SHOWN", Qt::DisplayRole).toString(), QStringLiteral("SHOWN1"));

    // The painted cell carries the composed colours.
    Indicators({44, 50});
    grid->clearSelection();
    grid->viewport()->repaint();
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(0, Column(L"CODE") - 1));
    EXPECT_EQ(image.pixelColor(cell.left() + 1, cell.center().y()), QColor(0xFF, 0xCF, 0x9F));
    Indicators({44, 50, 33, 32});
    grid->viewport()->repaint();
    const auto path = kvtest::ScreenshotPath("grid-styles.png");
    EXPECT_TRUE(grid->grab().save(path));
}

TEST_F(CellStyles, ValuesShowTheirDisplayForm) {
    Build();
    Value(L"AMOUNT", L"42");
    Value(L"PIC", L"#BMP(\"FOLDER\")");
    Value(L"CHOICE", L"");
    Value(L"DT", L"00/00/00");
    const QString amount = Data(L"AMOUNT", Qt::DisplayRole).toString();
    EXPECT_FALSE(amount.startsWith(QLatin1Char(' '))) << amount.toStdString();
    EXPECT_TRUE(amount.endsWith(QStringLiteral("42"))) << amount.toStdString();
    EXPECT_EQ(Data(L"AMOUNT", Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    // The bitmap form is plain text here: shown as sent, never loaded.
    EXPECT_EQ(Data(L"PIC", Qt::DisplayRole).toString(), QStringLiteral("#BMP(\"FOLDER\")"));
    EXPECT_EQ(Data(L"CHOICE", Qt::DisplayRole).toString(), QStringLiteral(" "));
    EXPECT_EQ(Data(L"DT", Qt::DisplayRole).toString(), QString());
    Value(L"DT", L"15/12/26");
    EXPECT_EQ(Data(L"DT", Qt::DisplayRole).toString(), QStringLiteral("151226"));
}

// An object text in an image cell shows as the icon that stands for the object, from the program's own
// pictures, and reads as the object; an icon reference the host sends is bounded before it names one.
TEST_F(CellStyles, IconReferencesShowTheProgramsPictureNeverTheirText) {
    Build();
    xfSetIconReferenceSource(&xfObjectIconReferenceSource());
    struct Uninstall {
        ~Uninstall() { xfSetIconReferenceSource(nullptr); }
    } uninstall;
    const struct {
        const wchar_t* value;
        long picture; // the picture drawn, -1 none
        const wchar_t* reads;
    } cases[] = {
        {L"/kvdemo/vendite/nord.jpg", 2029, L"/kvdemo/vendite/nord.jpg"},
        {L"exec://CALL PGM(X)", 2025, L"exec://CALL PGM(X)"},
        {L"/KESTRAV400/IMAGES/ILENTE2.GIF", 2027, L"/KESTRAV400/IMAGES/ILENTE2.GIF"},
        {L"#BMP(2029)", 2029, L""},
        {L"#bmp(2025)  ", 2025, L""},
        // A number the program has no picture for: an empty cell.
        {L"#BMP(4711)", -1, L""},
        // Not an icon reference: the host's text as it came.
        {L"#BMP(99999999999999999999)", -1, L"#BMP(99999999999999999999)"},
    };
    const QRect cell = grid->visualRect(grid->model()->index(0, Column(L"PIC") - 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.value));
        Value(L"PIC", c.value);
        EXPECT_EQ(Data(L"PIC", Qt::DisplayRole).toString().toStdWString(), c.reads);
        EXPECT_EQ(Data(L"PIC", Qt::AccessibleTextRole).toString().toStdWString(), c.reads);
        grid->clearSelection();
        grid->viewport()->repaint();
        const QImage shown = grid->viewport()->grab().toImage();
        // The picture's opaque pixels, in the middle of the cell, as they are in the picture.
        int matching = 0;
        int opaque = 0;
        if (c.picture >= 0) {
            const QImage& picture = xfObjectIconImage(c.picture);
            ASSERT_FALSE(picture.isNull());
            const QPoint at(cell.center().x() - picture.width() / 2, cell.center().y() - picture.height() / 2);
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QPoint p = at + QPoint(x, y);
                    if (qAlpha(picture.pixel(x, y)) == 255 && cell.adjusted(0, 0, -1, -1).contains(p)) {
                        ++opaque;
                        matching += shown.pixel(p) == picture.pixel(x, y) ? 1 : 0;
                    }
                }
            }
            EXPECT_GE(opaque, 40);
            EXPECT_EQ(matching, opaque);
        } else if (c.reads[0] == L'\0') {
            // Nothing drawn: the cell inside its lines is one colour.
            const QRgb background = shown.pixel(cell.left() + 1, cell.top() + 1);
            int other = 0;
            for (int y = cell.top() + 1; y < cell.bottom() - 1; ++y) {
                for (int x = cell.left() + 1; x < cell.right() - 1; ++x) {
                    other += shown.pixel(x, y) != background ? 1 : 0;
                }
            }
            EXPECT_EQ(other, 0);
        }
    }
}

TEST_F(CellStyles, ProtectionShadingAndRowHeadings) {
    Build(3);
    Indicators({});
    EXPECT_EQ(Data(L"CODE", kCellControlRole).toInt(), kCellControlEdit);
    EXPECT_FALSE(Data(L"CODE", kCellReadOnlyRole).toBool());
    EXPECT_EQ(Data(L"CODE", kCellMaxLengthRole).toInt(), 6);
    EXPECT_TRUE(grid->model()->flags(grid->model()->index(0, Column(L"CODE") - 1)) & Qt::ItemIsEditable);
    Indicators({60});
    EXPECT_EQ(Data(L"CODE", kCellControlRole).toInt(), kCellControlStatic);
    EXPECT_TRUE(Data(L"CODE", kCellReadOnlyRole).toBool());
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, Column(L"CODE") - 1)) & Qt::ItemIsEditable);
    // A date keeps its masked control when it is read-only.
    EXPECT_EQ(Data(L"DT", kCellControlRole).toInt(), kCellControlMaskedEdit);
    // A check box under ND paints as static text.
    Indicators({70});
    EXPECT_EQ(Data(L"FLAG", kCellControlRole).toInt(), kCellControlStatic);
    // Easy reading: the odd record takes the alternate background where it would be the default; a
    // coloured background stays.
    const int alternate = Colorref(Data(L"SHOWN", Qt::BackgroundRole, 1));
    EXPECT_NE(alternate, def);
    subfile->GetRow(1)->GetIndicators().SetIndicator(33, true);
    EXPECT_EQ(Colorref(Data(L"NAME", Qt::BackgroundRole, 1)), 0x00FF00);
    // The row heading of a record with attachments: red on light orange; marks 0 and 2 leave it alone.
    subfile->GetRow(0)->SetAttachmentMark(1);
    subfile->GetRow(1)->SetAttachmentMark(2);
    const xfCellStyle marked = grid->ComposeCellStyleWithBase(2, 0);
    EXPECT_EQ(marked.text, 0x0000FF);
    EXPECT_EQ(marked.background, 0x9FCFFF);
    EXPECT_EQ(marked.value, L"1");
    EXPECT_EQ(grid->ComposeCellStyleWithBase(3, 0).background, -1);
    EXPECT_EQ(grid->ComposeCellStyleWithBase(4, 0).background, -1);
    EXPECT_EQ(grid->ComposeCellStyleWithBase(1, 0).value, L"");
}

TEST_F(CellStyles, AnEditedCellIsStoredAndMarkedChanged) {
    Build();
    Indicators({});
    const int code = Column(L"CODE");
    Value(L"CODE", L"");
    EXPECT_FALSE(grid->StoreCellValue(2, code, L" "));
    EXPECT_EQ(row->GetChangeCode(), L' ');
    Value(L"CODE", L"AB");
    EXPECT_FALSE(grid->StoreCellValue(2, code, L"AB"));
    EXPECT_EQ(row->GetChangeCode(), L' ');
    // The editor: a line of the input length, committed through the model.
    grid->setFocus();
    const QModelIndex index = grid->model()->index(0, code - 1);
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* editor = grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 6);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("XY12"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(subfile->GetRowCellField(0, Index(L"CODE"))->GetShownText().substr(0, 4), L"XY12");
    EXPECT_EQ(row->GetChangeCode(), L'C');
    // A date left as its mask stores the blank value; under PR nothing is stored.
    EXPECT_TRUE(grid->StoreCellValue(2, Column(L"DT"), L"__/__/__"));
    EXPECT_EQ(subfile->GetRowCellField(0, Index(L"DT"))->GetShownText(), L"00/00/00");
    Indicators({60});
    EXPECT_FALSE(grid->StoreCellValue(2, code, L"QQ"));
}

TEST_F(CellStyles, AnEncodedSeparatorFieldDropsItsPromptCharacters) {
    env.GetSessionConfig().KVENCS = 1;
    MakeSubfile({{L"CS", L'A', 1, 6, 1, 2}});
    Add(*subfile->FindColumnField(L"CS"), 2041, L"CS");
    AddRecords(1);
    ASSERT_NE(Show(), nullptr);
    EXPECT_EQ(grid->model()->index(0, 0).data(kCellControlRole).toInt(), kCellControlMaskedEdit);
    EXPECT_TRUE(grid->StoreCellValue(2, 1, L"AB...."));
    EXPECT_EQ(subfile->GetRowCellField(0, 0)->GetShownText().substr(0, 2), L"AB");
    EXPECT_EQ(subfile->GetRowCellField(0, 0)->GetShownText().find(L'.'), std::wstring::npos);
}

TEST_F(CellStyles, ASummaryRowKeepsATextOnlyUnderItsColumnsFunctions) {
    MakeSubfile({{L"REGION", L'A', 2, 6, 1, 2}, {L"AMOUNT", L'N', 2, 9, 1, 10}});
    auto sum = std::make_unique<xfSubfileSummaryField>();
    ASSERT_TRUE(sum->Parse(L"AMOUNT<SUM>"));
    subfile->GetSummaryDefinitions().Add(std::move(sum));
    subfile->GetSummaryDefinitions().BindToRow(subfile->GetTemplateRow());
    AddRecords(2);
    // The grid's reload builds the summary rows; the last one is taken, its texts set as a test's own.
    ASSERT_NE(Show(), nullptr);
    int index = -1;
    for (int i = 0; i < subfile->GetRowCount(); ++i) {
        if (subfile->GetRow(i)->IsGenerated() != 0) {
            index = i;
        }
    }
    ASSERT_GE(index, 0);
    xfSubfileRow& total = *subfile->GetRow(index);
    total.SetFieldValue(subfile->GetRowCellField(index, 1), L"1234", false);
    total.SetFieldValue(subfile->GetRowCellField(index, 0), L"REGION2", false);
    const struct {
        int functions;
        QString amount;
    } cases[] = {{kSubfileFunctionSum, QStringLiteral("1234")},
                 {kSubfileFunctionSum | kSubfileFunctionAvg, QStringLiteral("1234")},
                 {kSubfileFunctionCount, QString()}};
    for (const auto& c : cases) {
        total.SetSummaryFunction(static_cast<std::uint16_t>(c.functions));
        EXPECT_EQ(grid->model()->index(index, 1).data().toString(), c.amount) << c.functions;
        // A column no summary names keeps its text.
        EXPECT_EQ(grid->model()->index(index, 0).data().toString(), QStringLiteral("REGION2")) << c.functions;
    }
}

TEST_F(CellStyles, ACheckBoxCellPaintsByItsTwoValues) {
    MakeSubfile({{L"SEL", L'A', 5, 1, 1, 2}, {L"NAME", L'A', 2, 8, 1, 6}});
    Add(*subfile->FindColumnField(L"SEL"), 2169, L"Y N");
    AddRecords(1);
    ASSERT_NE(Show(), nullptr);
    const QModelIndex cell = grid->model()->index(0, 0);
    EXPECT_EQ(cell.data(kCellControlRole).toInt(), kCellControlCheckBox);
    EXPECT_EQ(cell.data(kCellCheckedValueRole).toString(), QStringLiteral("Y"));
    EXPECT_EQ(cell.data(kCellUncheckedValueRole).toString(), QStringLiteral("N"));
    grid->clearSelection();
    const auto paint = [&](const wchar_t* value) {
        subfile->GetRow(0)->SetFieldValue(subfile->GetRowCellField(0, 0), value, false);
        grid->viewport()->repaint();
        return grid->viewport()->grab(grid->visualRect(cell)).toImage();
    };
    const QImage on = paint(L"Y");
    const QImage off = paint(L"N");
    EXPECT_NE(on, off);
    // Not the value's text: a check box.
    EXPECT_EQ(off, paint(L"X"));
}

TEST_F(CellStyles, HeadingsAreCentredCutAndGroupedOverTwoRows) {
    MakeSubfile({{L"NET", L'N', 2, 9, 1, 2},
                 {L"GROSS", L'N', 2, 9, 1, 12},
                 {L"ART", L'A', 2, 10, 1, 22},
                 {L"QTY", L'N', 2, 9, 1, 34}});
    Add(*subfile->FindColumnField(L"NET"), 2176, L"Importi//Netto");
    Add(*subfile->FindColumnField(L"GROSS"), 2176, L"Importi//Lordo");
    Add(*subfile->FindColumnField(L"ART"), 2176, L"Codice articolo cliente");
    Add(*subfile->FindColumnField(L"QTY"), 2176, L"Quantita");
    // No records: the headings stay.
    ASSERT_NE(Show(), nullptr);
    grid->SetFilteredFieldNames({L"ART"});
    const xfCellStyle top = grid->ComposeCellStyleWithBase(0, 1);
    EXPECT_EQ(top.control, kCellControlHeading);
    EXPECT_EQ(top.horizontal, xfCellAlign::Centre);
    EXPECT_EQ(top.value, L"IMPORTI");
    EXPECT_EQ(grid->ComposeCellStyleWithBase(0, 2).value, L"IMPORTI");
    EXPECT_EQ(grid->ComposeCellStyleWithBase(1, 1).value, L"NETTO");
    EXPECT_EQ(grid->ComposeCellStyleWithBase(1, 2).value, L"LORDO");
    const std::vector<xfColumnHeading>& headings = grid->GetGroupHeadings();
    ASSERT_EQ(headings.size(), 4U);
    EXPECT_EQ(headings[0].last, 2);
    EXPECT_TRUE(headings[2].bothRows);
    EXPECT_EQ(headings[2].top, L"CODICE ARTICOLO..");
    EXPECT_EQ(grid->ComposeCellStyleWithBase(0, 3).text, 0x0000FF);
    EXPECT_EQ(grid->ComposeCellStyleWithBase(0, 4).text, 0x000000);
    QApplication::processEvents();
    EXPECT_TRUE(grid->grab().save(kvtest::ScreenshotPath("grid-headings.png")));
}

} // namespace
