/*
 * Checks two requests to the work server that concern chat rooms: the online count of given rooms,
 * and task2chat, which leads to a chat tunnel. The first tests look at the request and response
 * classes alone, JSON in and JSON out. Task2ChatTest runs the whole path: the module asks a
 * FakeWorkServer, the answer names the address of a FakeChatServer, the tunnel connects there and
 * a ChatEventRecorder collects the events. The module is a singleton, so the fixture sets it up
 * and resets it around each test.
 */
#include "sdk/litework/chat/lw_work_chat_online_count.h"
#include "sdk/litework/chat/lw_work_task2chat.h"

#include "networking/tls_settings/tls_settings.h"
#include "sdk/litework/attribute.h"
#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/tests/ChatEventRecorder.h"
#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <mutex>
#include <string>

namespace chat_room_actions_test {
namespace {

using namespace ov::litework;
using ovtest::ChatEvent;
using ovtest::ChatEventRecorder;
using ovtest::FakeChatServer;
using ovtest::FakeWorkServer;
using ovtest::TestCa;

namespace {

Json::Value parse(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
    return value;
}

// An empty indentation puts the text on one line without a final line feed, so it can be compared
// with a literal.
std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

} // namespace

TEST(ChatRoomActionsTest, onlineCountRequestKeepsPositiveIdsAscendingWithoutRepeats)
{
    kqwf::SharedPtr<ILWRequestWorkChatOnlineCount> request(
        ModuleImpl::instance()->create_work_chatroom_online_count());
    ASSERT_TRUE(request->is_action("work.chatroom_online_count"));
    EXPECT_EQ(request->workid_count(), 0);
    // Six calls leave three ids: the second 5 is a repeat, and -1 and 0 are not positive.
    for (int64_t id : {5, 3, 5, -1, 9, 0})
        request->add_workid(id);
    ASSERT_EQ(request->workid_count(), 3);
    EXPECT_EQ(request->workid_at(0), 3);
    EXPECT_EQ(request->workid_at(1), 5);
    EXPECT_EQ(request->workid_at(2), 9);
    // An index outside the list gives 0, which no stored id can be, so callers can tell it from a
    // real answer.
    EXPECT_EQ(request->workid_at(3), 0);
    EXPECT_EQ(request->workid_at(-1), 0);
    EXPECT_EQ(compact(request->serialize_rawdata()), R"({"workids":[3,5,9]})");
    // The platform is added by serialize_root; serialize_rawdata holds the request's own members
    // only.
    EXPECT_EQ(compact(request->serialize_root()["rawdata"]), R"({"platform":"win","workids":[3,5,9]})");
    request->clear_workids();
    // An empty list is still written as an array and not left out.
    EXPECT_EQ(compact(request->serialize_rawdata()), R"({"workids":[]})");
}

TEST(ChatRoomActionsTest, onlineCountsAreReadInTheServersOrderWithZerosForGaps)
{
    struct Case {
        const char* name;
        const char* rawdata;
        std::vector<std::pair<int64_t, int>> rooms;
    };
    // An element that is no object keeps its place as {0, 0}, so the indexes still match the
    // server's array. If online_count or rawdata has the wrong type, the result is no rooms at
    // all.
    const Case cases[] = {
        {"two rooms", R"({"online_count":[{"workid":5,"count":2},{"workid":3}]})", {{5, 2}, {3, 0}}},
        {"element no object", R"({"online_count":[7,{"workid":1,"count":4}]})", {{0, 0}, {1, 4}}},
        {"empty array", R"({"online_count":[]})", {}},
        {"object", R"({"online_count":{"workid":1}})", {}},
        {"missing", R"({})", {}},
        {"rawdata no object", R"([1])", {}},
    };
    for (const Case& c : cases) {
        CLWResponseWorkChatOnlineCount response;
        response.unserialize_rawdata(parse(c.rawdata));
        std::vector<std::pair<int64_t, int>> rooms;
        for (int i = 0; i < response.room_count(); ++i)
            rooms.emplace_back(response.room_workid_at(i), response.online_count_at(i));
        EXPECT_EQ(rooms, c.rooms) << c.name;
        // Index room_count() is one past the last room; like -1 it must give zeros and not read
        // outside the list.
        EXPECT_EQ(response.room_workid_at(response.room_count()), 0) << c.name;
        EXPECT_EQ(response.online_count_at(response.room_count()), 0) << c.name;
        EXPECT_EQ(response.online_count_at(-1), 0) << c.name;
    }
}

TEST(ChatRoomActionsTest, chatServerAddressIsReadWithItsDefaults)
{
    struct Case {
        const char* name;
        const char* rawdata;
        std::string address;
        int port;
    };
    const Case cases[] = {
        {"both", R"({"ChatServer":{"address":"chat.example","port":7}})", "chat.example", 7},
        {"no port", R"({"ChatServer":{"address":"chat.example"}})", "chat.example", 10021},
        {"no address", R"({"ChatServer":{"port":9}})", "0.0.0.0", 9},
        {"string", R"({"ChatServer":"chat.example:7"})", "0.0.0.0", 10021},
        {"missing", R"({"other":1})", "0.0.0.0", 10021},
    };
    for (const Case& c : cases) {
        CLWResponseWorkTask2Chat response;
        response.unserialize_rawdata(parse(c.rawdata));
        EXPECT_EQ(response.address(), c.address) << c.name;
        EXPECT_EQ(response.port(), c.port) << c.name;
    }
}

TEST(ChatRoomActionsTest, task2chatRequestHasItsOwnTunnelIdAndSendsOnlyTheWorkId)
{
    CLWRequestWorkTask2Chat first;
    CLWRequestWorkTask2Chat second;
    // Without a given id each request makes up one of 32 characters, and two requests must not
    // share it.
    EXPECT_EQ(std::string(first.tunnel_id()).size(), 32u);
    EXPECT_STRNE(first.tunnel_id(), second.tunnel_id());
    EXPECT_EQ(first.work_kind(), -1);
    first.set_workid(12);
    first.set_tunnel_id("mine");
    EXPECT_STREQ(first.tunnel_id(), "mine");
    // The tunnel id set above does not appear in what is sent; it stays on the client.
    EXPECT_EQ(compact(first.serialize_root()["rawdata"]), R"({"platform":"win","workid":12})");
}

namespace {

// The module set up as after login, against a work server and a chat server
// that trust the test CA.
class Task2ChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any request is made, since the fake servers' certificates come from the test
        // CA.
        kqwf::set_tls_verify_settings({true, ca.caCertPath()});
        module->set_server("127.0.0.1", work.port());
        module->set_event_handler(&recorder);
        module->set_passport(8, "tk", 9);
        module->open_db(dir.file("lw.db3").c_str());
    }
    void TearDown() override
    {
        // A task2chat still running could bring up a tunnel after the check below, so the module
        // has to be idle first. Then the tunnel is stopped and its closing event awaited while
        // recorder and chat server still exist.
        module->wait_idle();
        if (IChatTunnel* tunnel = recorder.tunnel()) {
            tunnel->stop();
            EXPECT_TRUE(recorder.waitFor(15003));
        }
        recorder.dropTunnel();
        chat.stop();
        // The recorder is a member of the fixture and goes away with it, while the module lives on
        // and must not keep a pointer to it.
        module->set_event_handler(nullptr);
        module->set_passport(0, "", 0);
        module->set_server("", 0);
        kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings());
    }

    // The port is known only once the fake server runs, so the reply is put together here.
    void answerWithChatServer()
    {
        work.setReply("work.task2chat", R"({"result":{"code":0},"rawdata":{"ChatServer":{"address":"127.0.0.1",)"
                                        R"("port":)" +
                                            std::to_string(chat.port()) + "}}}");
    }

    // Members are built in the order written: ca has to come before the two servers, which take
    // their certificates from it.
    TestCa ca;
    ovtest::TempDir dir;
    FakeWorkServer work{ca.server()};
    FakeChatServer chat{{ca.server().certPath, ca.server().keyPath}};
    ChatEventRecorder recorder;
    ModuleImpl* module = ModuleImpl::instance();
};

} // namespace

TEST_F(Task2ChatTest, answeredRequestOpensTheTunnelAndNeverCallsOnResponse)
{
    answerWithChatServer();
    module->task2chat(42);
    ASSERT_TRUE(recorder.waitFor(15000));
    ASSERT_TRUE(chat.waitForFrames(1));
    // Waits for the request to end before counting, as a late on_response would otherwise go
    // unnoticed.
    module->wait_idle();
    EXPECT_EQ(recorder.responses(), 0u);

    const ChatEvent up = recorder.events().at(0);
    EXPECT_EQ(up.workid, 42);
    EXPECT_EQ(up.kind, -1) << "the work item is not cached";
    EXPECT_EQ(up.tunnelId.size(), 32u);
    ASSERT_NE(up.tunnel, nullptr);
    EXPECT_EQ(up.tunnel->workid(), 42);
    EXPECT_STREQ(up.tunnel->tunnel_id(), up.tunnelId.c_str());

    ASSERT_EQ(work.requests().size(), 1u);
    // The request carries the work id but not the tunnel id, which the client made itself and
    // matches in the event above.
    const Json::Value sent = parse(work.requests()[0].body);
    EXPECT_EQ(sent["action"], "work.task2chat");
    EXPECT_EQ(compact(sent["rawdata"]), R"({"platform":"win","workid":42})");
    const Json::Value registration = chat.frames().at(0).value;
    EXPECT_EQ(registration["action"], "chat.register");
    EXPECT_EQ(registration["rawdata"]["workid"], 42);
}

TEST_F(Task2ChatTest, cachedWorkKindAndGivenTunnelIdReachEveryChatEvent)
{
    {
        // The inner block releases the cache's mutex before task2chat runs, because the work's
        // kind, 3 here, is looked up in this cache.
        CLWDatabase& cache = CLWDatabase::instance();
        std::lock_guard<std::mutex> lock(cache.mutex());
        cache.save_work(77, 3, 1000, {make_attribute(101, 0, "a task")});
    }
    answerWithChatServer();
    module->task2chat(77, "room-77");
    ASSERT_TRUE(recorder.waitFor(15000));
    // Stopping adds the closing event, so the loop checks both ends of the tunnel's life.
    recorder.tunnel()->stop();
    ASSERT_TRUE(recorder.waitFor(15003));
    for (const ChatEvent& e : recorder.events()) {
        EXPECT_EQ(e.kind, 3) << e.code;
        EXPECT_EQ(e.tunnelId, "room-77") << e.code;
        EXPECT_EQ(e.workid, 77) << e.code;
    }
}

TEST_F(Task2ChatTest, refusedRequestReportsItsErrorWithoutATunnel)
{
    work.setReply("work.task2chat", R"({"result":{"code":-14003}})");
    module->task2chat(42, "T");
    // No tunnel comes up here, so the test waits for whichever event arrives first and checks its
    // code below.
    ASSERT_TRUE(ovtest::waitUntil([&] { return !recorder.events().empty(); }));
    module->wait_idle();
    const std::vector<ChatEvent> events = recorder.events();
    ASSERT_EQ(events.size(), 1u);
    // The server's negative code arrives with its sign turned: -14003 becomes 14003. The other
    // fields still name the request, so the handler can tell which one failed.
    EXPECT_EQ(events[0].code, 14003);
    EXPECT_EQ(events[0].workid, 42);
    EXPECT_EQ(events[0].kind, -1);
    EXPECT_EQ(events[0].tunnelId, "T");
    EXPECT_EQ(events[0].tunnel, nullptr);
    EXPECT_EQ(events[0].message, nullptr);
    EXPECT_EQ(recorder.responses(), 0u);
    EXPECT_EQ(chat.accepted(), 0);
}

TEST_F(Task2ChatTest, answerWithoutChatServerTriesTheDefaultAddressAndFails)
{
    work.setReply("work.task2chat", R"({"result":{"code":0},"rawdata":{}})");
    module->task2chat(5);
    ASSERT_TRUE(recorder.waitFor(15003));
    EXPECT_EQ(recorder.codes(), (std::vector<int>{15001, 15003}));
}

TEST_F(Task2ChatTest, onlineCountRequestRunsAsAnyOtherAndReachesOnResponse)
{
    work.setReply("work.chatroom_online_count",
                  R"({"result":{"code":0},"rawdata":{"online_count":[{"workid":9,"count":1}]}})");
    ILWRequestWorkChatOnlineCount* request = module->create_work_chatroom_online_count();
    // Added as 9 and 4 but expected as [4,9] in the body: the ids are sorted on the full path too.
    request->add_workid(9);
    request->add_workid(4);
    EXPECT_EQ(module->execute(request), 0);
    module->wait_idle();
    EXPECT_EQ(recorder.responses(), 1u);
    ASSERT_EQ(work.requests().size(), 1u);
    EXPECT_EQ(compact(parse(work.requests()[0].body)["rawdata"]), R"({"platform":"win","workids":[4,9]})");
    // An ordinary request answers through on_response and raises no chat event, the opposite of
    // task2chat.
    EXPECT_TRUE(recorder.events().empty());
}

} // namespace
} // namespace chat_room_actions_test
