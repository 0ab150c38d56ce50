// Static texts and box frames on the heading format of data/staticScreen.xml: where the factory puts them,
// what they show (server values, indicator texts, edit codes, ampersands as they stand), their colours
// and sunken edges, the corner marks, frames that follow their format, clicks that run the object the
// value names, and a screenshot of the whole heading.
#include "../env/kvUIEnvironmentFixture.h"
#include "../model/kvFormatTree.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfDrawingAndFormatting.h"
#include "xfFormatViewport.h"
#include "xfStaticFrameControl.h"
#include "xfStaticTextControl.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "kvScreenshot.h"

namespace {

// The heading format in a 700 x 400 window, the static creators registered for the screen's life.
struct StaticScreen {
    // The constructor makes no control. A test first sets values, attributes and indicators on the
    // fields and then calls Create or CreateComponents, so that a control comes up with them
    // already in place.
    StaticScreen() {
        kvtest::DisplayFileFixture fixture("controls/data/staticScreen.xml");
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        head = master.FindContainedModel(L"HEAD");
        master.GetActiveFormats() = {L"HEAD"};
        head->SetDisplayed(1);
        window.resize(700, 400);
        view.SetWindow(&window);
        view.SetModel(head);
        view.MeasureCellSize();
    }
    // The controls go here, in the destructor's body, while the window, the model and the job they
    // were made on are all still alive; the members are destroyed only after the body has run.
    ~StaticScreen() { view.DestroyComponents(); }
    // A copy would have a job, a head pointer and a view that still refer to the first screen's
    // model and window.
    StaticScreen(const StaticScreen&) = delete;
    StaticScreen& operator=(const StaticScreen&) = delete;

    xfFieldModel* Field(const wchar_t* name) { return master.FindField(name, true); }
    // Goes through the view's own factory, as a form does. The cast gives null when the factory
    // made another class or nothing, so callers assert on the result. The field itself must exist
    // in the display file, since it is dereferenced unchecked. The view keeps the control; a test
    // must not delete it.
    template <class Control = xfStaticTextControl> Control* Create(const wchar_t* name) {
        return dynamic_cast<Control*>(view.CreateComponent(*Field(name)));
    }
    // The rectangle the viewport computes for a field before its code's adjustment.
    xfPixelRect Unadjusted(xfFieldModel& field) {
        // Right and bottom are position plus size, one past the last cell: a field at column 5
        // that is 10 wide gives 5 to 15.
        const xfPixelRect grid{field.GetPosX(), field.GetPosY(), field.GetPosX() + field.GetSizeX(),
                               field.GetPosY() + field.GetSizeY()};
        xfPixelRect pixels;
        view.GridToPixels(grid, pixels, kGridToPixels | kGridNoMargin);
        // The last pixel column and row are given up before any adjustment. If GridToPixels
        // answers a right edge of 100, this returns 99, and a text's further -1 in the table below
        // leaves 98.
        pixels.right -= 1;
        pixels.bottom -= 1;
        return pixels;
    }

    kvtest::RegisteredControls registered;
    kvtest::FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* head = nullptr;
    QWidget window;
    kvtest::FixedCellViewport view;
};

// QRect built from two corners counts the second corner as inside, which would be one pixel too
// large, so width and height are passed instead. Reversed edges become an empty size: left 10 and
// right 5 give width 0, not -5.
QRect RectOf(const xfPixelRect& r) {
    return {r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)};
}

// The columns of an image that hold a pixel darker than mid grey.
int InkColumns(const QImage& image) {
    // Each column counts once however many dark pixels it holds, so the result lies between 0 and
    // the image's width. qGray weighs red, green and blue 11:16:5, so coloured ink counts too:
    // pure red comes to 87, below 128.
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

TEST(xfStaticControls, EachStaticSitsAtItsAdjustedRectangle) {
    struct Case {
        const wchar_t* name;
        bool frame;
        int adjustLeft, adjustTop, adjustRight, adjustBottom;
    };
    // Texts start 4 pixels further left and lose one pixel at the right and the bottom. BOX1 gets
    // only its top edge lowered by 7 with the bottom left alone, so it becomes shorter rather than
    // moving down.
    const Case cases[] = {{L"CONST001", false, -4, 0, -1, -1},
                          {L"NOTE", false, -4, 0, -1, -1},
                          {L"BOX1", true, 0, 7, 0, 0},
                          {L"BOX0", true, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        StaticScreen screen;
        xfFieldModel* field = screen.Field(c.name);
        // Taken before the control is created, so that nothing creation does to the field can slip
        // into the expected rectangle.
        const xfPixelRect before = screen.Unadjusted(*field);
        xfBaseViewport* control = screen.view.CreateComponent(*field);
        ASSERT_NE(control, nullptr) << c.name;
        // Both casts are checked, which proves the control is one kind and not the other, rather
        // than merely not null.
        EXPECT_EQ(dynamic_cast<xfStaticFrameControl*>(control) != nullptr, c.frame) << c.name;
        EXPECT_EQ(dynamic_cast<xfStaticTextControl*>(control) != nullptr, !c.frame) << c.name;
        const xfPixelRect expected{before.left + c.adjustLeft, before.top + c.adjustTop,
                                   before.right + c.adjustRight, before.bottom + c.adjustBottom};
        EXPECT_EQ(field->GetPixelRect(), expected) << c.name;
        EXPECT_EQ(control->GetWidget()->geometry(), RectOf(expected)) << c.name;
        EXPECT_EQ(control->GetWidget()->parentWidget(), &screen.window) << c.name;
        EXPECT_EQ(field->IsFullWidthLine(), c.frame ? 1 : 0) << c.name;
    }
}

TEST(xfStaticControls, FramesAreStretchedAcrossTheViewAndLeftOutOfItsExtent) {
    StaticScreen screen;
    screen.head->SetDisplayed(1);
    for (const wchar_t* name : {L"BOX1", L"BOX0"}) {
        screen.Field(name)->SetDisplayed(1);
    }
    screen.view.CreateComponents();
    screen.view.ResetContentExtent();
    screen.view.ComputeContentExtent();
    const QRect extent = screen.view.GetContentExtent();
    for (const wchar_t* name : {L"BOX1", L"BOX0"}) {
        xfFieldModel* field = screen.Field(name);
        QWidget* widget = nullptr;
        // CreateComponents hands back no controls, so each frame is looked up by the model it was
        // made for.
        for (const auto& component : screen.view.GetComponents()) {
            if (component->GetModel() == field) {
                widget = component->GetWidget();
            }
        }
        ASSERT_NE(widget, nullptr);
        // The stretched geometry must be in place once ComputeContentExtent has returned. The
        // frame keeps its own top, is always 2 pixels high and takes its width from the extent: x
        // 5 and width 600 give 600 - 5 + 1 = 596.
        EXPECT_EQ(widget->geometry(),
                  QRect(extent.x(), field->GetPixelRect().top, extent.width() - extent.x() + 1, 2));
    }
}

TEST(xfStaticControls, ShownTexts) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool indicator31;
        const wchar_t* shown;
    };
    // The SYSDATE row gives the field a value of its own and still expects the header's date.
    // STATE changes its text with indicator 31 alone. AMOUNT goes through its edit code: -1234.5
    // gets a thousands comma, two decimals and a trailing minus, and is padded on the left to 13
    // characters.
    const Case cases[] = {
        {L"CONST001", L"", false, L"Cliente:"},
        {L"CUSTNAME", L"Rossi & Figli", false, L"Rossi & Figli"},
        {L"CUSTNAME", L"A&B", false, L"A&B"},
        {L"SYSDATE", L"ignored", false, L"14/12/26"},
        {L"SYSTIME", L"", false, L"23.59.01"},
        {L"SYSUSER", L"", false, L"MARIO"},
        {L"SYSNAME", L"", false, L"S65AB12"},
        {L"STATE", L"", true, L"Aperto"},
        {L"STATE", L"", false, L"Chiuso"},
        {L"AMOUNT", L"-1234.5", false, L"    1,234.50-"},
        {L"CUSTNAME", L"", false, L"Ragione sociale"},
    };
    for (const Case& c : cases) {
        StaticScreen screen;
        // The header, the indicator, the description and the value are all set before Create,
        // because the shown text is read straight after it with no data exchange in between.
        xfFormatHeader& header = screen.master.GetHeader();
        header.serverDate = L"14/12/26";
        header.serverTime = L"23.59.01";
        header.serverUser = L"MARIO";
        header.serverSystemName = L"S65AB12";
        screen.head->GetIndicators().SetIndicator(31, c.indicator31);
        xfFieldModel* field = screen.Field(c.name);
        // Every row gets this description, yet only the last one expects to see it, so the other
        // rows also prove that it does not displace a constant, a value, a header entry or an
        // indicator text.
        field->SetDescription(L"Ragione sociale");
        field->SetValue(c.value, false);
        xfStaticTextControl* control = screen.Create(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetShownText().toStdWString(), c.shown) << c.name << " " << c.value;
    }
}

TEST(xfStaticControls, AnAmpersandIsDrawnAsItStands) {
    StaticScreen screen;
    xfFieldModel* field = screen.Field(L"CUSTNAME");
    field->SetValue(L"A&B", false);
    xfStaticTextControl* withAmpersand = screen.Create(L"CUSTNAME");
    ASSERT_NE(withAmpersand, nullptr);
    const int ampersandInk = InkColumns(withAmpersand->grab().toImage());
    field->SetValue(L"AB", false);
    // The same control is drawn twice, so font, size and position are equal and only the text
    // differs. Once a control exists, a changed field value reaches it through the data exchange.
    withAmpersand->DoDataExchange(0);
    const int plainInk = InkColumns(withAmpersand->grab().toImage());
    // The ampersand takes columns of its own; a mnemonic would have drawn "AB" with "B" underlined.
    EXPECT_GT(ampersandInk, plainInk + 2);
}

TEST(xfStaticControls, ColoursOfKeywordsAndAttributes) {
    ASSERT_NE(xfGetDrawingAndFormatting(), nullptr);
    constexpr xfColorRef kText = 0x111111;
    constexpr xfColorRef kBack = 0xEEEEEE;
    // The attributes are bits that combine by OR: HI with RI is 0x24, RI with CS is 0x22. The edge
    // rule test further down passes the same bits as plain hexadecimal numbers.
    constexpr int HI = 0x04, RI = 0x20, UL = 0x40, CS = 0x02;
    struct Case {
        int colour;
        int flags;
        xfColorRef text, background;
    };
    // Colours hold red in the lowest byte: 0x0000FF is red, and its pale tone 0x9FCFFF is red FF,
    // green CF, blue 9F. With a colour keyword the text always keeps that colour; only RI changes
    // the background, while HI, UL and CS leave it at the default.
    const Case cases[] = {
        {0x0000FF, RI, 0x0000FF, 0x9FCFFF},
        {0x0000FF, 0, 0x0000FF, kBack},
        {0xFF0000, RI, 0xFF0000, 0xFFDDDD},
        {0xFF0000, HI, 0xFF0000, kBack},
        {0x359533, RI, 0x359533, 0xDDFFDD},
        {0x359533, 0, 0x359533, kBack},
        {0xFF00FF, RI | UL, 0xFF00FF, 0xFFDDFF},
        {0xFF00FF, UL, 0xFF00FF, kBack},
        {0xFABC03, RI, 0xFABC03, 0xFDFEDE},
        {0xFABC03, 0, 0xFABC03, kBack},
        {0x0380FC, RI | CS, 0x0380FC, 0xDDFFFF},
        {0x0380FC, CS, 0x0380FC, kBack},
        // Without a colour keyword the attribute combination's colour pair.
        {0, HI, xfRGB(0, 0, 255), kBack},
        {0, RI, xfRGB(0, 0, 0), xfRGB(0, 255, 0)},
        {0, UL, xfRGB(0, 128, 0), kBack},
        {0, HI | RI, xfRGB(255, 255, 255), xfRGB(0, 0, 255)},
        {0, HI | CS, xfRGB(0, 0, 255), kBack},
        // Column separators alone change nothing.
        {0, CS, kText, kBack},
        {0, 0, kText, kBack},
    };
    for (const Case& c : cases) {
        // The last two arguments are the defaults that come back when neither the keyword nor the
        // attributes decide a colour, so kText and kBack are values no other row produces.
        const xfStaticTextControl::Colours colours =
            xfStaticTextControl::ColoursFor(c.colour, c.flags, kText, kBack);
        EXPECT_EQ(colours.text, c.text) << std::hex << c.colour << " " << c.flags;
        EXPECT_EQ(colours.background, c.background) << std::hex << c.colour << " " << c.flags;
    }
}

TEST(xfStaticControls, RedUnderReverseImageIsPaintedOnItsPaleTone) {
    StaticScreen screen;
    xfFieldModel* field = screen.Field(L"CUSTNAME");
    field->AddAttribute(std::make_unique<xfAttribute>(2031, L"R(RED);"));
    field->AddAttribute(std::make_unique<xfAttribute>(2041, L"R(RI);"));
    field->SetValue(L"MMMM", false);
    xfStaticTextControl* control = screen.Create(L"CUSTNAME");
    ASSERT_NE(control, nullptr);
    const QImage image = control->grab().toImage();
    // Sampled 12 pixels from the right edge at half height, where four letters do not reach, so
    // this is background and not ink. It is the 0x9FCFFF of the colour table with its bytes in
    // red, green, blue order.
    EXPECT_EQ(image.pixelColor(image.width() - 12, image.height() / 2), QColor(0xFF, 0xCF, 0x9F));
    bool redInk = false;
    for (int x = 0; x < image.width() / 2 && !redInk; ++x) {
        for (int y = 0; y < image.height() && !redInk; ++y) {
            const QColor p = image.pixelColor(x, y);
            // The limits leave room for the softened edges of the letters. The pale background
            // cannot pass for ink, since its green of 207 is far above 100.
            redInk = p.red() > 200 && p.green() < 100 && p.blue() < 100;
        }
    }
    EXPECT_TRUE(redInk);
}

TEST(xfStaticControls, StaticEdgeRule) {
    using Rule = za400EnvironmentControl::StaticEdgeRule;
    struct Case {
        Rule rule;
        int flags;
        bool edge;
    };
    // AND needs both attributes: 0x20 is RI alone and fails, 0x24 is HI with RI and holds. OR is
    // content with either, but 0x40 is neither of the two. The last row sets all seven low bits,
    // and an unknown keyword still does not match.
    const Case cases[] = {
        {{L"HI", L"OR", L"RI"}, 0x20, true},
        {{L"HI", L"OR", L"RI"}, 0x04, true},
        {{L"HI", L"OR", L"RI"}, 0x40, false},
        {{L"HI", L"", L"RI"}, 0x20, true},
        {{L"HI", L"AND", L"RI"}, 0x20, false},
        {{L"HI", L"AND", L"RI"}, 0x24, true},
        {{L"RI", L"", L""}, 0x20, true},
        {{L"RI", L"", L""}, 0x04, false},
        {{L"", L"", L""}, 0, true},
        {{L"XX", L"", L""}, 0x7F, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfStaticTextControl::EdgeRuleHolds(c.rule, c.flags), c.edge)
            << c.rule.keyword << c.rule.op << c.rule.second << " " << c.flags;
    }
}

TEST(xfStaticControls, ConstantsAndPlainTextsNeverGetTheEdge) {
    za400EnvironmentControl* environment = xfGetEnvironment();
    const auto saved = environment->GetStaticEdgeRule();
    struct Case {
        const wchar_t* name;
        const wchar_t* keyword;
        bool edge;
    };
    // Every field in the table gets the RI attribute, so a rule of RI holds for CUSTNAME and a
    // rule of HI does not. CONST001 and NOTE stay flat under the very rule that gives CUSTNAME its
    // edge.
    const Case cases[] = {{L"CUSTNAME", L"", true},
                          {L"CONST001", L"", false},
                          {L"NOTE", L"", false},
                          {L"CUSTNAME", L"RI", true},
                          {L"CUSTNAME", L"HI", false}};
    for (const Case& c : cases) {
        // The rule must be set before the control is created, since the frame shape is read right
        // after creation.
        environment->SetStaticEdgeRule({c.keyword, L"", L""});
        StaticScreen screen;
        screen.Field(c.name)->AddAttribute(std::make_unique<xfAttribute>(2041, L"R(RI);"));
        xfStaticTextControl* control = screen.Create(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->frameShape() != QFrame::NoFrame, c.edge) << c.name << " " << c.keyword;
    }
    environment->SetStaticEdgeRule(saved);
}

// A static text whose commands, attachments and help the test chooses.
class MarkedText final : public xfStaticTextControl {
public:
    int commands = 0;
    int attachments = 0;
    int help = 0;

protected:
    // These three replace the counts the base class would take, so a mark can be tested without
    // real commands, attachments or help behind the field.
    int CountCommands() override { return commands; }
    int CountAttachments() override { return attachments; }
    int CountHelpTopics() override { return help; }
};

TEST(xfStaticControls, MarksTellCommandsAttachmentsAndHelp) {
    const QColor red(255, 0, 0), green(71, 139, 83), blue(0, 0, 255);
    struct Case {
        int commands, attachments, help;
    };
    // Counts of 2 and 3 expect the same mark as a count of 1. The row of zeros proves that the
    // corners do not have these colours anyway.
    const Case cases[] = {{1, 1, 1}, {0, 2, 1}, {3, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        StaticScreen screen;
        xfFieldModel* field = screen.Field(L"CUSTNAME");
        // The control is made by hand here, not by the view's factory, so the test has to supply
        // the rectangle itself: 140 by 26 pixels.
        field->SetPixelRect({10, 10, 150, 36});
        // Declared after the screen and therefore destroyed before it. A Qt parent deletes the
        // children it still has, which must not happen to an object on the stack.
        MarkedText text;
        text.commands = c.commands;
        text.attachments = c.attachments;
        text.help = c.help;
        ASSERT_TRUE(text.Create(field, &screen.view));
        const QImage image = text.grab().toImage();
        const int w = image.width();
        const int h = image.height();
        // Commands mark the top right corner, attachments the top left and help the bottom left.
        // Each check reads the outermost pixel, so a mark drawn even one pixel further in would be
        // missed.
        EXPECT_EQ(image.pixelColor(w - 1, 0) == red, c.commands > 0) << c.commands;
        EXPECT_EQ(image.pixelColor(0, 0) == green, c.attachments > 0) << c.attachments;
        EXPECT_EQ(image.pixelColor(0, h - 1) == blue, c.help > 0) << c.help;
    }
}

TEST(xfStaticControls, HelpTopicsOfTheModelShowTheBlueMark) {
    StaticScreen screen;
    xfFieldModel* field = screen.Field(L"CUSTNAME");
    // Here the count comes from the control's own code, which MarkedText replaced in the test
    // before: the attribute on the model is enough to bring up the help mark, and the commands'
    // corner stays unmarked.
    field->AddAttribute(std::make_unique<xfAttribute>(6001, L"R(HLPDOC);"));
    xfStaticTextControl* text = screen.Create(L"CUSTNAME");
    ASSERT_NE(text, nullptr);
    const QImage image = text->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, image.height() - 1), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(image.width() - 1, 0), QColor(255, 0, 0));
}

TEST(xfStaticControls, FramesFollowTheirFormatAndTheDisplayedState) {
    StaticScreen screen;
    xfFieldModel* field = screen.Field(L"BOX1");
    auto* frame = screen.Create<xfStaticFrameControl>(L"BOX1");
    ASSERT_NE(frame, nullptr);
    struct Step {
        bool active;
        int displayed;
        bool visible;
    };
    // A frame shows only while its format is active and its field is displayed. Each step changes
    // just one of the two, and the same frame goes through all steps, so coming back after being
    // hidden is covered as well.
    const Step steps[] = {{false, 1, false}, {true, 1, true},   {true, 0, false},
                          {true, 1, true},   {false, 1, false}, {true, 1, true}};
    for (const Step& s : steps) {
        screen.master.GetActiveFormats() =
            s.active ? std::vector<std::wstring>{L"HEAD"} : std::vector<std::wstring>{};
        field->SetDisplayed(s.displayed);
        // The answer is 1 both when the frame ends up shown and when it ends up hidden, so it says
        // nothing about visibility.
        EXPECT_EQ(frame->UpdateState(), 1);
        // The window itself is never shown in this test, so isVisible would be false at every
        // step; isVisibleTo asks whether the frame would appear if the window did.
        EXPECT_EQ(frame->isVisibleTo(&screen.window), s.visible) << s.active << s.displayed;
    }
}

class StaticClicks : public kvtest::UIEnvironmentTest {
protected:
    void SetUp() override {
        UIEnvironmentTest::SetUp();
        env->SetDesktop(&desktop);
    }
    void TearDown() override {
        // The recording desktop is a member of this fixture, so the environment has to let go of
        // it before it dies, and while env can still be used.
        env->SetDesktop(nullptr);
        UIEnvironmentTest::TearDown();
    }
    kvtest::RecordingDesktop desktop;
};

TEST_F(StaticClicks, AClickRunsTheValueOrTheNamedFieldsValue) {
    StaticScreen screen;
    screen.Field(L"NOTE")->SetValue(L"mailto:a@b.it", false);
    screen.Field(L"CUSTNAME")->SetValue(L"mailto:rossi@figli.it", false);
    // LINK has a value of its own, but a click on it must open the value of CUSTNAME, the field it
    // names. This address must therefore not turn up among the opened ones.
    screen.Field(L"LINK")->SetValue(L"mailto:not@this.it", false);
    xfStaticTextControl* own = screen.Create(L"NOTE");
    xfStaticTextControl* link = screen.Create(L"LINK");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(link, nullptr);
    screen.window.show();
    QTest::mouseClick(own, Qt::LeftButton, {}, QPoint(5, 5));
    // The release handler is called directly, with no press before it. It answers 1 when it has
    // run the object and 0 when it has not, as the next test shows.
    EXPECT_EQ(link->OnLButtonUp(6, 6), 1);
    EXPECT_EQ(desktop.files, (std::vector<std::wstring>{L"mailto:a@b.it", L"mailto:rossi@figli.it"}));
}

TEST_F(StaticClicks, AReleaseAtTheLastMousePointIsNoClick) {
    StaticScreen screen;
    screen.Field(L"NOTE")->SetValue(L"mailto:a@b.it", false);
    xfStaticTextControl* mail = screen.Create(L"NOTE");
    ASSERT_NE(mail, nullptr);
    // A release is ignored only if both coordinates equal the remembered point: (7, 3) opens
    // nothing, while (7, 4), one pixel lower, already counts as a click.
    env->SetLastMousePoint(7, 3);
    EXPECT_EQ(mail->OnLButtonUp(7, 3), 0);
    EXPECT_TRUE(desktop.files.empty());
    EXPECT_EQ(mail->OnLButtonUp(7, 4), 1);
    EXPECT_EQ(desktop.files, std::vector<std::wstring>{L"mailto:a@b.it"});
}

TEST_F(StaticClicks, APressDraggedOffTheFieldOpensNothing) {
    struct Case {
        const char* what;
        std::vector<QPoint> moves; // with the left button held, after the press at (5, 5)
        QPoint release;
        bool opened;
    };
    // All rows run on one control, and their order matters: the last row releases at (8, 5), where
    // the drag before it ended, and must still open the value. The row without moves that ends at
    // (5, 60) proves that the place of the release counts, even if no move ever left the field.
    const Case cases[] = {
        {"a click", {}, {5, 5}, true},
        {"moved within the field", {{9, 6}, {30, 6}}, {30, 6}, true},
        {"dragged off and let go outside", {{30, 6}, {400, 6}}, {400, 6}, false},
        {"dragged off and back", {{400, 6}, {8, 5}}, {8, 5}, false},
        {"let go below the field", {}, {5, 60}, false},
        {"a click at the same place as the last drag's end", {}, {8, 5}, true},
    };
    StaticScreen screen;
    screen.Field(L"NOTE")->SetValue(L"mailto:a@b.it", false);
    auto* mail = dynamic_cast<xfStaticTextControl*>(screen.view.CreateComponent(*screen.Field(L"NOTE")));
    ASSERT_NE(mail, nullptr);
    screen.window.show();
    // Follows Qt's convention for mouse events: a move names no button but reports the left one as
    // held, and a release names the left button, which is then no longer among the held ones.
    // sendEvent returns only after the event is handled, so the opened files can be counted at
    // once.
    const auto send = [mail](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(mail->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(mail, &event);
    };
    for (const Case& c : cases) {
        // Emptied for each row, so the count below is that row's alone; comparing it with exactly
        // 1 also catches a click that opens the value twice.
        desktop.files.clear();
        send(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& at : c.moves) {
            send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, c.release, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(desktop.files.size(), c.opened ? 1u : 0u) << c.what;
    }
}

TEST(xfStaticControls, AScreenshotOfTheHeadingShowsItsLabels) {
    StaticScreen screen;
    xfFormatHeader& header = screen.master.GetHeader();
    header.serverDate = L"14/12/26";
    header.serverUser = L"MARIO";
    screen.Field(L"CUSTNAME")->SetValue(L"Rossi & Figli", false);
    screen.Field(L"AMOUNT")->SetValue(L"1234.5", false);
    screen.view.CreateComponents();
    // The state update settles which controls show, and the extent computed after it stretches the
    // frames across the view; both must be done before the picture is taken.
    screen.view.UpdateState();
    screen.view.ResetContentExtent();
    screen.view.ComputeContentExtent();
    // Without this the isVisible checks below would fail, because a child widget counts as visible
    // only when its window is shown.
    screen.window.show();
    const QImage image = screen.window.grab().toImage();
    const std::filesystem::path file = kvtest::ScreenshotFile("xfStaticControlsHeading.png");
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
    for (const wchar_t* name : {L"CONST001", L"CUSTNAME", L"AMOUNT", L"SYSDATE", L"SYSUSER", L"STATE"}) {
        xfBaseViewport* control = nullptr;
        for (const auto& component : screen.view.GetComponents()) {
            if (component->GetModel() == screen.Field(name)) {
                control = component.get();
            }
        }
        ASSERT_NE(control, nullptr) << name;
        QWidget* widget = control->GetWidget();
        EXPECT_TRUE(widget->isVisible()) << name;
        // The controls are direct children of the window, so their geometry can be used as it is
        // to cut them out of the window's picture. More than 8 dark columns means real text, not a
        // blank area or a stray line.
        EXPECT_GT(InkColumns(image.copy(widget->geometry())), 8) << name;
    }
}

} // namespace
