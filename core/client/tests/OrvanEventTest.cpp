/*
 * Pins down the base event class: its initial state, its error code, the data pointer it carries
 * and its deletion through a base pointer. It also fixes the numbers of some event types and error
 * codes, so renumbering an enum fails here.
 */
#include "core/client/OfflineEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace orvan_event_test {
namespace {

int g_destroyed = 0;

struct Tracked {
    ~Tracked() { ++g_destroyed; }
};

// An event with a payload of its own, as the managers' event classes have.
class NamedEvent : public OrvanEvent {
public:
    NamedEvent() : OrvanEvent(ORG_CHANGED) {}
    ~NamedEvent() override = default;
    // Long enough to need heap memory in common string implementations, so a skipped destructor
    // would leak it.
    std::string name = std::string(100, 'n');
    Tracked tracked;
};

TEST(OrvanEventTest, newEventIsOkWithoutData)
{
    OrvanEvent event(OrvanEvent::LOGIN_RESULT);
    EXPECT_EQ(event.Type(), 1);
    EXPECT_EQ(event.ErrorCode(), Orvan::OK);
    EXPECT_EQ(event.Data(), nullptr);
    EXPECT_TRUE(event.IsOK());
}

TEST(OrvanEventTest, isOkOnlyForErrorZero)
{
    OrvanEvent event(OrvanEvent::SIGNUP_RESULT);
    // Walks through the codes from 1 to FILE_TRANSFER_ERR; going back to OK afterwards shows that
    // an error does not stick.
    for (int code = 1; code <= Orvan::FILE_TRANSFER_ERR; ++code) {
        event.SetError(static_cast<Orvan::ERROR_CODE>(code));
        EXPECT_FALSE(event.IsOK()) << code;
    }
    event.SetError(Orvan::OK);
    EXPECT_TRUE(event.IsOK());
}

TEST(OrvanEventTest, dataPointerIsKeptNotOwned)
{
    // The payload lives on the stack, so an event that tried to free its data would break here. A
    // copied event shares the same pointer.
    int payload = 5;
    OrvanEvent event(OrvanEvent::ADD_FRIEND_RESULT);
    event.SetData(&payload);
    EXPECT_EQ(event.Data(), &payload);
    OrvanEvent copy = event;
    EXPECT_EQ(copy.Data(), &payload);
    EXPECT_EQ(copy.Type(), 12);
}

TEST(OrvanEventTest, deleteFreesSubclassFieldsThroughVirtualDestructor)
{
    // The counter is global and keeps its value when tests are repeated in one process.
    g_destroyed = 0;
    OrvanEvent* event = new NamedEvent();
    event->Delete();
    EXPECT_EQ(g_destroyed, 1);
}

TEST(OrvanEventTest, offlineEventStartsWithOtherReason)
{
    OfflineEvent event;
    EXPECT_EQ(event.Type(), 2);
    EXPECT_EQ(event.ErrorCode(), Orvan::OK);
    EXPECT_EQ(event.Data(), nullptr);
    EXPECT_EQ(event.reason, 3);
}

TEST(OrvanEventTest, numbersAreFixed)
{
    EXPECT_EQ(OrvanEvent::ROOM_CREATE, 18);
    EXPECT_EQ(OrvanEvent::ROOM_NAME_CHANGED, 20);
    EXPECT_EQ(OrvanEvent::IMAGES_UPLOAD_REPORT, 30);
    EXPECT_EQ(OrvanEvent::P2P_FT_SEND, 35);
    EXPECT_EQ(OrvanEvent::LW_WORK_READ_RESULT, 51);
    EXPECT_EQ(Orvan::JSON_PARSE_ERR, 17);
    EXPECT_EQ(Orvan::IM_SERVER_TIMEOUT, 24);
    EXPECT_EQ(Orvan::DATA_ADDED_BY_ACCEPT, 3);
    EXPECT_EQ(Orvan::OFFLINE_PASSWORD_CHANGED, 2);
}

} // namespace
} // namespace orvan_event_test
