// Picture fields and links on data/pictureScreen.xml: fitting a picture file into a rectangle for each
// format a reader knows (and drawing nothing for the ones none does), the decoded pictures kept per path
// and time, what the picture field draws for each kind of value, the object it asks for once and polls
// until the cache has it, clicks, tips, and the link's colours, underline and clicks.
#include "../env/kvUIEnvironmentFixture.h"
#include "../model/kvFormatTree.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfDrawingAndFormatting.h"
#include "xfDrawingStyle.h"
#include "xfFieldParentView.h"
#include "xfFieldViewport.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfKvCmd.h"
#include "xfMessages.h"
#include "xfObjectURL.h"
#include "xfKestrav400Response.h"
#include "xfPicture.h"
#include "xfPictureBudget.h"
#include "xfShockwaveFlash.h"
#include "xfStaticHyperlink.h"
#include "xfStaticImageControl.h"
#include "xfStaticScroll.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr QRgb kRed = 0xFFFF0000;
// Mid grey is neither the white a fitted picture is centred on nor the red of the test pictures,
// so a pixel still of this colour proves that nothing was painted there.
constexpr QRgb kGrey = 0xFF808080;

// A picture of one colour saved in the format.
void SavePicture(const fs::path& file, QSize size, const char* format, QColor colour = Qt::red) {
    // The assertion below is fatal, which GoogleTest allows only in a function returning void. It
    // leaves this helper but not the calling test, so after a failed save the test goes on and its
    // later checks fail too.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format)) << file;
}

// A fresh canvas for each drawing keeps one case's pixels from passing for another's.
QImage Canvas(int width, int height) {
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(kGrey);
    return canvas;
}

// The limits leave room for lossy formats: a JPEG of pure red need not decode to exactly
// 0xFFFF0000.
bool IsReddish(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }

TEST(xfPicture, FitsByTheSmallerRatioAndCentresOnWhiteWhenSmaller) {
    struct Case {
        QSize picture;
        QRect rect;
        QRect expected;
        bool white;
    };
    // The scale is the smaller of the two ratios. For 400 x 100 in 200 x 200 they are 0.5 and 2,
    // so the picture becomes 200 x 50 at y = (200 - 50) / 2 = 75. A 100 x 50 picture already fits
    // and is not enlarged: it keeps its size at (50, 75) and asks for white around it. The
    // rectangle's own origin counts, so 200 x 200 in {10, 10, 200, 100} lands at x = 10 + (200 -
    // 100) / 2 = 60. A picture without width gives a null rectangle.
    const Case cases[] = {
        {{100, 50}, {0, 0, 200, 200}, {50, 75, 100, 50}, true},
        {{400, 100}, {0, 0, 200, 200}, {0, 75, 200, 50}, false},
        // Scaled by the height's ratio: the overflows in pixels (50 across, 20 down) would pick the width
        // and draw it 100 x 20, twice the field's height.
        {{150, 30}, {0, 0, 100, 10}, {25, 0, 50, 10}, false},
        {{200, 200}, {10, 10, 200, 100}, {60, 10, 100, 100}, false},
        {{0, 10}, {0, 0, 100, 100}, {}, false},
    };
    for (const Case& c : cases) {
        // This is reset for each case, so a true can only come from this call of FitRect.
        bool white = false;
        EXPECT_EQ(xfPicture::FitRect(c.picture, c.rect, white), c.expected) << c.picture.width();
        EXPECT_EQ(white, c.white) << c.picture.width();
    }
}

TEST(xfPicture, DrawsEachFormatAReaderKnowsAndNothingForTheOthers) {
    kvtest::ScratchFolder scratch;
    struct Case {
        const char* name;
        const char* format; // nullptr: written below
        bool drawn;
    };
    // The name's extension and the format it is written in are given apart, because a .dib file
    // holds the same data as a .bmp. The entries without a format are put in the folder by the
    // code below, before the loop reads them.
    const Case cases[] = {{"a.bmp", "BMP", true},  {"a.dib", "BMP", true},  {"a.jpg", "JPEG", true},
                          {"red.gif", nullptr, true}, {"a.tif", "TIFF", true}, {"a.ico", "ICO", true},
                          {"a.pcx", nullptr, false}, {"cut.jpg", nullptr, false}};
    SavePicture(scratch.path() / "whole.jpg", {100, 50}, "JPEG");
    // No writer for GIF: a 100 x 50 red one is kept with the tests.
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/controls/data/red.gif", scratch.path() / "red.gif");
    {
        // A PCX header of a 100 x 50 picture: no reader knows the format.
        std::ofstream pcx(scratch.path() / "a.pcx", std::ios::binary);
        const unsigned char header[16] = {10, 5, 1, 8, 0, 0, 0, 0, 99, 0, 49, 0, 72, 0, 72, 0};
        pcx.write(reinterpret_cast<const char*>(header), sizeof header);
        // The 16 bytes above and these 112 make up the 128 bytes of a PCX header. The enclosing
        // block matters: the stream is flushed and closed at its end, so the loop finds the whole
        // file on disk.
        pcx << std::string(112, '\0');
        // A JPEG cut after its first 200 bytes.
        std::ifstream whole(scratch.path() / "whole.jpg", std::ios::binary);
        // 200 bytes are enough to start like a JPEG but not to hold the picture, so a reader that
        // accepts the file still fails while decoding, and nothing may be drawn.
        std::string bytes(200, '\0');
        whole.read(bytes.data(), 200);
        std::ofstream(scratch.path() / "cut.jpg", std::ios::binary) << bytes;
    }
    for (const Case& c : cases) {
        const fs::path file = scratch.path() / c.name;
        if (c.format != nullptr) {
            SavePicture(file, {100, 50}, c.format);
        }
        QImage canvas = Canvas(200, 200);
        xfPicture picture;
        {
            // The inner scope ends the painter before the canvas pixels are read.
            QPainter painter(&canvas);
            EXPECT_EQ(picture.DrawFile(painter, QRect(0, 0, 200, 200), file), c.drawn) << c.name;
        }
        if (c.drawn) {
            // In the 200 x 200 rectangle the 100 x 50 picture covers x 50 to 149 and y 75 to 124.
            // So (100, 100) lies inside the picture, and (5, 5) lies in the white area around it.
            EXPECT_TRUE(IsReddish(canvas.pixel(100, 100))) << c.name;
            EXPECT_EQ(canvas.pixel(5, 5), 0xFFFFFFFFu) << c.name;
        } else {
            // The background stays as it was.
            EXPECT_EQ(canvas.pixel(100, 100), kGrey) << c.name;
            EXPECT_EQ(canvas.pixel(5, 5), kGrey) << c.name;
        }
    }
}

TEST(xfPicture, DecodesAFileOnceUntilItChangesAndNeverReadsAnOversizedOne) {
    kvtest::ScratchFolder scratch;
    const fs::path file = scratch.path() / "logo.bmp";
    SavePicture(file, {40, 20}, "BMP");
    // The cache is static and outlives a test. Emptying it makes the first Decode below a real
    // one, whatever ran before.
    xfPicture::ClearCache();
    // The counter belongs to the whole process and is not set back here, so the checks compare
    // differences and not absolute counts.
    const int before = xfPicture::GetDecodeCount();
    for (int paint = 0; paint < 5; ++paint) {
        EXPECT_FALSE(xfPicture::Decode(file).isNull());
    }
    EXPECT_EQ(xfPicture::GetDecodeCount(), before + 1);
    SavePicture(file, {40, 20}, "BMP", Qt::blue);
    // The rewrite can come so soon after the first save that a file system with coarse time stamps
    // gives both the same time. Since the cache tells versions of a path apart by time, the stamp
    // is moved two seconds on to make the change certain to be seen.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    const QImage rewritten = xfPicture::Decode(file);
    EXPECT_EQ(xfPicture::GetDecodeCount(), before + 2);
    // The colour proves that the new content was decoded, not merely that the counter moved.
    EXPECT_EQ(rewritten.pixel(1, 1), 0xFF0000FFu);

    const fs::path huge = scratch.path() / "huge.bmp";
    SavePicture(huge, {40, 20}, "BMP");
    // Growing the file by padding leaves the valid 40 x 20 bitmap at its start. Its size, one byte
    // over the limit, is thus the only reason to turn it down, and the unchanged counter below
    // shows that this happens before any decoding.
    fs::resize_file(huge, xfPicture::kMaxFileBytes + 1);
    const int beforeHuge = xfPicture::GetDecodeCount();
    EXPECT_TRUE(xfPicture::Decode(huge).isNull());
    EXPECT_EQ(xfPicture::GetDecodeCount(), beforeHuge);
}

// The picture format in a 700 x 500 window under a user-interface environment whose desktop records what
// it opens and whose object requests are recorded instead of fetched.
class PictureFields : public kvtest::UIEnvironmentTest {
protected:
    // The base class creates env, so it goes first. The desktop and the fetcher are put in place
    // before any control exists, so no click or paint can reach the real ones. The job link is set
    // before the display file is read into master, and PICS is then made the active, displayed
    // format: a field of a format that is not active is hidden, as the movie test shows.
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        env->SetDesktop(&desktop);
        // The lambda captures this fixture and is kept in static state, so TearDown must clear it
        // before the fixture goes.
        za400UIEnvironmentControl::SetObjectFetcher([this](const xfObjectURL& request) {
            requested.push_back(request.GetObjectName());
            return 1;
        });
        kvtest::DisplayFileFixture fixture("controls/data/pictureScreen.xml");
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        pics = master.FindContainedModel(L"PICS");
        master.GetActiveFormats() = {L"PICS"};
        pics->SetDisplayed(1);
        window.resize(700, 500);
        view.SetWindow(&window);
        view.SetModel(pics);
        view.MeasureCellSize();
    }
    // Controls go first, while the window, the model and the hooks they use still exist. Then the
    // two hooks that point into this object are taken away, and only after that does the base
    // class end the environment.
    void TearDown() override {
        view.DestroyComponents();
        za400UIEnvironmentControl::SetObjectFetcher({});
        env->SetDesktop(nullptr);
        UIEnvironmentTest::TearDown();
    }
    // The field is looked up from master and not from PICS, so a name has to be unique in the
    // display file. A name that is not there gives null, which Create and most tests use without
    // checking.
    xfFieldModel* Field(const wchar_t* name) { return master.FindField(name, true); }
    // The field is marked as displayed before the view makes its control. The cast gives null when
    // the view made another kind of control, which is why the tests assert the result first. The
    // view keeps the control, so the pointer is good until DestroyComponents and must not be
    // deleted.
    template <class Control> Control* Create(const wchar_t* name) {
        Field(name)->SetDisplayed(1);
        return dynamic_cast<Control*>(view.CreateComponent(*Field(name)));
    }
    // The cache file the control polls for a reference.
    std::wstring CachePath(const std::wstring& reference) {
        // This only works out the path and fetches nothing. Tests save a picture there to play the
        // part of a finished download, which works because the control derives the same path from
        // the same reference.
        xfObjectURL object(reference, L"");
        std::wstring path;
        object.FormatLocalCachePath(reference, path);
        return path;
    }

    // Members are destroyed in reverse order: the view goes before the window it draws in, and
    // both before the models. The job is declared ahead of master because master holds a link to
    // it.
    kvtest::RecordingDesktop desktop;
    std::vector<std::wstring> requested;
    kvtest::RegisteredControls registered;
    kvtest::FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* pics = nullptr;
    QWidget window;
    kvtest::FixedCellViewport view;
};

// The answer's values of the picture format, read as the host's answer is.
void DecodePictures(xfFormatModel* pics, const std::string& values) {
    // The values are pasted into the answer as they are, so the caller must pass well-formed XML
    // with the field names as its tags, such as <PIC>*1;5;10</PIC>. Fields not named in it are
    // left out of the answer altogether.
    xfKestrav400Response response;
    ASSERT_EQ(response.LoadBuffer("<?xml version=\"1.0\" encoding=\"UTF-8\"?><KVDOC><KVHEAD><ACTION>PROCEED"
                                  "</ACTION></KVHEAD><KVFMTS><PICS>" +
                                  values + "</PICS></KVFMTS></KVDOC>"),
              kActionProceed);
    // The first child of the formats node is the PICS element built above. A count of 0 would mean
    // that no value reached the format, and the calling test would then check stale fields.
    EXPECT_GT(response.DecodeFormatData(xmlFirstElementChild(response.GetFormatsNode()), pics), 0);
}

// Two pictures of 100 x 100 (40,000 bytes each, decoded) on a screen whose budget holds one: the first field
// painted shows its picture, the other shows none and the rest of the screen shows. Once the first field
// shows something else, its picture's bytes are free for the other.
TEST_F(PictureFields, PicturesPastTheScreensBudgetShowAsMissing) {
    const xfPictureLimits saved = xfGetPictureLimits();
    // The limits are global. Restoring them in a destructor also covers the ASSERT lines below,
    // which leave the test early on failure.
    struct Restore {
        xfPictureLimits limits;
        ~Restore() { xfSetPictureLimits(limits); }
    } restore{saved};
    // A decoded picture takes 100 x 100 x 4 = 40,000 bytes. The screen's 60,000 hold one of them
    // but not two, which need 80,000. The other two limits stay as they were, so they cannot be
    // what turns the second picture away.
    xfSetPictureLimits({60000, saved.documentBytes, saved.cacheBytes});
    xfPicture::ClearCache();
    const std::wstring first = L"http://srv:4400/kvdemo/primo.bmp";
    const std::wstring second = L"http://srv:4400/kvdemo/secondo.bmp";
    SavePicture(xfToPath(CachePath(first)), {100, 100}, "BMP");
    SavePicture(xfToPath(CachePath(second)), {100, 100}, "BMP");
    for (const wchar_t* name : {L"PIC", L"BTN", L"SOURCE"}) {
        Field(name)->SetDisplayed(1);
    }
    DecodePictures(pics, "<PIC>" + xfToUtf8(first) + "</PIC><BTN>" + xfToUtf8(second) +
                             "</BTN><SOURCE>Listino</SOURCE>");
    view.CreateComponents();
    view.UpdateState();
    window.show();
    QWidget* pic = nullptr;
    QWidget* btn = nullptr;
    // The view's list mixes all kinds of controls, so the two pictures are picked out by type and
    // then by field. The image button is found through the same cast, which relies on its class
    // deriving from xfStaticImageControl.
    for (const auto& component : view.GetComponents()) {
        if (auto* image = dynamic_cast<xfStaticImageControl*>(component.get())) {
            if (image->GetField() == Field(L"PIC")) {
                pic = image;
            } else if (image->GetField() == Field(L"BTN")) {
                btn = image;
            }
        }
    }
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(btn, nullptr);
    // grab() paints the control at once, without waiting for the event loop, so the order of these
    // calls decides which field claims the budget first. The middle pixel is sampled because a
    // picture smaller than its field is centred.
    const auto centre = [](QWidget* control) {
        const QImage image = control->grab().toImage();
        return image.pixel(image.width() / 2, image.height() / 2);
    };
    EXPECT_TRUE(IsReddish(centre(pic)));
    EXPECT_FALSE(IsReddish(centre(btn)));
    // Painted again, each keeps what it had.
    EXPECT_TRUE(IsReddish(centre(pic)));
    EXPECT_FALSE(IsReddish(centre(btn)));

    // PIC now holds a graph instead of a picture. Its 40,000 bytes no longer count, so the
    // unchanged value of BTN, refused above, fits into the 60,000 when it is painted again.
    DecodePictures(pics, "<PIC>*1;5;10</PIC>");
    (void)pic->grab();
    EXPECT_TRUE(IsReddish(centre(btn)));
}

TEST_F(PictureFields, TheFactoryMakesPicturesButtonsAndLinks) {
    EXPECT_NE(Create<xfStaticImageControl>(L"PIC"), nullptr);
    EXPECT_NE(Create<xfStaticBtnImageControl>(L"BTN"), nullptr);
    EXPECT_NE(Create<xfStaticHyperlink>(L"WEB"), nullptr);
}

TEST_F(PictureFields, WhatEachValueDraws) {
    xfStaticImageControl* pic = Create<xfStaticImageControl>(L"PIC");
    ASSERT_NE(pic, nullptr);
    window.show();
    struct Case {
        const wchar_t* value;
        bool shown;
        bool ink; // anything but the background
    };
    // The three outcomes are kept apart: a graph is shown and leaves marks, a picture that cannot
    // be found leaves the control visible but blank, and a movie or an empty value hides the
    // control.
    const Case cases[] = {{L"*3;10;2;8", true, true},
                          {L"*0;10;5:1;3;7", true, true},
                          {L"x.png", true, false},
                          {L"MOVIE.SWF", false, false},
                          {L"", false, false}};
    for (const Case& c : cases) {
        Field(L"PIC")->SetValue(c.value, false);
        pic->RefreshText();
        EXPECT_EQ(pic->isVisible(), c.shown) << QString::fromStdWString(c.value).toStdString();
        if (!c.shown) {
            continue;
        }
        const QImage image = pic->grab().toImage();
        // The bottom right pixel stands for the background, which holds as long as the graphs used
        // here do not reach that corner.
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        // One differing pixel is enough, so both loops stop at the first.
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y) {
            for (int x = 0; x < image.width() && !ink; ++x) {
                ink = image.pixel(x, y) != background;
            }
        }
        EXPECT_EQ(ink, c.ink) << QString::fromStdWString(c.value).toStdString();
        EXPECT_TRUE(pic->GetResolvedPath().empty());
        if (c.value[0] == L'*') {
            // The drawing resources' graph of that kind, 3 pixels to the left, on the field's background.
            QImage expected(image.size(), image.format());
            expected.fill(background);
            QPainter painter(&expected);
            // The digit after the star is the kind: *3;10;2;8 is drawn as kind 3 and *0;10;5:1;3;7
            // as kind 0. The shift of -3 repeats what the control does, so the two images can be
            // compared pixel by pixel.
            xfGetDrawingAndFormatting()->DrawGraphByKind(c.value[1] - L'0', painter, c.value,
                                                          QRect(QPoint(0, 0), image.size()).translated(-3, 0));
            // The painter has to let go of the image before it is compared. Size and format were
            // taken from the grabbed image, so any difference left is one of pixels.
            painter.end();
            EXPECT_EQ(image, expected) << QString::fromStdWString(c.value).toStdString();
        }
    }
}

TEST_F(PictureFields, APictureFieldIsSizedByItsPictureWhereTheFieldGivesIt) {
    struct Case {
        const wchar_t* name;
        int width;  // -1: as the field is described
        int height; // -1: as the field is described
        int icon;   // -1: from the control's own size
    };
    // The row's width is 3 x 42 + 2 = 128. Being wider than 48 gives PICWIDE an icon of 48, yet
    // this row gets 16, so the width of the whole row is not what picks the side. PICHUGE stops at
    // the largest extent in both directions.
    const Case cases[] = {
        {L"PIC", -1, -1, -1},
        // Three 40 x 20 pictures side by side, 2 pixels apart and at the edges.
        {L"PICROW", 3 * (40 + 2) + 2, 20, 16},
        // A picture 10 pixels high still takes 16; wider than 48, its icon is 48.
        {L"PICWIDE", 64, 16, 48},
        {L"PICHUGE", xfStaticImageControl::kMaxPictureExtent, xfStaticImageControl::kMaxPictureExtent, 48}};
    for (const Case& c : cases) {
        const std::string name = QString::fromWCharArray(c.name).toStdString();
        ASSERT_NE(Field(c.name), nullptr) << name;
        auto* pic = Create<xfStaticImageControl>(c.name);
        ASSERT_NE(pic, nullptr) << name;
        // The described rectangle always gives the position, even where the picture gives the
        // size. Its right and bottom lie outside the field, so the width is right - left without
        // adding 1.
        const xfPixelRect& described = Field(c.name)->GetPixelRect();
        EXPECT_EQ(pic->pos(), QPoint(described.left, described.top)) << name;
        EXPECT_EQ(pic->width(), c.width < 0 ? described.right - described.left : c.width) << name;
        EXPECT_EQ(pic->height(), c.height < 0 ? described.bottom - described.top : c.height) << name;
        EXPECT_EQ(pic->FieldIconSide(),
                  c.icon < 0 ? xfStaticImageControl::IconSide(pic->width(), pic->height()) : c.icon)
            << name;
        // The view places its controls again when its window changes: the picture keeps its size.
        pic->Reposition();
        EXPECT_EQ(pic->width(), c.width < 0 ? described.right - described.left : c.width) << name;
    }
}

TEST_F(PictureFields, AValueNothingElseGivesIsTheFieldsBaseText) {
    auto* pic = Create<xfStaticImageControl>(L"PICDESC");
    ASSERT_NE(pic, nullptr);
    // No test code has set a value here: this text comes from the display file. Once a value is
    // set, it wins over the base text.
    EXPECT_EQ(pic->CurrentValue(), L"*2;5;10");
    // The window is never shown in this test, so isVisible() would be false whatever the control
    // did. isVisibleTo() asks whether the control would show if the window did.
    EXPECT_TRUE(pic->isVisibleTo(&window));
    Field(L"PICDESC")->SetValue(L"*1;5;10", false);
    pic->RefreshText();
    EXPECT_EQ(pic->CurrentValue(), L"*1;5;10");
}

TEST_F(PictureFields, AnEmptyValueTakesTheNamedFieldsValue) {
    xfStaticImageControl* pic = Create<xfStaticImageControl>(L"PICREF");
    ASSERT_NE(pic, nullptr);
    EXPECT_FALSE(pic->isVisible());
    // The value goes to SOURCE, the field PICREF names, while PICREF itself stays empty. The
    // control follows the name when it is refreshed, and its tip then shows the borrowed value.
    Field(L"SOURCE")->SetValue(L"*1;5;10", false);
    pic->RefreshText();
    EXPECT_EQ(pic->CurrentValue(), L"*1;5;10");
    EXPECT_TRUE(pic->isVisibleTo(&window));
    EXPECT_EQ(pic->ToolTipText(), QStringLiteral("*1;5;10"));
}

TEST_F(PictureFields, AnObjectIsAskedForOnceAndDrawnWhenItsCopyIsReady) {
    const std::wstring reference = L"http://srv:4400/kvdemo/logo.bmp";
    Field(L"PIC")->SetValue(reference, false);
    xfStaticImageControl* pic = Create<xfStaticImageControl>(L"PIC");
    ASSERT_NE(pic, nullptr);
    window.show();
    // The copy is not there yet, so every paint finds nothing to draw. The first one asks for the
    // object and the pending reference keeps the other three from asking again.
    for (int paint = 0; paint < 4; ++paint) {
        (void)pic->grab();
    }
    EXPECT_EQ(requested, std::vector<std::wstring>{reference});
    EXPECT_TRUE(pic->IsDownloadTimerRunning());
    EXPECT_EQ(pic->GetPendingReference(), reference);
    // A poll returns 0 while the copy is not ready and leaves the timer running.
    EXPECT_EQ(pic->OnTimerEvent(), 0);

    // The fetch ends: the file, then its ready marker.
    const std::wstring path = CachePath(reference);
    ASSERT_FALSE(path.empty());
    SavePicture(xfToPath(path), {60, 30}, "BMP");
    // The marker's path is built from the cache path and not from the reference, so that it sits
    // beside the copy the control is waiting for.
    xfObjectURL object(reference, L"");
    std::wstring marker;
    object.FormatMarkerPath(path, L".rdy", marker);
    // The stream is a temporary and closes at the end of this statement, so the marker is on disk
    // before the next poll looks for it.
    std::ofstream(xfToPath(marker)).put('\n');
    EXPECT_EQ(pic->OnTimerEvent(), 1);
    EXPECT_FALSE(pic->IsDownloadTimerRunning());
    EXPECT_TRUE(pic->GetPendingReference().empty());
    EXPECT_EQ(pic->GetResolvedPath(), path);
    const QImage image = pic->grab().toImage();
    EXPECT_TRUE(IsReddish(image.pixel(image.width() / 2, image.height() / 2)));
    // Drawing the finished copy must not ask for it again, so the count is still the one request
    // made at the start.
    EXPECT_EQ(requested.size(), 1u);
}

TEST_F(PictureFields, AClickRunsTheObjectTheValueNames) {
    Field(L"PIC")->SetValue(L"*2;1;2", false);
    Field(L"SOURCE")->SetValue(L"mailto:rossi@figli.it", false);
    xfStaticImageControl* own = Create<xfStaticImageControl>(L"PIC");
    xfStaticImageControl* named = Create<xfStaticImageControl>(L"PICREF");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(named, nullptr);
    window.show();
    // The value changes without a RefreshText, so the click has to read the field as it is now and
    // not what the control last drew.
    Field(L"PIC")->SetValue(L"mailto:a@b.it", false);
    // One click goes through Qt's event delivery and the other calls the handler directly, so both
    // ways in are covered. The second control's own value is empty and it runs the one in SOURCE.
    QTest::mouseClick(own, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(named->OnLButtonUp(3, 3), 1);
    EXPECT_EQ(desktop.files, (std::vector<std::wstring>{L"mailto:a@b.it", L"mailto:rossi@figli.it"}));
}

TEST_F(PictureFields, AnImageButtonShowsTheHandAndAProtectedOneDoesNothing) {
    // The parts between colons are the name, the tip text and the action. The action SOURCE=OK
    // writes OK into the field SOURCE.
    Field(L"BTN")->SetValue(L"Vai:Conferma:SOURCE=OK", false);
    auto* button = Create<xfStaticBtnImageControl>(L"BTN");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    // The value's action part runs: the field it names takes the value.
    EXPECT_EQ(button->OnLButtonUp(2, 2), 1);
    EXPECT_EQ(Field(L"SOURCE")->GetValue(), L"OK");
    // SOURCE is emptied first, so that a second run of the action would be noticed.
    Field(L"SOURCE")->SetValue(L"", false);
    // The attribute is added after the control was made. Protection therefore has to be looked up
    // at the click and not remembered from creation.
    Field(L"BTN")->AddAttribute(std::make_unique<xfAttribute>(2041, L"R(PR);"));
    ASSERT_EQ(Field(L"BTN")->IsProtected(), 1);
    EXPECT_EQ(button->OnLButtonUp(2, 2), 0);
    EXPECT_EQ(Field(L"SOURCE")->GetValue(), L"");
}

TEST_F(PictureFields, AnIconContainerTipIsItsTextPartElseItsImageText) {
    auto* pic = Create<xfStaticImageControl>(L"PIC");
    ASSERT_NE(pic, nullptr);
    Field(L"PIC")->SetValue(L"LOGO.WDF:Logo aziendale:x;", false);
    EXPECT_EQ(pic->ToolTipText(), QStringLiteral("Logo aziendale"));
    Field(L"PIC")->SetValue(L"LOGO.WDF", false);
    EXPECT_TRUE(pic->ToolTipText().isEmpty());
    // The text is stored under LOGO, without the extension, and is found for the value LOGO.WDF.
    // No refresh comes between, so the tip is worked out each time it is asked for.
    pics->GetImageTexts().Add(L"LOGO", L"", L"Marchio della ditta");
    EXPECT_EQ(pic->ToolTipText(), QStringLiteral("Marchio della ditta"));
    // The text the field keyword 2202 names comes first.
    auto* named = Create<xfStaticImageControl>(L"PICREF");
    ASSERT_NE(named, nullptr);
    // PICREF now has a value of its own, but its tip still comes from SOURCE. Here the named field
    // supplies text, whereas for an empty value it supplies the picture.
    Field(L"PICREF")->SetValue(L"LOGO.WDF", false);
    Field(L"SOURCE")->SetValue(L"Vedi il sito", false);
    EXPECT_EQ(named->ToolTipText(), QStringLiteral("Vedi il sito"));
}

TEST(xfStaticImageControl, IconSides) {
    // A square of 16, 24, 32 or 48 gives its own side. Other sizes are not rounded down to the
    // nearest side: 32 x 24 gives 16, not 24. A width of 64 gives 48 even with a height of 10, and
    // an unset size of -1 x -1 falls back to 16.
    const int cases[][3] = {{20, 20, 16}, {64, 10, 48}, {16, 16, 16}, {24, 24, 24}, {32, 32, 32},
                            {48, 48, 48}, {32, 24, 16}, {-1, -1, 16}};
    for (const auto& c : cases) {
        EXPECT_EQ(xfStaticImageControl::IconSide(c[0], c[1]), c[2]) << c[0] << "x" << c[1];
    }
}

// The link's underline row: 4 pixels above the bottom.
QRgb UnderlinePixel(QWidget* link) {
    // Grabbing paints the link anew, so the pixel shows the colour for its state at this moment.
    const QImage image = link->grab().toImage();
    return image.pixel(1, image.height() - 4);
}

// xfColorRef keeps red in the lowest byte and blue in the highest, the reverse of QRgb. So
// 0xFF0000 is blue, 0x0000FF is red, and 0x824FB0 has red 0xB0, green 0x4F and blue 0x82.
QRgb Qrgb(xfColorRef c) { return xfToQColor(c).rgb(); }

TEST_F(PictureFields, LinkColoursFollowVisitsAndTheMouse) {
    Field(L"WEB")->SetValue(L"mailto:a@b.it", false);
    auto* link = Create<xfStaticHyperlink>(L"WEB");
    ASSERT_NE(link, nullptr);
    window.show();
    EXPECT_EQ(UnderlinePixel(link), Qrgb(0xFF0000));
    EXPECT_EQ(UnderlinePixel(link), 0xFF0000FFu); // blue
    // A run that fails leaves it unvisited.
    Field(L"WEB")->SetValue(L"x.png", false);
    // The handler reports 0 when the object could not be run, and the link is marked as visited
    // only after a run that succeeds.
    EXPECT_EQ(link->OnLButtonUp(2, 2), 0);
    EXPECT_EQ(UnderlinePixel(link), Qrgb(0xFF0000));
    Field(L"WEB")->SetValue(L"mailto:a@b.it", false);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"mailto:a@b.it"});
    EXPECT_TRUE(link->IsVisited());
    // The pointer's colour wins over the visited one, so the link is told that the mouse has left
    // before the visited colour is checked.
    link->OnMouseLeave();
    EXPECT_EQ(UnderlinePixel(link), Qrgb(0x824FB0));
    link->OnMouseMove(0, 3, 3);
    EXPECT_EQ(UnderlinePixel(link), Qrgb(0x0000FF));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    link->OnMouseLeave();
    EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(UnderlinePixel(link), Qrgb(0x824FB0));
}

TEST_F(PictureFields, AProtectedLinkHasNoVisibleUnderlineAndIgnoresClicks) {
    Field(L"WEB")->SetValue(L"mailto:a@b.it", false);
    auto* link = Create<xfStaticHyperlink>(L"WEB");
    ASSERT_NE(link, nullptr);
    Field(L"WEB")->AddAttribute(std::make_unique<xfAttribute>(2041, L"R(PR);"));
    ASSERT_EQ(Field(L"WEB")->IsProtected(), 1);
    window.show();
    // The underline takes the button face colour, so it is still drawn but does not stand out.
    EXPECT_EQ(link->UnderlineColour(), static_cast<xfColorRef>(xfGetSystemColour(xfSystemColour::COLOR_BTNFACE)));
    EXPECT_EQ(link->OnLButtonUp(2, 2), 0);
    EXPECT_TRUE(desktop.files.empty());
    EXPECT_FALSE(link->IsVisited());
}

TEST_F(PictureFields, TheUnderlineIsTheTextsCharactersTimesTheAverageWidth) {
    Field(L"WEB")->SetValue(L"www.x.it", false);
    auto* link = Create<xfStaticHyperlink>(L"WEB");
    ASSERT_NE(link, nullptr);
    window.show();
    (void)link->grab();
    const int average =
        QFontMetrics(link->font())
            .horizontalAdvance(QStringLiteral("abcdefghkjilmnopqrstuvxyzABCDEFGHKJILMNOPQRSTUVXYZ01234567890")) /
        61;
    EXPECT_EQ(link->UnderlineLength(), 8 * average);
    const QImage image = link->grab().toImage();
    const int row = image.height() - 4;
    // The underline starts at column 0, so a length of 8 x average ends at column 8 x average - 1.
    // The check after it looks just past that end.
    EXPECT_EQ(image.pixel(8 * average - 1, row), Qrgb(0xFF0000));
    EXPECT_NE(image.pixel(8 * average + 1, row), Qrgb(0xFF0000));
}

TEST_F(PictureFields, AScreenshotOfPicturesAndLinks) {
    kvtest::ScratchFolder scratch;
    const std::wstring reference = L"http://srv:4400/kvdemo/photo.jpg";
    // With the copy already in the cache folder the picture is drawn straight away, and the check
    // at the end of the test confirms that no request was made.
    SavePicture(xfToPath(CachePath(reference)), {300, 200}, "JPEG", QColor(30, 120, 200));
    Field(L"PIC")->SetValue(reference, false);
    Field(L"BTN")->SetValue(L"*3;10;2;8", false);
    Field(L"SOURCE")->SetValue(L"*0;100;40:2;30;70", false);
    Field(L"TICKER")->SetValue(
        L"<A HREF=\"www.kestrav400.it\" tc=\"RED\" bc=\"YLW\">Nuovo listino</A><A HREF=\"doc.pdf\">Chiusura 24/12</A>",
        false);
    Field(L"WEB")->SetValue(L"www.kestrav400.it", false);
    Field(L"WEBREF")->SetValue(L"mailto:info@kestrav400.it", false);
    for (const wchar_t* name : {L"PIC", L"PICREF", L"BTN", L"WEB", L"WEBREF", L"SOURCE", L"TICKER"}) {
        Field(name)->SetDisplayed(1);
    }
    view.CreateComponents();
    view.UpdateState();
    window.show();
    for (const auto& component : view.GetComponents()) {
        if (auto* ticker = dynamic_cast<xfStaticScroll*>(component.get())) {
            // A new ticker's text starts outside its right edge and moves one pixel per tick. 180
            // ticks bring it 180 pixels into view, without waiting for the timer.
            for (int tick = 0; tick < 180; ++tick) {
                ticker->Tick();
            }
        }
    }
    const QImage image = window.grab().toImage();
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "images.png").string())));
    // The pictures (the fetched photo, a gauge, chevrons) and, below them, the links and the ticker.
    ASSERT_TRUE(image.copy(0, 0, image.width(), 220)
                    .save(QString::fromStdString((folder / "pictureFields.png").string())));
    // The window is 500 pixels high, so this takes the rows from 280 to the bottom, leaving out
    // the 60 between the two cuts.
    ASSERT_TRUE(image.copy(0, 280, image.width(), image.height() - 280)
                    .save(QString::fromStdString((folder / "linksAndTicker.png").string())));
    EXPECT_TRUE(requested.empty());
}

} // namespace

namespace {

TEST_F(PictureFields, TickerMarkup) {
    struct Case {
        const wchar_t* value;
        bool anchors;
        std::vector<std::wstring> texts;
        std::vector<std::wstring> actions;
    };
    const Case cases[] = {
        {L"Hello", false, {}, {}},
        {L"<A HREF=\"www.x.it\" tc=\"RED\" bc=\"YLW\">Uno</A><A HREF=\"doc.pdf\">Due</A>", true,
         {L"Uno", L"Due"}, {L"HTTP://www.x.it", L"doc.pdf"}},
        {L"prima <A HREF=\"WwW.y.it\">solo</A> dopo", true, {L"solo"}, {L"HTTP://WwW.y.it"}},
        {L"<A HREF=\"a\"", false, {}, {}},
        {L"<A HREF=\"abc>testo", true, {L"test"}, {L"abc"}},
        {L"<A>", true, {L""}, {L""}},
        {L"x<A HREF=>", true, {L""}, {L""}},
    };
    for (const Case& c : cases) {
        xfStaticScroll ticker;
        EXPECT_EQ(ticker.ParseMarkup(c.value), c.anchors) << QString::fromStdWString(c.value).toStdString();
        std::vector<std::wstring> texts;
        std::vector<std::wstring> actions;
        // Texts and actions are gathered side by side, so the same index in both lists is the same
        // anchor.
        for (const xfTextFrame& piece : ticker.GetPieces()) {
            texts.push_back(piece.text);
            actions.push_back(piece.action);
        }
        EXPECT_EQ(texts, c.texts) << QString::fromStdWString(c.value).toStdString();
        EXPECT_EQ(actions, c.actions) << QString::fromStdWString(c.value).toStdString();
    }
}

TEST_F(PictureFields, TheTickerBoxFollowsKeyword2203) {
    struct Case {
        const wchar_t* box;
        bool widthSet;
        int lines;
    };
    // W:20 sets the width to 20 average characters and leaves the height alone. H:1 changes
    // nothing, while H:2 makes the box two lines high, each being the font's height plus 7.
    const Case cases[] = {{L"W:20", true, 0}, {L"H:1", false, 0}, {L"H:2", false, 2}};
    for (const Case& c : cases) {
        // The box is taken when the control is made, so every case needs a new control. The old
        // one goes before its field's attribute changes.
        view.DestroyComponents();
        xfFieldModel* field = Field(L"TICKER");
        // From the second round on the attribute is already there and its value is replaced, so
        // the field does not end up with two of the same number.
        if (xfAttribute* box = field->FindAttribute(2203)) {
            box->value = c.box;
        } else {
            field->AddAttribute(std::make_unique<xfAttribute>(2203, c.box));
        }
        auto* plain = Create<xfStaticScroll>(L"TICKER");
        ASSERT_NE(plain, nullptr);
        const QFontMetrics metrics(plain->font());
        const int average =
            metrics.horizontalAdvance(QStringLiteral("abcdefghkjilmnopqrstuvxyzABCDEFGHKJILMNOPQRSTUVXYZ01234567890")) /
            61;
        const xfPixelRect& r = field->GetPixelRect();
        EXPECT_EQ(plain->width(), c.widthSet ? 20 * average : r.right - r.left)
            << QString::fromStdWString(c.box).toStdString();
        EXPECT_EQ(plain->height(), c.lines > 1 ? c.lines * (metrics.height() + 7) : r.bottom - r.top)
            << QString::fromStdWString(c.box).toStdString();
    }
}

TEST_F(PictureFields, OnePieceRepeatsAPixelPerTickWithItsGap) {
    Field(L"TICKER")->SetValue(L"Hello", false);
    auto* ticker = Create<xfStaticScroll>(L"TICKER");
    ASSERT_NE(ticker, nullptr);
    ASSERT_EQ(ticker->GetPieces().size(), 1u);
    EXPECT_TRUE(ticker->IsRunning());
    // QRect::right() is the last column inside, so adding 1 gives the first column outside. A copy
    // starting there is not yet visible.
    const int right = ticker->InnerRect().right() + 1;
    const int width = ticker->GetPieces()[0].width;
    ASSERT_EQ(ticker->GetSchedule().size(), 1u);
    EXPECT_EQ(ticker->GetSchedule()[0].x, right);
    ticker->Tick();
    EXPECT_EQ(ticker->GetSchedule()[0].x, right - 1);
    // One tick has been made already, so this loop brings the total to width + kGap. The copy's
    // end is then exactly kGap pixels short of the right edge, and still no second copy is due.
    // The next tick adds it, which is why the two starts are width + kGap + 1 apart.
    for (int tick = 1; tick < width + xfStaticScroll::kGap; ++tick) {
        ticker->Tick();
    }
    EXPECT_EQ(ticker->GetSchedule().size(), 1u);
    ticker->Tick();
    ASSERT_EQ(ticker->GetSchedule().size(), 2u);
    EXPECT_EQ(ticker->GetSchedule()[1].piece, 0);
    EXPECT_EQ(ticker->GetSchedule()[1].x, right);
    EXPECT_EQ(ticker->GetSchedule()[1].x - ticker->GetSchedule()[0].x, width + xfStaticScroll::kGap + 1);
}

TEST_F(PictureFields, TwoAnchorsAlternateInTheirColoursAndTheMousePausesThem) {
    Field(L"TICKER")->SetValue(
        L"<A HREF=\"mailto:a@b.it\" tc=\"RED\" bc=\"YLW\">Primo avviso</A><A HREF=\"mailto:c@d.it\">Secondo</A>",
        false);
    auto* ticker = Create<xfStaticScroll>(L"TICKER");
    ASSERT_NE(ticker, nullptr);
    window.show();
    // The first piece is scheduled as soon as the control is made, so the list starts with 0 and
    // the loop records only the copies added later.
    std::vector<int> order{0};
    // The limit of 600 ticks ends the loop even if no new copy ever appears, and the comparison
    // below then fails instead of the test hanging.
    for (int tick = 0; tick < 600 && order.size() < 3; ++tick) {
        const std::size_t before = ticker->GetSchedule().size();
        ticker->Tick();
        if (ticker->GetSchedule().size() > before) {
            order.push_back(ticker->GetSchedule().back().piece);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 0}));

    // The first piece fully in view: red text on the pale yellow.
    ticker->OnMouseLeave();
    Field(L"TICKER")->SetValue(L"<A HREF=\"mailto:a@b.it\" tc=\"RED\" bc=\"YLW\">Primo avviso</A>", false);
    ticker->RefreshValue();
    const int width = ticker->GetPieces()[0].width;
    // After width + 4 ticks the copy starts at the right edge minus width and 4, so all of it is
    // inside with 4 pixels to spare.
    for (int tick = 0; tick < width + 4; ++tick) {
        ticker->Tick();
    }
    const QImage image = ticker->grab().toImage();
    const xfStaticScroll::Copy copy = ticker->GetSchedule().front();
    const QRect inner = ticker->InnerRect();
    // The top row lies above the letters and so shows the plain background. With red in the low
    // byte, 0xDDFFFF has full red and green and a little less blue.
    EXPECT_EQ(image.pixel(copy.x + 1, inner.top()), xfToQColor(0xDDFFFF).rgb());
    // Letter edges can be blended with the background, so the search wants just one pixel of the
    // full text colour anywhere in the piece.
    bool red = false;
    for (int x = copy.x; x < copy.x + width && !red; ++x) {
        for (int y = inner.top(); y <= inner.bottom() && !red; ++y) {
            red = image.pixel(x, y) == xfToQColor(0x0000FF).rgb();
        }
    }
    EXPECT_TRUE(red);

    // Over the piece: paused, the hand; a click runs its action; leaving resumes.
    ticker->OnMouseMove(0, copy.x + width / 2, inner.center().y());
    EXPECT_EQ(ticker->GetHoveredPiece(), 0);
    EXPECT_FALSE(ticker->IsRunning());
    EXPECT_EQ(ticker->cursor().shape(), Qt::PointingHandCursor);
    // The piece has not moved since it was located, because the ticker is paused, so the same
    // coordinates still hit it.
    EXPECT_EQ(ticker->OnLButtonUp(copy.x + width / 2, inner.center().y()), 1);
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"mailto:a@b.it"});
    ticker->OnMouseLeave();
    EXPECT_TRUE(ticker->IsRunning());
    EXPECT_EQ(ticker->cursor().shape(), Qt::ArrowCursor);
}

} // namespace

namespace {

TEST_F(PictureFields, ANonDisplayLinkTakesTheFormatsColoursAndAHiddenFieldShowsNothing) {
    Field(L"WEB")->SetValue(L"www.x.it", false);
    Field(L"WEBREF")->SetValue(L"www.y.it", false);
    // The attribute is set before the control is made. Such a link takes both of its colours from
    // the format instead of the blue, purple and red used for links.
    Field(L"WEB")->AddAttribute(std::make_unique<xfAttribute>(2041, L"R(ND);"));
    auto* nonDisplay = Create<xfStaticHyperlink>(L"WEB");
    auto* hidden = Create<xfStaticHyperlink>(L"WEBREF");
    ASSERT_NE(nonDisplay, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(nonDisplay->TextColour(), static_cast<xfColorRef>(pics->GetTextColour()));
    EXPECT_EQ(nonDisplay->BackgroundColour(), static_cast<xfColorRef>(pics->GetBackgroundColour(*env)));
    // The field is switched off after its control exists. The control therefore has to notice this
    // on its own when it is drawn, and stay hidden although its window is shown.
    Field(L"WEBREF")->SetDisplayed(0);
    window.show();
    (void)hidden->grab();
    EXPECT_FALSE(hidden->isVisible());
}

} // namespace

namespace {

// The window that runs a field's command-list entries, recording their ids.
class RecordingParentView final : public xfFieldParentView {
public:
    void FocusNextControl(xfBaseViewport& /*from*/) override {}
    void FocusPreviousControl(xfBaseViewport& /*from*/) override {}
    void EnsureVisible(xfBaseViewport& /*control*/) override {}
    // Ids are kept in the order they arrive and nothing is run, so a test can compare the whole
    // list.
    void ExecuteMenuCommand(int id) override { commands.push_back(id); }
    std::vector<int> commands;
};

// The function keys and Enter a format passes on to its view.
class FormatKeyRecorder final : public xfModelObserver {
public:
    void OnModelUpdate(xfBaseModel& /*model*/, const xfModelMessage& message) override {
        // The type is checked first because the cast below is unchecked and valid for window
        // messages alone. Other messages are passed over.
        if (message.GetMessageType() == xfMessageType::Window) {
            const auto& window = static_cast<const xfWindowMessage&>(message);
            keys.emplace_back(window.code, window.param1);
        }
    }
    std::vector<std::pair<int, int>> keys;
};

// A catalogue command of the key whose one parameter takes a field of that name.
std::unique_ptr<xfKvCmd> StripCommand(const wchar_t* key, const wchar_t* fieldName, int id) {
    // The parameter's name decides whether a field can run the command. A command made with PIC
    // can be run from that field, while one made with NOTHERE cannot, even if its key is the same.
    auto command = std::make_unique<xfKvCmd>();
    command->m_commandKey = key;
    command->m_category = L"1";
    command->m_text = L"Comando";
    command->m_menuId = id;
    command->m_parameterCount = 1;
    command->m_parameters[0].m_names = {fieldName};
    command->m_parameters[0].m_dtFlag = 1;
    return command;
}

// An icon strip of two items whose icons the library has: the first names a catalogue key, the second a
// field assignment with function key 5. Each item's tip is its text part.
class PictureStrip : public PictureFields {
protected:
    // The base part builds the format and the view that the rest needs. Icons and commands are in
    // place before the control is made, and the item positions are worked out last, since they
    // depend on the control's size.
    void SetUp() override {
        PictureFields::SetUp();
        library = scratch.path() / "icons";
        fs::create_directories(library);
        const fs::path star = fs::path(KV_SOURCE_DIR) / "tests/view/data/icons/IDI_STAR1.ico";
        // The library finds an item's icon by its code with IDI_ in front, so the item #CMD1 needs
        // IDI_#CMD1.ico.
        fs::copy_file(star, library / "IDI_#CMD1.ico");
        fs::copy_file(star, library / "IDI_#SET1.ico");
        xfGetDrawingAndFormatting()->SetIconLibrary(library);
        {
            // The command map is shared, so it is filled under its lock. The block releases the
            // lock before the control is created.
            std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
            xfKvCmdMap& map = xfGetHostLink().GetCommands();
            map.AddCommand(StripCommand(L"CMD1", L"PIC", 15001));
            // Of the same key, but the picture field fills nothing of it.
            map.AddCommand(StripCommand(L"CMD1", L"NOTHERE", 15002));
            // This one could take PIC, but no item of the strip names its key, so a click must
            // never run it.
            map.AddCommand(StripCommand(L"CMD2", L"PIC", 15003));
        }
        pics->AddObserver(&keys);
        // A semicolon ends an item and colons part it: code, tip text, then an optional function
        // key and the assignment. The target may be written as format and field, as in
        // PICS.SOURCE, or as the field alone.
        Field(L"PIC")->SetValue(L"#CMD1:Esegui il comando;#SET1:Imposta la fonte:F05:PICS.SOURCE=X;", false);
        pic = Create<xfStaticImageControl>(L"PIC");
        ASSERT_NE(pic, nullptr);
        pic->SetParentView(&parent);
        window.show();
        // The items as the strip lays them out over the field, 3 pixels to the left: icons of one size,
        // 2 pixels apart.
        QRect first;
        const QRect shifted = pic->rect().translated(-3, 0);
        xfGetDrawingAndFormatting()->GetFirstIconRect(L"#CMD1;#SET1", first, shifted.left(), shifted.top(),
                                                       shifted.right(), shifted.bottom());
        // Without real icons the rectangle would be too small for the positions below to mean
        // anything, so the setup stops here.
        ASSERT_GT(first.width(), 4);
        firstItemX = first.center().x();
        // If the first icon covers columns 0 to 15, the second starts at 15 + 3 = 18, after a gap
        // of 2, and its middle is 18 + 8 = 26. The point past the items is 15 + 2 x 18 + 4 = 55,
        // well beyond the second icon's last column, 33.
        secondItemX = first.right() + 3 + first.width() / 2;
        pastItemsX = first.right() + 2 * (first.width() + 2) + 4;
    }
    // The observer is a member of this fixture and the command map is shared with other tests.
    // Both ties are cut while the format still exists, before the base part takes the rest down.
    void TearDown() override {
        pics->RemoveObserver(&keys);
        xfGetHostLink().GetCommands().RemoveAll();
        PictureFields::TearDown();
    }
    int firstItemX = 0;
    int secondItemX = 0;
    int pastItemsX = 0;

    fs::path library;
    RecordingParentView parent;
    FormatKeyRecorder keys;
    xfStaticImageControl* pic = nullptr;
};

TEST_F(PictureStrip, ItemsGiveTheirCodesAndTips) {
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    ASSERT_TRUE(pic->grab().save(QString::fromStdString((folder / "pictureStrip.png").string())));
    EXPECT_EQ(pic->StripItemAt(firstItemX), L"#CMD1");
    EXPECT_EQ(pic->StripItemAt(secondItemX), L"#SET1");
    EXPECT_EQ(pic->StripItemAt(pastItemsX), L"");
    EXPECT_EQ(pic->ToolTipText(firstItemX), QStringLiteral("Esegui il comando"));
    EXPECT_EQ(pic->ToolTipText(secondItemX), QStringLiteral("Imposta la fonte"));
    EXPECT_TRUE(pic->ToolTipText(pastItemsX).isEmpty());
    // An item without a text part takes the image text of its code.
    pics->GetImageTexts().Add(L"#CMD1", L"", L"Comando del cliente");
    // Without text parts both tips depend on the image texts. One was added for #CMD1 and none for
    // #SET1, whose tip is therefore empty.
    Field(L"PIC")->SetValue(L"#CMD1;#SET1", false);
    EXPECT_EQ(pic->ToolTipText(firstItemX), QStringLiteral("Comando del cliente"));
    EXPECT_TRUE(pic->ToolTipText(secondItemX).isEmpty());
}

TEST_F(PictureStrip, AnItemNamingAKeyRunsTheCatalogueEntriesTheFieldCanRun) {
    QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(firstItemX, 5));
    // Of the three commands just this one has both the item's key and a parameter that takes PIC.
    EXPECT_EQ(parent.commands, std::vector<int>{15001});
    // Running the entry also leaves a pending command with the job, which holds the key without
    // its # and the field clicked.
    ASSERT_EQ(job.GetPendingCommands().size(), 1u);
    EXPECT_EQ(job.GetPendingCommands().front().key, L"CMD1");
    EXPECT_EQ(job.GetPendingCommands().front().field, L"PIC");
    // The strip's own text is no object: nothing opened.
    EXPECT_TRUE(desktop.files.empty());
    EXPECT_TRUE(keys.keys.empty());
    // Off the items nothing runs.
    EXPECT_EQ(pic->OnLButtonUp(pastItemsX, 5), 0);
    EXPECT_EQ(parent.commands.size(), 1u);
}

TEST_F(PictureStrip, AnItemNamingAFieldSetsItAndPressesItsKey) {
    // The flag is cleared so that the check below proves the click itself marked the field as
    // changed.
    Field(L"SOURCE")->SetChanged(false);
    EXPECT_EQ(pic->OnLButtonUp(secondItemX, 5), 1);
    EXPECT_EQ(Field(L"SOURCE")->GetValue(), L"X");
    EXPECT_TRUE(Field(L"SOURCE")->IsChanged());
    // The item's F05 reaches the format's observers as a command message with the code 9005.
    // Enter, used when an item names no key, comes as a key-down message instead.
    const std::pair<int, int> f5{kMsgCommand, 9005};
    const std::pair<int, int> enter{kMsgKeyDown, kVirtualKeyReturn};
    EXPECT_EQ(keys.keys, (std::vector<std::pair<int, int>>{f5}));
    EXPECT_TRUE(parent.commands.empty());
    // Without a key, Enter; a field of a format that is not there takes nothing.
    Field(L"PIC")->SetValue(L"#SET1:Fonte:SOURCE=Y;", false);
    // The new value has a single item, which now sits in the first position, so the click moves
    // there.
    EXPECT_EQ(pic->OnLButtonUp(firstItemX, 5), 1);
    EXPECT_EQ(Field(L"SOURCE")->GetValue(), L"Y");
    EXPECT_EQ(keys.keys, (std::vector<std::pair<int, int>>{f5, enter}));
    Field(L"PIC")->SetValue(L"#SET1:Fonte:F05:NOFMT.SOURCE=Z;", false);
    // The format NOFMT does not exist, so the assignment fails, the handler returns 0 and SOURCE
    // keeps its Y.
    EXPECT_EQ(pic->OnLButtonUp(firstItemX, 5), 0);
    EXPECT_EQ(Field(L"SOURCE")->GetValue(), L"Y");
}

TEST(xfShockwaveFlash, TheBackgroundColourIsRedGreenBlueInLowerCaseHex) {
    // The lowest byte is written first, since it holds the red: 0x0C0B0A becomes 0a, 0b, 0c. Every
    // part takes two digits, so small values keep their leading zero.
    EXPECT_EQ(xfShockwaveFlash::ColourText(0x0C0B0A), L"0a0b0c");
    EXPECT_EQ(xfShockwaveFlash::ColourText(0xFFFFFF), L"ffffff");
    EXPECT_EQ(xfShockwaveFlash::ColourText(0x0000FF), L"ff0000");
}

TEST_F(PictureFields, AMovieHidesTheFieldBehindOneMovieWindowThatNeverOpensTheFile) {
    // A style has to exist before its colour can be set. If the environment has none yet, a reset
    // creates them and the lookup is repeated.
    xfDrawingStyle* style = env->FindDrawingStyle(std::nullopt);
    if (style == nullptr) {
        env->ResetDrawingStyles();
        style = env->FindDrawingStyle(std::nullopt);
    }
    ASSERT_NE(style, nullptr);
    // Red 0x0A, green 0x0B, blue 0x0C.
    ASSERT_TRUE(style->Parse("BTNFACE", std::to_wstring(0x0C0B0A)));
    const std::wstring movie = L"http://srv:4400/kvdemo/intro.swf";
    Field(L"PIC")->SetValue(movie, false);
    xfStaticImageControl* pic = Create<xfStaticImageControl>(L"PIC");
    ASSERT_NE(pic, nullptr);
    window.show();
    pic->RefreshText();
    (void)pic->UpdateState();
    EXPECT_FALSE(pic->isVisible());
    xfShockwaveFlash* flash = pic->GetMovieWindow();
    ASSERT_NE(flash, nullptr);
    // The window took the format's next control id.
    const int next = master.NextSequence();
    EXPECT_EQ(flash->GetControlId(), next - 1);
    EXPECT_EQ(flash->GetBGColor(), L"0a0b0c");
    EXPECT_EQ(flash->GetQuality(), 1);
    // The window is given the path where a copy would be kept. That path is only text here: the
    // checks below show that nothing was requested or opened and that no such file exists.
    EXPECT_EQ(flash->GetMovie(), CachePath(movie));
    EXPECT_TRUE(flash->isVisible());
    EXPECT_EQ(flash->geometry(), pic->geometry());
    EXPECT_EQ(flash->grab().toImage().pixel(2, 2), QColor(0x0A, 0x0B, 0x0C).rgb());
    // Made once; nothing is fetched and no file is opened.
    pic->RefreshText();
    (void)pic->grab();
    EXPECT_EQ(pic->GetMovieWindow(), flash);
    EXPECT_EQ(master.NextSequence(), next + 1);
    EXPECT_TRUE(requested.empty());
    EXPECT_TRUE(desktop.files.empty());
    EXPECT_FALSE(fs::exists(xfToPath(CachePath(movie))));

    // Storing the form's values for a request takes the window; the next drawing makes a new one.
    pic->DoDataExchange(1);
    EXPECT_EQ(pic->GetMovieWindow(), nullptr);
    pic->DoDataExchange(0);
    ASSERT_NE(pic->GetMovieWindow(), nullptr);
    // A format no longer active takes it too.
    master.GetActiveFormats().clear();
    (void)pic->UpdateState();
    EXPECT_EQ(pic->GetMovieWindow(), nullptr);
    EXPECT_FALSE(pic->isVisible());
    // Another picture after a movie: no window is made.
    master.GetActiveFormats() = {L"PICS"};
    Field(L"PIC")->SetValue(L"*3;10;2;8", false);
    pic->RefreshText();
    EXPECT_EQ(pic->GetMovieWindow(), nullptr);
    EXPECT_TRUE(pic->isVisibleTo(&window));
}

} // namespace
