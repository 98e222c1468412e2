/*
 * Checks which sender addresses IMDomain takes as coming from the service, and how its component
 * addresses are put together from the service domain.
 */
#include "core/im/IMDomain.h"

#include <gtest/gtest.h>

#include <string>

namespace im_domain_test {

namespace {

struct SenderCase {
    const char* label;
    std::string jid;
    bool accepted;
};

class IMDomainTest : public ::testing::TestWithParam<SenderCase> {};

TEST_P(IMDomainTest, acceptsOnlyTheServiceAndItsComponents)
{
    EXPECT_EQ(IMDomain::IsServiceSender(GetParam().jid), GetParam().accepted);
}

const std::string d = IMDomain::Service();

// The resource after the slash does not matter, but the part before the at sign does: 123 on the
// bare domain is a user and refused, while r1 on the conference component is accepted. The domain
// must match at a dot and at its end, so a leading x or a trailing label is refused, as are two
// labels in front.
INSTANTIATE_TEST_SUITE_P(
    Senders, IMDomainTest,
    ::testing::Values(
        SenderCase{"service", d, true}, SenderCase{"serviceResource", d + "/srv", true},
        SenderCase{"profile", "profile." + d, true}, SenderCase{"store", "store." + d, true},
        SenderCase{"room", "r1@conference." + d, true},
        SenderCase{"roomResource", "r1@conference." + d + "/x", true}, SenderCase{"user", "123@" + d, false},
        SenderCase{"userResource", "123@" + d + "/pc_1", false}, SenderCase{"foreign", "evil.example", false},
        SenderCase{"suffix", "x" + d, false}, SenderCase{"deepLabel", "a.b." + d, false},
        SenderCase{"lookalike", "profile." + d + ".evil", false}, SenderCase{"empty", "", false}),
    [](const ::testing::TestParamInfo<SenderCase>& info) { return std::string(info.param.label); });

TEST(IMDomainAddresses, componentsStandInFrontOfTheServiceDomain)
{
    EXPECT_EQ(IMDomain::Store(), "store." + d);
    EXPECT_EQ(IMDomain::Profile(), "profile." + d);
    EXPECT_EQ(IMDomain::Conference(), "conference." + d);
    EXPECT_EQ(IMDomain::Sso(), "sso." + d);
    EXPECT_EQ(IMDomain::CustomerService(), "10000@feedback." + d);
    // Sits on the bare service domain like a user address, not on the conference component.
    EXPECT_EQ(IMDomain::AllRooms(), "all@" + d);
}

} // namespace

} // namespace im_domain_test
