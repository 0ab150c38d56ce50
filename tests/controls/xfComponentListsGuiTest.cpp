// The view's component list and the field a new screen starts in: the first field of the highest cursor
// level that takes input; statics, buttons and protected fields never start with the focus.
#include "../model/kvFormatTree.h"
#include "xfAttribute.h"
#include "xfFieldControls.h"
#include "xfFormatViewport.h"

#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class FocusRecordingViewport final : public xfFormatViewport {
public:
    int MeasureCellSize() override {
        SetCellSize(7.0, 26.0);
        return 7;
    }
    void FocusComponent(QWidget* window) override { focused.push_back(window); }
    std::vector<QWidget*> focused;
};

struct ListScreen {
    ListScreen() {
        xfRegisterFieldControls();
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
    ~ListScreen() {
        view.DestroyComponents();
        xfSetControlCreator(xfControlKind::Edit, nullptr);
    }
    ListScreen(const ListScreen&) = delete;
    ListScreen& operator=(const ListScreen&) = delete;

    // The control of a field, or nullptr.
    QWidget* WidgetOf(const wchar_t* name) const {
        for (const auto& component : view.GetComponents()) {
            if (component->GetModel() == master.FindField(name, true)) {
                return component->GetWidget();
            }
        }
        return nullptr;
    }

    kvtest::FakeFormatJob job;
    xfFormatModel master;
    xfFormatModel* entry = nullptr;
    QWidget window;
    FocusRecordingViewport view;
};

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
        if (c.expected == nullptr) {
            EXPECT_TRUE(screen.view.focused.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(screen.view.focused.size(), 1U) << c.what;
        EXPECT_NE(screen.view.focused[0], nullptr) << c.what;
        EXPECT_EQ(screen.view.focused[0], screen.WidgetOf(c.expected)) << c.what;
    }
}

TEST(xfComponentLists, ComponentsOutliveTheirWindowsUntilDestroyed) {
    ListScreen screen;
    screen.view.CreateComponents();
    const std::size_t count = screen.view.GetComponents().size();
    ASSERT_EQ(count, 5U);
    screen.view.DestroyAllComponentsWindow();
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
        dueDate->SetPosX(c.dueDateColumn);
        dueDate->SetPosY(c.dueDateRow);
        screen.view.CreateComponents();
        if (c.disabled != nullptr) {
            screen.WidgetOf(c.disabled)->setEnabled(false);
        }
        const xfFieldModel* from = screen.master.FindField(c.from, true);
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
        EXPECT_EQ(screen.view.GetArrowSearch().bestId, found->GetModel()->GetControlId()) << c.what;
    }
}

} // namespace
