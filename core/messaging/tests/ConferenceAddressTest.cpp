#include "core/messaging/ConferenceAddress.h"

#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* name;
    std::string jid;
    bool room;
};

class ConferenceAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ConferenceAddressTest, onlyRoomsOfTheConferenceServiceCount)
{
    EXPECT_EQ(GetParam().room, ConferenceAddress::IsRoom(GetParam().jid));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConferenceAddressTest,
    ::testing::Values(AddressCase{"room", "abc@" + IMDomain::Conference(), true},
                      AddressCase{"user", UidToJid(5), false},
                      AddressCase{"service", IMDomain::Conference(), false},
                      AddressCase{"noNode", "@" + IMDomain::Conference(), false},
                      AddressCase{"withResource", "abc@" + IMDomain::Conference() + "/x", false},
                      AddressCase{"otherDomain", "abc@conference.evil.example", false},
                      AddressCase{"nested", "a@b@" + IMDomain::Conference(), false},
                      AddressCase{"empty", "", false}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

} // namespace
