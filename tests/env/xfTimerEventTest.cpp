// Timer events: due times on the program's clock, the target they may delete, and the walk that fires a
// list of them.
#include "xfTimerEvent.h"
#include "xfClock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Puts a hand-set clock in place of the program's clock, so a test can move through hours without
// waiting.
class xfTimerEventTest : public testing::Test {
protected:
    xfManualClock clock;
    // Declared after clock on purpose: members are destroyed in reverse order, so the clock
    // outlives the object that refers to it.
    xfScopedClock scoped{clock};
    void SetUp() override { clock.SetTime(0); }
};

TEST_F(xfTimerEventTest, DueOnlyAfterMoreThanItsPeriod) {
    // Creation counts as the first firing, here at 0. The elapsed time must exceed the period: 600
    // is not more than 600, but 601 is.
    xfTimerEvent event(xfTimerEvent::kKeepAlive, 0, 0, nullptr, 600, 1, 1);
    EXPECT_EQ(event.GetLastFiring(), 0);
    EXPECT_EQ(event.GetMessageType(), xfMessageType::TimerEvent);
    clock.SetTime(600);
    EXPECT_FALSE(event.IsDue());
    EXPECT_EQ(event.GetLastFiring(), 0);
    clock.SetTime(601);
    EXPECT_TRUE(event.IsDue());
    // A positive answer from IsDue also stores the current time as the last firing. Asking again
    // at the same moment therefore gives false, and the next firing needs more than 601 + 600, so
    // 1202.
    EXPECT_EQ(event.GetLastFiring(), 601);
    EXPECT_FALSE(event.IsDue());
    clock.SetTime(1201);
    EXPECT_FALSE(event.IsDue());
    clock.SetTime(1202);
    EXPECT_TRUE(event.IsDue());
}

TEST_F(xfTimerEventTest, ASecondIsTheUnit) {
    xfTimerEvent event(xfTimerEvent::kPoll, 0, 0, nullptr, 1, 1, 1);
    // Time is compared in whole seconds. 1999 ms still count as 1, which does not exceed the
    // period of 1, and one more millisecond makes it 2.
    clock.Advance(std::chrono::milliseconds(1999));
    EXPECT_FALSE(event.IsDue());
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(event.IsDue());
}

TEST_F(xfTimerEventTest, AClockSetBackWaitsForThePeriodFromTheOldFiring) {
    clock.SetTime(1000);
    xfTimerEvent event(xfTimerEvent::kMessagePoll, 0, 0, nullptr, 60, 0, 0);
    // The elapsed time is now 100 - 1000 = -900 and must be treated as negative; as an unsigned
    // number it would be huge and fire at once. The last firing stays at 1000, so 1061 is the
    // first due time.
    clock.SetTime(100);
    EXPECT_FALSE(event.IsDue());
    clock.SetTime(1060);
    EXPECT_FALSE(event.IsDue());
    clock.SetTime(1061);
    EXPECT_TRUE(event.IsDue());
}

TEST_F(xfTimerEventTest, ATargetIsDeletedOnlyWhenBothFlagsAreSet) {
    // Counts its own destruction through a pointer to a local of the test, so the result can still
    // be read once the object is gone.
    struct Target {
        int* deleted;
        ~Target() { ++*deleted; }
    };
    // The flags are plain integers and anything but 0 counts as set, as the row with 2 and -1
    // shows.
    const struct {
        int deleteTarget, ownsTarget;
        bool deletes;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {0, 0, false}, {2, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deleteTarget << "," << c.ownsTarget);
        int deleted = 0;
        auto* target = new Target{&deleted};
        {
            // The event lives in an inner block, so its destructor has run before the counter is
            // checked.
            xfTimerEvent event(xfTimerEvent::kPoll, 0, 0, target, 3, c.deleteTarget, c.ownsTarget);
            EXPECT_EQ(event.GetTarget<Target>(), target);
            EXPECT_EQ(event.DeletesTarget(), c.deletes);
        }
        EXPECT_EQ(deleted, c.deletes ? 1 : 0);
        // Where the event did not take the target, the test still owns it. Deleting it in the
        // other case would free it twice.
        if (!c.deletes) {
            delete target;
        }
    }
    // Without a target there is nothing to delete.
    xfTimerEvent none(xfTimerEvent::kAutoEnter, 0, 0, nullptr, 5, 1, 1);
    EXPECT_FALSE(none.DeletesTarget());
}

TEST_F(xfTimerEventTest, FiringTheListKeepsOrDropsEachDueEventAsItsHandlerSays) {
    xfTimerEventList events;
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kKeepAlive, 0, 0, nullptr, 600, 1, 1));
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kAutoEnter, 0, 0, nullptr, 5, 1, 1));
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kAutoEnter, 1, 0, nullptr, 5, 1, 1));
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kPoll, 0, 0, nullptr, 3, 1, 1));
    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kAutoEnter, 2, 0, nullptr, 10, 1, 1));
    // The view's handler: the keep-alive stays, everything else goes.
    std::vector<int> handled;
    // Returning true drops the event from the list and false keeps it. The recorded number joins
    // kind and first parameter, so 41 is kind 4 with parameter 1.
    const auto handler = [&](xfTimerEvent& e) {
        handled.push_back(e.GetKind() * 10 + e.GetParam1());
        return e.GetKind() != xfTimerEvent::kKeepAlive;
    };

    // At 6 the periods 5, 5 and 3 have been exceeded, while 10 and 600 have not, so three events
    // fire.
    clock.SetTime(6);
    EXPECT_EQ(xfFireDueTimerEvents(events, handler), 3);
    // Both adjacent auto-Enter events were fired: the walk goes on with the event that moved up.
    EXPECT_EQ(handled, (std::vector{40, 41, 10}));
    ASSERT_EQ(events.GetSize(), 2u);
    EXPECT_EQ(events[0]->GetKind(), xfTimerEvent::kKeepAlive);
    EXPECT_EQ(events[1]->GetParam1(), 2);

    clock.SetTime(601);
    handled.clear();
    // The result counts fired events whether they stay or go: the keep-alive is kept and the last
    // auto-Enter is dropped, which gives 2.
    EXPECT_EQ(xfFireDueTimerEvents(events, handler), 2);
    EXPECT_EQ(handled, (std::vector{20, 42}));
    ASSERT_EQ(events.GetSize(), 1u);
    EXPECT_EQ(events[0]->GetKind(), xfTimerEvent::kKeepAlive);
}

} // namespace
