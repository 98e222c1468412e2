/*
 * Checks how a reply to a work is built, sent and cached. The request gathers content, a target,
 * mentions, attachments and custom attributes. On success the server's workid, replyid and ctime
 * are stamped on the content, target and custom attributes, which are cached with a reply row and
 * the author. A reply's attributes have the work as cateid and the reply as masterid. Unlike a new
 * work, a reply whose ids are missing from the server's data still counts as a success.
 */
#include "sdk/litework/actions/lw_work_reply.h"
#include "sdk/litework/tests/LwActionFixture.h"

namespace lw_work_reply_test {
namespace {

using namespace ov::litework;
using kqwf::SharedPtr;
using ovtest::HttpReply;

namespace {

class LwWorkReplyTest : public lwtest::LwActionFixture {
protected:
    // Fills each kind of attribute once, so that a test can tell which ones are cached and which
    // are merely sent. The target goes out as attribute 204 and the mention as 208.
    SharedPtr<ILWRequestWorkReply> fullReply()
    {
        SharedPtr<ILWRequestWorkReply> reply(module->create_work_reply());
        reply->set_workid(500);
        reply->set_content(R"({"text":"done"})");
        reply->add_attachment("shot.png");
        reply->set_reply_to(11, "Bob");
        reply->add_mention(12, "@Carol");
        reply->set_custom_attribute(2100, 4, "x");
        return reply;
    }
};

TEST_F(LwWorkReplyTest, replyWithOnlyAWorkCachesTheReplyAndItsAuthor)
{
    server.setReply("work.reply",
                    R"({"result":{"code":0},"rawdata":{"workid":500,"replyid":900,"ctime":77}})");
    SharedPtr<ILWRequestWorkReply> reply(module->create_work_reply());
    reply->set_workid(500);
    ILWResponseWorkReply* response = run<ILWResponseWorkReply>(reply);

    ASSERT_TRUE(response);
    EXPECT_EQ(compact(receivedRawdata()),
              R"({"attributes":{"custom_unique":[],"multi":[],"unique":[]},"platform":"win","workid":500})");
    EXPECT_EQ(response->replyid(), 900);
    // The row starts with work 500 and reply 900 and has ctime 77 in fourth place.
    EXPECT_EQ(replyRows(), (std::vector<std::string>{"500|900|0|77|0"}));
    // The author is added without being part of the request: attribute 203 under reply 900, with
    // user 7 in slaveid.
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{"500|203|900|7|0|Alice|77|0"}));
    EXPECT_TRUE(workRows().empty());
}

TEST_F(LwWorkReplyTest, postsContentTargetMentionsAndAttachments)
{
    server.setReply("work.reply",
                    R"({"result":{"code":0},"rawdata":{"workid":500,"replyid":900,"ctime":77}})");
    SharedPtr<ILWRequestWorkReply> reply = fullReply();
    // Overrides the target Bob (11) set by fullReply, so just one attribute 204 may go out.
    reply->set_reply_to(13, "Dan");
    run<ILWResponseWorkReply>(reply);

    const Json::Value attributes = receivedRawdata()["attributes"];
    EXPECT_EQ(
        compact(attributes["unique"]),
        R"([{"attrid":201,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,)"
        R"("strval":"{\"text\":\"done\"}","value":0},)"
        R"({"attrid":204,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":13,"strval":"Dan","value":0}])")
        << "the second target replaces the first";
    EXPECT_EQ(
        compact(attributes["multi"]),
        R"([{"attrid":202,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,"strval":"shot.png","value":0},)"
        R"({"attrid":208,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":12,"strval":"@Carol","value":0}])");
    EXPECT_EQ(
        compact(attributes["custom_unique"]),
        R"([{"attrid":2100,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,"strval":"x","value":4}])");
}

TEST_F(LwWorkReplyTest, mentionsAreRemovedByPositionOnly)
{
    SharedPtr<ILWRequestWorkReply> reply(module->create_work_reply());
    // Positions outside the list are ignored without an error, here and for 2 and -1 below, where
    // the list holds two entries.
    reply->remove_mention_at(0); // no list yet: nothing
    reply->add_mention(12, "@Carol");
    reply->add_mention(13, "@Dan");
    reply->remove_mention_at(2);
    reply->remove_mention_at(-1);
    EXPECT_EQ(reply->mention_count(), 2);
    reply->remove_mention_at(0);
    ASSERT_EQ(reply->mention_count(), 1);
    // Later entries move up after a removal: Dan was at position 1 and is now at 0.
    EXPECT_EQ(reply->mention_at(0)->slaveid(), 13);
    reply->remove_mention_at(0);
    reply->remove_mention_at(0); // an emptied list: nothing
    EXPECT_EQ(reply->mention_count(), 0);
    EXPECT_EQ(reply->mention_at(0), nullptr);
    EXPECT_EQ(compact(reply->serialize_rawdata()["attributes"]["multi"]), "[]");
}

TEST_F(LwWorkReplyTest, cachesTheReplysAttributesUnderTheReply)
{
    // The attachment comes with cateid and masterid 1 and has no ctime. It is cached under work
    // 500 and reply 900 with the reply's ctime 77, and keeps its own mtime 8.
    server.setReply("work.reply", R"({"result":{"code":0},"rawdata":{"workid":500,"replyid":900,"ctime":77,)"
                                  R"("attachments":[{"cateid":1,"attrid":202,"masterid":1,"slaveid":3,)"
                                  R"("strval":"s.png","mtime":8}]}})");
    SharedPtr<ILWRequestWorkReply> reply = fullReply();
    ILWResponseWorkReply* response = run<ILWResponseWorkReply>(reply);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->attachment_count(), 1);
    EXPECT_EQ(replyRows(), (std::vector<std::string>{"500|900|0|77|0"}));
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{
                                   R"(500|201|900|0|0|{"text":"done"}|77|0)",
                                   "500|202|900|3|0|s.png|77|8",
                                   "500|203|900|7|0|Alice|77|0",
                                   "500|204|900|11|0|Bob|77|0",
                                   "500|2100|900|0|4|x|77|0",
                               }))
        << "custom attributes belong to the reply; mentions and the request's attachments are not cached";
    // Content and custom attributes in the request get the new ids, just like their rows. The
    // mention is not cached and keeps masterid 0.
    EXPECT_EQ(reply->content()->masterid(), 900);
    EXPECT_EQ(reply->custom_attribute(2100)->cateid(), 500);
    EXPECT_EQ(reply->mention_at(0)->masterid(), 0);
}

TEST_F(LwWorkReplyTest, replyWithoutIdsIsCachedUnderZero)
{
    // A null rawdata with code 0 is accepted, and ids and time read as 0.
    server.setReply("work.reply", R"({"result":{"code":0},"rawdata":null})");
    SharedPtr<ILWRequestWorkReply> reply(module->create_work_reply());
    reply->set_workid(500);
    run<ILWResponseWorkReply>(reply);

    // The rows take their ids from the server's data alone: the request's workid 500 does not fill
    // the gap, so the reply lands under work 0.
    EXPECT_EQ(replyRows(), (std::vector<std::string>{"0|0|0|0|0"}));
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{"0|203|0|7|0|Alice|0|0"}));
}

TEST_F(LwWorkReplyTest, failedReplyCachesNothing)
{
    // Covers a refusal by code, an HTTP error around a good body, and a body that is not complete
    // JSON. The first two carry replyid 900, yet the response must still report 0.
    for (const HttpReply& failure :
         {HttpReply::make(200, R"({"result":{"code":-14002},"rawdata":{"workid":500,"replyid":900}})"),
          HttpReply::make(502, R"({"result":{"code":0},"rawdata":{"workid":500,"replyid":900}})"),
          HttpReply::make(200, "[1,2")}) {
        server.setReply("work.reply", failure);
        // Built anew for each failure, so the cateid check at the end cannot be affected by an
        // earlier round.
        SharedPtr<ILWRequestWorkReply> reply = fullReply();
        ILWResponseWorkReply* response = run<ILWResponseWorkReply>(reply);
        ASSERT_TRUE(response) << failure.body;
        EXPECT_EQ(response->replyid(), 0) << failure.body;
        EXPECT_TRUE(allRows().empty()) << failure.body;
        EXPECT_EQ(reply->content()->cateid(), 0) << failure.body;
    }
}

} // namespace

} // namespace
} // namespace lw_work_reply_test
