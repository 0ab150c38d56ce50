// The format viewport: grid to pixels, components made once and in tab order, font sizes, the fits and
// the content extent, subfile rectangles, the view's timer firing the models' events on the program's
// clock, and a screenshot of a nested screen.
#include "../model/kvFormatTree.h"
#include "kvControllerDoubles.h"
#include "xfClock.h"
#include "xfController.h"
#include "xfDrawingAndFormatting.h"
#include "xfFormatSessionLink.h"
#include "xfFormatViewport.h"
#include "xfText.h"
#include "xfTimerEvent.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

// A root view whose cell is fixed (7.0 × 26) and whose screen is given, so that pixels do not depend on
// the fonts installed.
class FixedCellViewport : public xfFormatViewport {
public:
    // The pixel numbers in these tests follow from this cell: a grid position p becomes (p - 1) ×
    // 7 across or (p - 1) × 26 down, plus a margin of 3 unless the flags leave it out. The return
    // value is the cell's width as a whole number.
    int MeasureCellSize() override {
        SetCellSize(7.0, 26.0);
        return 7;
    }
    // Public, so that a test can set another screen size before it asks for a fit or an extent.
    QSize screen{1280, 1024};
    // The height of 700 is what the row limits in the subfile fit are worked out from.
    QRect client{0, 0, 1200, 700};

protected:
    QSize GetScreenSize() const override { return screen; }
    QRect GetClientArea() const override { return client; }
};

// Records the keep-alive requests a format's session would send.
class RecordingSession final : public xfFormatSessionLink {
public:
    bool Quit(std::wstring_view, std::wstring_view, std::wstring_view) override { return true; }
    bool Alive(std::wstring_view jobName, std::wstring_view jobKey, std::wstring_view programKey) override {
        // Joined in the order of the arguments, so that one comparison checks the three values and
        // also that none were swapped.
        alive.push_back(std::wstring(jobName) + L"|" + std::wstring(jobKey) + L"|" +
                        std::wstring(programKey));
        return true;
    }
    std::vector<std::wstring> alive;
};

// Counts the Return keys that reach a widget.
class ReturnCounter final : public QObject {
public:
    // Only looks on: the base class's answer is returned, which is false, so the key still goes on
    // to the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

// A display file read into models, together with the job they belong to. The model and the job
// point at each other, so a test keeps the Screen alive for as long as a view shows it.
class Screen {
public:
    // The fixture with the XML tree lives only as long as this constructor; afterwards the tests
    // work on the models alone.
    explicit Screen(const std::string& file, const std::vector<std::wstring>& active = {}) {
        kvtest::DisplayFileFixture fixture(file);
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        Activate(active);
    }
    // For a file that holds several display files: the caller keeps the tree and passes the node
    // of one of them.
    Screen(xmlNodePtr dspfile, const std::vector<std::wstring>& active) {
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(dspfile, master);
        job.master = &master;
        Activate(active);
    }
    // The host's answer names the active formats, which are then displayed.
    void Activate(const std::vector<std::wstring>& active) {
        master.GetActiveFormats() = active;
        for (const std::wstring& name : active) {
            // A name without a format stays in the active list but displays nothing.
            if (xfFormatModel* format = master.FindContainedModel(name)) {
                format->SetDisplayed(1);
            }
        }
    }
    xfFormatModel* Format(const wchar_t* name) { return master.FindContainedModel(name); }
    // Finds a field of a nested format, such as CODE, as well as one of the root, such as TOPFLD.
    // The result is used unchecked by the tests, so the name must be in the file read.
    xfFieldModel* Field(const wchar_t* name) { return master.FindField(name, true); }

    // Declared before the model that links to it, so that it is destroyed after that model.
    kvtest::FakeFormatJob job;
    xfFormatModel master;
};

// The record formats of the nested screen without its window POPUP, which therefore stays
// inactive.
const std::vector<std::wstring> kNestedActive{L"HEAD", L"BODY", L"FOOT"};

// A view of the given class over a format in a window of its own.
template <class View> struct ShownView {
    // The window and the model are set before the controller is made and the initial update runs,
    // since the update makes the components in that window from that model. The size shows again
    // in the screenshot test; a view with a fixed client area does not lay out by it.
    explicit ShownView(xfFormatModel& format) {
        window.resize(800, 700);
        view.SetWindow(&window);
        view.SetModel(&format);
        view.CreateController();
        view.OnInitialUpdate();
    }
    // Runs before the members are destroyed, so the components go while the view and its window
    // both still exist.
    ~ShownView() { view.DestroyComponents(); }
    // A copied view would go on pointing at the window of the object it was copied from.
    ShownView(const ShownView&) = delete;
    ShownView& operator=(const ShownView&) = delete;
    QWidget window;
    View view;
};

// The view over a screen in a window of its own.
struct ShownScreen : ShownView<FixedCellViewport> {
    explicit ShownScreen(Screen& screen) : ShownView(screen.master) {}
};

// Every field view, depth first in list order.
void CollectFieldWidgets(const xfFormatViewport& view, std::vector<QWidget*>& widgets) {
    for (const auto& component : view.GetComponents()) {
        // Asked first, because a nested format is a component too and its fields are to stand at
        // its place in the order. A component that is neither a format view nor a field's, such as
        // a subfile grid, is left out.
        if (const auto* nested = dynamic_cast<const xfFormatViewport*>(component.get())) {
            CollectFieldWidgets(*nested, widgets);
        } else if (component->GetModel() != nullptr &&
                   component->GetModel()->GetKind() == xfModelKind::Field) {
            widgets.push_back(component->GetWidget());
        }
    }
}

TEST(xfFormatViewport, CellHeightRoundsHalvesUp) {
    // The expected heights are 1.6 times the text height, rounded to the nearest pixel: 16 gives
    // 25.6 and so 26, 14 gives 22.4 and so 22. A text height of 0 gives 0.
    const std::pair<int, int> cases[] = {{16, 26}, {14, 22}, {15, 24}, {10, 16}, {5, 8}, {0, 0}};
    for (const auto& [text, cell] : cases) {
        EXPECT_EQ(xfCellHeightOf(text), cell) << text;
    }
}

TEST(xfFormatViewport, GridToPixelsBothWays) {
    struct Case {
        int columns;
        int rows;
        int flags;
        xfPixelRect in;
        xfPixelRect out;
    };
    // Worked for the third case: column 20 gives 19 × 7 + 3 = 136 and row 8 gives 7 × 26 + 3 =
    // 185. The other way, x 559 is still in cell 559 / 7 = 79 and gives 78, while x 560 starts
    // cell 80 and gives 79. The grid's right and bottom are exclusive: 1 to 11 is ten columns.
    const Case cases[] = {
        // A field at column 1, row 1, 10 wide: its grid rectangle is (1, 1, 11, 2).
        {80, 24, kGridToPixels | kGridNoMargin, {1, 1, 11, 2}, {0, 0, 70, 26}},
        {80, 24, kGridToPixels, {1, 1, 11, 2}, {3, 3, 73, 29}},
        {80, 24, kGridToPixels, {20, 8, 60, 16}, {136, 185, 416, 393}},
        // Pixels to grid: the zero-based cell minus 1.
        {80, 24, 0, {0, 0, 30, 0}, {-1, -1, 3, -1}},
        {80, 24, 0, {559, 623, 560, 624}, {78, 22, 79, 23}},
        // A format without a size is 80 × 24.
        {0, 0, 0, {559, 623, 560, 624}, {78, 22, 79, 23}},
        {0, 0, kGridToPixels, {1, 1, 81, 25}, {3, 3, 563, 627}},
    };
    for (const Case& c : cases) {
        xfFormatModel format;
        format.SetSizeX(c.columns);
        format.SetSizeY(c.rows);
        FixedCellViewport view;
        view.SetModel(&format);
        view.MeasureCellSize();
        // Filled with a value that no case expects, so that a side left unwritten is noticed.
        xfPixelRect out{99, 99, 99, 99};
        EXPECT_EQ(view.GridToPixels(c.in, out, c.flags), 0);
        EXPECT_EQ(out, c.out) << c.columns << "x" << c.rows << " flags " << c.flags << " in " << c.in.left
                              << "," << c.in.top;
    }
}

TEST(xfFormatViewport, FieldRectanglesInRootAndNestedViews) {
    Screen screen("view/data/nestedScreen.xml", kNestedActive);
    ShownScreen shown(screen);
    // In the root view: flags 17, then right and bottom less 1.
    EXPECT_EQ(screen.Field(L"TOPFLD")->GetPixelRect(), (xfPixelRect{0, 0, 69, 25}));
    // In a nested view the containing format's pixel origin is added instead.
    const xfPixelRect body = screen.Format(L"BODY")->GetPixelRect();
    // The format's own rectangle keeps the margin of 3; it starts at row 4, three rows of 26 below
    // the top, which makes y 81.
    EXPECT_EQ(body.left, 3);
    EXPECT_EQ(body.top, 3 * 26 + 3);
    // In numbers (3, 81, 72, 106): the margin is not added a second time for the field, it comes
    // in once with the format's origin.
    EXPECT_EQ(screen.Field(L"CODE")->GetPixelRect(),
              (xfPixelRect{body.left, body.top, 70 + body.left - 1, 26 + body.top - 1}));
    // Laying out again gives the same places.
    shown.view.LayoutComponents();
    EXPECT_EQ(screen.Field(L"TOPFLD")->GetPixelRect(), (xfPixelRect{0, 0, 69, 25}));
    EXPECT_EQ(screen.Field(L"CODE")->GetPixelRect(),
              (xfPixelRect{body.left, body.top, 70 + body.left - 1, 26 + body.top - 1}));
    const QWidget* code = nullptr;
    std::vector<QWidget*> widgets;
    CollectFieldWidgets(shown.view, widgets);
    for (QWidget* w : widgets) {
        // The widget is looked up by its place, which also shows that the control really sits
        // where the model says.
        if (w->geometry().topLeft() == QPoint(body.left, body.top)) {
            code = w;
        }
    }
    ASSERT_NE(code, nullptr);
    // The model's rectangle names the last pixel, 72 across, and the widget's geometry the width,
    // 70: from 3 to 72 inclusive is the same 70 pixels.
    EXPECT_EQ(code->geometry(), QRect(body.left, body.top, 70, 26));
}

TEST(xfFormatViewport, ComponentsAreMadeOnceHiddenFieldsGetNothingAndOrderIsTabOrder) {
    Screen screen("view/data/nestedScreen.xml", kNestedActive);
    QWidget window;
    FixedCellViewport view;
    view.SetWindow(&window);
    view.SetModel(&screen.master);
    // TOPFLD, HEAD, BODY, FOOT and the inactive window POPUP are visited.
    EXPECT_EQ(view.CreateComponents(), 5);
    // One less than the formats and fields visited: POPUP was looked at but got no view, so it
    // does not count as created and stays open for a later visit.
    EXPECT_EQ(view.GetComponents().size(), 4u);
    EXPECT_EQ(screen.Format(L"POPUP")->IsCreated(), 0);
    EXPECT_EQ(screen.Field(L"SECRET")->IsCreated(), 1) << "a hidden field counts as made";
    std::vector<QWidget*> widgets;
    CollectFieldWidgets(view, widgets);
    ASSERT_EQ(widgets.size(), 7u) << "every field but the hidden one and the window's";
    for (QWidget* w : widgets) {
        // The cast relies on the fields of this screen being shown as labels, which holds while
        // none is set up for input.
        EXPECT_EQ(static_cast<QLabel*>(w)->textFormat(), Qt::PlainText);
    }

    // A second pass makes nothing new; only the window format, which got no view, is visited again.
    EXPECT_EQ(view.CreateComponents(), 1);
    std::vector<QWidget*> again;
    CollectFieldWidgets(view, again);
    // Compared by pointer: the controls must be the same objects, not new ones in the same number.
    EXPECT_EQ(again, widgets);

    // The focus chain follows the order the fields were made in.
    for (std::size_t i = 0; i + 1 < widgets.size(); ++i) {
        // Qt's chain is a ring that also holds widgets which take no focus, such as containers.
        // Those are skipped, and the walk ends when it is back at its start, so a broken order
        // fails the comparison instead of looping for ever.
        QWidget* next = widgets[i]->nextInFocusChain();
        while (next != nullptr && next->focusPolicy() == Qt::NoFocus && next != widgets[i]) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, widgets[i + 1]) << i;
    }
}

// A window format's popup takes its windows down before it lets go of the model; shown again (the next
// visit to the window), the same models get every control back, the nested formats' fields too.
TEST(xfFormatViewport, ModelsWhoseWindowsWentAreShownWholeAgain) {
    Screen screen("view/data/nestedScreen.xml", kNestedActive);
    // These pointers dangle once the block has ended; only their number is compared afterwards.
    std::vector<QWidget*> first;
    {
        QWidget window;
        FixedCellViewport view;
        view.SetWindow(&window);
        view.SetModel(&screen.master);
        view.CreateComponents();
        CollectFieldWidgets(view, first);
        // The model must still be attached here, because taking the windows down also has to reset
        // what the models remember as created. After DetachModel the view could no longer reach
        // them.
        view.DestroyAllComponentsWindow();
        view.DetachModel();
        view.DestroyComponents();
    }
    QWidget window;
    FixedCellViewport view;
    view.SetWindow(&window);
    view.SetModel(&screen.master);
    // Five visits as for a fresh screen. Had the models kept their created marks, only POPUP would
    // be visited and the result would be 1, as in a second pass of one view.
    EXPECT_EQ(view.CreateComponents(), 5);
    std::vector<QWidget*> again;
    CollectFieldWidgets(view, again);
    EXPECT_EQ(again.size(), first.size());
    EXPECT_EQ(again.size(), 7u);
    view.DestroyComponents();
}

TEST(xfFormatViewport, TopLevelWindowFormatGetsNoComponents) {
    Screen screen("view/data/nestedScreen.xml", kNestedActive);
    // The mark is on the root itself this time. The same screen without it gives five visits, so
    // the 0 below comes from the mark alone.
    screen.master.SetWindowFlag(1);
    QWidget window;
    FixedCellViewport view;
    view.SetWindow(&window);
    view.SetModel(&screen.master);
    EXPECT_EQ(view.CreateComponents(), 0);
    EXPECT_TRUE(view.GetComponents().empty());
}

TEST(xfFormatViewport, FontSizeCommandsRebuildTheControls) {
    // The loop reads fonts through this pointer, so the test stops here if it is not set.
    ASSERT_NE(xfGetDrawingAndFormatting(), nullptr);
    // One view goes through the commands in turn. The last one lies outside the run from 9212 to
    // 9217 and gives 8; as it follows 16, it still makes a visible change.
    const std::pair<int, int> cases[] = {{9212, 7},  {9213, 8},  {9214, 10}, {9215, 12},
                                         {9216, 14}, {9217, 16}, {9300, 8}};
    Screen screen("view/data/nestedScreen.xml", kNestedActive);
    ShownScreen shown(screen);
    for (const auto& [command, code] : cases) {
        EXPECT_EQ(xfFontCodeOfCommand(command), code);
        std::vector<QWidget*> before;
        CollectFieldWidgets(shown.view, before);
        // A QPointer turns null when its widget is deleted. They have to be made before the
        // command runs, while the widgets still exist.
        std::vector<QPointer<QWidget>> old(before.begin(), before.end());
        shown.view.ChangeFontSize(command);
        EXPECT_EQ(screen.master.GetFontSize(), code) << command;
        std::vector<QWidget*> after;
        CollectFieldWidgets(shown.view, after);
        EXPECT_EQ(after.size(), before.size()) << command;
        for (const QPointer<QWidget>& w : old) {
            EXPECT_TRUE(w.isNull()) << "old controls are gone after " << command;
        }
        for (QWidget* w : after) {
            EXPECT_EQ(w->font().pixelSize(), xfGetDrawingAndFormatting()->GetFontForType(code).pixelSize())
                << command;
        }
    }
}

TEST(xfFormatViewport, FitToActiveFormats) {
    struct Case {
        const char* name;
        std::vector<std::wstring> active;
        int heightOverride;
        int height;
    };
    // The screen has 24 rows. A fit shortens it to the last row an active format uses, here 12 for
    // BODY and 14 for POPUP, unless a header or footer is active, which keeps the full height.
    const Case cases[] = {
        {"body only: down to its last row", {L"BODY"}, 0, 12},
        {"header and body: a header stops the fit", {L"HEAD", L"BODY"}, 0, 24},
        {"footer: stops the fit", {L"BODY", L"FOOT"}, 0, 24},
        {"nothing active: the height stays", {}, 0, 24},
        {"nothing active: overrides are reset first", {}, 30, 24},
        {"an active window marks its rows too", {L"POPUP"}, 0, 14},
    };
    for (const Case& c : cases) {
        Screen screen("view/data/nestedScreen.xml", c.active);
        if (c.heightOverride != 0) {
            // Stands for a height left over from an earlier change: the fit must start from the
            // format's 24 rows and not from these 30.
            screen.master.SetSizeY(c.heightOverride);
        }
        // No window is set, as the fit works on the models alone.
        FixedCellViewport view;
        view.SetModel(&screen.master);
        view.MeasureCellSize();
        view.FitToActiveFormats();
        EXPECT_EQ(screen.master.GetSizeY(), c.height) << c.name;
        // The pixel rectangle must follow the new height. For 12 rows it ends at y 12 × 26 + 3 =
        // 315, and it keeps the full width up to x 563.
        xfPixelRect expected;
        view.GridToPixels({1, 1, 81, 1 + c.height}, expected, kGridToPixels);
        EXPECT_EQ(screen.master.GetPixelRect(), expected) << c.name;
    }
}

TEST(xfFormatViewport, ContentExtentMargins) {
    struct Case {
        const char* name;
        int originX;
        int screenWidth;
        int width;
    };
    // The fields reach x 541 and y 574; the format's own rectangle ends at x 563 and y 627: a screen is
    // never narrower than its own width and 5 (568), however few fields reach its right side.
    const Case cases[] = {
        {"right margin 5, at least the screen's width", 0, 1280, 568},
        {"less than 150 beyond the origin: margin 150", 500, 1280, 691},
        {"left margin larger: balanced", -100, 1280, 644},
        {"balanced, but not beyond the screen", -100, 600, 600},
        {"wider than the screen: not balanced", -100, 500, 568},
    };
    for (const Case& c : cases) {
        Screen screen("view/data/nestedScreen.xml", kNestedActive);
        ShownScreen shown(screen);
        shown.view.screen = QSize(c.screenWidth, 1024);
        // The initial update has already run with the default screen and origin, so the extent is
        // started afresh for the values of the case.
        shown.view.ResetContentExtent();
        shown.view.SetContentOrigin(c.originX, 0);
        shown.view.ComputeContentExtent();
        const QRect extent = shown.view.GetContentExtent();
        EXPECT_EQ(extent.width(), c.width) << c.name;
        EXPECT_EQ(extent.height(), 627 + 30) << c.name;
    }
}

TEST(xfFormatViewport, ContentExtentOfAWindowFormat) {
    // The window's one field reaches x 34 and y 51 from x 28: a window without a subfile on the screen
    // and with nothing near its left edge takes 19 on the right, and 60 below.
    Screen screen("view/data/nestedScreen.xml", kNestedActive);
    QWidget window;
    FixedCellViewport view;
    view.screen = QSize(50, 1024); // too narrow to balance the margins
    view.SetWindow(&window);
    // The window format is the root of its own view here, so its field is placed from the window's
    // corner: column 5 gives x 28, and one cell less 1 pixel ends at 34.
    view.SetModel(screen.Format(L"POPUP"));
    view.OnInitialUpdate();
    ASSERT_EQ(screen.Field(L"ANSWER")->GetPixelRect(), (xfPixelRect{28, 26, 34, 51}));
    view.ResetContentExtent();
    // With the origin at -200 the field ends 234 beyond it, more than 150, so the plain margin of
    // 19 applies.
    view.SetContentOrigin(-200, 0);
    view.ComputeContentExtent();
    EXPECT_EQ(view.GetContentExtent().width(), 34 + 19);
    EXPECT_EQ(view.GetContentExtent().height(), 51 + 60);
    // Less than 150 beyond the origin: 150.
    view.ResetContentExtent();
    // The reset has to put the origin back to 0 as well: from there the field reaches only 34, and
    // the larger margin applies. From -200 the width would be 53 again.
    view.ComputeContentExtent();
    EXPECT_EQ(view.GetContentExtent().width(), 34 + 150);
}

TEST(xfFormatViewport, SubfileRectangles) {
    struct Case {
        const char* screen;
        int leftColumn;
        int rightColumn;
    };
    // 16 columns, the first at column 2: 100 + 2 + 16 / 8 + 4 = 108; from 132 columns on nothing is added.
    const Case cases[] = {{"100", 2, 108}, {"132", 2, 134}, {"col1", 2, 80 + 1 + 8 / 8 + 4}};
    kvtest::DisplayFileFixture fixture("view/data/subfileScreens.xml");
    for (xmlNodePtr node : fixture.Cases()) {
        const std::wstring name = xfXmlGetPropW(node, "CASE").value_or(L"");
        // The display files are matched with their expected columns by name, not by their order in
        // the file. The name is widened character by character, which is enough for plain ASCII.
        const auto it = std::find_if(std::begin(cases), std::end(cases), [&](const Case& c) {
            return name == std::wstring(c.screen, c.screen + std::strlen(c.screen));
        });
        // A display file without an entry in the table ends the test here, before the iterator is
        // used.
        ASSERT_NE(it, std::end(cases));
        Screen screen(kvtest::DisplayFileFixture::DisplayFileOf(node), {L"LIST"});
        ShownScreen shown(screen);
        const xfBaseViewport* container = nullptr;
        for (const auto& component : shown.view.GetComponents()) {
            if (component->IsSubfileContainer() != 0) {
                container = component.get();
            }
        }
        ASSERT_NE(container, nullptr) << it->screen;
        xfPixelRect expected;
        // For the first case the grid gives (10, 107, 752, 419); with the margin taken off the
        // left and 5 off the bottom, the subfile is expected at (7, 107, 752, 414).
        shown.view.GridToPixels({it->leftColumn, 5, it->rightColumn, 17}, expected, kGridToPixels);
        expected.left -= 3;
        expected.bottom -= 5;
        EXPECT_EQ(screen.Format(L"LIST")->GetPixelRect(), expected) << it->screen;
        // A column's rectangle is its size only.
        EXPECT_EQ(screen.master.FindField(L"C01", true)->GetPixelRect(), (xfPixelRect{0, 0, 21, 0}))
            << it->screen;
    }
}

TEST(xfFormatViewport, FitSubfileToTheScreen) {
    // 1280 × 1024 and font code 10: the limit is 700 × 62 / 1400 + 2 = 33 rows for a client 700 high.
    {
        Screen screen("view/data/fitScreen.xml", {L"LIST", L"FOOT"});
        // The font code enters the row limit, so it is set before the fit.
        screen.master.SetFontSizeCache(10);
        FixedCellViewport view;
        view.SetModel(&screen.master);
        // Both input and result: it comes in as the subfile's last row and leaves as the row it
        // may reach.
        int bottom = 20;
        view.FitSubfileToScreen(bottom, screen.master);
        EXPECT_EQ(view.GetScreenRowLimit(), 33);
        EXPECT_EQ(screen.Format(L"FOOT")->GetPosY(), 30) << "33 - 2 - 1";
        EXPECT_EQ(bottom, 30);
    }
    {
        Screen screen("view/data/fitScreen.xml", {L"LIST"});
        screen.master.SetFontSizeCache(10);
        FixedCellViewport view;
        view.SetModel(&screen.master);
        int bottom = 20;
        view.FitSubfileToScreen(bottom, screen.master);
        // FOOT is in the file but not active, so it keeps no room free and stays at row 22, where
        // the first case moved it down to 30.
        EXPECT_EQ(bottom, 33) << "nothing below the subfile";
        EXPECT_EQ(screen.Format(L"FOOT")->GetPosY(), 22);
    }
    struct LimitCase {
        QSize screen;
        int fontCode;
        int limit;
    };
    // The products are divided as whole numbers: 700 × 69 / 1400 is 34, so the limit is 36, and
    // with 66 it is 33 and 35. Multiplying comes first, as 69 / 1400 alone would be 0. The last
    // case has the screen of the first block but a smaller font, which lets more rows in.
    const LimitCase limits[] = {{{1024, 768}, 10, 700 * 69 / 1400 + 2},
                                {{800, 600}, 10, 700 * 66 / 1400 + 2},
                                {{1280, 1024}, 8, 700 * 69 / 1400 + 2}};
    for (const LimitCase& c : limits) {
        Screen screen("view/data/fitScreen.xml", {L"LIST"});
        screen.master.SetFontSizeCache(c.fontCode);
        FixedCellViewport view;
        view.screen = c.screen;
        view.SetModel(&screen.master);
        int bottom = 20;
        view.FitSubfileToScreen(bottom, screen.master);
        EXPECT_EQ(view.GetScreenRowLimit(), c.limit) << c.screen.width() << "x" << c.screen.height();
    }
}

// Records where the view puts the focus.
class FocusRecordingView final : public FixedCellViewport {
public:
    // Does not call the base class, so no real focus moves and the result does not depend on
    // whether the window is active.
    void FocusComponent(QWidget* window) override { focused.push_back(window); }
    std::vector<QWidget*> focused;
};

TEST(xfFormatViewport, TheInitialFocusStartsInTheFormatTheHostsCursorIsIn) {
    const struct {
        const wchar_t* cursorFormat; // the record format the host wrote last
        const wchar_t* focused;
    } cases[] = {
        {L"", L"TOPFLD"},    {L"BODY", L"CODE"},     {L"FOOT", L"KEYS"},
        {L"HEAD", L"TITLE"}, {L"NOSUCH", L"TOPFLD"}, {L"CUSTDSPF", L"TOPFLD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.cursorFormat));
        Screen screen("view/data/nestedScreen.xml", kNestedActive);
        screen.master.GetHeader().masterFormatName = c.cursorFormat;
        // Done before the view makes its controls. With the seven visible fields open for input,
        // every record format has a candidate, and the choice depends on the cursor's format
        // alone.
        for (const wchar_t* name : {L"TOPFLD", L"TITLE", L"DATE", L"CODE", L"NAME", L"CITY", L"KEYS"}) {
            screen.Field(name)->SetComponentKind(1);
        }
        ShownView<FocusRecordingView> shown(screen.master);
        shown.view.FocusFirstInputField();
        ASSERT_EQ(shown.view.focused.size(), 1u);
        EXPECT_EQ(shown.view.focused[0], kvtest::FieldWidgetOf(shown.view, c.focused));
        // The comparison above would also hold if both sides were null.
        EXPECT_NE(shown.view.focused[0], nullptr);
    }
}

// The subfile grid of a screen, as a component of its view.
class GridComponent final : public xfBaseViewport, public xfSubfileGridView {
public:
    explicit GridComponent(xfFormatModel& subfile) { SetModel(&subfile); }
    // The method is const but hands out a widget that can be changed, hence the cast. The widget
    // is a member and goes with the component.
    [[nodiscard]] QWidget* GetWidget() const override { return const_cast<QWidget*>(&m_widget); }
    // This and the next answers describe the smallest grid, one row without a header, as the test
    // is only about which widget gets the focus.
    [[nodiscard]] int GetTopRow() const override { return 1; }
    void SetTopRow(int /*row*/) override {}
    [[nodiscard]] int GetLastVisibleRow() const override { return 1; }
    [[nodiscard]] int GetRowCount() const override { return 1; }
    [[nodiscard]] int GetRowsPerRecord() const override { return 1; }
    [[nodiscard]] int HasHeaderRow() const override { return 0; }
    void RefreshCellStyles(int /*flag*/) override {}
    void AdvanceToNextInputCell() override {}
    void CancelPendingTips() override {}

private:
    QWidget m_widget;
};

TEST(xfFormatViewport, TheSubfileOfTheCursorsControlRecordOffersItsGrid) {
    const std::pair<const wchar_t*, bool> cases[] = {{L"KVLISTCTL", true}, {L"", false}};
    for (const auto& [cursorFormat, offered] : cases) {
        SCOPED_TRACE(xfToUtf8(cursorFormat));
        // The subfile record is read as a subfile.
        kvtest::DisplayFileFixture fixture("view/data/cursorSubfile.xml");
        kvtest::FakeFormatJob job;
        xfFormatModel master;
        master.SetJobLink(&job);
        // Read in two steps in place of ReadDisplayFile, so that the components can be read with
        // the subfile flag set.
        master.ReadDescription(fixture.Root());
        kvtest::ReadComponents(fixture.Root(), master, true);
        job.master = &master;
        master.GetActiveFormats() = {L"KVLISTCTL", L"KVLIST"};
        master.GetHeader().masterFormatName = cursorFormat;
        ShownView<FocusRecordingView> shown(master);
        auto grid = std::make_unique<GridComponent>(*master.FindContainedModel(L"KVLIST"));
        // Taken before the grid is moved into the view, which owns it from then on.
        QWidget* gridWidget = grid->GetWidget();
        shown.view.AddComponent(std::move(grid));
        shown.view.FocusFirstInputField();
        // Without a cursor format nothing is focused at all: the grid is offered for its control
        // record, not as a fallback.
        EXPECT_EQ(shown.view.focused, offered ? std::vector<QWidget*>{gridWidget} : std::vector<QWidget*>{});
    }
}

TEST(xfFormatViewport, ATimerRequestOnlyShortensTheRunningTimer) {
    QWidget window;
    xfFormatModel format;
    FixedCellViewport view;
    view.SetModel(&format);
    // SetViewportTimer answers 1 when it starts or shortens the timer and 0 when it leaves things
    // as they were.
    EXPECT_EQ(view.SetViewportTimer(1000), 0) << "no window, no timer";
    EXPECT_FALSE(view.IsTimerRunning());
    view.SetWindow(&window);
    EXPECT_EQ(view.SetViewportTimer(0), 0);
    EXPECT_EQ(view.SetViewportTimer(500), 1);
    // The longer request is dropped and the 500 ms stay, so what asked for the shorter time is
    // still served.
    EXPECT_EQ(view.SetViewportTimer(1000), 0);
    EXPECT_EQ(view.GetTimerElapse(), 500);
    view.KillViewportTimer();
    EXPECT_FALSE(view.IsTimerRunning());
    // Once the timer is stopped, its old 500 no longer counts and the longer time is accepted.
    EXPECT_EQ(view.SetViewportTimer(1000), 1);
    // A shorter request replaces the running timer.
    EXPECT_EQ(view.SetViewportTimer(500), 1);
    EXPECT_EQ(view.GetTimerElapse(), 500);
    EXPECT_TRUE(view.IsTimerRunning());
    view.CloseViewport();
    EXPECT_FALSE(view.IsTimerRunning());
}

TEST(xfFormatViewport, AutomaticEnterDelays) {
    // The values 0 and 999 mean no automatic Enter; 1 and 998 are the first and last delays
    // between them.
    const std::pair<int, bool> cases[] = {{0, false}, {999, false}, {1, true}, {998, true}};
    for (const auto& [delay, timed] : cases) {
        Screen screen("view/data/nestedScreen.xml", kNestedActive);
        screen.master.AddAttribute(
            std::make_unique<xfAttribute>(605, L"T();R(" + std::to_wstring(delay) + L");E()"));
        // Checks first that the delay was read from the attribute's text, so that a failure below
        // points to the timer and not to the parsing.
        ASSERT_EQ(screen.master.GetKeyword605Value(), delay);
        ShownScreen shown(screen);
        shown.view.StartAutoEnterTimer();
        EXPECT_EQ(shown.view.IsTimerRunning(), timed) << delay;
        // The delay becomes an event in the model; the view's timer only supplies the ticks on
        // which events are checked.
        EXPECT_EQ(screen.master.GetTimerEvents().GetSize(), timed ? 1u : 0u) << delay;
    }
}

TEST(xfFormatViewport, ATickFiresTheDueEventsOnTheProgramsClock) {
    xfManualClock clock;
    // In place before the events are added, so that their times are counted on the manual clock
    // from the start.
    xfScopedClock scopedClock(clock);
    Screen screen("view/data/nestedScreen.xml", kNestedActive);
    RecordingSession session;
    screen.master.SetSession(&session);
    screen.master.GetHeader().jobKey = L"K18VALUE";
    screen.master.GetHeader().programKey = L"KPGM18VALUE";
    // An automatic Enter after 5 seconds, far shorter than the keep-alive's 600, so one jump of
    // the clock makes both due.
    screen.master.AddAttribute(std::make_unique<xfAttribute>(605, L"T();R(5);E()"));
    ShownScreen shown(screen);
    ReturnCounter returns;
    shown.window.installEventFilter(&returns);
    screen.master.AddTimerEvent(
        std::make_unique<xfTimerEvent>(xfTimerEvent::kKeepAlive, 0, 0, nullptr, 600, 0, 0));
    shown.view.StartAutoEnterTimer();
    ASSERT_TRUE(shown.view.IsTimerRunning());
    ASSERT_EQ(screen.master.GetTimerEvents().GetSize(), 2u);

    auto tick = [&] {
        QTimerEvent event(shown.view.GetTimerId());
        QCoreApplication::sendEvent(&shown.window, &event);
        // The Return key is posted, not sent, and would otherwise wait for an event loop that does
        // not run here.
        QCoreApplication::sendPostedEvents(&shown.window, QEvent::KeyPress);
    };
    // The clock has not moved since the events were added, so neither 5 nor 600 seconds are over.
    tick();
    EXPECT_TRUE(session.alive.empty()) << "nothing is due yet";
    EXPECT_EQ(returns.count, 0);

    // One second past the keep-alive's period and long past the automatic Enter's.
    clock.AdvanceSeconds(601);
    tick();
    ASSERT_EQ(session.alive.size(), 1u);
    // The job's name is the one the fake job starts with; the two keys come from the header set
    // above.
    EXPECT_EQ(session.alive[0], L"123456/DEMO/QPADEV0001|K18VALUE|KPGM18VALUE");
    EXPECT_EQ(returns.count, 1) << "one Return key was posted";
    ASSERT_EQ(screen.master.GetTimerEvents().GetSize(), 1u)
        << "the automatic Enter went, the keep-alive stays";
    EXPECT_EQ(screen.master.GetTimerEvents()[0]->GetKind(), xfTimerEvent::kKeepAlive);

    // A tick of another timer is not this view's.
    clock.AdvanceSeconds(601);
    // The keep-alive is due again at this point, so only the foreign timer id can be what holds it
    // back. The tick with the view's own id then sends it.
    QTimerEvent other(shown.view.GetTimerId() + 1000);
    QCoreApplication::sendEvent(&shown.window, &other);
    EXPECT_EQ(session.alive.size(), 1u);
    tick();
    EXPECT_EQ(session.alive.size(), 2u);
    // The automatic Enter fired once and was removed, so 601 more seconds bring no second Return.
    EXPECT_EQ(returns.count, 1);
    // The session is declared after the screen and is destroyed before it, so the model lets go of
    // it here.
    screen.master.SetSession(nullptr);
}

TEST(xfFormatViewport, AWindowMessageOfTheModelIsPostedToTheViewsWindow) {
    // The filter sees the message as it arrives at the window and keeps its three numbers. It is
    // declared before the view, so it outlives the window it watches.
    struct Recorder final : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == xfPostedWindowMessage::EventType()) {
                const auto* posted = static_cast<xfPostedWindowMessage*>(event);
                received.push_back({posted->GetMessage(), posted->GetWParam(), posted->GetLParam()});
            }
            return QObject::eventFilter(watched, event);
        }
        std::vector<std::array<int, 3>> received;
    } recorder;
    Screen screen("view/data/nestedScreen.xml", kNestedActive);
    ShownScreen shown(screen);
    shown.window.installEventFilter(&recorder);
    screen.master.UpdateAllObservers(nullptr, xfWindowMessage(0x0111, 9999, 7));
    // A message of the other kind, sent through the same call: the single entry found below shows
    // that it is not passed on to the window.
    screen.master.UpdateAllObservers(nullptr, xfModelEventMessage(5, 0, 0));
    EXPECT_TRUE(recorder.received.empty()) << "posted, not sent";
    // Delivers only the posted messages of this type, without running an event loop.
    QCoreApplication::sendPostedEvents(&shown.window, xfPostedWindowMessage::EventType());
    ASSERT_EQ(recorder.received.size(), 1u);
    EXPECT_EQ(recorder.received[0], (std::array<int, 3>{0x0111, 9999, 7}));
}

TEST(xfFormatViewport, ScreenshotOfANestedScreen) {
    Screen screen("view/data/nestedScreen.xml", kNestedActive);
    // Set before the view is made. The tags would vanish from the label if the text were taken as
    // rich text.
    screen.Field(L"TITLE")->SetValue(L"<b>Clienti</b>", false);
    ShownScreen shown(screen);
    shown.view.UpdateState();
    shown.window.show();
    // Renders the widget into a pixmap itself, so nothing that covers the window on the desktop
    // gets into the picture.
    const QPixmap shot = shown.window.grab();
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    const fs::path file = folder / "nestedScreen.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
    EXPECT_GT(fs::file_size(file), 0u);
    const QImage image = shot.toImage();
    // Holds at a device pixel ratio of 1, since a grab on a scaled display has more pixels than
    // the window has units.
    EXPECT_EQ(image.size(), QSize(800, 700));
    std::set<QRgb> colours;
    // Every third pixel in both directions is enough to tell a drawn screen from a blank one, and
    // takes about a ninth of the reads.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 1u) << "something was drawn";
    // Host text is shown as it stands, never as markup.
    std::vector<QWidget*> widgets;
    CollectFieldWidgets(shown.view, widgets);
    // The field is looked for by its text, so the check does not depend on its place in the tab
    // order.
    bool literal = false;
    for (QWidget* w : widgets) {
        literal = literal || static_cast<QLabel*>(w)->text() == QStringLiteral("<b>Clienti</b>");
    }
    EXPECT_TRUE(literal);
}

} // namespace
