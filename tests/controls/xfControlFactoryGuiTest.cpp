// The control factory: an input field gets a line edit at its rectangle moved by its code's adjustment
// once the edit creator is registered; a date field, or any field without a registered creator, keeps
// the plain text view.
#include "../model/kvFormatTree.h"
#include "xfAttribute.h"
#include "xfEditControl.h"
#include "xfFieldControls.h"
#include "xfFormatViewport.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A root view with a fixed cell (7 × 26), so that pixels do not depend on fonts.
class FixedCellViewport final : public xfFormatViewport {
public:
    int MeasureCellSize() override {
        SetCellSize(7.0, 26.0);
        return 7;
    }
};

class RegisteredControls {
public:
    RegisteredControls() { xfRegisterFieldControls(); }
    ~RegisteredControls() { xfSetControlCreator(xfControlKind::Edit, nullptr); }
    RegisteredControls(const RegisteredControls&) = delete;
    RegisteredControls& operator=(const RegisteredControls&) = delete;
};

struct FactoryScreen {
    FactoryScreen() {
        kvtest::DisplayFileFixture fixture("controls/data/editScreen.xml");
        master.SetJobLink(&job);
        kvtest::ReadDisplayFile(fixture.Root(), master);
        job.master = &master;
        entry = master.FindContainedModel(L"ENTRY");
        entry->SetDisplayed(1);
        window.resize(800, 600);
        view.SetWindow(&window);
        view.SetModel(entry);
        view.MeasureCellSize();
    }
    ~FactoryScreen() { view.DestroyComponents(); }
    // The rectangle the viewport computes before any adjustment.
    xfPixelRect Unadjusted(xfFieldModel& field) {
        xfPixelRect grid{field.GetPosX(), field.GetPosY(), field.GetPosX() + field.GetSizeX(),
                         field.GetPosY() + field.GetSizeY()};
        xfPixelRect pixels;
        view.GridToPixels(grid, pixels, kGridToPixels | kGridNoMargin);
        pixels.right -= 1;
        pixels.bottom -= 1;
        return pixels;
    }

    kvtest::FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* entry = nullptr;
    QWidget window;
    FixedCellViewport view;
};

TEST(xfControlFactory, AnInputFieldGetsALineEditAtItsAdjustedRectangle) {
    RegisteredControls registered;
    FactoryScreen screen;
    xfFieldModel* code = screen.master.FindField(L"CODE", true);
    const xfPixelRect expected = screen.Unadjusted(*code);
    xfBaseViewport* control = screen.view.CreateComponent(*code);
    auto* edit = dynamic_cast<xfEditControl*>(control);
    ASSERT_NE(edit, nullptr);
    const xfPixelRect& r = code->GetPixelRect();
    EXPECT_EQ(r.left, expected.left - 4);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right - 1);
    EXPECT_EQ(r.bottom, expected.bottom - 1);
    EXPECT_EQ(edit->geometry(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    EXPECT_EQ(edit->parentWidget(), &screen.window);
    EXPECT_EQ(edit->GetParentViewport(), &screen.view);
    EXPECT_EQ(edit->maxLength(), 5);
}

TEST(xfControlFactory, DateFieldsAndUnregisteredKindsKeepThePlainView) {
    {
        RegisteredControls registered;
        FactoryScreen screen;
        xfFieldModel* date = screen.master.FindField(L"DUEDATE", true);
        date->AddAttribute(std::make_unique<xfAttribute>(2197, L"*DMY"));
        xfBaseViewport* control = screen.view.CreateComponent(*date);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(dynamic_cast<xfEditControl*>(control), nullptr);
        EXPECT_NE(qobject_cast<QLabel*>(control->GetWidget()), nullptr);
    }
    FactoryScreen screen;
    xfBaseViewport* control = screen.view.CreateComponent(*screen.master.FindField(L"CODE", true));
    ASSERT_NE(control, nullptr);
    EXPECT_NE(qobject_cast<QLabel*>(control->GetWidget()), nullptr);
}

TEST(xfControlFactory, AdjustmentsFollowTheComponentCode) {
    struct Case {
        int code;
        xfControlAdjustment adjustment;
    };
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

} // namespace
