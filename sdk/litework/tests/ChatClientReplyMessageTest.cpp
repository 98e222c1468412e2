/*
 * Follows a chat reply from its setters to the finished request. Content and reply target end up
 * in the unique array, attachments and mentions in multi, and custom attributes in custom_unique;
 * the results are compared as compact JSON text. The accessors are also checked at and beyond
 * their bounds. The envelope test changes the passport and user name on the shared ModuleImpl, so
 * it has to reset them before it ends.
 */
#include "sdk/litework/chat/chat_client_reply_message.h"

#include "sdk/litework/iattribute.h"
#include "sdk/litework/module_impl.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace chat_client_reply_message_test {
namespace {

using ov::litework::Client2ServerMessage::CChatClientReplyMessage;
using ov::litework::IAttribute;

namespace {

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// These members stand between attrid and slaveid in alphabetical order, which is how jsoncpp
// writes them; another order would break the string comparisons.
const char* const kZeros = R"("cateid":0,"ctime":0,"masterid":0,"mtime":0)";

// The text is inserted without escaping, so it must not contain quotes, backslashes or control
// characters. attr(204, 5, "Bob") gives an object with attrid 204, slaveid 5, strval "Bob" and
// value 0.
std::string attr(int id, int64_t slaveid, const char* text, int64_t value = 0)
{
    return "{\"attrid\":" + std::to_string(id) + "," + kZeros + ",\"slaveid\":" + std::to_string(slaveid) +
           ",\"strval\":\"" + text + "\",\"value\":" + std::to_string(value) + "}";
}

// Reads through the message's own count and index calls, so one comparison covers number, order
// and content.
std::vector<std::pair<int64_t, std::string>> mentions(CChatClientReplyMessage& m)
{
    std::vector<std::pair<int64_t, std::string>> list;
    for (int i = 0; i < m.mention_count(); ++i)
        list.emplace_back(m.mention_at(i)->slaveid(), m.mention_at(i)->strval());
    return list;
}

} // namespace

TEST(ChatClientReplyMessageTest, contentAloneGivesOneUniqueAttributeAndEmptyArrays)
{
    CChatClientReplyMessage message;
    message.set_content("first");
    // Replaces the first content, so a single 201 entry with "hello" is expected.
    message.set_content("hello");
    const Json::Value rawdata = message.to_request(77)["rawdata"];
    EXPECT_EQ(compact(rawdata["attributes"]),
              "{\"custom_unique\":[],\"multi\":[],\"unique\":[" + attr(201, 0, "hello") + "]}");
    EXPECT_EQ(rawdata["workid"].asInt64(), 77);
}

TEST(ChatClientReplyMessageTest, requestCarriesEveryCollectionInItsOrderInTheChatEnvelope)
{
    ov::litework::ModuleImpl* module = ov::litework::ModuleImpl::instance();
    module->set_passport(9001, "tok", 1700000000);
    module->set_username("Ann");

    CChatClientReplyMessage message;
    // The calls do not follow the output order. Attachments (202) are written before mentions
    // (208) although a mention was added first, and custom id 2001 precedes 2101. Within one id
    // the order of the calls stays: mention 8 comes before 7, and file-1 before file-2.
    message.add_mention(8, "@b");
    message.set_reply_to(5, "Bob");
    message.add_attachment("file-1");
    message.add_mention(7, "@a");
    message.set_custom_attribute(2101, 3, "x");
    message.set_custom_attribute(2001, 1, "y");
    message.set_content("hi");
    message.add_attachment("file-2");

    const std::string expected =
        std::string("{\"action\":\"work.reply\",") + "\"passport\":{\"expires\":1700000000,\"token\":\"tok\","
        "\"uid\":9001},\"rawdata\":{\"attributes\":{\"custom_unique\":[" +
        attr(2001, 0, "y", 1) + "," + attr(2101, 0, "x", 3) + "],\"multi\":[" + attr(202, 0, "file-1") + "," +
        attr(202, 0, "file-2") + "," + attr(208, 8, "@b") + "," + attr(208, 7, "@a") + "],\"unique\":[" +
        attr(201, 0, "hi") + "," + attr(204, 5, "Bob") + "]},\"platform\":0,\"username\":\"Ann\","
        "\"workid\":12}}";
    EXPECT_EQ(compact(message.to_request(12)), expected);
    // The instance outlives this test, so values left here would show up in later requests.
    // EXPECT_EQ is not fatal, so the reset runs even after a mismatch.
    module->set_passport(0, "", 0);
    module->set_username("");
}

TEST(ChatClientReplyMessageTest, mentionsAndReplyTargetKeepTheirOrderAndBounds)
{
    CChatClientReplyMessage message;
    message.remove_mention_at(0); // an empty list: nothing
    EXPECT_EQ(message.mention_count(), 0);
    EXPECT_EQ(message.reply_to(), nullptr);

    message.add_mention(1, "a");
    message.add_mention(2, "b");
    message.add_mention(3, "c");
    // With three mentions the valid positions are 0 to 2; these are the nearest ones outside.
    for (int outside : {-1, 3})
        EXPECT_EQ(message.mention_at(outside), nullptr) << outside;
    // Positions 3 and -1 change nothing, and position 1 takes out "b", which leaves 1 and 3.
    message.remove_mention_at(3);
    message.remove_mention_at(-1);
    message.remove_mention_at(1);
    EXPECT_EQ(mentions(message), (std::vector<std::pair<int64_t, std::string>>{{1, "a"}, {3, "c"}}));
    // Position 0 is removed twice because the second mention moves down into it.
    message.remove_mention_at(0);
    message.remove_mention_at(0);
    EXPECT_EQ(message.mention_count(), 0);
    // The emptied list stays and is written as nothing.
    EXPECT_EQ(compact(message.to_request(1)["rawdata"]["attributes"]["multi"]), "[]");

    message.set_reply_to(4, "first");
    message.set_reply_to(6, "second");
    // Ends the test here on null, since the next lines dereference the pointer.
    ASSERT_NE(message.reply_to(), nullptr);
    EXPECT_EQ(message.reply_to()->slaveid(), 6);
    EXPECT_STREQ(message.reply_to()->strval(), "second");
    EXPECT_EQ(message.reply_to()->attrid(), 204);
}

TEST(ChatClientReplyMessageTest, customAttributesOutsideTheirRangeAreIgnoredAndClearEmptiesAll)
{
    CChatClientReplyMessage message;
    // 2000 and 3000 are the neighbours of the range's two ends, and 201 is the id that carries the
    // content, which the custom setter must not reach.
    for (int id : {2000, 3000, 201})
        message.set_custom_attribute(id, 1, "no");
    EXPECT_EQ(message.custom_attribute_count(), 0);
    // 2999 and 2001 are the highest and lowest ids accepted; setting 2001 again replaces its
    // value, so two attributes remain.
    message.set_custom_attribute(2999, 9, "last");
    message.set_custom_attribute(2001, 1, "first");
    message.set_custom_attribute(2001, 2, "again");
    ASSERT_EQ(message.custom_attribute_count(), 2);
    EXPECT_EQ(message.custom_attribute_at(0)->value(), 2);
    EXPECT_STREQ(message.custom_attribute(2999)->strval(), "last");
    // Position 2 is one past the end of two entries.
    EXPECT_FALSE(message.remove_custom_attribute_at(2));
    EXPECT_TRUE(message.remove_custom_attribute(2999));
    EXPECT_FALSE(message.remove_custom_attribute(2999));

    message.set_content("c");
    message.add_attachment("a");
    message.add_mention(1, "m");
    message.set_reply_to(2, "r");
    // Custom id 2001 is still stored at this point, so clear() has entries to remove from all
    // three arrays.
    message.clear();
    EXPECT_EQ(compact(message.to_request(1)["rawdata"]["attributes"]),
              "{\"custom_unique\":[],\"multi\":[],\"unique\":[]}");
    EXPECT_EQ(message.reply_to(), nullptr);
    EXPECT_EQ(message.mention_count(), 0);
}

} // namespace
} // namespace chat_client_reply_message_test
