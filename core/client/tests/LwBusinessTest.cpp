// The work-item manager through the real client, signed in through the fake
// management and IM servers.
#include "core/client/tests/LwLoginFixture.h"

#include "core/im/IMClient.h"
#include "core/litework/LwReadSyncEvent.h"
#include "sdk/litework/chat/ichat_tunnel.h"

#include "common/util/OHelperFile.h"

using namespace clienttest;

namespace {

const char kTemplates[] =
    R"([{"icon":"day.png","name":"Daily","version":3,"layout":[)"
    R"({"index":0,"size":200,"summary":"Done today"},{"index":1,"size":100,"summary":"Plans"}]},)"
    R"({"icon":"week.png","name":"Weekly","version":1,"layout":[]}])";

// Names, versions and layouts of templates in one line:
// "name:version:icon[index/size/summary,...]" per template, joined by " | ".
std::string describe(const std::vector<LWCORE::DAY_TPL_ITEM>& items)
{
    std::string out;
    for (const LWCORE::DAY_TPL_ITEM& item : items) {
        if (!out.empty())
            out += " | ";
        out += item.name + ":" + std::to_string(item.version) + ":" + item.icon + "[";
        for (size_t i = 0; i < item.layout.size(); ++i) {
            const LWCORE::DAY_TPL_LAYOUT& part = item.layout[i];
            out += (i ? "," : "") + std::to_string(part.index) + "/" + std::to_string(part.size) + "/" +
                   part.summary;
        }
        out += "]";
    }
    return out;
}

using LwBusinessTest = LwLoginFixture;

} // namespace

struct TemplateCase {
    const char* label;
    const char* stored;
    const char* expected; // describe() of the templates read back
};

class LwLogTemplateTextTest : public LwLoginFixture, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(LwLogTemplateTextTest, storedTextReadsBackAsTemplates)
{
    client->GetLiteWorkMdl()->log_templates(GetParam().stored);
    EXPECT_EQ(describe(client->LwMgr()->GetLogTpl()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LwLogTemplateTextTest,
    ::testing::Values(
        TemplateCase{"two", kTemplates, "Daily:3:day.png[0/200/Done today,1/100/Plans] | Weekly:1:week.png[]"},
        TemplateCase{"notJson", "{\"templates\":[", ""}, TemplateCase{"emptyArray", "[]", ""},
        TemplateCase{"objectRoot", R"({"name":"Daily","version":1})", ""},
        TemplateCase{"tooDeep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
                     ""},
        // Members of the wrong kind read as empty or 0; an element that is no object is skipped.
        TemplateCase{"badMembers",
                     R"([7,{"name":5,"icon":"i","version":"x","layout":[{"index":"a","size":2,"summary":3},"z"]},)"
                     R"({"name":"Half","version":2.5,"layout":{"index":1}}])",
                     ":0:i[0/2/] | Half:2:[]"}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.label); });

TEST_F(LwBusinessTest, readSyncFromTheServiceRaisesEvent47AndOneFromAUserNothing)
{
    login();
    const std::string d = IMDomain::Service();
    const auto sync = [](const std::string& type, int sublabel, int64_t workid, int64_t replyid) {
        return "<action class='offline' method='update'><type>" + type +
               "</type><conversation>" + std::to_string(workid) + "@litework." + IMDomain::Service() +
               "</conversation><messageid>0</messageid><timestamp>0</timestamp><sublable>" +
               std::to_string(sublabel) + "</sublable><replyid>" + std::to_string(replyid) + "</replyid><workid>" +
               std::to_string(workid) + "</workid></action>";
    };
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
    client->LwMgr()->SendSyncReadMsg(1, 4200000000123LL, 77);
    ovtest::XmlElement sent;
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
    EXPECT_EQ(sent.find("action/sublable")->text, "1");
    EXPECT_EQ(sent.find("action/replyid")->text, "77");
    EXPECT_EQ(sent.find("action/workid")->text, "4200000000123");
}

namespace {

// A tunnel that only counts its stops, made and freed by the test.
class CountingTunnel : public kqwf::SharedObjectT<ov::litework::IChatTunnel> {
public:
    explicit CountingTunnel(int* stops) : m_stops(stops) {}
    int reserved() override { return -1; }
    const char* tunnel_id() override { return "T"; }
    int send_reply(ov::litework::IChatClientReplyMessage*) override { return -1; }
    ov::litework::IChatClientReplyMessage* reply_message() override { return nullptr; }
    int64_t workid() override { return 0; }
    void stop() override { ++*m_stops; }
    int timeout() override { return 0; }
    int set_timeout(int) override { return -1; }

private:
    int* m_stops;
};

} // namespace

TEST_F(LwBusinessTest, chatTunnelsAreKeptByWorkUntilTheyGo)
{
    login();
    LwBusiness* lw = client->LwMgr();
    int firstStops = 0;
    int secondStops = 0;
    kqwf::SharedPtr<CountingTunnel> first(new CountingTunnel(&firstStops));
    kqwf::SharedPtr<CountingTunnel> second(new CountingTunnel(&secondStops));

    EXPECT_FALSE(lw->GetChatRoom(5));
    lw->RemoveChatRoom(5);
    lw->AddChatRoom(5, first.get());
    EXPECT_EQ(first->use_count(), 2);
    lw->AddChatRoom(5, second.get());
    EXPECT_EQ(lw->GetChatRoom(5).get(), second.get());
    EXPECT_EQ(first->use_count(), 1);
    EXPECT_EQ(firstStops, 0);

    kqwf::SharedPtr<ov::litework::IChatTunnel> held = lw->GetChatRoom(5);
    lw->RemoveChatRoom(5);
    EXPECT_FALSE(lw->GetChatRoom(5));
    EXPECT_EQ(secondStops, 1);
    EXPECT_EQ(held.get(), second.get()); // the caller's own reference outlives the entry
}

TEST_F(LwBusinessTest, refusedPostIsListedFirstUntilTheServerTakesIt)
{
    login();
    LwBusiness* lw = client->LwMgr();
    LWCORE::LW_ARTICLE_DATA task;
    task.type = 1;
    task.myworkid = "LOCAL-1";
    task.title = "Finish the release";
    client->DataModel()->GetLwSwapDB().AddSwapWork(task);
    lw->SetSwapWorkSendFaild("LOCAL-1", 14001, "refused");

    std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
    lw->GetWorkList(1, 20, tasks);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].myworkid, "LOCAL-1");
    EXPECT_EQ(tasks[0].sendstate, -1);
    std::vector<LWCORE::LW_ARTICLE_DATA> logs;
    lw->GetWorkList(2, 20, logs);
    EXPECT_TRUE(logs.empty());

    lw->DeleteReSendFaildLwWorkOK("LOCAL-1");
    tasks.clear();
    lw->GetWorkList(1, 20, tasks);
    EXPECT_TRUE(tasks.empty());
}
