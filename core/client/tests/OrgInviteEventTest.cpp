/*
 * Checks that an invitation event starts out empty, and that one built from an invitation copies
 * it and can be freed through its base class.
 */
#include "core/client/OrgInviteEvent.h"

#include <gtest/gtest.h>

namespace org_invite_event_test {
namespace {

TEST(OrgInviteEventTest, defaultHoldsAnEmptyInvitation)
{
    OrgInviteEvent event;
    EXPECT_EQ(event.Type(), 17);
    EXPECT_EQ(event.invite.orgid, 0u);
    EXPECT_EQ(event.invite.grpid, 0u);
    EXPECT_EQ(event.invite.from_uid, 0u);
    EXPECT_TRUE(event.invite.org_name.empty());
    EXPECT_TRUE(event.invite.as_name.empty());
}

TEST(OrgInviteEventTest, keepsItsOwnCopyOfTheInvitation)
{
    Orvan::OrgInvite invite;
    invite.orgid = 3;
    invite.org_name = "Acme";
    invite.grpid = 30;
    invite.grp_name = "Sales";
    invite.from_uid = 42;
    invite.from_name = "Li Lei";
    invite.as_name = "Han Meimei";
    auto* event = new OrgInviteEvent(invite);
    // Changed after the event was built: an event that only referred to invite would now show this
    // name instead of Acme.
    invite.org_name = "changed";
    EXPECT_EQ(event->invite.orgid, 3u);
    EXPECT_EQ(event->invite.org_name, "Acme");
    EXPECT_EQ(event->invite.grpid, 30u);
    EXPECT_EQ(event->invite.grp_name, "Sales");
    EXPECT_EQ(event->invite.from_uid, 42u);
    EXPECT_EQ(event->invite.from_name, "Li Lei");
    EXPECT_EQ(event->invite.as_name, "Han Meimei");
    // Delete() frees the event, so it comes after the last read.
    static_cast<OrvanEvent*>(event)->Delete();
}

} // namespace
} // namespace org_invite_event_test
