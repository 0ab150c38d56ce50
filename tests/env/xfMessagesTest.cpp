// The messages a model passes to its observers: type ids, payloads and the interface query.
#include "xfMessages.h"
#include "xfTimerEvent.h"

#include <gtest/gtest.h>

namespace {

TEST(xfMessages, EachClassHasItsTypeAndPayload) {
    const xfWindowMessage window(0x0111, 9208, 0);
    const xfModelEventMessage event(5, 1, 2);
    const xfSubfileMessage subfile(1, 2, 3, 4);
    const xfJobMessage job(3, 4, 5, 6);
    const xfErrorMessage error(2, 0, 0, 0);
    const xfShowMessage show(1, 7, 8, 9);
    // The table holds references to the base class, so the type is asked for through the common
    // interface and the objects above must outlive the table.
    const struct {
        const xfParamMessage& message;
        xfMessageType type;
        int typeId;
        int code, p1, p2, p3;
    } cases[] = {
        {window, xfMessageType::Window, 1, 0x0111, 9208, 0, 0},
        {event, xfMessageType::ModelEvent, 2, 5, 1, 2, 0},
        {subfile, xfMessageType::Subfile, 3, 1, 2, 3, 4},
        {job, xfMessageType::Job, 6, 3, 4, 5, 6},
        {error, xfMessageType::Error, 7, 2, 0, 0, 0},
        {show, xfMessageType::Show, 8, 1, 7, 8, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeId);
        EXPECT_EQ(c.message.GetMessageType(), c.type);
        // Pins the numbers behind the enum, so that reordering or inserting an enumerator cannot
        // shift them unnoticed.
        EXPECT_EQ(static_cast<int>(c.message.GetMessageType()), c.typeId);
        EXPECT_EQ(c.message.code, c.code);
        EXPECT_EQ(c.message.param1, c.p1);
        EXPECT_EQ(c.message.param2, c.p2);
        EXPECT_EQ(c.message.param3, c.p3);
    }
    const xfTimerEvent timer(xfTimerEvent::kKeepAlive, 0, 0, nullptr, 600, 1, 1);
    EXPECT_EQ(static_cast<int>(timer.GetMessageType()), 9);
}

TEST(xfMessages, QueryGuidAnswersOnlyTheMessageInterface) {
    xfShowMessage show(1, 0, 0, 0);
    xfTimerEvent timer(xfTimerEvent::kAutoEnter, 0, 0, nullptr, 5, 1, 1);
    // The answer is the very object asked, not a copy, so it lives no longer than the message
    // does.
    EXPECT_EQ(show.QueryGuid(kMessageInterfaceId), &show);
    EXPECT_EQ(timer.QueryGuid(kMessageInterfaceId), &timer);
    xfGuid other = kMessageInterfaceId;
    // Flips one bit in the last byte, so a comparison that stopped short of the full id would
    // wrongly accept it.
    other.data4[7] ^= 1;
    EXPECT_EQ(show.QueryGuid(other), nullptr);
    EXPECT_EQ(show.QueryGuid(xfGuid{}), nullptr);
}

} // namespace
