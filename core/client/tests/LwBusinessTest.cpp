// The work-item manager through the real client: a password login sends it
// to the fake work server of the management server's allocation.
#include "core/client/tests/LwLoginFixture.h"

#include "core/im/IMClient.h"
#include "core/litework/LwHandler.h"
#include "core/litework/LwReadSyncEvent.h"
#include "core/litework/PullLiteWorkEvent.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "testing/net/FakeChatServer.h"

#include "common/util/OHelperFile.h"

#include <atomic>

namespace lw_business_test {
namespace {

using namespace clienttest;

namespace {

// One template with two layout parts and one with an empty layout. The same text serves as the
// server's answer and as the stored text of the "two" case, so a change here must be matched in
// both expected describe() strings.
const char kTemplates[] =
    R"([{"icon":"day.png","name":"Daily","version":3,"layout":[)"
    R"({"index":0,"size":200,"summary":"Done today"},{"index":1,"size":100,"summary":"Plans"}]},)"
    R"({"icon":"week.png","name":"Weekly","version":1,"layout":[]}])";

// The rawdata text is pasted in unquoted, so it has to be valid JSON by itself. For example
// reply("{}", -14001) gives {"result":{"code":-14001,"msg":""},"rawdata":{}}; the tests use code 0
// for success and a negative code for a refusal.
std::string reply(const std::string& rawdata, int code = 0)
{
    return R"({"result":{"code":)" + std::to_string(code) + R"(,"msg":""},"rawdata":)" + rawdata + "}";
}

// A pulled work with its title and creator.
std::string pulledWork(int64_t workid, int type, const std::string& title)
{
    // The id is repeated as cateid and masterid of both attributes, which ties them to this work.
    const std::string id = std::to_string(workid);
    // The title travels as the strval of attribute 101 and the creator as the slaveid of attribute
    // 104, which is where the listing test's creatorid 10002 comes from. The title is not escaped,
    // so one with a quote or a backslash would spoil the JSON.
    return R"({"type":)" + std::to_string(type) + R"(,"workid":)" + id +
           R"(,"status":0,"ctime":1000,"mtime":1000,"attributes":[)"
           R"({"cateid":)" +
           id + R"(,"attrid":101,"masterid":)" + id + R"(,"slaveid":0,"value":0,"strval":")" + title +
           R"(","ctime":1000,"mtime":1000},)"
           R"({"cateid":)" +
           id + R"(,"attrid":104,"masterid":)" + id +
           R"(,"slaveid":10002,"value":0,"strval":"Li","ctime":1000,"mtime":1000}]})";
}

// Names, versions and layouts of templates in one line:
// "name:version:icon[index/size/summary,...]" per template, joined by " | ".
std::string describe(const std::vector<LWCORE::DAY_TPL_ITEM>& items)
{
    // An empty list gives an empty string, which is how the cases for unusable text state that
    // nothing was read.
    std::string out;
    for (const LWCORE::DAY_TPL_ITEM& item : items) {
        // The separator goes in front of every template but the first, so none trails at the end.
        if (!out.empty())
            out += " | ";
        out += item.name + ":" + std::to_string(item.version) + ":" + item.icon + "[";
        for (size_t i = 0; i < item.layout.size(); ++i) {
            const LWCORE::DAY_TPL_LAYOUT& part = item.layout[i];
            // A part with index 0, size 200 and summary "Done today" becomes "0/200/Done today".
            // The comma goes before later parts only.
            out += (i ? "," : "") + std::to_string(part.index) + "/" + std::to_string(part.size) + "/" +
                   part.summary;
        }
        // The bracket is closed for an empty layout too, so the weekly template ends in
        // "week.png[]".
        out += "]";
    }
    return out;
}

using LwBusinessTest = LwLoginFixture;

TEST_F(LwBusinessTest, loginConfiguresTheModuleAndTheTemplatesArriveAsEvent50)
{
    // The answer must be in place before the login, because the login itself makes the module ask
    // for the templates.
    work->setReply("work.log_templates", reply(R"({"templates":)" + std::string(kTemplates) + "}"));
    EXPECT_FALSE(client->LwMgr()->hasInited());
    login();

    // The login returns before the templates have arrived, so the request and the stored templates
    // are looked at only after the event.
    ASSERT_TRUE(client->waitFor(OrvanEvent::LW_PULL_LOG_TPL_RESULT, 1, 20000));
    const auto asked = requestsOf("work.log_templates");
    ASSERT_EQ(asked.size(), 1u);
    const Json::Value body = parse(asked[0].body);
    EXPECT_EQ(body["passport"]["uid"].asInt64(), kUid);
    EXPECT_EQ(body["passport"]["token"].asString(), "TOKEN-LW");
    EXPECT_EQ(body["passport"]["expires"].asInt64(), 1800000000000LL);
    // A missing member of a const Json::Value reads as null, which is not an array. This therefore
    // also proves that the first request carries a templates member at all.
    EXPECT_TRUE(body["rawdata"]["templates"].isArray());
    EXPECT_TRUE(OHelper::IsFileExist(client->GetUserPath() + "/lw.db3"));
    // The fake server's own port turning up in the module's login data shows that the address came
    // from the allocation.
    EXPECT_EQ(client->LwMgr()->LastLogin().port, work->port());

    // The newest page of every kind, one kind at a time.
    ASSERT_TRUE(waitUntil([this] { return requestsOf("work.pull").size() >= 3; }));
    const auto pulls = requestsOf("work.pull");
    // The loop index is both the position of the request and the kind it must ask for, so this
    // also fixes the order: [0], then [1], then [2].
    for (int kind = 0; kind < 3; ++kind) {
        const Json::Value raw = parse(pulls[kind].body)["rawdata"];
        EXPECT_EQ(raw["work_types"], parse("[" + std::to_string(kind) + "]")) << kind;
        EXPECT_EQ(raw["pull_type"].asInt(), 0);
        EXPECT_EQ(raw["limit"].asInt(), 20);
        EXPECT_EQ(parse(pulls[kind].body)["passport"]["token"].asString(), "TOKEN-LW");
    }

    const std::vector<LWCORE::DAY_TPL_ITEM> items = client->LwMgr()->GetLogTpl();
    EXPECT_EQ(describe(items), "Daily:3:day.png[0/200/Done today,1/100/Plans] | Weekly:1:week.png[]");
    ASSERT_EQ(items.size(), 2u);
    // Both sides are parsed before they are compared, so the order of members and the spacing in
    // the kept text do not matter.
    EXPECT_EQ(parse(items[1].json), parse(R"({"icon":"week.png","name":"Weekly","version":1,"layout":[]})"));
    // The parsed comparison above cannot see line breaks, so the single-line form of the kept text
    // is checked separately.
    EXPECT_EQ(items[1].json.find('\n'), std::string::npos);

    // Asked again, the module tells the server which templates it holds.
    client->LwMgr()->ApplyLogTemplates();
    // The count covers the events since the start of the test, so 2 means one more than the
    // login's own.
    ASSERT_TRUE(client->waitFor(OrvanEvent::LW_PULL_LOG_TPL_RESULT, 2, 20000));
    const auto again = requestsOf("work.log_templates");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(parse(again[1].body)["rawdata"]["templates"].size(), 2u);
}

// Going offline keeps the set-up; a logout for good (quit, account switch)
// makes the next login's main window wait for its own set-up.
TEST_F(LwBusinessTest, onlyALogoutForGoodMakesTheNextLoginsSetUpAwaited)
{
    login();
    LwBusiness* lw = client->LwMgr();
    // The argument decides the outcome: with true the set-up stays marked as done, with false it
    // is cleared. Both calls run on one login, so the first also shows that the later change comes
    // from the second.
    client->UsrMngr()->Logout(true);
    EXPECT_TRUE(lw->hasInited());
    client->UsrMngr()->Logout(false);
    EXPECT_FALSE(lw->hasInited());
    // A cleared set-up must read as not done yet rather than as failed; the two states are told
    // apart.
    EXPECT_FALSE(lw->initFailed());
}

TEST_F(LwBusinessTest, refusedTemplatePullRaisesNoEvent)
{
    work->setReply("work.log_templates", reply("{}", -14001));
    login();
    // The request has to reach the server before the module is asked to go idle, or the wait could
    // end before the pull has begun.
    ASSERT_TRUE(work->waitForRequests(1, 20000));
    // Proving that an event is absent needs a point after which it could no longer come. Without
    // this wait the count of 0 could be read before the refusal was handled.
    client->GetLiteWorkMdl()->wait_idle();
    EXPECT_EQ(requestsOf("work.log_templates").size(), 1u);
    EXPECT_EQ(client->count(OrvanEvent::LW_PULL_LOG_TPL_RESULT), 0u);
}

// One stored text and what must be read back from it. The label becomes part of the test's name,
// so it has to be unique and made of letters and digits.
struct TemplateCase {
    const char* label;
    const char* stored;
    const char* expected; // describe() of the templates read back
};

// Adds the case parameter to the login fixture; a plain alias such as LwBusinessTest cannot carry
// one.
class LwLogTemplateTextTest : public LwLoginFixture, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(LwLogTemplateTextTest, storedTextReadsBackAsTemplates)
{
    // The text is put straight into the module without a login or a server, so the case depends on
    // the reading side alone.
    client->GetLiteWorkMdl()->log_templates(GetParam().stored);
    EXPECT_EQ(describe(client->LwMgr()->GetLogTpl()), GetParam().expected);
}

// In "badMembers" the leading 7 is skipped. The next element has a numeric name (empty), version
// "x" (0) and a part with index "a" (0), size 2 and summary 3 (empty), while "z" is skipped:
// ":0:i[0/2/]". The last one has version 2.5 (2) and an object for its layout (no parts):
// "Half:2:[]". Whole texts that are broken, nested too deeply or not rooted in an array give no
// templates instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Texts, LwLogTemplateTextTest,
    ::testing::Values(
        TemplateCase{"two", kTemplates,
                     "Daily:3:day.png[0/200/Done today,1/100/Plans] | Weekly:1:week.png[]"},
        TemplateCase{"notJson", "{\"templates\":[", ""}, TemplateCase{"emptyArray", "[]", ""},
        TemplateCase{"objectRoot", R"({"name":"Daily","version":1})", ""},
        TemplateCase{"tooDeep",
                     "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                     "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                     "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                     "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                     "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
                     ""},
        // Members of the wrong kind read as empty or 0; an element that is no object is skipped.
        TemplateCase{
            "badMembers",
            R"([7,{"name":5,"icon":"i","version":"x","layout":[{"index":"a","size":2,"summary":3},"z"]},)"
            R"({"name":"Half","version":2.5,"layout":{"index":1}}])",
            ":0:i[0/2/] | Half:2:[]"}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.label); });

TEST_F(LwBusinessTest, readSyncFromTheServiceRaisesEvent47AndOneFromAUserNothing)
{
    login();
    const std::string d = IMDomain::Service();
    // Builds the read-state notice with the work id both in the conversation address and in its
    // own element. The sublabel is the number that comes back as the event's lwtype.
    const auto sync = [](const std::string& type, int sublabel, int64_t workid, int64_t replyid) {
        return "<action class='offline' method='update'><type>" + type + "</type><conversation>" +
               std::to_string(workid) + "@litework." + IMDomain::Service() +
               "</conversation><messageid>0</messageid><timestamp>0</timestamp><sublable>" +
               std::to_string(sublabel) + "</sublable><replyid>" + std::to_string(replyid) +
               "</replyid><workid>" + std::to_string(workid) + "</workid></action>";
    };
    // The user's notice goes in first and has different numbers. Once the second one's event has
    // arrived, a single event with 2, 42 and 7 shows that the first was dropped. The second notice
    // has the type "other" and still has to raise the event.
    im->inject(toMe("FORGED", "9@" + d + "/pc", "sync", sync("litework", 1, 66, 5)));
    im->inject(toMe("REAL", "store." + d, "sync", sync("other", 2, 42, 7)));

    ASSERT_TRUE(client->waitFor(OrvanEvent::LW_READ_SYNC, 1, 20000));
    const auto events = client->events<LwReadSyncEvent>(OrvanEvent::LW_READ_SYNC);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->lwtype, 2);
    EXPECT_EQ(events[0]->workid, 42);
    EXPECT_EQ(events[0]->replyid, 7);
}

TEST_F(LwBusinessTest, readStateGoesToTheStoreForTheOtherDevices)
{
    login();
    // The work id is larger than 32 bits can hold, so a narrowing anywhere on the way would show
    // in the conversation and workid checks below.
    client->LwMgr()->SendSyncReadMsg(1, 4200000000123LL, 77);
    ovtest::XmlElement sent;
    // The client sends other messages too, so the search goes by the action's class and method.
    // The match is copied out because the list being searched belongs to the lambda's own call.
    ASSERT_TRUE(waitUntil([&] {
        for (const ovtest::XmlElement& e : im->receivedNamed("message")) {
            const ovtest::XmlElement* action = e.find("action");
            if (action && action->attr("class") == "offline" && action->attr("method") == "update") {
                sent = e;
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(sent.attr("to"), IMDomain::Store());
    EXPECT_EQ(sent.find("action/type")->text, "litework");
    EXPECT_EQ(sent.find("action/conversation")->text, "4200000000123@" + IMDomain::Litework());
    EXPECT_EQ(sent.find("action/messageid")->text, "0");
    // The first argument of SendSyncReadMsg, the work's type, is sent under this element, the same
    // one the receiving test reads lwtype from.
    EXPECT_EQ(sent.find("action/sublable")->text, "1");
    EXPECT_EQ(sent.find("action/replyid")->text, "77");
    EXPECT_EQ(sent.find("action/workid")->text, "4200000000123");
}

// A tunnel that only counts its stops, made and freed by the test.
class CountingTunnel : public kqwf::SharedObjectT<ov::litework::IChatTunnel> {
public:
    // The counter belongs to the test and must outlive the tunnel. The tests declare their
    // counters before the shared pointers, so the pointers are destroyed first.
    explicit CountingTunnel(int* stops) : m_stops(stops) {}
    int reserved() override { return -1; }
    const char* tunnel_id() override { return "T"; }
    int send_reply(ov::litework::IChatClientReplyMessage*) override { return -1; }
    ov::litework::IChatClientReplyMessage* reply_message() override { return nullptr; }
    int64_t workid() override { return 0; }
    // Counts every call instead of just noting that one came, so a test can tell a tunnel stopped
    // once from one stopped twice.
    void stop() override { ++*m_stops; }
    int timeout() override { return 0; }
    int set_timeout(int) override { return -1; }

private:
    int* m_stops;
};

TEST_F(LwBusinessTest, chatTunnelsReportedByTheModuleAreKeptByWorkUntilTheyGo)
{
    login();
    LwBusiness* lw = client->LwMgr();
    // The tests call the handler directly, in the module's place, which lets them choose the exact
    // order of the tunnel events.
    LwHandler* handler = LwHandler::Instance();
    int firstStops = 0;
    int secondStops = 0;
    kqwf::SharedPtr<CountingTunnel> first(new CountingTunnel(&firstStops));
    kqwf::SharedPtr<CountingTunnel> second(new CountingTunnel(&secondStops));

    EXPECT_FALSE(lw->GetChatRoom(5));
    // Leaving a room that was never entered must do no harm, and it must not get in the way of
    // entering that room next.
    lw->RemoveChatRoom(5);
    // The room has to be asked for before its tunnel is reported; a tunnel of a room nobody asked
    // for is stopped and dropped.
    lw->ApplyChatRoom(5);
    handler->on_chat_event(15000, 5, 1, "t1", first.get(), nullptr);
    // One reference is the test's own and the other is the one kept for the room.
    EXPECT_EQ(first->use_count(), 2);
    // A second tunnel of the room replaces the first, which goes.
    handler->on_chat_event(15000, 5, 1, "t2", second.get(), nullptr);
    EXPECT_EQ(lw->GetChatRoom(5).get(), second.get());
    // Back to the test's reference alone: the replaced tunnel was both let go and stopped.
    EXPECT_EQ(first->use_count(), 1);
    EXPECT_EQ(firstStops, 1);
    // The same tunnel reported again stays.
    handler->on_chat_event(15000, 5, 1, "t2", second.get(), nullptr);
    EXPECT_EQ(secondStops, 0);

    // Event 15001 leaves the room and its tunnel in place, unlike 15002 and 15003 below, which end
    // it.
    handler->on_chat_event(15001, 5, 1, "t2", second.get(), nullptr);
    EXPECT_TRUE(lw->GetChatRoom(5));
    // Taken before the end event, so that the pointer can be checked once the room's entry is
    // gone.
    kqwf::SharedPtr<ov::litework::IChatTunnel> held = lw->GetChatRoom(5);
    handler->on_chat_event(15003, 5, 1, "t2", second.get(), nullptr);
    EXPECT_FALSE(lw->GetChatRoom(5));
    EXPECT_EQ(secondStops, 1);
    EXPECT_EQ(held.get(), second.get()); // the caller's own reference outlives the entry

    lw->ApplyChatRoom(6);
    // The first tunnel is used again for another room, so its count goes on from 1 and the stop
    // after event 15002 makes it 2.
    handler->on_chat_event(15000, 6, 1, "t1", first.get(), nullptr);
    EXPECT_TRUE(lw->GetChatRoom(6));
    handler->on_chat_event(15002, 6, 1, "t1", first.get(), nullptr);
    EXPECT_FALSE(lw->GetChatRoom(6));
    EXPECT_EQ(firstStops, 2); // replaced above, failed here
}

// A logout for good leaves the account's task rooms: a tunnel that comes up
// for one of them afterwards is stopped, not kept for the next account.
TEST_F(LwBusinessTest, aLogoutForGoodLeavesEveryTaskRoom)
{
    login();
    LwBusiness* lw = client->LwMgr();
    LwHandler* handler = LwHandler::Instance();
    int openStops = 0;
    int lateStops = 0;
    kqwf::SharedPtr<CountingTunnel> open(new CountingTunnel(&openStops));
    kqwf::SharedPtr<CountingTunnel> late(new CountingTunnel(&lateStops));
    // Two rooms are entered but only room 5 gets its tunnel before the logout. Room 6 covers the
    // case where the request is still open.
    lw->ApplyChatRoom(5);
    lw->ApplyChatRoom(6);
    handler->on_chat_event(15000, 5, 1, "t1", open.get(), nullptr);
    ASSERT_TRUE(lw->GetChatRoom(5));

    client->UsrMngr()->Logout(false);
    EXPECT_FALSE(lw->GetChatRoom(5));
    // Clearing the rooms has to stop a tunnel that is up; dropping the reference alone would leave
    // this count at 0.
    EXPECT_EQ(openStops, 1);
    // The logout must also forget that room 6 was asked for, or this late tunnel would be kept.
    handler->on_chat_event(15000, 6, 1, "t2", late.get(), nullptr);
    EXPECT_FALSE(lw->GetChatRoom(6));
    EXPECT_EQ(lateStops, 1);
}

TEST_F(LwBusinessTest, refusedPostIsListedFirstUntilTheServerTakesIt)
{
    login();
    LwBusiness* lw = client->LwMgr();
    LWCORE::LW_ARTICLE_DATA task;
    task.type = 1;
    task.myworkid = "LOCAL-1";
    task.title = "Finish the release";
    // The post is written to the outbox directly, since the failure below is recorded against the
    // row with this local id.
    client->DataModel()->GetLwSwapDB().AddSwapWork(task);
    lw->SetSwapWorkSendFaild("LOCAL-1", 14001, "refused");

    std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
    lw->GetWorkList(1, 20, tasks);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].myworkid, "LOCAL-1");
    // The failed post is told apart from a sent work by its sendstate of -1, and it still carries
    // its local id.
    EXPECT_EQ(tasks[0].sendstate, -1);
    std::vector<LWCORE::LW_ARTICLE_DATA> logs;
    // The same query for type 2 shows that the outbox rows are filtered by type and do not turn up
    // in every list.
    lw->GetWorkList(2, 20, logs);
    EXPECT_TRUE(logs.empty());

    lw->DeleteReSendFaildLwWorkOK("LOCAL-1");
    // The vector still holds the row from the first query, so it is emptied before the list is
    // read again.
    tasks.clear();
    lw->GetWorkList(1, 20, tasks);
    EXPECT_TRUE(tasks.empty());
}

TEST_F(LwBusinessTest, pulledWorksAreAnnouncedOneByOneAndListedFromTheCache)
{
    work->setResponder("work.pull", [](const ovtest::FakeWorkServer::Request& request) {
        // The login pulls kinds 0, 1 and 2 separately. Only the pull for [1] gets works, otherwise
        // the same ids would be delivered three times.
        if (parse(request.body)["rawdata"]["work_types"] != parse("[1]"))
            return reply("{}");
        return reply(R"({"works":[)" + pulledWork(502, 1, "Second task") + "," +
                     pulledWork(501, 1, "First task") +
                     R"(],"changed_works":[{"type":1,"workid":499,"status":-1,"ctime":5,"mtime":5}]})");
    });
    login();
    // Three events come from the one page: one for each of the two works and one for the removed
    // work 499, whose status is -1.
    ASSERT_TRUE(client->waitFor(OrvanEvent::PULL_LITEWORK, 3, 20000));
    client->GetLiteWorkMdl()->wait_idle();
    std::vector<std::vector<int64_t>> announced;
    std::vector<int64_t> removed;
    for (PullLiteWorkEvent* e : client->events<PullLiteWorkEvent>(OrvanEvent::PULL_LITEWORK)) {
        // The removal's event has no works, so it is left out of the announced list and shows up
        // in the removed list only.
        if (!e->works.empty())
            announced.push_back(e->works);
        removed.insert(removed.end(), e->removedworks.begin(), e->removedworks.end());
        EXPECT_TRUE(e->changedworks.empty() && e->hiddenworks.empty());
    }
    // The nested lists matter: {502} and {501} are two events in the page's order, where one event
    // for both would be {502, 501}.
    EXPECT_EQ(announced, (std::vector<std::vector<int64_t>>{{502}, {501}}));
    EXPECT_EQ(removed, std::vector<int64_t>{499});

    std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
    client->LwMgr()->GetWorkList(1, 20, tasks);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].title, "Second task");
    EXPECT_EQ(tasks[0].creatorid, 10002u);
    EXPECT_EQ(client->LwMgr()->QueryLiteWorkType(501), 1);
    // An id the cache does not know gives -1, which cannot be mistaken for a type, as 0 is a kind
    // in use.
    EXPECT_EQ(client->LwMgr()->QueryLiteWorkType(4242), -1);
}

TEST_F(LwBusinessTest, workNoticeOnlyFromTheWorkServiceStartsAPull)
{
    login();
    // The login's own three pulls must be over first, so that a fourth can only come from a
    // notice.
    ASSERT_TRUE(waitUntil([this] { return requestsOf("work.pull").size() >= 3; }));
    const std::string d = IMDomain::Service();
    // Both notices name the work service in their domain element; only the sender's address
    // differs between them.
    const auto notice = [&d](int type) {
        return "<body>{\"action\":\"work.changed\",\"type\":" + std::to_string(type) +
               "}</body><application><type>lw</type><domain>litework." + d +
               "</domain><version>1</version></application>";
    };
    // Another service's address carrying the work service's domain, then the work service itself.
    im->inject(toMe("N1", "cms." + d, "custom", notice(7)));
    // Types 7 and 8 lie outside the kinds pulled at login, so the fourth pull tells which of the
    // two notices caused it.
    im->inject(toMe("N2", "litework." + d, "custom", notice(8)));
    ASSERT_TRUE(waitUntil([this] { return requestsOf("work.pull").size() >= 4; }));
    // Gives a pull for the first notice time to show up before the exact count of 4 is checked.
    client->GetLiteWorkMdl()->wait_idle();
    const auto pulls = requestsOf("work.pull");
    ASSERT_EQ(pulls.size(), 4u);
    EXPECT_EQ(parse(pulls[3].body)["rawdata"]["work_types"], parse("[8]"));
}

TEST_F(LwBusinessTest, chatRoomOpenedThroughTheModuleIsKeptUntilItIsLeft)
{
    // The chat server has to exist before the reply below is written, because its port goes into
    // that reply. Its certificate comes from the fixture's authority.
    ovtest::FakeChatServer chat({ca.server().certPath, ca.server().keyPath});
    work->setReply("work.task2chat", reply(R"({"ChatServer":{"address":"127.0.0.1","port":)" +
                                           std::to_string(chat.port()) + "}}"));
    login();
    LwBusiness* lw = client->LwMgr();
    lw->ApplyChatRoom(42);
    // The tunnel is brought up in the background, so the room is polled for it instead of being
    // read right after the request.
    ASSERT_TRUE(waitUntil([lw] { return static_cast<bool>(lw->GetChatRoom(42)); }));
    EXPECT_EQ(lw->GetChatRoom(42)->workid(), 42);
    ASSERT_TRUE(chat.waitForFrames(1));
    // The first frame on the new connection must be the registration.
    EXPECT_EQ(chat.frames().at(0).value["action"], "chat.register");

    lw->RemoveChatRoom(42);
    EXPECT_FALSE(lw->GetChatRoom(42));
    // Lets the module finish leaving the room while the local chat server still exists; the server
    // goes when the test returns.
    client->GetLiteWorkMdl()->wait_idle();
}

// The reader leaves a room before its tunnel is up when the user opens the
// next item at once: the late tunnel must not hold the left room.
TEST_F(LwBusinessTest, aTunnelUpAfterItsRoomWasLeftIsStoppedNotKept)
{
    login();
    LwBusiness* lw = client->LwMgr();
    LwHandler* handler = LwHandler::Instance();
    int stops = 0;
    int otherStops = 0;
    kqwf::SharedPtr<CountingTunnel> late(new CountingTunnel(&stops));
    kqwf::SharedPtr<CountingTunnel> never(new CountingTunnel(&otherStops));

    lw->ApplyChatRoom(7);
    // The room is left between the request and the tunnel's arrival, so there is no tunnel to stop
    // at this point. The stop has to happen when the tunnel is reported.
    lw->RemoveChatRoom(7);
    handler->on_chat_event(15000, 7, 1, "t", late.get(), nullptr);
    EXPECT_FALSE(lw->GetChatRoom(7));
    EXPECT_EQ(stops, 1);
    // Only the test's own reference is left, so the handler did not keep the tunnel anywhere.
    EXPECT_EQ(late->use_count(), 1);
    // Nor is a tunnel of a room never asked for.
    handler->on_chat_event(15000, 8, 1, "t", never.get(), nullptr);
    EXPECT_FALSE(lw->GetChatRoom(8));
    EXPECT_EQ(otherStops, 1);
    client->GetLiteWorkMdl()->wait_idle();
}

// The parameter says whether the old tunnel's end is reported before the new tunnel is up.
class LwReopenedRoomTest : public LwBusinessTest, public ::testing::WithParamInterface<bool> {};

// The reader leaves a task and opens it again: the first tunnel's end, before
// or after the second tunnel is up, must not end the reopened room.
TEST_P(LwReopenedRoomTest, anOldTunnelsEndLeavesTheReopenedRoom)
{
    const bool closedBeforeNewUp = GetParam();
    login();
    LwBusiness* lw = client->LwMgr();
    LwHandler* handler = LwHandler::Instance();
    int oldStops = 0;
    int newStops = 0;
    kqwf::SharedPtr<CountingTunnel> old(new CountingTunnel(&oldStops));
    kqwf::SharedPtr<CountingTunnel> reopened(new CountingTunnel(&newStops));

    lw->ApplyChatRoom(9);
    handler->on_chat_event(15000, 9, 1, "t1", old.get(), nullptr);
    // Leaving the room stops the old tunnel, and this is the one stop counted below. Its end
    // events arrive later, when the room has been entered again.
    lw->RemoveChatRoom(9);
    lw->ApplyChatRoom(9);
    if (closedBeforeNewUp)
        handler->on_chat_event(15003, 9, 1, "t1", old.get(), nullptr);
    // With true, the old end has already arrived while the room was waiting for its tunnel. The
    // room must still count as asked for, or this tunnel would be stopped instead of kept.
    handler->on_chat_event(15000, 9, 1, "t2", reopened.get(), nullptr);
    // Both kinds of end are sent for the old tunnel while the new one is up. They carry the same
    // work id 9, so the room number alone cannot decide; the tunnel itself has to be compared.
    handler->on_chat_event(15002, 9, 1, "t1", old.get(), nullptr);
    handler->on_chat_event(15003, 9, 1, "t1", old.get(), nullptr);

    EXPECT_EQ(lw->GetChatRoom(9).get(), reopened.get());
    EXPECT_EQ(newStops, 0);
    EXPECT_EQ(oldStops, 1) << "stopped once, when the room was left";
    // The counterpart to the checks above: an end that names the current tunnel is not ignored.
    handler->on_chat_event(15003, 9, 1, "t2", reopened.get(), nullptr);
    EXPECT_FALSE(lw->GetChatRoom(9)) << "its own end ends it";
}

INSTANTIATE_TEST_SUITE_P(Orders, LwReopenedRoomTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "oldEndsBeforeNewIsUp" : "oldEndsAfterNewIsUp");
                         });

TEST_F(LwBusinessTest, aCacheRebuiltDuringTheSessionIsTheOneTheCoreReads)
{
    // Atomic because the test changes it while the fake server may be calling the responder.
    std::atomic<int64_t> next{501};
    work->setResponder("work.pull", [&next](const ovtest::FakeWorkServer::Request& request) {
        if (parse(request.body)["rawdata"]["work_types"] != parse("[1]"))
            return reply("{}");
        // Read once, so that the id and the title in one answer always belong together.
        const int64_t id = next.load();
        return reply(R"({"works":[)" + pulledWork(id, 1, "Task " + std::to_string(id)) + "]}");
    });
    login();
    ASSERT_TRUE(client->waitFor(OrvanEvent::PULL_LITEWORK, 1, 20000));
    client->GetLiteWorkMdl()->wait_idle();
    LwBusiness* lw = client->LwMgr();
    EXPECT_EQ(lw->QueryLiteWorkType(501), 1);

    // The cache loses its creation stamp; the next login's open rebuilds it.
    client->GetLiteWorkMdl()->lock_db();
    // This raw statement changes the module's own database, so it runs under the module's lock.
    client->GetLiteWorkMdl()->execute_sql("DELETE FROM setting WHERE name='db_init_time'");
    client->GetLiteWorkMdl()->unlock_db();
    // Changed before the connection is cut, so the pull after the new login is already answered
    // with 502.
    next = 502;
    im->closeSocket();
    // The first login counts as 1. The second result comes from the client logging in again by
    // itself after the socket was closed.
    ASSERT_TRUE(client->waitFor(OrvanEvent::LOGIN_RESULT, 2, 20000));
    ASSERT_TRUE(client->waitFor(OrvanEvent::PULL_LITEWORK, 2, 20000));
    client->GetLiteWorkMdl()->wait_idle();

    EXPECT_EQ(lw->QueryLiteWorkType(502), 1) << "the pull after the rebuild reaches the core's reads";
    // Work 501 was found before the rebuild and the server no longer sends it, so finding it here
    // would mean that the old cache is still being read.
    EXPECT_EQ(lw->QueryLiteWorkType(501), -1) << "the rebuilt cache starts empty";
    std::vector<int64_t> sentMax;
    // Pulls for the other kinds are skipped, which leaves one entry per login. The second 0 is the
    // telling one: work 501 was already stored when the connection was cut, yet the next pull
    // starts from the beginning.
    for (const auto& pull : requestsOf("work.pull")) {
        const Json::Value rawdata = parse(pull.body)["rawdata"];
        if (rawdata["work_types"] == parse("[1]"))
            sentMax.push_back(rawdata["max_workid"].asInt64());
    }
    EXPECT_EQ(sentMax, (std::vector<int64_t>{0, 0})) << "its cursors start again too";
}

} // namespace

} // namespace
} // namespace lw_business_test
