/*
 * Checks how an address is recognised as a chat room or a bulletin room from its text alone. Both
 * questions are asked of every address, so a case also proves that one kind is not taken for the
 * other.
 */
#include "core/messaging/ConferenceAddress.h"

#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"

#include <gtest/gtest.h>

namespace conference_address_test {

namespace {

// The two flags are the expected answers; both are false for an address that is neither kind of
// room.
struct AddressCase {
    const char* name;
    std::string jid;
    bool room;
    bool bulletin;
};

class ConferenceAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ConferenceAddressTest, onlyTheAddressFormOfEachRoomKindCounts)
{
    EXPECT_EQ(GetParam().room, ConferenceAddress::IsRoom(GetParam().jid));
    EXPECT_EQ(GetParam().bulletin, ConferenceAddress::IsBulletinRoom(GetParam().jid));
}

// A room needs exactly one non-empty node before the conference domain and no resource after it,
// so "a@b@", "@" and a trailing "/x" all fail. A bulletin room also needs a group number as its
// node: 77 passes, while 0, 077 and abc do not. Refusing 077 leaves group 77 a single valid
// spelling. The right node on another domain is refused for both kinds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConferenceAddressTest,
    ::testing::Values(AddressCase{"room", "abc@" + IMDomain::Conference(), true, false},
                      AddressCase{"user", UidToJid(5), false, false},
                      AddressCase{"service", IMDomain::Conference(), false, false},
                      AddressCase{"noNode", "@" + IMDomain::Conference(), false, false},
                      AddressCase{"withResource", "abc@" + IMDomain::Conference() + "/x", false, false},
                      AddressCase{"otherDomain", "abc@conference.evil.example", false, false},
                      AddressCase{"nested", "a@b@" + IMDomain::Conference(), false, false},
                      AddressCase{"empty", "", false, false},
                      AddressCase{"bulletin", IdToBulletinJid(77), false, true},
                      AddressCase{"bulletinWithResource", IdToBulletinJid(77) + "/x", false, false},
                      AddressCase{"bulletinZeroGroup", "0@" + IMDomain::Bulletin(), false, false},
                      AddressCase{"bulletinLeadingZero", "077@" + IMDomain::Bulletin(), false, false},
                      AddressCase{"bulletinNamedNode", "abc@" + IMDomain::Bulletin(), false, false},
                      AddressCase{"bulletinService", IMDomain::Bulletin(), false, false},
                      AddressCase{"bulletinOtherDomain", "77@bulletin.evil.example", false, false},
                      AddressCase{"userAsBulletin", "77@" + IMDomain::Service(), false, false}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace conference_address_test
