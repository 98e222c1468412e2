/*
 * Tests the platform manager's app lists, category names and common mark against rows written
 * straight into the apps and cates tables. SetUp runs init before anything else because init
 * creates those tables. List results arrive as JSON text, which layout reduces to one line per
 * category so that grouping and order can be compared in one step; toggles are checked both by
 * their return value and by the stored column.
 */
#include "LiteAppFixture.h"

#include "sdk/liteapp/iplatform_manager.h"

namespace lite_app_org_test {
namespace {

using latest::dbExec;
using latest::dbRows;

class LiteAppOrgTest : public latest::LiteAppFixture {
protected:
    void SetUp() override
    {
        LiteAppFixture::SetUp();
        initModule();
    }
    ov::liteapp::IPlatformManager* platform() { return module->platform_manager(); }
    // Name and icon are derived from the id, so "a1" gets "Na1" and "Ia1", and the version is 3
    // for every row. The values are pasted into the SQL text, so they must not contain quotes.
    void app(const std::string& appid, const std::string& orgid, const std::string& cateid, int common = 0)
    {
        dbExec(dbPath(),
               "insert into apps (appid, bind_orgid, name, icon, cateid, version, common) values ('" + appid +
                   "', '" + orgid + "', 'N" + appid + "', 'I" + appid + "', '" + cateid + "', 3, " +
                   std::to_string(common) + ")");
    }
    // "cateid:app,app" per category of the list document.
    static std::vector<std::string> layout(const char* text)
    {
        Json::Value document;
        // A fatal assertion cannot be used in a function that returns a value, so a parse failure
        // is recorded and the function goes on.
        EXPECT_TRUE(Json::Reader().parse(text, document)) << text;
        EXPECT_EQ(document["action"].asString(), "get_user_apps");
        std::vector<std::string> out;
        for (const Json::Value& cate : document["rawdata"]["cate_apps"]) {
            // A finished line looks like "a/Office:a1,": each app adds a trailing comma, and a
            // category without apps would end at the colon.
            std::string line = cate["cate"]["id"].asString() + "/" + cate["cate"]["name"].asString() + ":";
            for (const Json::Value& app : cate["apps"]) {
                line += app["appid"].asString() + ",";
            }
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(LiteAppOrgTest, appsAreGroupedByCategoryWithCommonAppsApart)
{
    dbExec(dbPath(),
           "insert into cates (cateid, name) values ('a', 'Office'), ('b', 'Tools'), ('empty', 'E')");
    app("b1", "7", "b");
    app("a1", "7", "a");
    // Marked common and bound to organisation 0, so it is listed for 7, 8 and 9 alike, and under
    // "common" instead of its own category a.
    app("a2", "0", "a", 1);
    app("c1", "7", "common");
    app("x1", "8", "a");
    // Its category has no row in cates, so it shows up in none of the lists, although it is bound
    // to 7 and marked common.
    app("orphan", "7", "nocate", 1);
    // Categories come in order of id, not of insertion (b1 went in before a1), and the category
    // "empty" is left out because no app falls into it.
    EXPECT_EQ(layout(platform()->user_apps("7")),
              (std::vector<std::string>{"a/Office:a1,", "b/Tools:b1,", "common/常用:a2,c1,"}));
    EXPECT_EQ(layout(platform()->user_apps("8")),
              (std::vector<std::string>{"a/Office:x1,", "common/常用:a2,"}));
    EXPECT_EQ(layout(platform()->user_apps("9")), (std::vector<std::string>{"common/常用:a2,"}));

    Json::Value document;
    Json::Reader().parse(platform()->user_apps("7"), document);
    const Json::Value first = document["rawdata"]["cate_apps"][0]["apps"][0];
    // JsonCpp returns member names sorted. Organisation, category and the common mark stay out of
    // the app entry.
    EXPECT_EQ(first.getMemberNames(), (std::vector<std::string>{"appid", "icon", "name", "version"}));
    EXPECT_EQ(first["name"].asString(), "Na1");
    EXPECT_EQ(first["icon"].asString(), "Ia1");
    EXPECT_EQ(first["version"], Json::Value(3));
}

TEST_F(LiteAppOrgTest, resultTextsArePerOperation)
{
    dbExec(dbPath(), "insert into cates (cateid, name) values ('a', 'Office')");
    app("a1", "7", "a");
    const char* list = platform()->user_apps("7");
    // The returned pointer refers to text the manager owns. The copy reveals whether the calls to
    // other operations below overwrite it.
    const std::string copy = list;
    platform()->cate_name("a");
    platform()->org_push_list("7", "all");
    EXPECT_EQ(std::string(list), copy);
    EXPECT_STREQ(platform()->cate_name("a"), "Office");
    EXPECT_STREQ(platform()->cate_name("common"), "常用");
    EXPECT_STREQ(platform()->cate_name("x"), "unknown");
    // The quote has to be taken as part of the id. Spliced into the query, it would make the
    // condition true for existing rows and yield a name.
    EXPECT_STREQ(platform()->cate_name("a' or '1'='1"), "unknown");
}

TEST_F(LiteAppOrgTest, toggleCommonFlipsTheMark)
{
    // The stored mark starts at 0 and then goes 1, -1, 1: switching off writes -1, not the initial
    // 0, and both count as not common.
    app("t1", "7", "a");
    EXPECT_FALSE(platform()->is_common("t1"));
    EXPECT_TRUE(platform()->toggle_common("t1"));
    EXPECT_EQ(dbRows(dbPath(), "select common from apps"), std::vector<std::string>{"1"});
    EXPECT_TRUE(platform()->is_common("t1"));
    EXPECT_FALSE(platform()->toggle_common("t1"));
    EXPECT_EQ(dbRows(dbPath(), "select common from apps"), std::vector<std::string>{"-1"});
    EXPECT_FALSE(platform()->is_common("t1"));
    EXPECT_TRUE(platform()->toggle_common("t1"));
    EXPECT_EQ(dbRows(dbPath(), "select common from apps"), std::vector<std::string>{"1"});
    // For an app without a row the toggle still answers true, but it stores nothing: the app stays
    // not common and the table keeps its single row.
    EXPECT_TRUE(platform()->toggle_common("unknown-app"));
    EXPECT_FALSE(platform()->is_common("unknown-app"));
    EXPECT_EQ(dbRows(dbPath(), "select count(*) from apps"), std::vector<std::string>{"1"});
}

} // namespace
} // namespace lite_app_org_test
