// The status bar by itself: how a pane's style word draws it (a stretched, aligned or tiled picture, a
// tiled and a scrolling text), which pane a point hits, and the bar that cannot be made without a frame.
#include "xfMessageBox.h"
#include "xfStatusBar.h"
#include "xfStatusBitmaps.h"

#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// A white image with the pane drawn into `rect`, clipped to it as the bar clips it.
QImage Painted(xfPaneInfo& pane, const QRect& rect, QSize size = {160, 60}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(kWhite);
    QPainter painter(&image);
    painter.setClipRect(rect);
    xfStatusBar::DrawPane(painter, pane, rect, true, std::wstring());
    return image;
}

// The smallest rectangle holding every pixel that is not white; empty for none.
QRect Ink(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kWhite) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

xfPaneInfo Pane(unsigned style, const wchar_t* text) {
    xfPaneInfo pane;
    pane.style = style;
    pane.enabledText = text;
    pane.enabledTextColour = xfRGB(0, 0, 0);
    return pane;
}

TEST(StatusBarPane, APictureIsStretchedOrPlacedByItsAlignment) {
    const QImage& picture = xfStatusBitmapImage(L"IBM_ISERIES");
    ASSERT_FALSE(picture.isNull());
    const QRect rect(10, 5, 100, 30);
    const int spareX = rect.width() - picture.width();
    const int spareY = rect.height() - picture.height();
    const struct {
        unsigned alignment;
        QPoint at;
    } cases[] = {
        {0, {10, 5}},
        {kPaneCentre, {10 + spareX / 2, 5}},
        {kPaneRight, {10 + spareX, 5}},
        {kPaneVCentre, {10, 5 + spareY / 2}},
        {kPaneBottom, {10, 5 + spareY}},
        {kPaneCentre | kPaneVCentre, {10 + spareX / 2, 5 + spareY / 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        xfPaneInfo pane = Pane(kPaneBitmap | c.alignment, L"IBM_ISERIES");
        EXPECT_EQ(Ink(Painted(pane, rect)), QRect(c.at, picture.size()));
    }
    // Stretched, the same picture fills the pane whatever the alignment says.
    xfPaneInfo stretched = Pane(kPaneBitmap | kPaneStretch | kPaneRight, L"IBM_ISERIES");
    EXPECT_EQ(Ink(Painted(stretched, rect)), rect);
    // A name that is no picture, and no name, draw nothing.
    for (const wchar_t* name : {L"NO_SUCH_PICTURE", L""}) {
        xfPaneInfo none = Pane(kPaneBitmap | kPaneStretch, name);
        EXPECT_TRUE(Ink(Painted(none, rect)).isEmpty());
    }
}

TEST(StatusBarPane, ARepeatedPictureIsTiledAcrossThePane) {
    const QImage& picture = xfStatusBitmapImage(L"IBM_ISERIES");
    const QRect rect(0, 0, picture.width() * 2 + 10, picture.height() * 2 + 4);
    xfPaneInfo pane = Pane(kPaneBitmap | kPaneRepeat, L"IBM_ISERIES");
    const QImage image = Painted(pane, rect);
    EXPECT_EQ(Ink(image), rect);
    // One step along: the tiles start one pixel before the pane, and repeat at the picture's size.
    EXPECT_EQ(pane.offsetX, 1);
    EXPECT_EQ(pane.offsetY, 1);
    EXPECT_EQ(image.copy(0, 0, picture.width() - 1, picture.height() - 1),
              image.copy(picture.width(), picture.height(), picture.width() - 1, picture.height() - 1));
}

// A repeated text with the horizontal scroll is "AB  AB  AB..." across the pane: every copy the same, one
// text-and-two-blanks apart.
TEST(StatusBarPane, ARepeatedTextIsTiledWithTwoBlanksBetweenTheCopies) {
    xfPaneInfo pane = Pane(kPaneText | kPaneRepeat | kPaneScrollHorizontal, L"AB");
    const int step = QFontMetrics(pane.font).horizontalAdvance(QStringLiteral("AB  "));
    const int ab = QFontMetrics(pane.font).horizontalAdvance(QStringLiteral("AB"));
    const QRect rect(0, 0, step * 3, 30);
    const QImage image = Painted(pane, rect, {step * 3, 30});
    ASSERT_FALSE(Ink(image).isEmpty());
    // Moved one pixel back by the scroll, the first copy begins at -1 and the next ones follow at the step.
    const QImage first = image.copy(0, 0, step - 1, 30);
    EXPECT_EQ(first, image.copy(step, 0, step - 1, 30));
    EXPECT_EQ(first, image.copy(2 * step, 0, step - 1, 30));
    // The two blanks are blank.
    EXPECT_TRUE(Ink(image.copy(ab + 1, 0, step - ab - 2, 30)).isEmpty());
}

// A scrolling text moves one pixel left at each paint; once it has gone past its width it starts again
// where it enters from the right edge.
TEST(StatusBarPane, AScrollingTextRestartsFromTheRightEdge) {
    xfPaneInfo pane = Pane(kPaneText | kPaneScrollHorizontal | kPaneCentre, L"AB");
    const int width = QFontMetrics(pane.font).horizontalAdvance(QStringLiteral("AB"));
    const QRect rect(20, 0, 80, 30);
    const QRect before = Ink(Painted(pane, rect));
    EXPECT_EQ(pane.offsetX, 1);
    const QRect after = Ink(Painted(pane, rect));
    EXPECT_EQ(pane.offsetX, 2);
    // Placed by its offset, never centred: it starts at the pane's left edge and moves left.
    EXPECT_LT(before.right(), rect.left() + width);
    EXPECT_EQ(after.right(), before.right() - 1);
    while (pane.offsetX < width) {
        (void)Painted(pane, rect);
    }
    EXPECT_EQ(pane.offsetX, width);
    // Past its width it restarts at the pane's negative width, just beyond the right edge, and comes in
    // from there.
    EXPECT_TRUE(Ink(Painted(pane, rect)).isEmpty());
    EXPECT_EQ(pane.offsetX, -rect.width());
    const QRect entering = Ink(Painted(pane, rect));
    EXPECT_EQ(pane.offsetX, -rect.width() + 1);
    EXPECT_TRUE(entering.isEmpty() || entering.left() >= rect.right() - 1);
    for (int i = 0; i < 10; ++i) {
        (void)Painted(pane, rect);
    }
    const QRect inside = Ink(Painted(pane, rect));
    EXPECT_GE(inside.left(), rect.right() - 12);
    EXPECT_EQ(inside.right(), rect.right());
}

// The state's own text comes first, then the framework's text; a pane that draws nothing draws nothing.
TEST(StatusBarPane, TheStateTextOrElseTheFrameworkText) {
    const QRect rect(0, 0, 100, 30);
    const auto drawn = [&](unsigned style, const wchar_t* own, const wchar_t* framework, bool enabled) {
        xfPaneInfo pane = Pane(style, own);
        pane.disabledText = own;
        QImage image(160, 60, QImage::Format_ARGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        xfStatusBar::DrawPane(painter, pane, rect, enabled, framework);
        return !Ink(image).isEmpty();
    };
    EXPECT_TRUE(drawn(kPaneText, L"X", L"", true));
    EXPECT_TRUE(drawn(kPaneText, L"", L"Y", true));
    EXPECT_TRUE(drawn(kPaneText, L"", L"Y", false));
    EXPECT_FALSE(drawn(kPaneText, L"", L"", true));
    EXPECT_FALSE(drawn(kPaneNothing, L"X", L"Y", true));
}

class StatusBar : public ::testing::Test {
protected:
    void SetUp() override {
        frame.resize(600, 200);
        ASSERT_TRUE(bar->Create(&frame, {0, 7015, 7018, 7075}, kPaneStyleStretch));
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    QMainWindow frame;
    xfStatusBar* bar = new xfStatusBar;
};

TEST_F(StatusBar, APointHitsThePaneItLiesIn) {
    ASSERT_EQ(bar->GetPaneCount(), 4);
    // Pane 0 stretches over what the others leave; they keep the widths of their texts.
    EXPECT_GT(bar->GetItemRect(0).width(), bar->GetItemRect(3).width());
    EXPECT_LT(bar->GetItemRect(1).width(), bar->GetItemRect(3).width());
    for (int pane = 0; pane < 4; ++pane) {
        const QRect rect = bar->GetItemRect(pane);
        EXPECT_EQ(bar->HitTestPane(rect.center()), pane);
        EXPECT_EQ(bar->HitTestPane(rect.topLeft()), pane);
        EXPECT_EQ(bar->HitTestPane(rect.bottomRight()), pane);
    }
    // The gap between two panes, and a point outside the bar, hit none.
    const QRect first = bar->GetItemRect(1);
    EXPECT_EQ(bar->HitTestPane(QPoint(first.right() + 1, first.center().y())), -1);
    EXPECT_EQ(bar->HitTestPane(QPoint(-5, 5)), -1);
    EXPECT_EQ(bar->HitTestPane(QPoint(5, bar->height() + 5)), -1);
}

TEST_F(StatusBar, ALeftButtonPressIsPassedOnWithItsPoint) {
    QSignalSpy pressed(bar, &xfStatusBar::LeftButtonDown);
    const QPoint point = bar->GetItemRect(2).center();
    QTest::mouseClick(bar, Qt::RightButton, {}, point);
    EXPECT_EQ(pressed.count(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, point);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed[0][0].toPoint(), point);
}

// The setters change what the screen shows; -1 gives the default colours back.
TEST_F(StatusBar, ColoursAndTextsReachTheScreen) {
    bar->SetBackgrounds(3, xfRGB(255, 255, 128));
    bar->SetTextColours(3, xfRGB(255, 0, 0));
    bar->SetTexts(3, L"WWWW");
    QImage shown = bar->grab().toImage();
    const QRect rect = bar->GetItemRect(3);
    EXPECT_EQ(QColor(shown.pixel(rect.right() - 2, rect.bottom() - 2)), QColor(255, 255, 128));
    bool red = false;
    for (int y = rect.top(); y < rect.bottom(); ++y) {
        for (int x = rect.left(); x < rect.right(); ++x) {
            const QColor c(shown.pixel(x, y));
            red = red || (c.red() >= 200 && c.green() <= 100 && c.blue() <= 100);
        }
    }
    EXPECT_TRUE(red);
    // Disabled, the pane takes its disabled colours: the defaults, the menu colour behind.
    bar->SetPaneStyle(3, kPaneStyleDisabled);
    bar->SetBackgrounds(3, xfRGB(255, 255, 128), kPaneDefaultColour);
    shown = bar->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(rect.right() - 2, rect.bottom() - 2)),
              bar->palette().color(QPalette::Window));
}

TEST(StatusBarCreate, WithoutAFrameTheBarIsNotMadeAndTheUserIsTold) {
    xfScriptedMessageBox boxes;
    xfScopedMessageBox scoped(boxes);
    xfStatusBar bar;
    EXPECT_FALSE(bar.Create(nullptr, {0, 7015}, kPaneStyleStretch));
    ASSERT_EQ(boxes.ShownIds(), std::vector<unsigned>{kMsgStatusBarFailed});
    EXPECT_EQ(boxes.Shown()[0].text, L"Unable to create Statusbar.");
}

} // namespace
