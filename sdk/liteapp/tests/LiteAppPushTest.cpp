/*
 * Feeds app notifications to the platform manager and checks how they are parsed, stored in the
 * push table, reported as events and read back. The first tests send a message through the push
 * helper and compare the recorded event with the rows found by direct SQL. The list, display and
 * removal tests insert their rows by SQL instead, then call the platform manager on them. Both
 * ways need an initialised module, which SetUp provides.
 */
#include "LiteAppFixture.h"

#include "sdk/liteapp/iplatform_manager.h"
#include "testing/ResidentPeak.h"

#include <functional>

namespace lite_app_push_test {
namespace {

using latest::dbExec;
using latest::dbRows;

class LiteAppPushTest : public latest::LiteAppFixture {
protected:
    // The base setup runs before initModule. Some tests insert into or drop the push table
    // straight away, so it has to exist once this returns.
    void SetUp() override
    {
        LiteAppFixture::SetUp();
        initModule();
    }
    ov::liteapp::IPlatformManager* platform() { return module->platform_manager(); }
    // Returns the newest recorded event. The count must have grown by exactly one when
    // app_notification returns, so the tests rely on synchronous reporting. EXPECT_EQ does not
    // stop the test, hence the empty check before back().
    Json::Value push(const std::string& msgid, const std::string& body)
    {
        const size_t before = handler.events().size();
        platform()->app_notification(msgid.c_str(), body.c_str());
        const std::vector<latest::RecordingHandler::Event> events = handler.events();
        EXPECT_EQ(events.size(), before + 1);
        return events.empty() ? Json::Value() : events.back().json;
    }
    std::vector<std::string> listed(const char* orgid, const char* type)
    {
        Json::Value document;
        EXPECT_TRUE(Json::Reader().parse(platform()->org_push_list(orgid, type), document));
        EXPECT_EQ(document["orgid"].asString(), orgid);
        std::vector<std::string> out;
        for (const Json::Value& item : document["notifications"]) {
            out.push_back(item["msgid"].asString() + "@" + item["timestamp"].asString());
        }
        return out;
    }
};

TEST_F(LiteAppPushTest, messagesAreStoredAndReported)
{
    const Json::Value event = push(
        "host-1", R"({"orgid":"7","appid":"A","timestamp":1700,"type":"todo","display":"2","n":{"k":1}})");
    EXPECT_EQ(event["action"].asString(), "app_notification");
    EXPECT_EQ(event["result"]["code"].asInt(), 0);
    EXPECT_EQ(event["result"]["errmsg"].asString(), "ok");
    EXPECT_EQ(event["rawdata"]["msg"]["msgid"].asString(), "host-1");
    EXPECT_EQ(event["rawdata"]["msg"]["appid"].asString(), "A");
    EXPECT_EQ(event["rawdata"]["msg"]["timestamp"], Json::Value(1700));
    EXPECT_EQ(dbRows(dbPath(), "select msgid, orgid, appid, type, timestamp from push"),
              std::vector<std::string>{"liteapp_A|7|A|todo|1700"});
    Json::Value body;
    Json::Reader().parse(dbRows(dbPath(), "select body from push").at(0), body);
    // The stored body keeps what is left after orgid, appid, timestamp and type went to their
    // columns. The names come back sorted.
    EXPECT_EQ(body.getMemberNames(), (std::vector<std::string>{"display", "n"}));

    push("host-2", R"({"orgid":"8","appid":"A","timestamp":"1800","type":"todo","display":"0"})");
    push("n1", R"({"orgid":"7","appid":"B","timestamp":"5","type":"notification"})");
    push("n1", R"({"orgid":"7","appid":"B","timestamp":"6","type":"notification"})");
    push("n2", R"({"orgid":"7","appid":"B","timestamp":"7","type":"notification"})");
    EXPECT_EQ(dbRows(dbPath(), "select msgid, orgid, timestamp from push order by msgid"),
              (std::vector<std::string>{"liteapp_A|8|1800", "n1|7|6", "n2|7|7"}));
}

struct BadPush {
    const char* name;
    const char* body;
};

class LiteAppBadPushTest : public LiteAppPushTest, public ::testing::WithParamInterface<BadPush> {};

// A rejected push is reported with the raw id and body, not with the parsed members and msgid of
// an accepted one.
TEST_P(LiteAppBadPushTest, isRejectedAndNothingStored)
{
    const Json::Value event = push("m-9", GetParam().body);
    EXPECT_EQ(event["result"]["code"].asInt(), -1);
    EXPECT_EQ(event["result"]["errmsg"].asString(), "bad notification msg");
    EXPECT_EQ(event["rawdata"]["msg"]["id"].asString(), "m-9");
    EXPECT_EQ(event["rawdata"]["msg"]["body"].asString(), GetParam().body);
    EXPECT_TRUE(dbRows(dbPath(), "select msgid from push").empty());
    EXPECT_TRUE(ovtest::listFolder(root() + "/apps").empty());
}

// From noType on, each body spoils one field and keeps the others valid, so a failing case points
// at one check. Used as a folder name under apps, "../A" would lead out of that folder.
INSTANTIATE_TEST_SUITE_P(
    Bodies, LiteAppBadPushTest,
    ::testing::Values(BadPush{"notJson", "{oops"}, BadPush{"array", R"([{"orgid":"7"}])"},
                      BadPush{"noType", R"({"orgid":"7","appid":"A","timestamp":"1"})"},
                      BadPush{"emptyOrg", R"({"orgid":"","appid":"A","timestamp":"1","type":"t"})"},
                      BadPush{"objectApp", R"({"orgid":"7","appid":{},"timestamp":"1","type":"t"})"},
                      BadPush{"arrayTime", R"({"orgid":"7","appid":"A","timestamp":[1],"type":"t"})"},
                      BadPush{"unsafeApp", R"({"orgid":"7","appid":"../A","timestamp":"1","type":"todo"})"}),
    [](const ::testing::TestParamInfo<BadPush>& info) { return std::string(info.param.name); });

// A push whose values a comment hides from a count that reads comments
// otherwise than the reader: about 1.5 million values in 3 MiB.
std::string pushOfManyValues(const std::string& before, const std::string& after)
{
    // Doubling from 2 bytes passes 2 MiB and stops at 4 MiB, which is 2,097,152 repeats. The
    // single "0" put in front below keeps the array from starting with a comma.
    std::string values = ",0";
    while (values.size() < (size_t(3) << 20))
        values += values;
    return before + R"({"orgid":"7","appid":"A","timestamp":"1","type":"t","n":[)" + after + "0" + values +
           after + "]}";
}

// The body is a function, so the large text is built when its test runs, not when the parameters
// are registered.
struct HostilePush {
    const char* name;
    std::function<std::string()> body;
};

void PrintTo(const HostilePush& c, std::ostream* os)
{
    *os << c.name;
}

class LiteAppHostilePushTest : public LiteAppPushTest, public ::testing::WithParamInterface<HostilePush> {};

// Refused before the reader starts: little memory, nothing stored.
TEST_P(LiteAppHostilePushTest, isRejectedWithLittleMemory)
{
    const std::string body = GetParam().body();
    ovtest::ResidentPeak peak;
    const Json::Value event = push("m-9", body);
    if (ovtest::kResidentPeakMeaningful) {
        // The body itself goes back in the event, a few copies of 3 MiB.
        EXPECT_LT(peak.rise(), size_t(48) << 20);
    }
    EXPECT_EQ(event["result"]["code"].asInt(), -1);
    EXPECT_EQ(event["result"]["errmsg"].asString(), "bad notification msg");
    EXPECT_TRUE(dbRows(dbPath(), "select msgid from push").empty());
}

// In the first case, a count that ends a line comment only at a line feed takes the whole object
// for comment, while a reader that also stops at the carriage return sees the values. In the
// second, a count that ignores comments takes the values between the two quotes for one long
// string.
INSTANTIATE_TEST_SUITE_P(
    Bodies, LiteAppHostilePushTest,
    ::testing::Values(HostilePush{"behindACommentEndingInCR",
                                  [] { return pushOfManyValues("// up to a line feed\r", ""); }},
                      HostilePush{"betweenQuotedComments", [] { return pushOfManyValues("", "/* \" */"); }}),
    [](const ::testing::TestParamInfo<HostilePush>& info) { return std::string(info.param.name); });

// A store that fails (the table is gone) is reported as a failure, not "ok".
TEST_F(LiteAppPushTest, failedStoreIsReportedAsAFailure)
{
    dbExec(dbPath(), "drop table push");
    const Json::Value event = push("m-1", R"({"orgid":"7","appid":"A","timestamp":"1","type":"t"})");
    // Malformed pushes give -1 as well, so the message is what tells the two failures apart.
    EXPECT_EQ(event["result"]["code"].asInt(), -1);
    EXPECT_NE(event["result"]["errmsg"].asString(), "ok");
    EXPECT_NE(event["result"]["errmsg"].asString(), "bad notification msg");
    EXPECT_EQ(event["rawdata"]["msg"]["id"].asString(), "m-1");
}

TEST_F(LiteAppPushTest, listsAreNewestFirstPerOrganisationAndType)
{
    dbExec(dbPath(), "insert into push (msgid, appid, orgid, type, timestamp, body) values "
                     "('a', 'A', '7', 'notification', '999', '{\"x\":1,\"msgid\":\"forged\"}'),"
                     "('b', 'A', '7', 'notification', '1000', 'plain'),"
                     "('c', 'A', '0', 'todo', '998', '[1,2]'),"
                     "('d', 'A', '8', 'notification', '5000', '{}'),"
                     "('e', 'A', '7', 'notification', '997', '\"text\"')");
    // Timestamps sort as text, not as numbers: "999", "998", "997", then "1000", because "9" is
    // greater than "1". Row c of organisation 0 is listed for 7 too, while d of organisation 8 is
    // not.
    EXPECT_EQ(listed("7", "all"), (std::vector<std::string>{"a@999", "c@998", "e@997", "b@1000"}));
    EXPECT_EQ(listed("7", "todo"), std::vector<std::string>{"c@998"});
    EXPECT_EQ(listed("8", "notification"), std::vector<std::string>{"d@5000"});

    Json::Value document;
    Json::Reader().parse(platform()->org_push_list("7", "all"), document);
    const Json::Value& items = document["notifications"];
    // An object body is merged into its item, but the row's own columns win, so "forged" gives way
    // to "a". Other bodies stay text under "body", whether they parse as JSON, like [1,2], or not,
    // like plain.
    EXPECT_EQ(items[0]["x"].asInt(), 1);
    EXPECT_EQ(items[0]["msgid"].asString(), "a");
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(items[i].getMemberNames(),
                  (std::vector<std::string>{"appid", "body", "msgid", "timestamp", "type"}))
            << i;
    }
    EXPECT_EQ(items[1]["body"].asString(), "[1,2]");
    EXPECT_EQ(items[3]["body"].asString(), "plain");
}

struct DisplayCase {
    const char* name;
    const char* rows; // values of (msgid, orgid, type, body)
    bool expected;
};

class HasNotificationsTest : public LiteAppPushTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(HasNotificationsTest, countsNotificationsAndShownTodos)
{
    // The insert is skipped without rows, since "values" with nothing after it is a syntax error.
    if (*GetParam().rows) {
        dbExec(dbPath(),
               std::string("insert into push (msgid, orgid, type, body) values ") + GetParam().rows);
    }
    EXPECT_EQ(platform()->has_notifications("7"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HasNotificationsTest,
    ::testing::Values(DisplayCase{"none", "", false},
                      DisplayCase{"notification", "('m', '7', 'notification', '{}')", true},
                      DisplayCase{"allOrgs", "('m', '0', 'notification', '{}')", true},
                      DisplayCase{"otherOrg", "('m', '8', 'notification', '{}')", false},
                      DisplayCase{"todoText", "('m', '7', 'todo', '{\"display\":\"yes\"}')", true},
                      DisplayCase{"todoOne", "('m', '7', 'todo', '{\"display\":1}')", true},
                      DisplayCase{"todoFalse", "('m', '7', 'todo', '{\"display\":false}')", true},
                      DisplayCase{"todoZero", "('m', '7', 'todo', '{\"display\":\"0\"}')", false},
                      DisplayCase{"todoEmpty", "('m', '7', 'todo', '{\"display\":\"\"}')", false},
                      DisplayCase{"todoMissing", "('m', '7', 'todo', '{}')", false},
                      DisplayCase{"todoNotJson", "('m', '7', 'todo', 'display')", false}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST_F(LiteAppPushTest, clearAndDeleteRemoveTheirRows)
{
    dbExec(dbPath(), "insert into push (msgid, orgid) values ('a', '7'), ('b', '0'), ('c', '8'), ('d', '8')");
    // Clearing organisation 7 also removes b, which belongs to organisation 0.
    platform()->clear_org_push("7");
    EXPECT_EQ(dbRows(dbPath(), "select msgid from push order by msgid"),
              (std::vector<std::string>{"c", "d"}));
    platform()->delete_push("c");
    // Spliced into a quoted SQL string, this id would make the condition true for every row. It
    // has to be matched as a plain value, so d stays.
    platform()->delete_push("x' or '1'='1");
    EXPECT_EQ(dbRows(dbPath(), "select msgid from push"), std::vector<std::string>{"d"});
}

} // namespace
} // namespace lite_app_push_test
