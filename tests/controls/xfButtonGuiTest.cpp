// The owner-drawn buttons of the bars: the colour steps, the caption cut to fit, a double click that counts
// twice, and the faces (checked, hot, disabled, the scroll arrows) read back from a grab.
#include "xfButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include "kvScreenshot.h"

namespace {

TEST(xfButton, ColourSteps) {
    EXPECT_EQ(xfLightenColor(xfRGB(250, 10, 128), 51), xfRGB(255, 61, 179));
    EXPECT_EQ(xfDarkenColor(xfRGB(250, 10, 128), 51), xfRGB(199, 0, 77));
    EXPECT_EQ(xfLightenColor(xfRGB(1, 2, 3), 0x100 + 1), xfRGB(2, 3, 4)) << "only the step's low byte counts";
    EXPECT_EQ(xfDarkenColor(0xFF000000u | xfRGB(9, 9, 9), 9), xfRGB(0, 0, 0)) << "the top byte is 0";
}

TEST(xfButton, ALongCaptionLosesItsEndUntilItFits) {
    const QFontMetrics metrics(QApplication::font());
    const QString caption = QStringLiteral("Visualizza cliente selezionato");
    const int width = metrics.horizontalAdvance(caption) / 2;
    const QString fitted = xfFitCaption(metrics, caption, width);
    EXPECT_TRUE(caption.startsWith(fitted));
    EXPECT_LE(metrics.horizontalAdvance(fitted), width);
    EXPECT_GT(metrics.horizontalAdvance(caption.left(fitted.size() + 1)), width);
    EXPECT_EQ(xfFitCaption(metrics, caption, 10000), caption);
}

TEST(xfButton, ADoubleClickIsTwoClicks) {
    xfButton button;
    button.resize(80, 24);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // What the system sends for a double click: press, release, double click, release.
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    QTest::mouseDClick(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

// How many pixels of the grab have the colour.
int CountColour(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
        }
    }
    return count;
}

// A button whose look 3 face is a colour of its own.
class ColouredButton final : public xfButton {
protected:
    [[nodiscard]] QColor LookFaceColour() const override { return QColor(250, 10, 128); }
};

TEST(xfButton, TheImageRectangleByLookAlignmentAndFrame) {
    struct Case {
        int look;
        bool pushLike;
        bool leftText;
        Qt::Alignment alignment;
        int frame;
        QPoint at;
    };
    // A 100 x 30 item, the image 16 x 16: centred at x 42, y 7.
    const Case cases[] = {
        {0, true, false, Qt::AlignLeft, 0, {2, 7}},
        {0, true, false, Qt::AlignRight, 0, {79, 7}},
        {0, true, false, {}, 0, {42, 7}},
        {0, true, false, Qt::AlignTop, 0, {42, 4}},
        {0, true, false, Qt::AlignBottom, 0, {42, 10}},
        {2, true, false, Qt::AlignLeft | Qt::AlignTop, 0, {2, 4}},
        // Without the push-like style the bar places the image after a check space, or before the text.
        {1, false, false, Qt::AlignLeft, 0, {17, 7}},
        {1, false, true, Qt::AlignLeft, 0, {2, 7}},
        {1, false, true, Qt::AlignRight, 0, {65, 7}},
        {1, false, false, Qt::AlignRight, 0, {82, 7}},
        {3, false, false, {}, 0, {42, 7}},
        {2, false, false, Qt::AlignTop, 0, {17, 1}},
        {2, false, false, Qt::AlignBottom, 0, {17, 13}},
        // A frame moves the image in from its edge: across only for look 0 or push-like buttons.
        {0, true, false, Qt::AlignLeft | Qt::AlignTop, 1, {3, 5}},
        {0, true, false, Qt::AlignRight | Qt::AlignBottom, 2, {78, 9}},
        {1, false, false, Qt::AlignLeft | Qt::AlignTop, 1, {17, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "look " << c.look << " push-like " << c.pushLike << " left text "
                                        << c.leftText << " alignment " << c.alignment << " frame " << c.frame);
        xfButton button;
        button.SetLook(c.look);
        button.SetPushLike(c.pushLike);
        button.SetLeftText(c.leftText);
        button.SetImageAlignment(c.alignment);
        button.SetImageFrame(c.frame);
        EXPECT_EQ(button.ComputeImageRect(QRect(0, 0, 100, 30)), QRect(c.at, QSize(16, 16)));
    }
}

TEST(xfButton, FacesAndArrowsReadFromAGrab) {
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    auto* plain = new xfButton;
    auto* checked = new xfButton;
    auto* hot = new xfButton;
    auto* disabled = new xfButton;
    auto* longCaption = new xfButton;
    auto* up = new xfScrollButton;
    auto* down = new xfScrollButton;
    plain->setText(QStringLiteral("Clienti"));
    checked->setText(QStringLiteral("Attivo"));
    checked->SetCheckedFace(true);
    hot->setText(QStringLiteral("Sopra"));
    hot->SetHot(true);
    disabled->setText(QStringLiteral("Spento"));
    disabled->setEnabled(false);
    longCaption->setText(QStringLiteral("Una didascalia molto lunga"));
    down->SetDirection(0);
    for (xfButton* b : {plain, checked, hot, disabled, longCaption, static_cast<xfButton*>(up),
                        static_cast<xfButton*>(down)}) {
        b->setFixedSize(b == longCaption ? 70 : 90, 24);
        layout->addWidget(b);
    }
    // The other looks: a face of its own colour (look 3) plain and checked, and a bar button of look 1
    // with its image on the right in a raised frame.
    auto* coloured = new ColouredButton;
    auto* colouredChecked = new ColouredButton;
    auto* framed = new xfButton;
    coloured->setText(QStringLiteral("Colore"));
    colouredChecked->setText(QStringLiteral("Premuto"));
    colouredChecked->SetCheckedFace(true);
    framed->setText(QStringLiteral("Destra"));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    framed->SetButtonIcon(QIcon(red));
    framed->SetImageAlignment(Qt::AlignRight);
    framed->SetImageFrame(1);
    for (xfButton* b : {static_cast<xfButton*>(coloured), static_cast<xfButton*>(colouredChecked)}) {
        b->SetLook(3);
        b->SetFlat(false);
    }
    framed->SetLook(1);
    for (xfButton* b : {static_cast<xfButton*>(coloured), static_cast<xfButton*>(colouredChecked), framed}) {
        b->setFixedSize(90, 24);
        layout->addWidget(b);
    }
    bar.show();
    bar.grab().save(kvtest::ScreenshotPath("ownerDrawnButtons.png"));

    const QImage colouredFace = coloured->grab().toImage();
    const QImage colouredCheckedFace = colouredChecked->grab().toImage();
    EXPECT_EQ(colouredFace.pixelColor(colouredFace.width() - 5, 4).rgb(), QColor(250, 10, 128).rgb());
    EXPECT_EQ(colouredCheckedFace.pixelColor(colouredCheckedFace.width() - 5, 4).rgb(), xfToQColor(xfDarkenColor(xfRGB(250, 10, 128), 51)).rgb())
        << "checked, the face is a step darker";
    const QImage framedFace = framed->grab().toImage();
    const QRect image = framed->ComputeImageRect(framed->rect());
    EXPECT_EQ(image.right(), framed->width() - 5 - 1 - 1) << "right-aligned, one in for the frame";
    EXPECT_EQ(framedFace.pixelColor(image.center()).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(framedFace.pixelColor(image.left() + 4, image.top() - 1).rgb(),
              bar.palette().color(QPalette::Active, QPalette::Light).rgb())
        << "raised: light above";
    EXPECT_EQ(framedFace.pixelColor(image.left() + 4, image.bottom() + 1).rgb(),
              bar.palette().color(QPalette::Active, QPalette::Mid).rgb())
        << "raised: shadow below";

    const QColor window = bar.palette().color(QPalette::Active, QPalette::Base);
    const QColor inverse(255 - window.red(), 255 - window.green(), 255 - window.blue());
    const QImage plainFace = plain->grab().toImage();
    const QImage checkedFace = checked->grab().toImage();
    const QImage hotFace = hot->grab().toImage();
    EXPECT_EQ(CountColour(plainFace, inverse), 0);
    // The checkerboard: the window colour and its inverse side by side.
    const QColor a = checkedFace.pixelColor(10, 4);
    const QColor b = checkedFace.pixelColor(11, 4);
    EXPECT_TRUE((a.rgb() == window.rgb() && b.rgb() == inverse.rgb()) ||
                (a.rgb() == inverse.rgb() && b.rgb() == window.rgb()));
    EXPECT_EQ(hotFace.pixelColor(10, 4).rgb(), inverse.rgb());
    // A disabled caption is drawn in the shadow colour, centred: no text colour, and its first inked
    // column further right than an enabled caption's.
    const QImage disabledFace = disabled->grab().toImage();
    const auto darkest = [](const QImage& image) {
        int lightness = 255;
        for (int y = 3; y < image.height() - 3; ++y) {
            for (int x = 3; x < image.width() - 3; ++x) {
                lightness = std::min(lightness, image.pixelColor(x, y).lightness());
            }
        }
        return lightness;
    };
    const int shadow = bar.palette().color(QPalette::Active, QPalette::Mid).lightness();
    EXPECT_LT(darkest(plainFace), shadow - 20);
    EXPECT_GE(darkest(disabledFace), shadow - 2);
    const auto firstInked = [](const QImage& image, const QColor& face) {
        for (int x = 3; x < image.width() - 3; ++x) {
            for (int y = 3; y < image.height() - 3; ++y) {
                if (image.pixelColor(x, y).rgb() != face.rgb()) {
                    return x;
                }
            }
        }
        return image.width();
    };
    const QColor face = bar.palette().color(QPalette::Active, QPalette::Button);
    EXPECT_GT(firstInked(disabledFace, face), firstInked(plainFace, face) + 5);

    // The arrow: up near the bottom edge, down near the top.
    const QColor arrow = bar.palette().color(QPalette::Active, QPalette::ButtonText);
    const QImage upFace = up->grab().toImage();
    const QImage downFace = down->grab().toImage();
    const int x = up->width() - 7 - 5;
    EXPECT_EQ(upFace.pixelColor(x, up->height() - 1 - 7).rgb(), arrow.rgb());
    EXPECT_NE(upFace.pixelColor(x, 7).rgb(), arrow.rgb());
    EXPECT_EQ(downFace.pixelColor(x, 7).rgb(), arrow.rgb());
    EXPECT_NE(downFace.pixelColor(x, down->height() - 1 - 7).rgb(), arrow.rgb());
}

} // namespace
