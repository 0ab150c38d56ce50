// The control factory: an input field gets a line edit at its rectangle moved by its code's adjustment
// once the edit creator is registered; a date field, or any field without a registered creator, keeps
// the plain text view.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfDateMaskControl.h"
#include "xfEditControl.h"
#include "xfFieldControls.h"
#include "xfFormatViewport.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::FixedCellViewport;
using kvtest::RegisteredControls;

// A view that records which creator each field reached; its creators make nothing, except the group box,
// which notes what the list held while it was created.
class RecordingViewport final : public xfFormatViewport {
public:
    int MeasureCellSize() override {
        // A cell of 7 by 26 pixels, independent of any font, keeps the pixel rectangles the same
        // on every machine.
        SetCellSize(7.0, 26.0);
        return 7;
    }
    // Each of these creators returns null, so CreateComponent hands back nothing and the name left
    // in `asked` is the only trace of the route a field took.
    xfBaseViewport* CreateEditControl(xfFieldModel&) override { return Record("edit"); }
    xfBaseViewport* CreateDateMaskControl(xfFieldModel&) override { return Record("date mask"); }
    xfBaseViewport* CreateCsEditCtrl(xfFieldModel&) override { return Record("fixed edit"); }
    xfBaseViewport* CreateStaticTextControl(xfFieldModel&) override { return Record("static text"); }
    xfBaseViewport* CreateMultilineEditControl(xfFieldModel&) override { return Record("multi-line"); }
    xfBaseViewport* CreateStaticFrameControl(xfFieldModel&) override { return Record("frame"); }
    xfBaseViewport* CreateButtonControl(xfFieldModel&) override { return Record("button"); }

    std::vector<std::string> asked;
    // Number of components seen from inside CreateGroupWindow; on a fresh view, 1 means that the
    // group box was in the list already.
    std::size_t listedWhileCreated = 0;
    bool groupLastWhileCreated = false;
    // Starts at -1, a style no test expects, so a CreateGroupWindow that is not reached shows up
    // as a mismatch.
    int groupStyle = -1;

protected:
    // Unlike the other creators this one must return an object, because the tests check its place
    // in the list and its parent viewport. They do not look at its class, so an edit control will
    // do.
    std::unique_ptr<xfBaseViewport> NewGroupbox(xfFieldModel&) override {
        asked.emplace_back("group box");
        return std::make_unique<xfEditControl>();
    }
    // The list has to be sampled during this call: once CreateComponent has returned, the group
    // would be listed whichever step had come first.
    void CreateGroupWindow(xfBaseViewport& group, xfFieldModel&, int style) override {
        listedWhileCreated = GetComponents().size();
        // Compares addresses, so it is true only if the last listed component is the very object
        // passed in. The emptiness test must come first, since back() needs at least one element.
        groupLastWhileCreated = !GetComponents().empty() && GetComponents().back().get() == &group;
        groupStyle = style;
    }

private:
    xfBaseViewport* Record(const char* name) {
        asked.emplace_back(name);
        return nullptr;
    }
};

template <class View> struct FactoryScreenOf : kvtest::EditScreenOf<View> {
    // The rectangle the viewport computes before any adjustment.
    xfPixelRect Unadjusted(xfFieldModel& field) {
        // Right and bottom are position plus size, one past the last cell: a field at column 3
        // with size 5 spans 3 to 8. The pixel taken off after the conversion steps back from that
        // outer edge.
        xfPixelRect grid{field.GetPosX(), field.GetPosY(), field.GetPosX() + field.GetSizeX(),
                         field.GetPosY() + field.GetSizeY()};
        xfPixelRect pixels;
        // `this->` is required because `view` belongs to a base class that depends on the template
        // parameter.
        this->view.GridToPixels(grid, pixels, kGridToPixels | kGridNoMargin);
        pixels.right -= 1;
        pixels.bottom -= 1;
        return pixels;
    }
};
using FactoryScreen = FactoryScreenOf<FixedCellViewport>;

TEST(xfControlFactory, AnInputFieldGetsALineEditAtItsAdjustedRectangle) {
    // Declared before the screen, so the registration is in force when the control is created and,
    // as locals are destroyed in reverse order, outlives the screen.
    RegisteredControls registered;
    FactoryScreen screen;
    xfFieldModel* code = screen.master.FindField(L"CODE", true);
    const xfPixelRect expected = screen.Unadjusted(*code);
    xfBaseViewport* control = screen.view.CreateComponent(*code);
    auto* edit = dynamic_cast<xfEditControl*>(control);
    ASSERT_NE(edit, nullptr);
    const xfPixelRect& r = code->GetPixelRect();
    // These offsets are the row {-4, 0, -1, -1} that xfControlAdjustmentOf gives for code 1: plain
    // edges of 70 and 104 would become 66 and 103.
    EXPECT_EQ(r.left, expected.left - 4);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right - 1);
    EXPECT_EQ(r.bottom, expected.bottom - 1);
    // The characters take the rectangle; the line's frame and margins lie around it, half on each side.
    const int chrome = edit->width() - (r.right - r.left + 1);
    EXPECT_GE(chrome, 4);
    // The division drops the remainder: with a chrome of 5 the widget starts 2 pixels left of the
    // characters and reaches 3 pixels beyond them on the right.
    EXPECT_EQ(edit->x(), r.left - chrome / 2);
    EXPECT_EQ(edit->y(), r.top);
    EXPECT_EQ(edit->height(), r.bottom - r.top);
    EXPECT_EQ(edit->parentWidget(), &screen.window);
    EXPECT_EQ(edit->GetParentViewport(), &screen.view);
    EXPECT_EQ(edit->maxLength(), 5);
}

TEST(xfControlFactory, DateFieldsGetTheDateMaskAndUnregisteredKindsKeepThePlainView) {
    {
        // The inner block ends this registration, so the second half of the test meets the factory
        // without it.
        RegisteredControls registered;
        FactoryScreen screen;
        xfFieldModel* date = screen.master.FindField(L"DUEDATE", true);
        // The attribute must be there before CreateComponent, which picks the date mask by it.
        date->AddAttribute(std::make_unique<xfAttribute>(2197, L"*DMY"));
        xfBaseViewport* control = screen.view.CreateComponent(*date);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(dynamic_cast<xfEditControl*>(control), nullptr);
        EXPECT_NE(dynamic_cast<xfDateMaskControl*>(control), nullptr);
    }
    FactoryScreen screen;
    xfBaseViewport* control = screen.view.CreateComponent(*screen.master.FindField(L"CODE", true));
    ASSERT_NE(control, nullptr);
    // Without a registered creator the result is still a component, not null; its widget being a
    // QLabel identifies the plain text view.
    EXPECT_NE(qobject_cast<QLabel*>(control->GetWidget()), nullptr);
}

TEST(xfControlFactory, AdjustmentsFollowTheComponentCode) {
    struct Case {
        int code;
        xfControlAdjustment adjustment;
    };
    // Each value is added to its own edge, so a negative left widens and a negative right narrows.
    // Code 5 turns edges 100 and 150 into 95 and 147; codes 45 and 48 gain 3 pixels on both sides.
    // The last three rows stay where they are.
    const Case cases[] = {{1, {-4, 0, -1, -1}},  {2, {-4, 0, -1, -1}}, {52, {-4, 0, -1, -1}},
                          {54, {-4, 0, -1, -1}}, {5, {-5, 0, -3, -1}}, {38, {0, 7, 0, 0}},
                          {39, {-1, 0, 1, -7}},  {45, {-3, 0, 3, 0}},  {48, {-3, 0, 3, 0}},
                          {3, {0, 0, 0, 0}},     {42, {0, 0, 0, 0}},   {55, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        const xfControlAdjustment a = xfControlAdjustmentOf(c.code);
        EXPECT_EQ(a.left, c.adjustment.left) << c.code;
        EXPECT_EQ(a.top, c.adjustment.top) << c.code;
        EXPECT_EQ(a.right, c.adjustment.right) << c.code;
        EXPECT_EQ(a.bottom, c.adjustment.bottom) << c.code;
    }
}

// A screen whose view records its creators; `field` is the input field CODE.
struct RecordingScreen : FactoryScreenOf<RecordingViewport> {
    // The initializer runs after the base class is built, so `master` can be searched already.
    xfFieldModel* field = master.FindField(L"CODE", true);
};

TEST(xfControlFactory, EachComponentCodeReachesItsCreator) {
    struct Case {
        int code;
        bool dateFormat;
        const char* creator;
    };
    const Case cases[] = {{1, true, "date mask"},     {1, false, "edit"},        {2, false, "static text"},
                          {52, false, "static text"}, {45, false, "multi-line"}, {48, false, "multi-line"},
                          {38, false, "frame"},       {3, false, "button"},      {39, false, "group box"}};
    for (const Case& c : cases) {
        // A new screen for each row keeps `asked` empty at the start and stops the first row's
        // date attribute from reaching the second, which uses code 1 too.
        RecordingScreen screen;
        screen.field->SetComponentKind(c.code);
        if (c.dateFormat) {
            screen.field->AddAttribute(std::make_unique<xfAttribute>(2197, L"*DMY"));
        }
        screen.view.CreateComponent(*screen.field);
        // The count is asserted because reading asked[0] needs an entry; it also shows that no
        // second creator was tried.
        ASSERT_EQ(screen.view.asked.size(), 1U) << c.code;
        EXPECT_EQ(screen.view.asked[0], c.creator) << c.code;
    }
}

TEST(xfControlFactory, CodesWithoutAControlClassMakeNothing) {
    // With 7 to 23 added by the loop, 27 codes are tried, among them -1.
    std::vector<int> codes{4, 25, 34, 37, 40, 41, 55, 120, 803, -1};
    for (int code = 7; code <= 23; ++code) {
        codes.push_back(code);
    }
    for (int code : codes) {
        RecordingScreen screen;
        screen.field->SetComponentKind(code);
        EXPECT_EQ(screen.view.CreateComponent(*screen.field), nullptr) << code;
        // A null result proves little here, as the recording creators return null as well; only
        // the empty `asked` shows that none was called.
        EXPECT_TRUE(screen.view.asked.empty()) << code;
        EXPECT_TRUE(screen.view.GetComponents().empty()) << code;
    }
}

TEST(xfControlFactory, InputFieldsChooseTheirControl) {
    struct Case {
        bool dateFormat;
        bool option;
        int flags;
        const wchar_t* second;
        xfInputControl expected;
    };
    // A date format wins over everything else. CsEdit needs the option, the bit of value 2 in the
    // flags (2 and 3 pass, 1 does not) and an empty second text; in the remaining cases Edit is
    // chosen.
    const Case cases[] = {
        {true, true, 2, L"", xfInputControl::DateMask}, {true, false, 0, L"", xfInputControl::DateMask},
        {false, true, 2, L"X", xfInputControl::Edit},   {false, true, 2, L"", xfInputControl::CsEdit},
        {false, true, 3, L"", xfInputControl::CsEdit},  {false, true, 1, L"", xfInputControl::Edit},
        {false, false, 2, L"", xfInputControl::Edit}};
    for (const Case& c : cases) {
        EXPECT_EQ(xfInputControlOf(c.dateFormat, c.option, c.flags, c.second), c.expected)
            << c.dateFormat << c.option << c.flags;
    }
}

TEST(xfControlFactory, AGroupBoxIsListedBeforeItIsCreated) {
    // Pairs of component code and the style that CreateGroupWindow should receive.
    const int styles[][2] = {{39, 0}, {42, 1}, {43, 2}, {44, 3}};
    for (const auto& s : styles) {
        RecordingScreen screen;
        screen.field->SetComponentKind(s[0]);
        xfBaseViewport* group = screen.view.CreateComponent(*screen.field);
        ASSERT_NE(group, nullptr) << s[0];
        EXPECT_EQ(screen.view.listedWhileCreated, 1U) << s[0];
        EXPECT_TRUE(screen.view.groupLastWhileCreated) << s[0];
        EXPECT_EQ(screen.view.groupStyle, s[1]) << s[0];
        EXPECT_EQ(group->GetParentViewport(), &screen.view) << s[0];
    }
}

TEST(xfControlFactory, RelayoutKeepsTheEditAdjustment) {
    RegisteredControls registered;
    FactoryScreen screen;
    xfFieldModel* code = screen.master.FindField(L"CODE", true);
    auto* edit = dynamic_cast<xfEditControl*>(screen.view.CreateComponent(*code));
    ASSERT_NE(edit, nullptr);
    // Copied on purpose: GetPixelRect returns the field's own rectangle, and a reference would
    // compare the new layout with itself.
    const xfPixelRect created = code->GetPixelRect();
    const QRect geometry = edit->geometry();
    // A new layout must start from the grid again. If it adjusted the rectangle already adjusted,
    // the left edge would drift another 4 pixels at each call.
    screen.view.LayoutComponents();
    const xfPixelRect& r = code->GetPixelRect();
    EXPECT_EQ(r.left, created.left);
    EXPECT_EQ(r.top, created.top);
    EXPECT_EQ(r.right, created.right);
    EXPECT_EQ(r.bottom, created.bottom);
    EXPECT_EQ(edit->geometry(), geometry);
}

} // namespace
