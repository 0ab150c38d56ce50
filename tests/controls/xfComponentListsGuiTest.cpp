// The view's component list and the field a new screen starts in: the first field of the highest cursor
// level that takes input; statics, buttons and protected fields never start with the focus.
#include "kvEditScreen.h"
#include "kvRegisteredControls.h"
#include "xfAttribute.h"
#include "xfFieldControls.h"
#include "xfFormatViewport.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Notes the widget the view picks for the focus instead of passing it on, so a test can check the
// choice without the window being active.
class FocusRecordingViewport final : public xfFormatViewport {
public:
    // A fixed cell of 7 by 26 keeps pixel rectangles the same whatever fonts the machine has.
    int MeasureCellSize() override {
        SetCellSize(7.0, 26.0);
        return 7;
    }
    void FocusComponent(QWidget* window) override { focused.push_back(window); }
    std::vector<QWidget*> focused;
};

// A view whose fields have drop commands and record the drags they start and the texts dropped on them.
class DragRecordingViewport final : public xfFormatViewport {
public:
    int MeasureCellSize() override {
        SetCellSize(7.0, 26.0);
        return 7;
    }
    std::vector<xfBaseModel*> dragged;
    std::vector<std::pair<xfBaseModel*, std::wstring>> dropped;

protected:
    // Reports success without running a real drag, which would wait for the mouse; the pressed
    // field's model is kept so that a test can count the starts.
    bool StartFieldDrag(xfBaseViewport& field) override {
        dragged.push_back(field.GetModel());
        return true;
    }
    // Every field claims to have drop commands, so a refusal seen by a test comes from another
    // rule of the view.
    bool HasDropCommands(xfFieldModel&) override { return true; }
    // The 1 returned here is what OnDropAtPoint is expected to hand back for an accepted drop.
    int AcceptDropText(xfBaseViewport& field, const std::wstring& text) override {
        dropped.emplace_back(field.GetModel(), text);
        return 1;
    }
};

template <class View> struct ListScreenOf : kvtest::EditScreenOf<View> {
    // Declaring the copy constructor below, even as deleted, suppresses the implicit default
    // constructor, so it is asked for here.
    ListScreenOf() = default;
    // The controls go before their creators are forgotten.
    ~ListScreenOf() { this->view.DestroyComponents(); }
    ListScreenOf(const ListScreenOf&) = delete;
    ListScreenOf& operator=(const ListScreenOf&) = delete;

    // Members of this struct are destroyed before its base, which holds the view. Without the call
    // in the destructor the controls would still exist when this registration ends.
    kvtest::RegisteredControls registered;

    // The control of a field, or nullptr.
    QWidget* WidgetOf(const wchar_t* name) const {
        // The base depends on the template parameter, so its members are found only through
        // this->. Fields are matched by model pointer, so the lookup works only while the
        // components still have their models.
        for (const auto& component : this->view.GetComponents()) {
            if (component->GetModel() == this->master.FindField(name, true)) {
                return component->GetWidget();
            }
        }
        return nullptr;
    }
};
using ListScreen = ListScreenOf<FocusRecordingViewport>;
using DragScreen = ListScreenOf<DragRecordingViewport>;

// The midpoint in whole pixels: edges 0 and 71 give 35. The tests call it after CreateComponents.
QPoint CentreOf(const xfFieldModel& field) {
    const xfPixelRect& r = field.GetPixelRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(xfComponentLists, TheInitialFocusGoesToTheFirstFieldOfTheHighestLevel) {
    struct Change {
        const wchar_t* field;
        int code;               // 0 keeps the input code
        const wchar_t* keyword; // a display-attribute entry, or nullptr
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        const wchar_t* expected; // nullptr: nothing focused
    };
    // Each row lists changes to the five fields of the screen. R(PC); raises a field's level and
    // PR protects it: CODE with both is passed over although its level is the highest, and NOTE,
    // the next in the list, is taken. The last row changes all five, so no candidate is left.
    const Case cases[] = {
        {"equal levels keep the first", {}, L"CODE"},
        {"a higher level later wins", {{L"OPT", 0, L"R(PC);"}}, L"OPT"},
        {"equal higher levels keep the first", {{L"NOTE", 0, L"R(PC);"}, {L"AMOUNT", 0, L"R(PC);"}}, L"NOTE"},
        {"a protected field is never chosen", {{L"CODE", 0, L"R(PR PC);"}}, L"NOTE"},
        {"statics, buttons and protected fields only",
         {{L"CODE", 2, nullptr},
          {L"NOTE", 3, nullptr},
          {L"OPT", 52, nullptr},
          {L"AMOUNT", 0, L"R(PR);"},
          {L"DUEDATE", 0, L"R(PR);"}},
         nullptr},
    };
    for (const Case& c : cases) {
        ListScreen screen;
        // The models are changed before CreateComponents, so that the controls are built from the
        // changed kinds and attributes.
        for (const Change& change : c.changes) {
            xfFieldModel* field = screen.master.FindField(change.field, true);
            if (change.code != 0) {
                field->SetComponentKind(change.code);
            }
            if (change.keyword != nullptr) {
                field->AddAttribute(std::make_unique<xfAttribute>(2041, change.keyword));
            }
        }
        screen.view.CreateComponents();
        screen.view.FocusFirstInputField();
        // Nothing may be recorded at all here, not even a null widget.
        if (c.expected == nullptr) {
            EXPECT_TRUE(screen.view.focused.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(screen.view.focused.size(), 1U) << c.what;
        // WidgetOf gives nullptr for a field without a control, so without this check two null
        // pointers would pass the comparison below.
        EXPECT_NE(screen.view.focused[0], nullptr) << c.what;
        EXPECT_EQ(screen.view.focused[0], screen.WidgetOf(c.expected)) << c.what;
    }
}

// Teardown has two stages: the first hides the widgets and detaches the models but keeps the list,
// the second empties it.
TEST(xfComponentLists, ComponentsOutliveTheirWindowsUntilDestroyed) {
    ListScreen screen;
    screen.view.CreateComponents();
    const std::size_t count = screen.view.GetComponents().size();
    ASSERT_EQ(count, 5U);
    screen.view.DestroyAllComponentsWindow();
    // Checked before the loop, which would pass without testing anything on an empty list.
    ASSERT_EQ(screen.view.GetComponents().size(), count);
    for (const auto& component : screen.view.GetComponents()) {
        EXPECT_EQ(component->GetModel(), nullptr);
        ASSERT_NE(component->GetWidget(), nullptr);
        EXPECT_FALSE(component->GetWidget()->isVisible());
    }
    screen.view.DestroyComponents();
    EXPECT_TRUE(screen.view.GetComponents().empty());
}

TEST(xfComponentLists, ArrowKeysFindTheNextInputFieldByRowIdAndColumn) {
    // Control ids 101 to 105 in list order: CODE and NOTE and OPT on row 1 (columns 1, 10, 30), AMOUNT and
    // DUEDATE on row 3 (columns 1, 20) unless moved.
    struct Case {
        const char* what;
        const wchar_t* from;
        bool below;
        int dueDateColumn;
        int dueDateRow;
        const wchar_t* disabled;
        const wchar_t* expected; // nullptr: none
    };
    // Going down from NOTE in column 10, AMOUNT (104) has the nearer id, but DUEDATE (105) wins
    // when moved to column 10 of the same row 3; on row 5 it loses to AMOUNT's nearer row. Going
    // up from DUEDATE in column 20, NOTE in column 10 and OPT in column 30 are both 10 columns
    // away, and the larger id, OPT's 103, wins.
    const Case cases[] = {
        {"down takes the nearest id", L"CODE", true, 20, 3, nullptr, L"AMOUNT"},
        {"down: the same column wins on the best row", L"NOTE", true, 10, 3, nullptr, L"DUEDATE"},
        {"down: the same column below the best row does not", L"NOTE", true, 10, 5, nullptr, L"AMOUNT"},
        {"down skips a disabled control", L"CODE", true, 20, 3, L"AMOUNT", L"DUEDATE"},
        {"down from the last row finds nothing", L"AMOUNT", true, 20, 3, nullptr, nullptr},
        {"up keeps the nearest column on the row above", L"AMOUNT", false, 20, 3, nullptr, L"CODE"},
        {"up: a larger id at least as close in column wins", L"DUEDATE", false, 20, 3, nullptr, L"OPT"},
        {"up from the first row finds nothing", L"NOTE", false, 20, 3, nullptr, nullptr},
    };
    const wchar_t* names[] = {L"CODE", L"NOTE", L"OPT", L"AMOUNT", L"DUEDATE"};
    for (const Case& c : cases) {
        ListScreen screen;
        for (int i = 0; i < 5; ++i) {
            screen.master.FindField(names[i], true)->SetControlId(101 + i);
        }
        xfFieldModel* dueDate = screen.master.FindField(L"DUEDATE", true);
        // The field is moved before the controls are created, because the search compares pixel
        // positions and not only rows.
        dueDate->SetPosX(c.dueDateColumn);
        dueDate->SetPosY(c.dueDateRow);
        screen.view.CreateComponents();
        // Disabling acts on the widget, not the model, so it has to wait until the controls exist.
        if (c.disabled != nullptr) {
            screen.WidgetOf(c.disabled)->setEnabled(false);
        }
        const xfFieldModel* from = screen.master.FindField(c.from, true);
        // The view keeps the best candidate between calls, so each search starts from a cleared
        // state.
        screen.view.ResetArrowSearch();
        xfBaseViewport* found =
            c.below
                ? screen.view.FindFieldBelow(from->GetPosY(), from->GetPixelRect().left, from->GetControlId())
                : screen.view.FindFieldAbove(from->GetPosY(), from->GetPixelRect().left,
                                             from->GetControlId());
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(found->GetModel(), screen.master.FindField(c.expected, true)) << c.what;
        // The winner's id stays in the search state after the call.
        EXPECT_EQ(screen.view.GetArrowSearch().bestId, found->GetModel()->GetControlId()) << c.what;
    }
}

TEST(xfComponentLists, ADragStartsOnlyWhenThePointerLeavesThePressedField) {
    DragScreen screen;
    screen.view.CreateComponents();
    xfFieldModel* code = screen.master.FindField(L"CODE", true);
    const QPoint centre = CentreOf(*code);
    screen.view.OnLButtonDown(centre.x(), centre.y());
    // Three pixels right and two down is still inside CODE: moving alone does not start a drag.
    screen.view.OnMouseMove(1, centre.x() + 3, centre.y() + 2);
    EXPECT_TRUE(screen.view.dragged.empty());
    const int outside = code->GetPixelRect().right + 4;
    screen.view.OnMouseMove(1, outside, centre.y());
    ASSERT_EQ(screen.view.dragged.size(), 1U);
    EXPECT_EQ(screen.view.dragged[0], code);
    // One press gives one drag, however far the pointer moves on.
    screen.view.OnMouseMove(1, outside + 1, centre.y());
    EXPECT_EQ(screen.view.dragged.size(), 1U);
    // Without the button held nothing starts.
    screen.view.OnLButtonDown(centre.x(), centre.y());
    // The new press would allow another drag, so the released button, 0 instead of 1, is the only
    // reason none starts.
    screen.view.OnMouseMove(0, outside, centre.y());
    EXPECT_EQ(screen.view.dragged.size(), 1U);
}

TEST(xfComponentLists, ADropBackOnThePressedFieldIsIgnored) {
    DragScreen screen;
    screen.view.CreateComponents();
    xfFieldModel* code = screen.master.FindField(L"CODE", true);
    xfFieldModel* note = screen.master.FindField(L"NOTE", true);
    const QPoint from = CentreOf(*code);
    screen.view.OnLButtonDown(from.x(), from.y());
    // One pixel beside the pressed point is still CODE, so the text never reaches AcceptDropText.
    EXPECT_EQ(screen.view.OnDropAtPoint(L"A", from.x() + 1, from.y()), 0);
    EXPECT_TRUE(screen.view.dropped.empty());
    const QPoint to = CentreOf(*note);
    EXPECT_EQ(screen.view.OnDropAtPoint(L"B", to.x(), to.y()), 1);
    ASSERT_EQ(screen.view.dropped.size(), 1U);
    EXPECT_EQ(screen.view.dropped[0].first, note);
    EXPECT_EQ(screen.view.dropped[0].second, L"B");
}

TEST(xfComponentLists, AnEmptyActionListFieldRefusesDrops) {
    DragScreen screen;
    xfFieldModel* note = screen.master.FindField(L"NOTE", true);
    // The rule goes by the field's name, which is therefore set before the controls are created.
    note->SetName(L"ICMNACT01");
    screen.view.CreateComponents();
    const QPoint at = CentreOf(*note);
    EXPECT_EQ(screen.view.OnDragOverPoint(at.x(), at.y()), 0);
    // Set after the controls exist: the value is looked at on each call, so the same point is now
    // accepted.
    note->SetValue(L"2", false);
    EXPECT_EQ(screen.view.OnDragOverPoint(at.x(), at.y()), 1);
    const QPoint other = CentreOf(*screen.master.FindField(L"CODE", true));
    EXPECT_EQ(screen.view.OnDragOverPoint(other.x(), other.y()), 1);
    // A point outside all fields is refused, even though every field here has drop commands.
    EXPECT_EQ(screen.view.OnDragOverPoint(-5, -5), 0);
}

TEST(xfComponentLists, DropsFromOtherProgramsAreRefusedAndLongTextsCut) {
    QMimeData data;
    data.setText(QStringLiteral("F05"));
    // An event built by hand has no drag source in this program, as with a drag from elsewhere. It
    // only points to the data, which must outlive it.
    const QDropEvent foreign(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(xfIsOwnDrop(foreign));
    // The limit is 4096 characters: 5000 are cut to it, exactly 4096 pass whole, and a short text
    // is unchanged.
    EXPECT_EQ(xfBoundedDropText(QString(5000, QLatin1Char('x'))).size(), 4096U);
    EXPECT_EQ(xfBoundedDropText(QString(4096, QLatin1Char('x'))).size(), 4096U);
    EXPECT_EQ(xfBoundedDropText(QStringLiteral("abc")), L"abc");
}

} // namespace
