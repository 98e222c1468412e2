/*
 * Checks how a new work is built, sent and cached. A request collects a title, content, members
 * and other attributes, which are serialized into three lists named unique, multi and
 * custom_unique, with their ids and times still 0. When the post succeeds, the server's workid and
 * ctime are written into the request's attributes and cached together with a work row and the
 * poster as a member. A failed post leaves both the cache and the request as they were. Attribute
 * rows read cateid|attrid|masterid|slaveid|value|strval|ctime|mtime.
 */
#include "sdk/litework/actions/lw_work_post.h"
#include "sdk/litework/tests/LwActionFixture.h"

namespace lw_work_post_test {
namespace {

using namespace ov::litework;
using kqwf::SharedPtr;
using ovtest::HttpReply;

namespace {

// Matches the compact form with its keys in alphabetical order, so the text can be compared
// directly.
const char kNoAttributes[] = R"({"custom_unique":[],"multi":[],"unique":[]})";

class LwWorkPostTest : public lwtest::LwActionFixture {
protected:
    // A task as the work-item core fills one.
    SharedPtr<ILWRequestWorkPost> task()
    {
        SharedPtr<ILWRequestWorkPost> post(module->create_work_post());
        post->set_type(1);
        post->set_title("Ship it");
        post->set_content(R"({"text":"by Friday"})");
        post->add_attachment("req.png");
        post->set_orgid(3);
        // The arguments are role, user and name. They end up as value 3, slaveid 11 and strval
        // "Bob" of an attribute 104.
        post->add_member(3, 11, "Bob");
        post->add_member(3, 12, "Carol");
        // One custom attribute has just a number and the other just a text, so both halves are
        // seen to survive serializing and caching.
        post->set_custom_attribute(2100, 5, "");
        post->set_custom_attribute(2101, 0, R"({"expires":9})");
        return post;
    }
};

TEST_F(LwWorkPostTest, postsTypeAttributesAndGroupAudience)
{
    server.setReply("work.post", R"({"result":{"code":0},"rawdata":{"workid":1,"ctime":2}})");
    SharedPtr<ILWRequestWorkPost> post = task();
    // The middle argument is a flag given as an int: 5 goes out as "recursive":true. The last one
    // is sent as member_role.
    post->set_diffusion2group(44, 5, 3);
    post->add_exclude_uid(12);
    // The excluded users are passed on exactly as added, so the duplicate 12 and the negative -8
    // both reach the server.
    post->add_exclude_uid(12);
    post->add_exclude_uid(-8);
    run<ILWResponseWorkPost>(post);

    // Being const matters here: looking up a missing key yields null instead of inserting it,
    // which would upset the size check at the end.
    const Json::Value rawdata = receivedRawdata();
    EXPECT_EQ(rawdata["type"], 1);
    EXPECT_EQ(compact(rawdata["diffusion2group"]),
              R"({"exclude_uids":[12,12,-8],"grpid":44,"member_role":3,"recursive":true})");
    // The organization travels as attribute 114 with its id in value, next to the title in 101 and
    // the content in 102. The content is JSON held as a string, so its quotes come out escaped.
    EXPECT_EQ(
        compact(rawdata["attributes"]["unique"]),
        R"([{"attrid":101,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,"strval":"Ship it","value":0},)"
        R"({"attrid":102,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,)"
        R"("strval":"{\"text\":\"by Friday\"}","value":0},)"
        R"({"attrid":114,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,"strval":"","value":3}])");
    EXPECT_EQ(
        compact(rawdata["attributes"]["multi"]),
        R"([{"attrid":103,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,"strval":"req.png","value":0},)"
        R"({"attrid":104,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":11,"strval":"Bob","value":3},)"
        R"({"attrid":104,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":12,"strval":"Carol","value":3}])");
    EXPECT_EQ(
        compact(rawdata["attributes"]["custom_unique"]),
        R"([{"attrid":2100,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,"strval":"","value":5},)"
        R"({"attrid":2101,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,)"
        R"("strval":"{\"expires\":9}","value":0}])");
    EXPECT_EQ(rawdata["platform"], "win");
    // The four keys are type, attributes, diffusion2group and platform; one more or one fewer
    // means the format sent to the server has changed.
    EXPECT_EQ(rawdata.size(), 4u) << compact(rawdata);
}

TEST_F(LwWorkPostTest, writesNoGroupAudienceWithoutAGroup)
{
    SharedPtr<ILWRequestWorkPost> unset(module->create_work_post());
    // A type that was never set is sent as -1. "platform" is absent because serialize_rawdata does
    // not write it; it shows up only in what the server receives. The leading std::string is
    // needed, since a literal and a char array cannot be joined with +.
    EXPECT_EQ(compact(unset->serialize_rawdata()),
              std::string(R"({"attributes":)") + kNoAttributes + R"(,"type":-1})");

    SharedPtr<ILWRequestWorkPost> noGroup(module->create_work_post());
    // Group id 0 means no group, so the audience is left out even though a role and an excluded
    // user were given.
    noGroup->set_diffusion2group(0, 1, 1);
    noGroup->add_exclude_uid(5);
    EXPECT_FALSE(noGroup->serialize_rawdata().isMember("diffusion2group"));

    SharedPtr<ILWRequestWorkPost> cleared(module->create_work_post());
    cleared->set_diffusion2group(44, 1, 3);
    cleared->add_exclude_uid(5);
    cleared->clear_diffusion2group();
    EXPECT_FALSE(cleared->serialize_rawdata().isMember("diffusion2group"));
    // Setting a group again after the clear shows that user 5, excluded earlier, does not leak
    // into the new audience.
    cleared->set_diffusion2group(45, 0, 1);
    EXPECT_EQ(compact(cleared->serialize_rawdata()["diffusion2group"]),
              R"({"exclude_uids":[],"grpid":45,"member_role":1,"recursive":false})")
        << "clearing empties the excluded users";
}

TEST_F(LwWorkPostTest, membersAreRemovedByUserAndRole)
{
    SharedPtr<ILWRequestWorkPost> post(module->create_work_post());
    post->add_member(1, 11, "Bob");
    // The same user may hold two roles at once, which makes two separate entries. Removal must
    // therefore match both role and user.
    post->add_member(3, 11, "Bob");
    EXPECT_FALSE(post->remove_member(1, 12));
    EXPECT_FALSE(post->remove_member(2, 11)) << "right user, other role";
    EXPECT_TRUE(post->remove_member(3, 11));
    ASSERT_EQ(post->member_count(), 1);
    // Role 1 is what is left, so the entry with role 3 was the one taken out. Positions past
    // either end give null.
    EXPECT_EQ(post->member_at(0)->value(), 1);
    EXPECT_EQ(post->member_at(1), nullptr);
    EXPECT_EQ(post->member_at(-1), nullptr);
    EXPECT_TRUE(post->remove_member(1, 11));
    EXPECT_EQ(post->member_count(), 0);
    EXPECT_EQ(compact(post->serialize_rawdata()["attributes"]["multi"]), "[]");

    post->set_orgid(9);
    // There is one organization at most: the second call replaces 9 with 10 and does not add
    // another.
    post->set_orgid(10);
    EXPECT_EQ(post->orgid()->value(), 10);
    post->remove_orgid();
    EXPECT_EQ(post->orgid(), nullptr);
    post->add_member(3, 13, "Dan");
    post->clear_members();
    EXPECT_EQ(post->member_count(), 0);
}

TEST_F(LwWorkPostTest, cachesTheNewWorkUnderTheServersId)
{
    // The attachment arrives with ids of its own (9) and ctime 1. In its row below, cateid and
    // masterid become 500 and ctime becomes 1234, while slaveid 77 and mtime 2 are kept.
    server.setReply("work.post",
                    R"({"result":{"code":0},"rawdata":{"workid":500,"ctime":1234,"attachments":[)"
                    R"({"cateid":9,"attrid":103,"masterid":9,"slaveid":77,"strval":"a.png","ctime":1,)"
                    R"("mtime":2}]}})");
    SharedPtr<ILWRequestWorkPost> post = task();
    post->set_diffusion2group(44, 1, 3);
    ILWResponseWorkPost* response = run<ILWResponseWorkPost>(post);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_code(), 0);
    EXPECT_EQ(response->workid(), 500);
    EXPECT_EQ(response->attachment_count(), 1);
    // The row starts with the workid and the type and has ctime in fourth place.
    EXPECT_EQ(workRows(), (std::vector<std::string>{"500|1|0|1234|0"}));
    // Alice, user 7, was never added by the request. She is the poster, cached as a member with
    // value 0 beside Bob and Carol.
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{
                                   "500|101|500|0|0|Ship it|1234|0",
                                   R"(500|102|500|0|0|{"text":"by Friday"}|1234|0)",
                                   "500|103|500|77|0|a.png|1234|2",
                                   "500|104|500|7|0|Alice|1234|0",
                                   "500|104|500|11|3|Bob|1234|0",
                                   "500|104|500|12|3|Carol|1234|0",
                                   "500|114|500|0|3||1234|0",
                                   "500|2100|500|0|5||1234|0",
                                   R"(500|2101|500|0|0|{"expires":9}|1234|0)",
                               }))
        << "the request's own attachment entries and group audience are not cached";

    // The handler sees the request's attributes under the new work.
    EXPECT_EQ(post->title()->cateid(), 500);
    EXPECT_EQ(post->member_at(1)->masterid(), 500);
    EXPECT_EQ(post->custom_attribute(2100)->ctime(), 1234);
    // Request attachments are not the ones cached, so this entry keeps cateid 0 while the title
    // and the members were given 500.
    EXPECT_EQ(post->attachment_at(0)->cateid(), 0);
}

TEST_F(LwWorkPostTest, emptyPostStillCachesThePoster)
{
    // The fractional ctime is cut, not rounded: 5.9 is cached as 5.
    server.setReply("work.post", R"({"result":{"code":0},"rawdata":{"workid":12,"ctime":5.9}})");
    SharedPtr<ILWRequestWorkPost> post(module->create_work_post());
    ILWResponseWorkPost* response = run<ILWResponseWorkPost>(post);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_code(), 0);
    EXPECT_EQ(workRows(), (std::vector<std::string>{"12|-1|0|5|0"}));
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{"12|104|12|7|0|Alice|5|0"}));
}

struct FailedPost {
    const char* name;
    int status;
    const char* body;
    int error;
    // Cases that leave this out expect 0. The default value in an aggregate that is filled with
    // braces requires C++14 or later.
    int64_t workid = 0; // as the reply's "rawdata" gave it
};

class LwWorkPostFailureTest : public LwWorkPostTest, public ::testing::WithParamInterface<FailedPost> {};

TEST_P(LwWorkPostFailureTest, failedPostCachesNothing)
{
    const FailedPost& c = GetParam();
    server.setReply("work.post", HttpReply::make(c.status, c.body));
    SharedPtr<ILWRequestWorkPost> post = task();
    ILWResponseWorkPost* response = run<ILWResponseWorkPost>(post);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_code(), c.error);
    EXPECT_EQ(response->workid(), c.workid);
    EXPECT_TRUE(allRows().empty());
    // The ids are written into the request's attributes on success alone, so an untouched title
    // shows that this step was not reached.
    EXPECT_EQ(post->title()->cateid(), 0) << "the request is left as it was";
}

// A code such as -14001 comes back positive, while the other failures here collapse to -1. A
// positive code is an error too: 5 gives -1 and no workid, but 403 gives -1 and still keeps workid
// 500. Code 0 is not enough either: without a numeric workid the post fails, and the text "12" is
// not converted.
INSTANTIATE_TEST_SUITE_P(
    Replies, LwWorkPostFailureTest,
    ::testing::Values(
        FailedPost{"serverCode", 200, R"({"result":{"code":-14001},"rawdata":{"workid":500,"ctime":1}})",
                   14001},
        FailedPost{"status500", 500, R"({"result":{"code":0},"rawdata":{"workid":500,"ctime":1}})", -1},
        FailedPost{"notJson", 200, "{\"result\":", -1},
        FailedPost{"resultNotObject", 200, R"({"result":"ok","rawdata":{"workid":500}})", -1},
        FailedPost{"codeMinusOne", 200, R"({"result":{"code":-1},"rawdata":{"workid":500}})", -1},
        FailedPost{"codeFive", 200, R"({"result":{"code":5},"rawdata":{"workid":500}})", -1},
        FailedPost{"noCode", 200, R"({"result":{},"rawdata":{"workid":500}})", -1},
        FailedPost{"forbidden", 200, R"({"result":{"code":403},"rawdata":{"workid":500}})", -1, 500},
        FailedPost{"noWorkid", 200, R"({"result":{"code":0},"rawdata":{"ctime":1}})", -1},
        FailedPost{"textWorkid", 200, R"({"result":{"code":0},"rawdata":{"workid":"12"}})", -1}),
    [](const ::testing::TestParamInfo<FailedPost>& info) { return std::string(info.param.name); });

} // namespace

} // namespace
} // namespace lw_work_post_test
