/*
 * Checks two small rules of the directory records with tables of cases: which name of a member is
 * shown, and which member ids count as joined. Each table feeds one parameterised test, and the
 * label of a case becomes part of its test name, so labels must be unique within a table.
 */
#include "core/db/DirectoryRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace directory_records_test {

namespace {

struct ShownNameCase {
    const char* label;
    const char* name;
    const char* userName;
    const char* shown;
};

class DirectoryRecordsShownNameTest : public ::testing::TestWithParam<ShownNameCase> {};

TEST_P(DirectoryRecordsShownNameTest, showsOrganisationNameElseUserName)
{
    Orvan::MemberNameUid member;
    member.name = GetParam().name;
    member.user_name = GetParam().userName;
    EXPECT_EQ(member.ShownName(), GetParam().shown);
}

// The user name is only a fallback for an empty name, and with both empty the result is empty too.
INSTANTIATE_TEST_SUITE_P(DirectoryRecordsTest, DirectoryRecordsShownNameTest,
                         ::testing::Values(ShownNameCase{"bothSet", "Ann", "Anna Real", "Ann"},
                                           ShownNameCase{"onlyUserName", "", "Anna Real", "Anna Real"},
                                           ShownNameCase{"onlyName", "Ann", "", "Ann"},
                                           ShownNameCase{"neither", "", "", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

struct MemberIdCase {
    const char* label;
    uint64_t id;
    bool joined;
};

class DirectoryRecordsMemberIdTest : public ::testing::TestWithParam<MemberIdCase> {};

TEST_P(DirectoryRecordsMemberIdTest, joinedExactlyWhenLowHalfIsSet)
{
    EXPECT_EQ(Orvan::IsJoinedMemberId(GetParam().id), GetParam().joined);
}

// Only the low 32 bits decide. 77 << 32 leaves them zero, so it is not joined, while adding 5
// makes it so whatever the high half holds. 0x80000000 sets just the top bit of the low half,
// which a signed comparison with zero would take as negative.
INSTANTIATE_TEST_SUITE_P(DirectoryRecordsTest, DirectoryRecordsMemberIdTest,
                         ::testing::Values(MemberIdCase{"joined", 5, true},
                                           MemberIdCase{"invitedOnly", uint64_t(77) << 32, false},
                                           MemberIdCase{"bothHalves", (uint64_t(77) << 32) | 5, true},
                                           MemberIdCase{"highestLowBit", 0x80000000ull, true},
                                           MemberIdCase{"zero", 0, false}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace

} // namespace directory_records_test
