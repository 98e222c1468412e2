/*
 * Checks the records that ask the store service for offline messages, read its answers, and report
 * read positions and confirmations. Requests are compared as exact XML, while answers are parsed
 * from literal stanzas and inspected field by field. The answers show a lenient reader: missing
 * elements and unreadable numbers fall back to defaults and the parse still succeeds. A last group
 * covers the factory that turns incoming sync messages into update records.
 */
#include "core/im/IMOfflineRecords.h"

#include "StanzaTestKit.h"
#include "core/im/IMDomain.h"

#include <gtest/gtest.h>

#include <memory>

namespace im_offline_records_test {

namespace {

class IMOfflineRecordsTest : public StanzaTestKit {};

const std::string d = IMDomain::Service();
// Opens the attribute list of each expected stanza, because attributes are written in alphabetical
// order and these stanzas have none that sorts before "from".
const std::string own = std::string("from=\"10086@") + d + "\"";

TEST_F(IMOfflineRecordsTest, listAndDetailRequests)
{
    IMOfflineListData list;
    list.id = "L";
    EXPECT_EQ(wire(list), "<iq " + own + " id=\"L\" to=\"store." + d +
                              "\" type=\"get\"><action class=\"offline\" method=\"list\"/></iq>");
    IMOfflineDetailData detail;
    detail.id = "D";
    // Type and conversation become children of the detail action, whereas the list request has an
    // empty action.
    detail.requestType = "chat";
    detail.requestConversation = "5@" + d;
    EXPECT_EQ(wire(detail),
              "<iq " + own + " id=\"D\" to=\"store." + d +
                  "\" type=\"get\"><action class=\"offline\" method=\"detail\"><type>chat</type>"
                  "<conversation>5@" +
                  d + "</conversation></action></iq>");
}

TEST_F(IMOfflineRecordsTest, listAnswerKeepsEntriesAndCopiesInOrder)
{
    // The user count is deliberately not a number, and the second object has neither a
    // conversation nor a list.
    auto answer =
        parse("<iq id='L' to='me' from='store." + d +
              "' type='result'><action>"
              "<messagecount>3</messagecount><usercount>x</usercount><list>"
              "<object><type>chat</type><conversation>5@" +
              d +
              "</conversation><count>3</count>"
              "<unread>2</unread><list><message id='a'/><message id='b'/><message id='c'/></list></object>"
              "<object><type>others</type></object></list></action></iq>");
    IMOfflineListData list;
    ASSERT_TRUE(list.ParseStanza(answer.get()));
    EXPECT_EQ(list.messageCount, 3);
    // The unreadable "x" becomes 0 and does not make the whole answer fail.
    EXPECT_EQ(list.userCount, 0);
    ASSERT_EQ(list.conversations.size(), 2u);
    EXPECT_EQ(list.conversations[0].count, 3);
    EXPECT_EQ(list.conversations[0].unread, 2);
    ASSERT_EQ(list.conversations[0].messages.size(), 3u);
    EXPECT_STREQ(list.conversations[0].messages[2]->GetId(), "c");
    // An object with nothing but a type still produces an entry, so entries line up with the
    // objects in the answer.
    EXPECT_EQ(list.conversations[1].type, "others");
    EXPECT_TRUE(list.conversations[1].messages.empty());
    // The copies outlive the answer they came from.
    answer.reset();
    EXPECT_STREQ(list.conversations[0].messages[0]->GetName(), "message");
}

TEST_F(IMOfflineRecordsTest, detailAnswerTakesTheLastIdOnlyWhenPresent)
{
    IMOfflineDetailData detail;
    // Preset so that the test can tell an untouched value from an overwritten one.
    detail.lastMessageId = "old";
    // The last message has no id, though the one before it does. The reader looks at the last
    // message alone, so "old" stays and "a" is not taken, yet both messages are kept.
    auto noId = parse("<iq id='D' to='me' from='s' type='result'><action><count>1</count>"
                      "<list><message id='a'/><message/></list></action></iq>");
    ASSERT_TRUE(detail.ParseStanza(noId.get()));
    EXPECT_EQ(detail.lastMessageId, "old");
    EXPECT_EQ(detail.answer.messages.size(), 2u);
    IMOfflineDetailData second;
    auto withId = parse(
        "<iq id='D' to='me' from='s' type='result'><action><list><message id='z'/></list></action></iq>");
    ASSERT_TRUE(second.ParseStanza(withId.get()));
    EXPECT_EQ(second.lastMessageId, "z");
    IMOfflineDetailData empty;
    // A result without an action parses as an empty answer.
    auto bare = parse("<iq id='D' to='me' from='s' type='result'/>");
    ASSERT_TRUE(empty.ParseStanza(bare.get()));
    EXPECT_TRUE(empty.answer.messages.empty());
}

TEST_F(IMOfflineRecordsTest, readPositionDefaultsAndRoundTrip)
{
    // With nothing but an id set, each child is still written, as empty text or as 0.
    IMOfflineUpdateData fresh;
    fresh.id = "U";
    EXPECT_EQ(wire(fresh),
              "<message " + own + " id=\"U\" to=\"store." + d +
                  "\" type=\"sync\"><action class=\"offline\" method=\"update\"><type></type>"
                  "<conversation></conversation><messageid></messageid><timestamp>0</timestamp>"
                  "<sublable>0</sublable><replyid>0</replyid><workid>0</workid></action></message>");
    IMOfflineUpdateData r;
    r.conversationType = "litework";
    r.conversation = "c";
    r.messageId = "m";
    // The largest unsigned 64-bit value, which a signed parse could not hold.
    r.timestamp = 18446744073709551615ULL;
    r.subLabel = -2;
    // Exceeds 32 bits, while the sublabel and work id test negative numbers.
    r.replyId = 9000000000LL;
    r.workId = -1;
    IMOfflineUpdateData read;
    ASSERT_TRUE(roundTrip(r, read));
    EXPECT_EQ(read.timestamp, r.timestamp);
    EXPECT_EQ(read.subLabel, -2);
    EXPECT_EQ(read.replyId, r.replyId);
    EXPECT_EQ(read.workId, -1);
    // Text that is not a number reads as timestamp 0.
    auto bad = parse(
        "<message id='1' to='a' from='b' type='sync'><action><timestamp>abc</timestamp></action></message>");
    IMOfflineUpdateData badRead;
    ASSERT_TRUE(badRead.ParseStanza(bad.get()));
    EXPECT_EQ(badRead.timestamp, 0u);
}

TEST_F(IMOfflineRecordsTest, confirmationOfOthersCarriesOnlyTheType)
{
    IMOfflineConfirmData others;
    others.id = "C";
    others.conversationType = "others";
    // Set to prove that it is dropped: for the type "others" the object carries its type and
    // nothing else.
    others.conversation = "ignored";
    EXPECT_EQ(wire(others), "<message " + own + " id=\"C\" to=\"store." + d +
                                "\" type=\"offack\"><action class=\"count\" method=\"update\"><list><object>"
                                "<type>others</type></object></list></action></message>");
    IMOfflineConfirmData chat;
    chat.id = "C";
    // For "chat" the conversation, times and echo count are written too, even when the
    // conversation is empty.
    chat.conversationType = "chat";
    chat.startTime = 1;
    chat.endTime = 2;
    chat.echoCount = 3;
    EXPECT_EQ(wire(chat),
              "<message " + own + " id=\"C\" to=\"store." + d +
                  "\" type=\"offack\"><action class=\"count\" method=\"update\"><list><object>"
                  "<type>chat</type><conversation></conversation><starttime>1</starttime>"
                  "<endtime>2</endtime><echocount>3</echocount></object></list></action></message>");
    // Building a stanza gives a record without an id a 32-character one and stores it in the
    // record, so the caller can read it afterwards.
    IMOfflineConfirmData fresh;
    ASSERT_TRUE(fresh.BuildStanza());
    EXPECT_EQ(fresh.id.size(), 32u);
}

TEST_F(IMOfflineRecordsTest, onlyOfflineUpdatePushesMakeRecords)
{
    auto update = parse("<message type='sync'><action class='offline' method='update'/></message>");
    // The caller owns the record that the factory returns.
    std::unique_ptr<IMData> record(CreateOfflineUpdateFromMessage(update.get()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->subType, 2);
    // The class matches but the method does not, so no record is made. A message without an action
    // is treated the same way.
    auto read = parse("<message type='sync'><action class='offline' method='read'/></message>");
    EXPECT_EQ(CreateOfflineUpdateFromMessage(read.get()), nullptr);
    auto bare = parse("<message type='sync'/>");
    EXPECT_EQ(CreateOfflineUpdateFromMessage(bare.get()), nullptr);
}

} // namespace

} // namespace im_offline_records_test
