/*
 * Checks the helpers that turn numeric user ids into jid strings and back, choose a message type
 * from a jid's domain, derive a room id from a list of ids and read a timestamp child. The helpers
 * are free functions without shared state here. The fixture matters only to the timestamp case,
 * which parses XML text with it.
 */
#include "core/im/IMJid.h"

#include "StanzaTestKit.h"
#include "common/util/CSMd5.h"
#include "core/im/IMDomain.h"

#include <gtest/gtest.h>

#include <vector>

namespace im_jid_test {

namespace {

class IMJidTest : public StanzaTestKit {};

const std::string d = IMDomain::Service();

TEST_F(IMJidTest, jidShapes)
{
    EXPECT_EQ(UidToJid(10086), "10086@" + d);
    EXPECT_EQ(IdToBulletinJid(7), "7@bulletin." + d);
    // Zero doubles as the answer for "no uid": the empty string and the non-numeric "abc" both
    // give it.
    EXPECT_EQ(JidToUid(""), 0u);
    EXPECT_EQ(JidToUid(UidToJid(10086)), 10086u);
    EXPECT_EQ(JidToUid("abc"), 0u);
    EXPECT_EQ(JidNode("12@x/y"), "12");
    EXPECT_EQ(JidNode("nodomain"), "nodomain");
    EXPECT_EQ(JidNodeToUid("99@" + d), 99u);
}

TEST_F(IMJidTest, messageTypeFollowsTheDomain)
{
    EXPECT_EQ(MessageTypeOfJid("12345"), "chat");
    EXPECT_EQ(MessageTypeOfJid("12345@" + d), "chat");
    EXPECT_EQ(MessageTypeOfJid("room@conference." + d), "groupchat");
    EXPECT_EQ(MessageTypeOfJid(IdToBulletinJid(3)), "bulletin");
    // A resource after the domain leaves the type empty, so a full jid has to lose "/pc_1" before
    // it can count as "chat".
    EXPECT_EQ(MessageTypeOfJid("12345@" + d + "/pc_1"), "");
    EXPECT_EQ(MessageTypeOfJid("12345@other.example"), "");
}

TEST_F(IMJidTest, massRoomIdIsTheDigestOfTheSortedIds)
{
    std::vector<uint32_t> empty;
    EXPECT_EQ(MakeMassRoomId(empty), "");
    std::vector<uint32_t> one{7};
    EXPECT_EQ(MakeMassRoomId(one), OHelper::Md5Lower("7"));
    // Ids are sorted as numbers and joined without a separator: {12, 3} becomes 3, 12 and then
    // "312". A text sort would give "123".
    std::vector<uint32_t> a{12, 3};
    std::vector<uint32_t> b{3, 12};
    EXPECT_EQ(MakeMassRoomId(a), OHelper::Md5Lower("312"));
    EXPECT_EQ(MakeMassRoomId(a), MakeMassRoomId(b));
    // The call sorts the caller's own vector, which started as {12, 3}.
    EXPECT_EQ(a, (std::vector<uint32_t>{3, 12}));
    std::vector<uint32_t> c{1, 23};
    EXPECT_EQ(MakeMassRoomId(c), OHelper::Md5Lower("123"));
}

TEST_F(IMJidTest, timestampChild)
{
    // Starting from 5 shows that a failed read resets the output to 0.
    uint64_t out = 5;
    EXPECT_FALSE(ParseTimestamp(nullptr, out));
    auto none = parse("<message/>");
    EXPECT_FALSE(ParseTimestamp(none.get(), out));
    EXPECT_EQ(out, 0u);
    auto empty = parse("<message><timestamp/></message>");
    EXPECT_FALSE(ParseTimestamp(empty.get(), out));
    auto given = parse("<message><timestamp>1700000000123</timestamp></message>");
    EXPECT_TRUE(ParseTimestamp(given.get(), out));
    EXPECT_EQ(out, 1700000000123ULL);
}

} // namespace

} // namespace im_jid_test
