// The work-item manager's requests through the real client and the work
// module, as the loopback work server receives them.
#include "core/client/tests/LwPostFixture.h"

#include "core/litework/LiteWorkSendEvent.h"

namespace lw_business_request_test {
namespace {

using namespace clienttest;

namespace {

// Checks what the work manager sends by reading the requests back from a loopback work server.
// Each test signs in, calls one or more LwBusiness methods, then uses sent() or only() to wait
// until the work module is idle and take the rawdata of one action. Attributes are flattened to
// short texts, so a whole collection is compared in one line, order included. The last tests go
// further, into what the local cache keeps after a post and how a failed work in the outbox is
// posted again after a new login.
const char kPosted[] = R"({"result":{"code":0},"rawdata":{"workid":900001,"ctime":1700000000000}})";
const char kDone[] = R"({"result":{"code":0},"rawdata":{}})";

// Needed because an attribute may hold a whole JSON document as a string, which has to be parsed a
// second time.
Json::Value parseText(const std::string& text)
{
    Json::Value root;
    Json::Reader().parse(text, root);
    return root;
}

// Gives "" for null, so an absent member can be expected as "". Object members are written in key
// order, which makes the text fit for comparison however the sender ordered them.
std::string compact(const Json::Value& v)
{
    if (v.isNull())
        return "";
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, v);
}
// One attribute as "attrid/value/slaveid/strval"; a document in strval as
// compact JSON.
std::string attr(const Json::Value& a)
{
    std::string text = a["strval"].asString();
    // A document is parsed and written again so that its spacing and line ends do not matter;
    // other text, such as a title, stays as it is.
    if (!text.empty() && text[0] == '{')
        text = compact(parseText(text));
    return a["attrid"].asString() + "/" + a["value"].asString() + "/" + a["slaveid"].asString() + "/" + text;
}
// The attributes of one collection in order, joined by " ; ", but for one id.
std::string attrs(const Json::Value& list, int except = 0)
{
    std::string out;
    for (const Json::Value& a : list) {
        // With the default of 0 nothing is left out, as the attributes tested here have ids above
        // 0.
        if (a["attrid"].asInt() != except)
            out += (out.empty() ? "" : " ; ") + attr(a);
    }
    return out;
}
// The one attribute of that id, "" when absent.
std::string attrOf(const Json::Value& list, int attrid)
{
    for (const Json::Value& a : list) {
        if (a["attrid"].asInt() == attrid)
            return attr(a);
    }
    return std::string();
}

// Adds ready answers from the work server and access to the requests it got. A test calls signIn()
// before it sends anything.
class LwBusinessRequestTest : public LwPostFixture {
protected:
    void SetUp() override
    {
        LwPostFixture::SetUp();
        // Gives each action used below a successful answer. Only work.post needs content in its
        // answer: the id 900001, under which the new work is then known.
        for (const char* action : {"work.post", "work.reply", "work.update", "work.set_member", "work.delete",
                                   "reply.delete", "reply.read", "work.read_detail"})
            work->setReply(action, action == std::string("work.post") ? kPosted : kDone);
    }
    // The login hands the module the work server and the passport.
    void signIn() { login(); }
    // The rawdata of every request of that action, in arrival order, once the
    // module has nothing in flight.
    std::vector<Json::Value> sent(const std::string& action)
    {
        // Requests are sent in the background, so the list is complete only after the module has
        // become idle.
        client->GetLiteWorkMdl()->wait_idle();
        std::vector<Json::Value> out;
        for (const auto& request : work->requests()) {
            if (request.action == action)
                out.push_back(parse(request.body)["rawdata"]);
        }
        return out;
    }
    // Expects exactly one request of that action. With none it returns null, so the caller's
    // checks fail one by one instead of reading past an empty list.
    Json::Value only(const std::string& action)
    {
        const std::vector<Json::Value> all = sent(action);
        EXPECT_EQ(all.size(), 1u) << action;
        return all.empty() ? Json::Value() : all[0];
    }
};

// A work and the texts its request must contain. An empty text means that the collection is empty
// or the part is missing.
struct PostCase {
    const char* label;
    LWCORE::LW_ARTICLE_DATA work;
    const char* unique;       // attrs() of "unique"
    const char* multi;        // attrs() of "multi"
    const char* custom;       // attrs() of "custom_unique"
    const char* diffusion;    // the group part, compact, or "" when absent
};

// The smallest work the tests post: a title, a body and a local id made from the type, such as L-1
// for type 1. It has no audience, deadline or status.
LWCORE::LW_ARTICLE_DATA postable(int type)
{
    LWCORE::LW_ARTICLE_DATA w;
    w.type = type;
    w.myworkid = "L-" + std::to_string(type);
    w.title = "T";
    w.html = "<p>b</p>";
    return w;
}

// Takes the work by value and returns the changed copy, so a table entry can be written as one
// expression.
LWCORE::LW_ARTICLE_DATA with(LWCORE::LW_ARTICLE_DATA w, void (*change)(LWCORE::LW_ARTICLE_DATA&))
{
    change(w);
    return w;
}

class LwPostAudienceTest : public LwBusinessRequestTest, public ::testing::WithParamInterface<PostCase> {};

// The content attribute is the same for each case, because postable() gives them all the same
// body. It is therefore checked once by id and left out of the "unique" texts.
const char kContent[] = R"(102/0/0/{"faces":[],"files":[],"from":"pc","html":"<p>b</p>","summary":"","version":"1.0.0"})";
// What a task carries when neither status nor deadline was set: status 0, no advance time and a
// deadline of "0", written as a string.
const char kOpenTask[] = R"(2100/0/0/ ; 2101/0/0/{"advance_time":0,"expires":"0"})";

TEST_P(LwPostAudienceTest, postCarriesTheWorkAndItsAudience)
{
    signIn();
    // Posts directly, without the outbox step of TryPostLiteWork.
    lw().PostLiteWork(GetParam().work);
    const Json::Value body = only("work.post");
    EXPECT_EQ(body["type"].asInt(), GetParam().work.type);
    EXPECT_EQ(attrs(body["attributes"]["unique"], 102), GetParam().unique);
    EXPECT_EQ(attrOf(body["attributes"]["unique"], 102), kContent);
    EXPECT_EQ(attrs(body["attributes"]["multi"]), GetParam().multi);
    EXPECT_EQ(attrs(body["attributes"]["custom_unique"]), GetParam().custom);
    EXPECT_EQ(compact(body["diffusion2group"]), GetParam().diffusion);
}

INSTANTIATE_TEST_SUITE_P(
    Audiences, LwPostAudienceTest,
    ::testing::Values(
        PostCase{"knowledgeToUsers",
                 with(postable(0), [](LWCORE::LW_ARTICLE_DATA& w) { w.sendscope = {10086, 20002}; }), "101/0/0/T",
                 "104/1/10086/Me ; 104/1/20002/", "", ""},
        PostCase{"dailyLogToOrganisation",
                 with(postable(2),
                      [](LWCORE::LW_ARTICLE_DATA& w) {
                          // The organisation decides: it goes out as attribute 114, while the
                          // group and the user set beside it do not appear in the request.
                          w.orgid = 77;
                          w.groupid = 5;
                          w.sendscope = {20002};
                      }),
                 "101/0/0/T ; 114/77/0/", "", "", ""},
        PostCase{"taskToGroup",
                 with(postable(1),
                      [](LWCORE::LW_ARTICLE_DATA& w) {
                          // With a group set, the audience is sent as the group part and "multi"
                          // stays empty, although a task member is given as well.
                          w.groupid = 55;
                          w.taskuids = {20002};
                          w.taskstatus = 1;
                          w.expires = 1893456000000LL;
                          w.advance_time = 900;
                      }),
                 "101/0/0/T", "", R"(2100/1/0/ ; 2101/0/0/{"advance_time":900,"expires":"1893456000000"})",
                 R"({"exclude_uids":[],"grpid":55,"member_role":3,"recursive":true})"},
        PostCase{"taskToMembers",
                 with(postable(1),
                      [](LWCORE::LW_ARTICLE_DATA& w) {
                          // For a task the members come from taskuids, sent with value 3; the
                          // entry in sendscope is not sent.
                          w.taskuids = {10086};
                          w.sendscope = {3};
                      }),
                 "101/0/0/T", "104/3/10086/Me", kOpenTask, ""},
        PostCase{"taskWithoutAudience", postable(1), "101/0/0/T", "", kOpenTask, ""}),
    [](const ::testing::TestParamInfo<PostCase>& info) { return std::string(info.param.label); });

TEST_F(LwBusinessRequestTest, workOfNoKnownKindIsNotPosted)
{
    signIn();
    lw().PostLiteWork(postable(3));
    lw().PostLiteWork(postable(-1));
    // A known type comes last, so the one request that arrives shows that sending works and that
    // the two before it were dropped.
    lw().PostLiteWork(postable(2));
    const std::vector<Json::Value> posts = sent("work.post");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["type"].asInt(), 2);
}

// The caller is taken out of both lists. Added members go out by ascending uid, 20001 before
// 30003, although they were given the other way round. 3000000000 is above the largest signed
// 32-bit number and must not turn negative.
TEST_F(LwBusinessRequestTest, taskMembersNeverIncludeTheCallerAndAreAddedByUid)
{
    signIn();
    lw().PostWorkSetMember(kUid, 4200, {20002, kUid, 3000000000u}, {{30003, "C"}, {kUid, "Me"}, {20001, "A"}});
    const Json::Value body = only("work.set_member");
    EXPECT_EQ(body["workid"].asInt64(), 4200);
    EXPECT_EQ(compact(body["remove"]), "[20002,3000000000]");
    EXPECT_EQ(attrs(body["add"]), "104/3/20001/A ; 104/3/30003/C");
}

TEST_F(LwBusinessRequestTest, closingATaskAndMovingItsDeadlineUpdateItsCustomAttributes)
{
    signIn();
    lw().CloseTask(4201, "done, thanks");
    // Waits for the first update to finish, which fixes the order in which the two are compared
    // below.
    ASSERT_EQ(sent("work.update").size(), 1u);
    lw().ModTaskEndTime(4201, 1893456000000LL, 1800);
    const std::vector<Json::Value> updates = sent("work.update");
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0]["workid"].asInt64(), 4201);
    // Closing sends status 1 together with the closing words and touches no other attribute;
    // moving the deadline likewise sends 2101 alone.
    EXPECT_EQ(attrs(updates[0]["attributes"]["custom_unique"]), "2100/1/0/done, thanks");
    EXPECT_EQ(attrs(updates[0]["attributes"]["unique"]), "");
    EXPECT_EQ(attrs(updates[1]["attributes"]["custom_unique"]),
              R"(2101/0/0/{"advance_time":1800,"expires":"1893456000000"})");
}

TEST_F(LwBusinessRequestTest, deletionsAndReadReportsNameTheirItems)
{
    signIn();
    lw().DeleteLiteWork(4300);
    lw().PostDelReply(4301, 51);
    lw().PostRead(4302, 52);
    lw().ReqeustReadDetail(4303);
    // Work 0 is no work: nothing is asked.
    lw().PostRead(0, 53);
    lw().ReqeustReadDetail(0);
    // The counts also cover the calls with work 0: had one of them been sent, reply.read or
    // work.read_detail would show two requests.
    EXPECT_EQ(only("work.delete")["workid"].asInt64(), 4300);
    const Json::Value deleted = only("reply.delete");
    EXPECT_EQ(deleted["workid"].asInt64(), 4301);
    EXPECT_EQ(deleted["replyid"].asInt64(), 51);
    const Json::Value read = only("reply.read");
    EXPECT_EQ(read["workid"].asInt64(), 4302);
    EXPECT_EQ(read["replyid"].asInt64(), 52);
    EXPECT_EQ(only("work.read_detail")["workid"].asInt64(), 4303);
}

// The person a reply is addressed to. The target attribute is sent only when both uid and name are
// given; with just one of them it is left out.
struct ReplyCase {
    const char* label;
    uint32_t touid;
    const char* toname;
    const char* replyTo; // attrs() of the reply target, "" when none
};

class LwReplyRequestTest : public LwBusinessRequestTest, public ::testing::WithParamInterface<ReplyCase> {};

// The html, the mentioned people and the empty file and image lists travel together as one
// document in attribute 201, the target apart from it in 204.
TEST_P(LwReplyRequestTest, replyWithoutTunnelIsARequestWithItsContent)
{
    signIn();
    LWCORE::LW_REPLY_DATA reply;
    reply.workid = 4400;
    reply.html = "<p>ok</p>";
    reply.ats = {{20002, "B"}};
    reply.touid = GetParam().touid;
    reply.toname = GetParam().toname;
    lw().PostReply(reply);
    const Json::Value body = only("work.reply");
    EXPECT_EQ(body["workid"].asInt64(), 4400);
    const Json::Value unique = body["attributes"]["unique"];
    EXPECT_EQ(attrOf(unique, 201), R"(201/0/0/{"ats":[{"name":"B","uid":20002}],"files":[],"from":"pc",)"
                                   R"("html":"<p>ok</p>","imgs":[],"version":"1.0.0"})");
    EXPECT_EQ(attrOf(unique, 204), GetParam().replyTo);
}

INSTANTIATE_TEST_SUITE_P(Targets, LwReplyRequestTest,
                         ::testing::Values(ReplyCase{"none", 0, "", ""},
                                           ReplyCase{"named", 20003, "Carol", "204/0/20003/Carol"},
                                           ReplyCase{"uidWithoutName", 20003, "", ""},
                                           ReplyCase{"nameWithoutUid", 0, "Carol", ""}),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.label); });

TEST_F(LwBusinessRequestTest, reminderAndPinStayInTheCache)
{
    signIn();
    LWCORE::LW_ARTICLE_DATA task = postable(1);
    task.expires = 1893456000000LL;
    lw().PostLiteWork(task);
    // The post has to be answered before going on: the cache calls below find the task by the id
    // 900001 from that answer.
    ASSERT_EQ(sent("work.post").size(), 1u);

    // The reminder lies 900000 before the deadline, which is 15 minutes in milliseconds.
    lw().UpDateTaskRemindInfos(900001, 1893455100000LL);
    std::vector<LWCORE::LW_ARTICLE_DATA> reminders;
    lw().GetTaskRemindInfos(reminders);
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0].workid, 900001);
    EXPECT_EQ(reminders[0].remindvalue, 1893455100000LL);
    EXPECT_EQ(reminders[0].expires, 1893456000000LL);

    // SetTop returns the value it stored: 0 or more for a pinned work, -1 once the pin is removed.
    // The list shows the same value.
    const int pinned = lw().SetTop(900001, true);
    EXPECT_GE(pinned, 0);
    std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
    lw().GetWorkList(1, 20, tasks);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].topvalue, pinned);
    EXPECT_EQ(lw().SetTop(900001, false), -1);
    tasks.clear();
    lw().GetWorkList(1, 20, tasks);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].topvalue, -1);
    // Nothing of this went to the server (beside what every login asks for).
    size_t asked = 0;
    for (const auto& request : work->requests())
        asked += request.action == "work.log_templates" || request.action == "work.pull" ? 0 : 1;
    // The one request left is the work.post from the start of the test.
    EXPECT_EQ(asked, 1u);
}

// The work is stored by TryPostLiteWork and marked failed, which by itself sends nothing. The next
// successful login takes it from the outbox and posts it with its type and title.
TEST_F(LwBusinessRequestTest, failedWorkIsPostedAgainAtTheNextLogin)
{
    signIn();
    LWCORE::LW_ARTICLE_DATA log = postable(2);
    log.myworkid = "R1";
    log.title = "Tuesday";
    lw().TryPostLiteWork(log);
    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_SEND, 1, 20000));
    lw().SetSwapWorkSendFaild("R1", 14001, "later");
    EXPECT_TRUE(sent("work.post").empty());

    // The session drops and signs in again on its own.
    im->closeSocket();
    // The login of signIn() was the first result, so the second one belongs to the new connection.
    ASSERT_TRUE(client->waitFor(OrvanEvent::LOGIN_RESULT, 2, 20000));
    // The repeated post may start a while after the login result, and an idle module would not
    // prove that it has been sent, so its arrival is awaited first.
    ASSERT_TRUE(waitUntil([this] { return !requestsOf("work.post").empty(); }));
    const Json::Value body = only("work.post");
    EXPECT_EQ(body["type"].asInt(), 2);
    // The first 17 characters are the title attribute and the start of the separator; the content
    // attribute after it is not compared here.
    EXPECT_EQ(attrs(body["attributes"]["unique"]).substr(0, 17), "101/0/0/Tuesday ;");
}

} // namespace

} // namespace
} // namespace lw_business_request_test
