/*
 * Checks what messaging events hold when they are newly made and that they can be deleted through
 * their base class. A table of cases runs each event type through a shared helper, and separate
 * tests look at default fields, at an error set on a send result and at events filled with data.
 * Nothing is sent or dispatched, so the tests share no state and can run in any order. Events on
 * the stack end with their scope, while those made with new are ended by Delete().
 */
#include "core/messaging/ImagesUploadReportEvent.h"
#include "core/messaging/MsgCallbackEvent.h"
#include "core/messaging/MsgOfflineCountEvent.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/MsgRemovedEvent.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "core/messaging/RecvRemindMsgEvent.h"
#include "core/messaging/RoomActiveEvent.h"
#include "core/messaging/RoomAlertEvent.h"
#include "core/messaging/RoomCreateEvent.h"
#include "core/messaging/RoomMemberChangedEvent.h"
#include "core/messaging/RoomNameChangedEvent.h"
#include "core/messaging/TopicChangedEvent.h"

#include "testing/base/EventTypeCase.h"

#include <gtest/gtest.h>

#include <functional>

namespace messaging_events_test {

namespace {

using ovtest::EventTypeCase;

// Has no state of its own; the case passed as parameter brings a name, a function that makes the
// event and the expected type number.
class MessagingEventsTypeTest : public ::testing::TestWithParam<EventTypeCase> {};

TEST_P(MessagingEventsTypeTest, constructorSetsTypeAndNoError)
{
    ovtest::expectNewEvent(GetParam());
}

// The type numbers are written out instead of taken from the enum, so that renumbering the enum
// makes a case fail. They have gaps: 19, 29, 33 and 34 do not occur here. A new event needs only a
// new row, with a name no other row uses.
INSTANTIATE_TEST_SUITE_P(
    Events, MessagingEventsTypeTest,
    ::testing::Values(EventTypeCase{"RoomCreate", [] { return new RoomCreateEvent(); }, 18},
                      EventTypeCase{"RoomNameChanged", [] { return new RoomNameChangedEvent(); }, 20},
                      EventTypeCase{"RoomActive", [] { return new RoomActiveEvent(); }, 21},
                      EventTypeCase{"RoomAlert", [] { return new RoomAlertEvent(); }, 22},
                      EventTypeCase{"RoomMemberChanged", [] { return new RoomMemberChangedEvent(1); }, 23},
                      EventTypeCase{"MsgRecvedLatest", [] { return new MsgRecvedLatestEvent(); }, 24},
                      EventTypeCase{"MsgUnreadCount", [] { return new MsgUnreadCountEvent(); }, 25},
                      EventTypeCase{"MsgSendResult", [] { return new MsgSendResultEvent(); }, 26},
                      EventTypeCase{"MsgSentRead", [] { return new MsgSentReadEvent(); }, 27},
                      EventTypeCase{"MsgCallback", [] { return new MsgCallbackEvent(); }, 28},
                      EventTypeCase{"ImagesUploadReport", [] { return new ImagesUploadReportEvent(); }, 30},
                      EventTypeCase{"MsgOfflineCount", [] { return new MsgOfflineCountEvent(); }, 31},
                      EventTypeCase{"MsgRemoved", [] { return new MsgRemovedEvent(); }, 32},
                      EventTypeCase{"RecvRemindMsg", [] { return new RecvRemindMsgEvent(); }, 37},
                      EventTypeCase{"P2PFtSend", [] { return new P2PFtSendEvent(); }, 35},
                      EventTypeCase{"P2PFtRecv", [] { return new P2PFtRecvEvent(); }, 36},
                      EventTypeCase{"TopicChanged", [] { return new TopicChangedEvent(); }, 38}),
    ovtest::eventCaseName);

TEST(MessagingEventsTest, freshEventsCarryTheirDefaults)
{
    RoomAlertEvent alert;
    // These flags start at 1, not 0, so code that wants them off has to set them.
    EXPECT_EQ(1, alert.alert);
    EXPECT_EQ(1, alert.vibrate);
    RoomActiveEvent active;
    EXPECT_EQ(1, active.active);
    // The constructor must keep each of the three values as given and leave the operator and the
    // uid list empty for all of them.
    for (int change : {0, 1, 2}) {
        RoomMemberChangedEvent members(change);
        EXPECT_EQ(change, members.change);
        EXPECT_EQ(0u, members.operator_uid);
        EXPECT_TRUE(members.uids.empty());
    }
    MsgSendResultEvent result;
    EXPECT_FALSE(result.show_grp_read);
    MsgCallbackEvent callback;
    EXPECT_EQ(0u, callback.sender_uid);
    MsgRecvedLatestEvent latest;
    // The message inside the event has its own defaults: its type starts at 1.
    EXPECT_EQ(1, latest.msg.type);
    EXPECT_TRUE(latest.read_state.empty());
}

TEST(MessagingEventsTest, transferStatusStartsClear)
{
    // Stack memory is not cleared beforehand, so a number in the nested info that lost its
    // initializer could show up here with a stray value.
    P2PFtRecvEvent recv;
    EXPECT_EQ(0, recv.info.state);
    EXPECT_EQ(0, recv.info.error);
    EXPECT_EQ(0, recv.info.channel.wanPort);
    P2PFtSendEvent send;
    EXPECT_EQ(0, send.info.state);
    EXPECT_EQ(0, send.info.error);
    EXPECT_TRUE(send.info.msg_id.empty());
}

TEST(MessagingEventsTest, timeoutResultCarriesErrorAndNoGroupRead)
{
    auto* event = new MsgSendResultEvent();
    event->SetError(Orvan::IM_SERVER_TIMEOUT);
    // The literal 24 pins the number behind IM_SERVER_TIMEOUT, so a shift in the error enum is
    // noticed.
    EXPECT_EQ(24, event->ErrorCode());
    EXPECT_FALSE(event->show_grp_read);
    event->Delete();
}

TEST(MessagingEventsTest, deleteThroughBaseFreesFilledPayload)
{
    auto* latest = new MsgRecvedLatestEvent();
    // A thousand characters are too long for the string's internal buffer, so the text takes heap
    // memory that only the derived event's destructor gives back.
    latest->msg.text = std::string(1000, 'x');
    latest->msg.member_read = {{1, true}, {2, false}};
    latest->read_state["m1"] = {{3, true}};
    // From here only the base type is known, so Delete() has to reach the derived destructor.
    // Nothing is asserted about it; a mistake would show as a crash or in a leak checker.
    OrvanEvent* base = latest;
    base->Delete();
    auto* read = new MsgSentReadEvent();
    read->room_type = 2;
    read->read_state["m2"] = {{4, false}};
    EXPECT_TRUE(read->msg_id.empty());
    static_cast<OrvanEvent*>(read)->Delete();
    auto* members = new RoomMemberChangedEvent(0);
    members->uids = {1, 2, 3};
    static_cast<OrvanEvent*>(members)->Delete();
}

} // namespace

} // namespace messaging_events_test
