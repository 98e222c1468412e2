/*
 * Checks the JSON messages a client sends to the chat server: an envelope of action, passport and
 * rawdata, alone and as part of the ping and register messages. The fixture stores passport and
 * user name in the ModuleImpl singleton, from which the message functions take them. The singleton
 * outlives each test, so the fixture clears it again.
 */
#include "sdk/litework/chat/chat_messages.h"

#include "sdk/litework/chat/chat_frames.h"
#include "sdk/litework/module_impl.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace chat_messages_test {
namespace {

using namespace ov::litework;

namespace {

class ChatMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The negative uid and the quote in the token make the expected texts cover sign and
        // escaping too.
        ModuleImpl::instance()->set_passport(-5, "t\"k", 1234);
        ModuleImpl::instance()->set_username("Li");
    }
    void TearDown() override
    {
        ModuleImpl::instance()->set_passport(0, "", 0);
        ModuleImpl::instance()->set_username("");
    }
};

// Works for plain frames only, that is for texts of up to 150 bytes. The register text below has
// 146, so a slightly longer name or token would turn the body into gzip data.
std::string frameText(const Json::Value& value)
{
    const kqwf::SharedPtr<kqwf::ISharedBuffer> frame = make_chat_frame(value);
    return std::string(frame->data() + 8, frame->size() - 8);
}

} // namespace

TEST_F(ChatMessagesTest, clientMessagesAreWrittenCompactWithSortedMembers)
{
    struct Case {
        const char* name;
        Json::Value value;
        std::string text;
    };
    const std::string passport = R"("passport":{"expires":1234,"token":"t\"k","uid":-5})";
    // The work id is 2^53 + 1, which a double cannot hold; a detour through floating point would
    // print a last digit of 2.
    const Case cases[] = {
        {"ping", make_chat_ping(),
         "{\"action\":\"chat.ping\"," + passport + ",\"rawdata\":{\"platform\":0,\"username\":\"Li\"}}\n"},
        {"register", make_chat_register(9007199254740993LL),
         "{\"action\":\"chat.register\"," + passport +
             ",\"rawdata\":{\"platform\":0,\"username\":\"Li\",\"workid\":9007199254740993}}\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameText(c.value), c.text) << c.name;
}

TEST_F(ChatMessagesTest, envelopeKeepsOtherMembersAndReplacesValuesThatAreNoObject)
{
    Json::Value value(Json::objectValue);
    value["extra"] = 1;
    value["rawdata"]["workid"] = 3;
    value["rawdata"]["platform"] = "win";
    make_chat_envelope(value, "x.y");
    EXPECT_EQ(value["extra"], 1);
    EXPECT_EQ(value["rawdata"]["workid"], 3);
    EXPECT_EQ(value["rawdata"]["platform"], 0);
    EXPECT_EQ(value["action"], "x.y");

    // Taken by value, because the call replaces the number, text or array by an object.
    for (Json::Value other : {Json::Value(7), Json::Value("text"), Json::Value(Json::arrayValue)}) {
        make_chat_envelope(other, "a");
        ASSERT_TRUE(other.isObject());
        EXPECT_EQ(other.getMemberNames(), (std::vector<std::string>{"action", "passport", "rawdata"}));
    }
}

TEST_F(ChatMessagesTest, envelopeTakesTheSettingsAtTheMomentItIsBuilt)
{
    const Json::Value before = make_chat_ping();
    ModuleImpl::instance()->set_passport(6, "new", 7);
    ModuleImpl::instance()->set_username("Wang");
    const Json::Value after = make_chat_ping();
    EXPECT_EQ(before["passport"]["uid"], -5);
    EXPECT_EQ(after["passport"]["uid"], 6);
    EXPECT_EQ(after["passport"]["token"], "new");
    EXPECT_EQ(after["passport"]["expires"], 7);
    EXPECT_EQ(after["rawdata"]["username"], "Wang");
}

} // namespace
} // namespace chat_messages_test
