/*
 * Runs check_update() against a fake server on the local machine and checks three results of a
 * sync: the request that arrived, the "sync_user_apps" event the handler recorded, and the rows
 * left in the database. A test scripts the server's reply, seeds rows with SQL where it needs
 * them, then calls syncOnce() and compares. The last_sync_time row of the setting table decides
 * whether a call reaches the server at all, so a test that wants a second request has to rewrite
 * that row first.
 */
#include "LiteAppFixture.h"

#include "base/clock/clock.h"
#include "sdk/liteapp/iapp_info.h"
#include "sdk/liteapp/iapp_manager.h"
#include "sdk/liteapp/iplatform_manager.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "testing/net/FakeLiteAppServer.h"

namespace lite_app_sync_test {
namespace {

using latest::dbExec;
using latest::dbRows;
using ovtest::FakeLiteAppServer;

namespace {

// Mixes the shapes a reply may have: bind_orgid as a number and as text, an app without a version,
// a delete id with no stored row, and app_cates entries that are not objects and must leave no
// row.
const char kReply[] = R"({"result":{"code":0,"msg":"ok"},"rawdata":{
    "changed_resources":[
        {"appid":"kept","bind_orgid":7,"bind_euid":"e","name":"Kept v2","icon":"k.png","resource":"r","cateid":"a","version":2},
        {"appid":"fresh","bind_orgid":"0","name":"Fresh","cateid":"b"}],
    "disabled_resources_ids":["gone","never-stored"],
    "app_cates":[{"cateid":"a","name":"Office"},"not an object",7,[1],{"cateid":"b","name":"Tools"}]}})";

// A missing member reads as a null Value, which iterates as empty, so an absent list compares
// equal to an empty vector.
std::vector<std::string> texts(const Json::Value& array)
{
    std::vector<std::string> out;
    for (const Json::Value& item : array) {
        out.push_back(item.asString());
    }
    return out;
}

} // namespace

class LiteAppSyncTest : public latest::LiteAppFixture {
protected:
    void SetUp() override
    {
        LiteAppFixture::SetUp();
        // The server is a member, so it is already built and has its port when SetUp() runs.
        initModule("127.0.0.1", server.port(), 7, "tok");
    }
    ov::liteapp::IPlatformManager* platform() { return module->platform_manager(); }
    // The last "sync_user_apps" event, after the call that raised it.
    Json::Value syncOnce()
    {
        // The count is compared right after check_update() returns, so the event must be raised
        // before the call ends; a late event would fail here.
        const size_t before = handler.events().size();
        platform()->check_update();
        const std::vector<latest::RecordingHandler::Event> events = handler.events();
        EXPECT_EQ(events.size(), before + 1) << "one event per call";
        // EXPECT_EQ does not stop the test, so an empty list can get this far; a null Value then
        // stands in, since back() needs an element.
        return events.empty() ? Json::Value() : events.back().json;
    }
    // Writes the row straight into the database, with the appid also used as the name. The values
    // are pasted into the SQL text, so they must not contain a quote.
    void stored(const std::string& appid, const std::string& orgid, int version, int common = 0)
    {
        dbExec(dbPath(), "insert into apps (appid, bind_orgid, name, cateid, version, common) values ('" +
                             appid + "', '" + orgid + "', '" + appid + "', 'a', " + std::to_string(version) +
                             ", " + std::to_string(common) + ")");
    }

    FakeLiteAppServer server;
};

TEST_F(LiteAppSyncTest, firstSyncListsNoAppsAndAppliesTheReply)
{
    server.setReply("get_user_apps", R"({"result":{"code":0,"msg":"ok"},"rawdata":{}})");
    const Json::Value event = syncOnce();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].envelope["action"].asString(), "get_user_apps");
    Json::Value expected(Json::objectValue);
    // The whole object is compared: cli_apps has to be sent as an empty array, not left out or
    // null, and nothing may be sent beside it.
    expected["cli_apps"] = Json::Value(Json::arrayValue);
    EXPECT_EQ(server.requests()[0].envelope["rawdata"], expected);
    EXPECT_EQ(event["action"].asString(), "sync_user_apps");
    EXPECT_EQ(event["result"]["code"].asInt(), 0);
    EXPECT_EQ(event["result"]["errmsg"].asString(), "ok");
    // jsoncpp returns member names sorted. All three lists must be present even though the reply
    // changed nothing.
    EXPECT_EQ(event["rawdata"].getMemberNames(), (std::vector<std::string>{"delete", "insert", "update"}));
    EXPECT_EQ(dbRows(dbPath(), "select name from setting order by name"),
              (std::vector<std::string>{"db_init_time", "last_sync_time"}));
}

TEST_F(LiteAppSyncTest, replyIsAppliedInOrderAndReported)
{
    const std::string builtin = ov::liteapp::LiteAppSettings::instance().builtin_app_ids()[1];
    stored("kept", "7", 1, 1);
    stored("gone", "7", 3);
    // A built-in app is stored too, yet only two apps are sent below: it must stay out of cli_apps
    // and keep its version 9.
    stored(builtin, "0", 9);
    dbExec(dbPath(),
           "insert into permissions (appid, permission, grant) values ('gone', 'cam', 1), ('kept', 'cam', 1);"
           "insert into push (msgid, appid, orgid) values ('p1', 'gone', '7'), ('p2', 'kept', '7')");
    // The old name is read once before the sync, so the later check through the same pointer shows
    // a change and not a first read.
    ov::liteapp::IAppManager* kept = platform()->app("kept");
    EXPECT_STREQ(kept->remote_info()->name(), "kept");
    server.setReply("get_user_apps", kReply);
    const Json::Value event = syncOnce();

    const Json::Value sent = server.requests().at(0).envelope["rawdata"]["cli_apps"];
    ASSERT_EQ(sent.size(), 2u) << sent;
    EXPECT_EQ(sent[0]["appid"].asString(), "kept");
    // Comparing Json::Value objects also compares their types, so a version sent as the text "1"
    // would fail.
    EXPECT_EQ(sent[0]["version"], Json::Value(1));
    EXPECT_EQ(sent[1]["appid"].asString(), "gone");

    EXPECT_EQ(event["result"]["code"].asInt(), 0);
    EXPECT_EQ(texts(event["rawdata"]["update"]), std::vector<std::string>{"kept"});
    EXPECT_EQ(texts(event["rawdata"]["insert"]), std::vector<std::string>{"fresh"});
    // The list repeats the ids the server disabled, so never-stored is reported although no row
    // was removed for it.
    EXPECT_EQ(texts(event["rawdata"]["delete"]), (std::vector<std::string>{"gone", "never-stored"}));

    // The kept row starts with common 1 and must end with 0; fresh gets version 1 because the
    // reply gives none.
    EXPECT_EQ(
        dbRows(dbPath(), "select appid, bind_orgid, name, cateid, version, common from apps order by appid"),
        (std::vector<std::string>{builtin + "|0|" + builtin + "|a|9|0", "fresh|0|Fresh|b|1|0",
                                  "kept|7|Kept v2|a|2|0"}));
    EXPECT_EQ(dbRows(dbPath(), "select appid from permissions"), std::vector<std::string>{"kept"});
    EXPECT_EQ(dbRows(dbPath(), "select msgid from push"), std::vector<std::string>{"p2"});
    // The common category is expected beside the two from the reply, which does not mention it.
    EXPECT_EQ(dbRows(dbPath(), "select cateid, name from cates order by cateid"),
              (std::vector<std::string>{"a|Office", "b|Tools", "common|常用"}));
    // The manager handed out before follows the update.
    EXPECT_STREQ(kept->remote_info()->name(), "Kept v2");
    EXPECT_EQ(kept->remote_info()->version(), 2);
    EXPECT_FALSE(platform()->is_common("kept"));
    const std::vector<std::string> last =
        dbRows(dbPath(), "select val from setting where name = 'last_sync_time'");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_LE(std::stoll(last[0]), static_cast<int64_t>(kqwf::tick_count_ms()));
}

TEST_F(LiteAppSyncTest, unsafeAppIdsFromTheServerAreSkipped)
{
    stored("victim", "7", 1);
    server.setReply("get_user_apps", R"({"result":{"code":0},"rawdata":{
        "changed_resources":[{"appid":"../escape","name":"x"},{"name":"no id"},{"appid":"ok-1"}],
        "disabled_resources_ids":["..", "victim' or '1'='1", "victim"]}})");
    const Json::Value event = syncOnce();
    // The event names just the accepted ids. This differs from never-stored above, which is well
    // formed and so is reported without a row.
    EXPECT_EQ(texts(event["rawdata"]["insert"]), std::vector<std::string>{"ok-1"});
    EXPECT_EQ(texts(event["rawdata"]["delete"]), std::vector<std::string>{"victim"});
    EXPECT_EQ(dbRows(dbPath(), "select appid from apps"), std::vector<std::string>{"ok-1"});
    // From the apps folder, "../escape" would resolve to this path.
    EXPECT_FALSE(ovtest::fileExists(root() + "/escape"));
}

TEST_F(LiteAppSyncTest, fifteenSecondRuleAndFailedRequests)
{
    server.setReply("get_user_apps", R"({"result":{"code":0},"rawdata":{}})");
    syncOnce();
    const Json::Value skipped = syncOnce();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(skipped["result"]["code"].asInt(), 0);
    EXPECT_EQ(skipped["result"]["errmsg"].asString(), "ok");
    // A skipped call gives an empty object, without the three lists that a real sync reports.
    EXPECT_EQ(skipped["rawdata"], Json::Value(Json::objectValue));

    // Older than 15 s: asked again; the server answers 5, and the next call asks again.
    const int64_t now = static_cast<int64_t>(kqwf::tick_count_ms());
    dbExec(dbPath(),
           "update setting set val = " + std::to_string(now - 15001) + " where name = 'last_sync_time'");
    server.setReply("get_user_apps", R"({"result":{"code":5,"msg":"busy"},"rawdata":{"x":1}})");
    const Json::Value failed = syncOnce();
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(failed["result"]["code"].asInt(), 5);
    EXPECT_EQ(failed["result"]["errmsg"].asString(), "busy");
    EXPECT_EQ(failed["rawdata"], Json::Value(Json::objectValue));
    // This request arrives only if the failed one left last_sync_time alone; a fresh time would
    // have made the call a skipped one.
    syncOnce();
    EXPECT_EQ(server.requests().size(), 3u);

    // A time in the future (the clock was set back) asks nothing.
    dbExec(dbPath(),
           "update setting set val = " + std::to_string(now + 600000) + " where name = 'last_sync_time'");
    // The stored time gives an age of about -600000 ms, which has to count as less than 15 s.
    syncOnce();
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(LiteAppSyncTest, requestFailureIsPassedOn)
{
    // Starts the module again with an empty text in place of "tok". The event must still come, and
    // no sync time may be stored.
    initModule("127.0.0.1", server.port(), 7, "");
    const Json::Value event = syncOnce();
    EXPECT_EQ(event["result"]["code"].asInt(), 16001);
    EXPECT_EQ(event["result"]["errmsg"].asString(), "lite-app server params init error");
    EXPECT_TRUE(dbRows(dbPath(), "select val from setting where name = 'last_sync_time'").empty());
}

// A result code written as a text counts as 0: the reply is applied.
TEST_F(LiteAppSyncTest, codeGivenAsTextIsSuccess)
{
    server.setReply("get_user_apps", R"({"result":{"code":"5","msg":"text"},"rawdata":{
        "changed_resources":[{"appid":"t1","cateid":"a"}],"app_cates":null}})");
    const Json::Value event = syncOnce();
    EXPECT_EQ(event["result"]["code"].asInt(), 0);
    EXPECT_EQ(texts(event["rawdata"]["insert"]), std::vector<std::string>{"t1"});
    EXPECT_EQ(dbRows(dbPath(), "select appid, version from apps"), std::vector<std::string>{"t1|1"});
}

} // namespace
} // namespace lite_app_sync_test
