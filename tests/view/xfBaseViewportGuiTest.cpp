// The viewport base: showing and hiding the window by the model's displayed state, closing, and the model
// binding that a view gives up when it goes.
#include "xfBaseViewport.h"
#include "xfFormatModel.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// UpdateState follows the model's displayed flag but acts on the window only when that differs
// from the view's own shown state. Without a model it returns 0.
TEST(xfBaseViewport, UpdateStateShowsAndHidesTheWindowOnce) {
    xfFormatModel format;
    QWidget window;
    xfBaseViewport view;
    view.SetWindow(&window);
    EXPECT_EQ(view.UpdateState(), 0) << "no model";
    view.SetModel(&format);
    format.SetDisplayed(1);
    view.UpdateState();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(view.IsShown(), 1);
    format.SetDisplayed(0);
    view.UpdateState();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(view.IsShown(), 0);
    // Once hidden, a second update leaves a window shown by someone else alone.
    window.show();
    view.UpdateState();
    EXPECT_TRUE(window.isVisible());
}

TEST(xfBaseViewport, NestedViewsNeverShowOrHideTheSharedWindow) {
    xfFormatModel format;
    QWidget window;
    window.show();
    xfBaseViewport view;
    view.SetWindow(&window);
    view.SetModel(&format);
    view.SetNested(1);
    // Marked as shown by hand, so both CloseViewport and the later UpdateState would have a reason
    // to hide the window if the view were not nested.
    view.SetShown(1);
    ASSERT_EQ(view.SetViewportTimer(1000), 1);
    view.CloseViewport();
    EXPECT_TRUE(window.isVisible()) << "the parent's window stays";
    EXPECT_FALSE(view.IsTimerRunning()) << "but the view's timer stops";
    format.SetDisplayed(0);
    view.UpdateState();
    EXPECT_TRUE(window.isVisible());
}

TEST(xfBaseViewport, CloseHidesAShownViewAndKeepsTheModel) {
    xfFormatModel format;
    QWidget window;
    xfBaseViewport view;
    view.SetWindow(&window);
    view.SetModel(&format);
    format.SetDisplayed(1);
    view.UpdateState();
    ASSERT_EQ(view.SetViewportTimer(1000), 1);
    view.CloseViewport();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(view.IsTimerRunning());
    EXPECT_EQ(view.GetModel(), &format);
    // Closing hides the window and stops the timer, but the view goes on observing its model until
    // DetachModel.
    EXPECT_EQ(format.GetObservers().size(), 1u);
    view.DetachModel();
    EXPECT_TRUE(format.GetObservers().empty());
}

TEST(xfBaseViewport, AViewLeavesItsModelsObserversWhenItGoes) {
    xfFormatModel format;
    {
        xfBaseViewport view;
        view.SetModel(&format);
        EXPECT_EQ(format.GetObservers().size(), 1u);
        xfFormatModel other;
        view.SetModel(&other);
        EXPECT_TRUE(format.GetObservers().empty());
        // Binding to another model leaves the first one's observers. The view returns to format
        // here because other, declared later, is destroyed before the view, whose destructor then
        // has to remove it from format.
        view.SetModel(&format);
    }
    EXPECT_TRUE(format.GetObservers().empty());
}

} // namespace
