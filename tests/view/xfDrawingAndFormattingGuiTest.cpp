// The shared drawing resources: font heights, brushes, colour pairs, markers, value graphs and icon strips
// painted into images and checked at their pixels, icon files good and bad, and the host-icon cache.
#include "../env/kvUIEnvironmentFixture.h"
#include "WDFFile.h"
#include "kvTestSupport.h"
#include "xfDrawingAndFormatting.h"
#include "xfIconFile.h"

#include <QImage>
#include <QPainter>

#include <chrono>
#include <clocale>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Paints the shared drawing resources into small off-screen images and compares single pixels with
// coordinates worked out by hand, so a shift of one pixel shows up as a failure. Most tests build
// their own drawing object for 96 dpi; the icon library tests instead share the process-wide one,
// which keeps state from one test to the next, so they reset its library and use icon codes of
// their own. Icon data goes from raw bytes through parsing and decoding to pixmaps, and the same
// sample icon serves the parser, strip and host-icon tests.
const fs::path kData = fs::path(KV_TEST_DATA_DIR) / "view" / "data";
constexpr QRgb kBackground = 0xFF808080;

// A new QImage holds undefined pixels, so the fill is needed before any check for untouched
// background means something. The grey is opaque and differs from the colours the tests expect to
// be painted.
QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(kBackground);
    return image;
}

// QColor::rgb() sets the alpha to 255, which makes the result directly comparable with
// QImage::pixel() of an opaque pixel.
QRgb Rgb(xfColorRef c) {
    return xfToQColor(c).rgb();
}

// A rectangle by its corners, as the layout gives it.
QRect Corners(int left, int top, int right, int bottom) {
    // The constructor taking two points includes both corners: Corners(10, 10, 30, 20) is 21 wide
    // and 11 high, and its right() is 30. Passing a width and height instead would move the right
    // and bottom edges the expected pixels count from.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The height is points × dpi / 72, rounded up only when the fraction is above one half: 8 points
// at 96 dpi is 10.67 and gives 11, while 7 points at 108 dpi is 10.5 and stays 10.
TEST(xfDrawingAndFormatting, FontHeightsRoundUpOnlyAboveHalfWhateverTheLocale) {
    struct Case {
        int dpi;
        int points;
        int height;
    };
    // 96 dpi: 9.33, 10.67, 13.33, 16.0, 18.67, 21.33; 108 dpi and 7 points is exactly 10.5 (stays 10, where
    // rounding to nearest would give 11); 120 dpi and 9 points is 15.0.
    const Case cases[] = {{96, 7, 9},   {96, 8, 11},  {96, 10, 13}, {96, 12, 16}, {96, 14, 19},
                          {96, 16, 21}, {108, 7, 10}, {120, 9, 15}, {144, 5, 10}};
    // The pointer returned by setlocale may be overwritten by the next call, so the name is copied
    // into a string before the loop changes the locale.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = saved != nullptr ? saved : "C";
    for (const char* locale : {"C", "it_IT.UTF-8", "de_DE.UTF-8"}) {
        // The Italian and German locales write a decimal comma, which would upset a calculation
        // that passes through number text. A locale that isn't installed leaves the previous one
        // in force, and the cases then run under that.
        std::setlocale(LC_NUMERIC, locale);
        for (const Case& c : cases) {
            EXPECT_EQ(xfFontPixelHeight(c.dpi, c.points), c.height) << c.dpi << " dpi " << c.points << " pt";
        }
    }
    std::setlocale(LC_NUMERIC, restore.c_str());
}

// The heights are those of the 96 dpi font calculation. Code 9 shares the font of 8 and code 13
// that of 12; code 0, which has no font of its own, gets the 11 pixels of code 8.
TEST(xfDrawingAndFormatting, FontCodesMapToTheSixSharedFonts) {
    xfDrawingAndFormatting drawing(96);
    const std::pair<int, int> cases[] = {{7, 9},   {8, 11},  {9, 11},  {10, 13}, {12, 16},
                                         {13, 16}, {14, 19}, {16, 21}, {0, 11}};
    for (const auto& [code, pixels] : cases) {
        EXPECT_EQ(drawing.GetFontForType(code).pixelSize(), pixels) << "code " << code;
        EXPECT_TRUE(drawing.GetFontForType(code).fixedPitch());
    }
    // Comparing addresses proves that the codes share one font object, which equal pixel sizes
    // alone would not.
    EXPECT_EQ(&drawing.GetFontForType(13), &drawing.GetFontForType(12));
    EXPECT_EQ(&drawing.GetFontForType(9), &drawing.GetFontForType(8));
}

TEST(xfDrawingAndFormatting, OneBrushPerColourAndNoneForBlackOrWhite) {
    xfDrawingAndFormatting drawing(96);
    const QBrush& black = drawing.GetBrush(0);
    const QBrush& white = drawing.GetBrush(xfRGB(255, 255, 255));
    EXPECT_EQ(black.color(), QColor(Qt::black));
    EXPECT_EQ(white.color(), QColor(Qt::white));
    // Black and white are answered without adding to the cache, so the count is still 0 after both
    // requests.
    EXPECT_EQ(drawing.GetBrushCount(), 0u);
    const QBrush& teal = drawing.GetBrush(xfRGB(0, 128, 128));
    EXPECT_EQ(&drawing.GetBrush(xfRGB(0, 128, 128)), &teal);
    EXPECT_EQ(&drawing.GetYellowBrush(), &drawing.GetBrush(xfRGB(255, 255, 0)));
    EXPECT_NE(&drawing.GetRedBrush(), &teal);
    // Yellow was asked for twice, once by name and once by colour, yet counts once. Repeated
    // requests for teal add nothing either.
    EXPECT_EQ(drawing.GetBrushCount(), 3u) << "teal, yellow and red";
    // Earlier brushes stay where they are while the cache grows.
    for (int i = 1; i < 100; ++i) {
        (void)drawing.GetBrush(xfRGB(i, 1, 2));
    }
    // The loop added 99 other colours. Callers hold brushes by reference, so the cache must not
    // move its entries when it grows; the next check reads through the reference taken before the
    // growth.
    EXPECT_EQ(&drawing.GetBrush(xfRGB(0, 128, 128)), &teal);
    EXPECT_EQ(teal.color(), QColor(0, 128, 128));
}

TEST(xfDrawingAndFormatting, ColourPairsOfTheDisplayAttributeTypes) {
    xfDrawingAndFormatting drawing(96);
    // A marker value the function is not expected to produce. A row that expects it says that the
    // type leaves the caller's background alone and sets only the text colour.
    constexpr xfColorRef unchanged = xfRGB(1, 2, 3);
    struct Case {
        std::vector<int> types;
        xfColorRef text;
        xfColorRef background;
    };
    const Case cases[] = {
        {{0, 6}, xfRGB(255, 0, 0), unchanged},
        {{1, 8}, xfRGB(0, 0, 255), unchanged},
        {{2, 9}, xfRGB(0, 0, 0), xfRGB(0, 255, 0)},
        {{3}, xfRGB(0, 128, 0), unchanged},
        {{4, 11}, xfRGB(255, 0, 0), xfRGB(255, 255, 0)},
        {{5, 10, 12}, xfRGB(0, 0, 0), xfRGB(255, 0, 0)},
        {{7, 13}, xfRGB(255, 255, 255), xfRGB(0, 0, 255)},
        {{14}, xfRGB(0, 0, 0), unchanged},
    };
    for (const Case& c : cases) {
        for (int type : c.types) {
            // The starting text colour matches no expected result, so a type that should give
            // black has to write it.
            xfColorRef text = 0x123456;
            xfColorRef background = unchanged;
            const QBrush* brush = nullptr;
            drawing.GetColorsForType(type, text, background, brush);
            EXPECT_EQ(text, c.text) << "type " << type;
            EXPECT_EQ(background, c.background) << "type " << type;
            // The brush follows the final background, also when that is the caller's own colour.
            // It must be the cached object itself, hence the comparison of addresses.
            EXPECT_EQ(brush, &drawing.GetBrush(c.background)) << "type " << type;
        }
    }
    // Any other type: black on the default style's face colour, which replaces the caller's.
    xfColorRef text = 0x123456;
    xfColorRef background = unchanged;
    const QBrush* brush = nullptr;
    drawing.GetColorsForType(15, text, background, brush);
    EXPECT_EQ(text, 0u);
    EXPECT_NE(background, unchanged);
    EXPECT_EQ(brush, &drawing.GetBrush(background));
}

// Series numbers run from 1 to 10; the neighbours on both sides, 0 and 11, give 0, which is black.
TEST(xfDrawingAndFormatting, SeriesColours) {
    EXPECT_EQ(xfGetGraphColor(1), xfRGB(67, 128, 241));
    EXPECT_EQ(xfGetGraphColor(3), xfRGB(253, 35, 30));
    EXPECT_EQ(xfGetGraphColor(10), xfRGB(255, 196, 255));
    EXPECT_EQ(xfGetGraphColor(0), 0u);
    EXPECT_EQ(xfGetGraphColor(11), 0u);
}

// Red belongs to the top right corner, green to the top left, orange to the bottom right and blue
// to the bottom left. Highlighting moves the mark: red's coloured pixel (30, 10) goes to (29, 11),
// green's (10, 10) to (11, 11), and orange's (30, 20) to (29, 20).
TEST(xfDrawingAndFormatting, MarkersArePaintedAtTheirCorners) {
    xfDrawingAndFormatting drawing(96);
    const QRect rect = Corners(10, 10, 30, 20);
    const QRgb white = 0xFFFFFFFF;
    const QRgb red = Rgb(xfRGB(255, 0, 0));
    const QRgb green = Rgb(xfRGB(71, 139, 83));
    const QRgb orange = Rgb(xfRGB(255, 156, 23));
    const QRgb blue = Rgb(xfRGB(0, 0, 255));
    struct Pixel {
        int x;
        int y;
        QRgb colour;
    };
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. They also even out the
        // signatures, since the green mark takes a point and the others a rectangle.
        void (*draw)(xfDrawingAndFormatting&, QPainter&, const QRect&);
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {"red",
         [](auto& d, auto& p, auto& r) { d.DrawMarkRed(p, r, false); },
         {{29, 10, white}, {29, 12, white}, {30, 10, red}, {31, 11, red}, {32, 10, kBackground}}},
        {"red highlighted",
         [](auto& d, auto& p, auto& r) { d.DrawMarkRed(p, r, true); },
         {{29, 11, red}, {30, 12, red}, {31, 11, white}, {31, 12, white}, {29, 10, kBackground}}},
        {"green",
         [](auto& d, auto& p, auto& r) { d.DrawMarkGreen(p, r.topLeft(), false); },
         {{10, 10, green}, {11, 11, green}, {12, 12, white}, {13, 10, kBackground}}},
        {"green highlighted",
         [](auto& d, auto& p, auto& r) { d.DrawMarkGreen(p, r.topLeft(), true); },
         {{11, 11, green}, {12, 12, green}, {10, 10, kBackground}}},
        {"orange",
         [](auto& d, auto& p, auto& r) { d.DrawMarkOrange(p, r, false); },
         {{29, 20, white}, {29, 18, white}, {30, 20, orange}, {31, 21, orange}, {29, 19, kBackground}}},
        {"orange highlighted",
         [](auto& d, auto& p, auto& r) { d.DrawMarkOrange(p, r, true); },
         {{29, 20, orange}, {30, 21, orange}, {31, 20, kBackground}}},
        {"blue",
         [](auto& d, auto& p, auto& r) { d.DrawMarkBlue(p, r, false); },
         {{10, 19, white}, {12, 21, white}, {10, 20, blue}, {11, 21, blue}, {13, 20, kBackground}}},
        {"blue highlighted",
         [](auto& d, auto& p, auto& r) { d.DrawMarkBlue(p, r, true); },
         {{11, 21, blue}, {12, 22, blue}, {10, 20, kBackground}}},
    };
    for (const Case& c : cases) {
        QImage image = Canvas(40, 30);
        {
            QPainter painter(&image);
            // Cyan is used by none of the marks, so a mark that leaves its own brush in the
            // painter is caught below.
            painter.setBrush(Qt::cyan);
            c.draw(drawing, painter, rect);
            // The painter is left as it was found.
            EXPECT_EQ(painter.brush().color(), QColor(Qt::cyan)) << c.name;
        }
        for (const Pixel& p : c.pixels) {
            EXPECT_EQ(image.pixel(p.x, p.y), p.colour) << c.name << " at " << p.x << "," << p.y;
        }
    }
}

TEST(xfDrawingAndFormatting, InputMarkIsAShortGreyLine) {
    xfDrawingAndFormatting drawing(96);
    QImage image = Canvas(40, 30);
    {
        QPainter painter(&image);
        drawing.DrawInputMark(painter, Corners(10, 10, 30, 20));
    }
    // The line lies at y 18, two pixels above the rectangle's bottom of 20, and covers x 11 to 14,
    // starting one pixel inside the left edge. Only a difference from the background is asked for,
    // so the exact grey is left open.
    for (int x = 11; x <= 14; ++x) {
        EXPECT_NE(image.pixel(x, 18), kBackground) << x;
    }
    EXPECT_EQ(image.pixel(10, 18), kBackground);
    EXPECT_EQ(image.pixel(15, 18), kBackground);
    EXPECT_EQ(image.pixel(12, 17), kBackground);
}

struct GraphCase {
    const char* name;
    // The kind is passed beside the text, although the text also starts with it after the
    // asterisk; the two agree in each case.
    int kind;
    std::wstring text;
    int width;
    std::vector<std::pair<QPoint, QRgb>> pixels;
};

// Besides the four known kinds, the cases cover input that must paint nothing at the checked
// pixels: a zero total in the range and stacked bars, an unknown kind, and text that holds no
// numbers. A gauge with total 0 differs, as it still draws its bar and omits just the mark.
TEST(xfDrawingAndFormatting, ValueGraphsAtThePartsPixels) {
    xfDrawingAndFormatting drawing(96);
    // Rectangles from (0, 0) to (width, 20): the usable width is width - 6, drawing starts at x 3.
    const GraphCase cases[] = {
        {"gauge split at 30 and 60 percent, red mark in the middle",
         0,
         L"*0;100;50:3;30;60",
         106,
         {{{4, 16}, Rgb(xfRGB(253, 35, 30))},
          {{32, 16}, Rgb(xfRGB(253, 35, 30))},
          {{34, 16}, Rgb(xfRGB(249, 255, 136))},
          {{62, 16}, Rgb(xfRGB(249, 255, 136))},
          {{64, 16}, Rgb(xfRGB(63, 245, 31))},
          {{102, 16}, Rgb(xfRGB(63, 245, 31))},
          {{103, 16}, kBackground},
          {{4, 14}, kBackground},
          {{53, 9}, Rgb(xfGetGraphColor(3))},
          {{53, 5}, kBackground}}},
        {"gauge with total 0: bar, no mark",
         0,
         L"*0;0;50:3;30;60",
         106,
         {{{53, 9}, kBackground}, {{53, 16}, Rgb(xfRGB(63, 245, 31))}}},
        {"range bar from 20 to 60",
         1,
         L"*1;10;3;2;6",
         106,
         {{{19, 10}, kBackground},
          {{20, 10}, Rgb(xfGetGraphColor(3))},
          {{59, 10}, Rgb(xfGetGraphColor(3))},
          {{60, 10}, kBackground},
          {{30, 1}, kBackground}}},
        {"range bar going back",
         1,
         L"*1;10;3;6;2",
         106,
         {{{19, 10}, kBackground}, {{20, 10}, Rgb(xfGetGraphColor(3))}, {{60, 10}, kBackground}}},
        {"range bar with nothing to measure against",
         1,
         L"*1;0:0;3;2;6",
         106,
         {{{20, 10}, kBackground}, {{50, 10}, kBackground}}},
        {"two stacked bars fill the width",
         2,
         L"*2;10;5:1;5:5",
         106,
         {{{3, 10}, Rgb(xfGetGraphColor(1))},
          {{52, 10}, Rgb(xfGetGraphColor(1))},
          {{53, 10}, Rgb(xfGetGraphColor(5))},
          {{102, 10}, Rgb(xfGetGraphColor(5))},
          {{103, 10}, kBackground},
          {{2, 10}, kBackground}}},
        {"stacked bars with total 0",
         2,
         L"*2;0;5:1;5:5",
         106,
         {{{3, 10}, kBackground}, {{60, 10}, kBackground}}},
        {"one chevron",
         3,
         L"*3;10;7;1",
         106,
         {{{6, 10}, Rgb(xfGetGraphColor(7))}, {{12, 10}, kBackground}, {{1, 10}, kBackground}}},
        {"chevrons every 6 pixels",
         3,
         L"*3;10;7;3",
         106,
         {{{6, 10}, Rgb(xfGetGraphColor(7))},
          {{12, 10}, Rgb(xfGetGraphColor(7))},
          {{18, 10}, Rgb(xfGetGraphColor(7))}}},
        {"unknown kind", 4, L"*4;10;7;1", 106, {{{6, 10}, kBackground}}},
        {"garbage", 2, L"*2;x;y:z;;;", 106, {{{6, 10}, kBackground}}},
    };
    for (const GraphCase& c : cases) {
        // The rectangle includes x 106 and y 20, so the canvas leaves one spare pixel to the right
        // and below.
        QImage image = Canvas(c.width + 2, 22);
        {
            QPainter painter(&image);
            drawing.DrawGraphByKind(c.kind, painter, c.text, Corners(0, 0, c.width, 20));
        }
        for (const auto& [point, colour] : c.pixels) {
            EXPECT_EQ(image.pixel(point), colour) << c.name << " at " << point.x() << "," << point.y();
        }
    }
}

TEST(xfIconFile, GoodTruncatedAndWrongTypeFiles) {
    std::vector<xfIconImage> images;
    ASSERT_TRUE(xfReadIconFile(kData / "good.ico", images));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[0].height, 16);
    EXPECT_EQ(images[1].width, 32);
    EXPECT_EQ(images[1].bitCount, 32);
    // The vector still holds the two images of the good file, so finding it empty afterwards shows
    // that a failed read discards earlier results.
    EXPECT_FALSE(xfReadIconFile(kData / "truncated.ico", images));
    EXPECT_TRUE(images.empty());
    EXPECT_FALSE(xfReadIconFile(kData / "cursor.cur", images));
    EXPECT_FALSE(xfReadIconFile(kData / "missing.ico", images));

    EXPECT_FALSE(xfDrawingAndFormatting::CreateIconFromData(kData / "good.ico", 16, 16).isNull());
    EXPECT_EQ(xfDrawingAndFormatting::CreateIconFromData(kData / "good.ico", 32, 32).width(), 32);
    // The file holds 16 and 32 pixel images. A size between them gives a null icon; no neighbour
    // is scaled to fit.
    EXPECT_TRUE(xfDrawingAndFormatting::CreateIconFromData(kData / "good.ico", 24, 24).isNull());
    EXPECT_TRUE(xfDrawingAndFormatting::CreateIconFromData(kData / "truncated.ico", 16, 16).isNull());
    EXPECT_TRUE(xfDrawingAndFormatting::CreateIconFromData(kData / "cursor.cur", 16, 16).isNull());
}

TEST(xfIconFile, OffsetsAndSizesOutsideTheFileAreRefused) {
    std::vector<std::uint8_t> good;
    {
        std::vector<xfIconImage> images;
        std::ifstream in(kData / "good.ico", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
        // The unchanged bytes must parse first, otherwise the refusals below would prove nothing
        // about the patched values.
        ASSERT_TRUE(xfParseIconFile(good, images));
    }
    // Returns a copy of the good file with four bytes replaced, lowest byte first as icon files
    // store numbers: 100000 is 0x000186A0 and is written as A0 86 01 00. The good bytes stay
    // intact for the next patch.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        return bytes;
    };
    std::vector<xfIconImage> images;
    // The directory starts at byte 6, and its first entry keeps the data size at +8 and the data
    // offset at +12. This offset is so large that adding the size in 32 bits would wrap round to a
    // small number, so a bounds check has to allow for that.
    EXPECT_FALSE(xfParseIconFile(patched(6 + 12, 0xFFFFFFF0u), images)) << "offset past the end";
    EXPECT_FALSE(xfParseIconFile(patched(6 + 8, 0x7FFFFFFFu), images)) << "size past the end";
    // The entry count has two bytes at 4, so this sets it to 65535 and also zeroes the first
    // entry's width and height bytes. At 16 bytes an entry, the directory alone would need over a
    // million bytes.
    EXPECT_FALSE(xfParseIconFile(patched(4, 0x0000FFFFu), images)) << "more entries than the file holds";
    // A bitmap header claiming a huge image.
    const std::uint32_t firstOffset = good[18] | (good[19] << 8) | (good[20] << 16) | (good[21] << 24);
    // The bitmap header begins with its own four-byte size, so the width lies at +4.
    EXPECT_FALSE(xfParseIconFile(patched(firstOffset + 4, 100000), images)) << "width";
    EXPECT_TRUE(images.empty());

    // Decoding a bitmap whose rows were cut short is refused too.
    ASSERT_TRUE(xfParseIconFile(good, images));
    xfIconImage cut = images[0];
    // Sixty bytes can't be enough: the one-bit mask of a 16 × 16 image alone takes 16 rows of 4
    // bytes, which is 64. The cut is made in a copy, so the whole image can still be decoded
    // below.
    cut.data.resize(60);
    std::vector<std::uint32_t> pixels;
    EXPECT_FALSE(xfDecodeIconBitmap(cut, pixels));
    EXPECT_TRUE(xfDecodeIconBitmap(images[0], pixels));
    // 16 × 16 pixels, one ARGB value each. Indexes 0, 1 and 9 all lie in the first row:
    // transparent, red and blue.
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(pixels[0] >> 24, 0u) << "the mask makes the first pixel transparent";
    EXPECT_EQ(pixels[1], 0xFFFF0000u);
    EXPECT_EQ(pixels[9], 0xFF0000FFu);
}

TEST(xfDrawingAndFormatting, GreyIconKeepsBlackAndTransparency) {
    QImage source(3, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, 0xFFFF0000);
    source.setPixel(1, 0, 0xFF000000);
    source.setPixel(2, 0, 0x00000000);
    const QImage grey = xfDrawingAndFormatting::MakeGrayIcon(QPixmap::fromImage(source)).toImage();
    // Red weighs 0.299 in the grey value: 255 × 0.299 is 76.2, hence 76. Qt's qGray uses other
    // weights and would give 87, so it can't simply be put in its place.
    EXPECT_EQ(grey.pixel(0, 0), qRgba(76, 76, 76, 255));
    EXPECT_EQ(grey.pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(qAlpha(grey.pixel(2, 0)), 0);
    EXPECT_TRUE(xfDrawingAndFormatting::MakeGrayIcon(QPixmap()).isNull());
}

TEST(xfDrawingAndFormatting, IconStripLayoutAndPainting) {
    xfDrawingAndFormatting drawing(96);
    drawing.SetIconLibrary(kData / "icons");
    // Two codes in 40 × 16: slot 16, no image smaller, so the first (16 × 16) of each group.
    QRect first;
    drawing.GetFirstIconRect(L"STAR1;STAR2", first, 0, 0, 40, 16);
    EXPECT_EQ(first, QRect(3, 0, 16, 16));
    std::wstring code;
    // The icons start at x 3 and 21, so position 25 hits the second and 5 the first. Position 2
    // lies before the first icon and must clear the code left by the previous call.
    drawing.DrawSeparatedValues(L"STAR1;STAR2", 25, code, Corners(0, 0, 40, 16));
    EXPECT_EQ(code, L"STAR2");
    drawing.DrawSeparatedValues(L"STAR1;STAR2", 5, code, Corners(0, 0, 40, 16));
    EXPECT_EQ(code, L"STAR1");
    drawing.DrawSeparatedValues(L"STAR1;STAR2", 2, code, Corners(0, 0, 40, 16));
    EXPECT_EQ(code, L"");
    // An unknown code is skipped but still takes its share of the width; a code leading out of the
    // library's folder is never looked up.
    drawing.GetFirstIconRect(L"NONE1../..STAR1", first, 0, 0, 60, 16);
    EXPECT_EQ(first, QRect(3, 0, 16, 16));
    // With no codes there is no first icon, and the caller's rectangle must keep its values.
    QRect untouched(1, 2, 3, 4);
    drawing.GetFirstIconRect(L"", untouched, 0, 0, 40, 16);
    EXPECT_EQ(untouched, QRect(1, 2, 3, 4));

    QImage image = Canvas(48, 20);
    {
        QPainter painter(&image);
        // The strip runs from y 2 to 18, so the first icon's top left pixel lands on (3, 2). The
        // second starts at 3 + 16 + 2 = 21, and x 19 and 20 between them stay background.
        drawing.DrawValueGraph(L"STAR1;STAR2", 0, 2, 40, 18, painter);
    }
    EXPECT_EQ(image.pixel(3, 2), kBackground) << "transparent corner";
    EXPECT_EQ(image.pixel(4, 2), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(3 + 9, 10), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(21 + 1, 2), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(20, 10), kBackground) << "the 2-pixel gap";
}

// The process's drawing resources with the program's environment: the icon library is the installed
// component; a missing one is fetched in the background, once, and the strips meanwhile draw bars.
class IconLibrary : public kvtest::UIEnvironmentTest {
protected:
    // The drawing resources are shared by the whole process, so the library is cleared here to
    // keep this test's folder from reaching the next one.
    void TearDown() override {
        xfGetDrawingAndFormatting()->SetIconLibrary({});
        UIEnvironmentTest::TearDown();
    }
    // Uses the same rectangle as the strip layout test, so its coordinates hold here too: the
    // first slot starts at (3, 2).
    static QImage Strip(const wchar_t* codes) {
        QImage image = Canvas(48, 20);
        {
            QPainter painter(&image);
            xfGetDrawingAndFormatting()->DrawValueGraph(codes, 0, 2, 40, 18, painter);
        }
        return image;
    }
    // Whether the strip of one code painted its icon.
    static bool Draws(const wchar_t* code) { return Strip(code).pixel(4, 2) == 0xFFFF0000u; }
};

TEST_F(IconLibrary, AnInstalledLibraryIsTakenAtOnce) {
    ASSERT_NE(xfGetDrawingAndFormatting(), nullptr);
    // Forgets a library set earlier, so the next strip has to get its folder from the environment.
    xfGetDrawingAndFormatting()->SetIconLibrary({});
    const fs::path library = install / "zolicons";
    fs::create_directories(library);
    // A code is looked up as IDI_ plus the code plus .ico, so the copy's new name makes LIBR1 a
    // valid code. A code of its own is needed because icon groups once read are kept.
    fs::copy_file(kData / "icons" / "IDI_STAR1.ico", library / "IDI_LIBR1.ico");
    EXPECT_TRUE(Draws(L"LIBR1"));
    EXPECT_FALSE(env->IsIconLibraryFetching());
    EXPECT_EQ(env->LoadIconLibrary(), library);
    // A code naming no group of the library is skipped.
    EXPECT_EQ(Strip(L"LIBR9").pixel(5, 8), kBackground);
}

TEST_F(IconLibrary, WithoutItStripsDrawBarsAndAFailedFetchIsNotRepeated) {
    ASSERT_NE(xfGetDrawingAndFormatting(), nullptr);
    // Codes no other test draws: the drawing resources keep the groups they once read.
    xfGetDrawingAndFormatting()->SetIconLibrary({});
    // Two codes in a 40 x 16 strip: 16-pixel slots from x 3, each a bar of its series colour.
    const QImage bars = Strip(L"MISS1;MISS2");
    // Bars take the series colours by position, counted from 1. The gap checked at x 17 still
    // belongs to the first 16-pixel slot, so a bar is narrower than its slot.
    EXPECT_EQ(bars.pixel(5, 8), xfToQColor(xfGetGraphColor(1)).rgb());
    EXPECT_EQ(bars.pixel(21, 8), xfToQColor(xfGetGraphColor(2)).rgb());
    EXPECT_EQ(bars.pixel(17, 8), kBackground) << "the gap between the bars";
    // The fetch runs in the background. The time limit turns one that doesn't end into a failed
    // assertion after 30 seconds instead of a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (env->IsIconLibraryFetching() && std::chrono::steady_clock::now() < deadline) {
        (void)env->LoadIconLibrary();
        std::this_thread::yield();
    }
    ASSERT_FALSE(env->IsIconLibraryFetching());
    EXPECT_TRUE(env->LoadIconLibrary().empty());
    // The fetch failed: the session does not look again, also once the folder is there.
    const fs::path library = install / "zolicons";
    fs::create_directories(library);
    // The folder now looks just like the one the previous test accepts at once. The empty answer
    // therefore comes from the remembered failure and not from a missing file.
    fs::copy_file(kData / "icons" / "IDI_STAR1.ico", library / "IDI_MISS3.ico");
    EXPECT_TRUE(env->LoadIconLibrary().empty());
    EXPECT_FALSE(env->IsIconLibraryFetching());
    EXPECT_FALSE(Draws(L"MISS3"));
}

TEST(xfDrawingAndFormatting, HostIconFromItsContainerIsExtractedOnce) {
    kvtest::ScratchFolder scratch;
    const fs::path local = scratch.path() / "STAR.wdf";
    {
        WDFFile container;
        ASSERT_TRUE(container.Open(local, WDFFile::modeCreate | WDFFile::modeWrite));
        ASSERT_EQ(container.CreateFrom(kData / "good.ico"), 1);
        // The container is closed before the icon is loaded, so that its contents are complete on
        // disk when it is opened again by name.
        ASSERT_TRUE(container.Close());
    }
    xfDrawingAndFormatting drawing(96);
    const QPixmap first = drawing.LoadHostIcon(L"STAR.wdf", scratch.path(), 16, 0);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(16, 16));
    const QPixmap second = drawing.LoadHostIcon(L"STAR.wdf", scratch.path(), 16, 0);
    // QPixmap copies share one cache key until they are changed, so equal keys mean the second
    // call returned the stored pixmap. The unchanged extraction count confirms it.
    EXPECT_EQ(second.cacheKey(), first.cacheKey());
    EXPECT_EQ(drawing.GetHostIconExtractions(), 1);
    EXPECT_FALSE(fs::exists(scratch.path() / "STAR.ico")) << "the extracted icon file is removed";
    EXPECT_EQ(drawing.LoadHostIcon(L"STAR.wdf", scratch.path(), 32, 0).width(), 32);
    // Another size is not served from the 16-pixel entry: it costs one more extraction.
    EXPECT_EQ(drawing.GetHostIconExtractions(), 2);
    EXPECT_TRUE(drawing.LoadHostIcon(L"STAR.wdf", scratch.path(), 0, 0).isNull()) << "no size: fetch only";
}

TEST(xfDrawingAndFormatting, AHostIconNameIsReducedToAFileOfTheResourceFolder) {
    kvtest::ScratchFolder scratch;
    // The folder lies two levels down on purpose: ../../STAR.WDF would then land in the scratch
    // folder itself, where the search at the end would find a stray file.
    const fs::path folder = scratch.path() / "machine" / "RES";
    fs::create_directories(folder);
    {
        WDFFile container;
        ASSERT_TRUE(container.Open(folder / "STAR.WDF", WDFFile::modeCreate | WDFFile::modeWrite));
        ASSERT_EQ(container.CreateFrom(kData / "good.ico"), 1);
        ASSERT_TRUE(container.Close());
    }
    // Whatever leads out of the folder is dropped: only the file name is taken, and nothing is written
    // beside the folder (no session here, so a missing file is never fetched).
    const wchar_t* within[] = {L"STAR.WDF", L"/RES/STAR.WDF", L"../../STAR.WDF", L"..\\..\\STAR.WDF",
                               L"/etc/../STAR.WDF"};
    for (const wchar_t* name : within) {
        // A new object for each name starts with an empty icon cache, so a name can't succeed on
        // the icon loaded for the one before it.
        xfDrawingAndFormatting drawing(96);
        EXPECT_FALSE(drawing.LoadHostIcon(name, folder, 16, 0).isNull()) << fs::path(name);
    }
    // None of these leaves a usable file name: the last part is empty or consists of dots. Outside
    // Windows, fs::path takes a backslash for an ordinary character, so the lone one needs
    // handling of its own.
    const wchar_t* refused[] = {L"", L"..", L"../..", L"/", L"\\", L"./"};
    for (const wchar_t* name : refused) {
        xfDrawingAndFormatting drawing(96);
        EXPECT_TRUE(drawing.LoadHostIcon(name, folder, 16, 0).isNull()) << fs::path(name);
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
        if (entry.path().filename() == "STAR.WDF") {
            files.push_back(entry.path().lexically_relative(scratch.path()));
        }
    }
    // The whole scratch tree was searched, so one single match proves that no copy was written
    // beside or above the resource folder. Relative paths keep the comparison independent of where
    // the scratch folder lies.
    EXPECT_EQ(files, (std::vector<fs::path>{"machine/RES/STAR.WDF"}));
}

} // namespace
