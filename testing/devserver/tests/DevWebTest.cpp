// The development stack's organisation web pages: the access address with a
// valid passport shows the creation form or the user's organisations; the
// form founds an organisation with its sender as administrator and tells him;
// a forged passport, an empty or too long name found nothing; what users
// wrote reaches the page escaped. The structure request that the founder's
// change notice causes is answered for the organisations it names alone.
#include "core/cms/CMSClient.h"
#include "core/cms/CMSGetStructGroupsData.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/devserver/DevCms.h"
#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevOrg.h"
#include "testing/devserver/DevOrgs.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevWeb.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dev_web_test {
namespace {

using namespace devserver;

constexpr uint32_t kNew = 20001;   // a user in no organisation
constexpr uint32_t kZhang = 10001; // a member of the seeded one

class DevWebTest : public ::testing::Test {
protected:
    DevWebTest()
        : cms(server, users, orgs, DevCms::Servers{}, [this](uint32_t uid, const std::string& body) {
              std::lock_guard<std::mutex> lock(mutex);
              notices.emplace_back(uid, body);
          }, std::string()),
          web(users, orgs, cms)
    {
        orgs.seeded().load(DevSeed());
        for (const auto& person : {std::make_pair(kNew, "<b>新人</b>"), std::make_pair(kZhang, "张伟")}) {
            DevUser user;
            user.uid = person.first;
            user.name = person.second;
            user.mobile = "1370000" + std::to_string(person.first);
            users.addUser(user);
        }
        token = users.issueToken(kNew);
    }

    ovtest::HttpReply get(const std::string& query)
    {
        ovtest::RecordedRequest request;
        request.method = "GET";
        request.target = "/ent/index/access?" + query;
        return web.answer(request);
    }
    ovtest::HttpReply post(const std::string& form)
    {
        ovtest::RecordedRequest request;
        request.method = "POST";
        request.target = "/ent/index/create";
        request.body = form;
        return web.answer(request);
    }
    std::string access(const std::string& extra = std::string())
    {
        return "token=" + token + "&uid=" + std::to_string(kNew) + extra;
    }

    ovtest::FakeCmsServer server;
    DevDirectory users;
    DevOrgs orgs;
    std::mutex mutex;
    std::vector<std::pair<uint32_t, std::string>> notices;
    DevCms cms;
    DevWeb web;
    std::string token;
};

TEST_F(DevWebTest, theCreationFormFoundsAnOrganisationWithItsSenderAsAdministrator)
{
    const ovtest::HttpReply form = get(access("&act=cjzz"));
    EXPECT_EQ(200, form.status);
    EXPECT_NE(std::string::npos, form.body.find("action=\"/ent/index/create\""));
    EXPECT_NE(std::string::npos, get(access()).body.find("您还没有加入任何组织"));

    const ovtest::HttpReply made = post(access() + "&name=%E6%99%A8%E5%85%89+%3Cs%3E%E5%B7%A5%E4%BD%9C%E5%AE%A4");
    EXPECT_EQ(200, made.status);
    ASSERT_EQ(1u, orgs.of(kNew).size());
    const DevOrg* org = orgs.of(kNew).front();
    EXPECT_EQ("晨光 <s>工作室", org->name());
    EXPECT_TRUE(org->isAdmin(kNew));
    EXPECT_EQ(std::vector<uint32_t>{kNew}, org->memberUids());
    EXPECT_NE(orgs.seeded().orgid(), org->orgid());
    EXPECT_NE(orgs.seeded().rootGroup(), org->rootGroup());
    EXPECT_EQ(org, orgs.byGroup(org->rootGroup()));
    EXPECT_EQ(org, orgs.byId(org->orgid()));
    // The page shows it, escaped, and the founder is told so that his client loads it.
    EXPECT_NE(std::string::npos, made.body.find("晨光 &lt;s&gt;工作室"));
    EXPECT_EQ(std::string::npos, made.body.find("<s>"));
    EXPECT_NE(std::string::npos, made.body.find("&lt;b&gt;新人&lt;/b&gt;（管理员）"));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(kNew, notices.front().first);
    EXPECT_NE(std::string::npos, notices.front().second.find("\"subtype\":104"));
    EXPECT_NE(std::string::npos, notices.front().second.find(std::to_string(org->rootGroup())));
}

// The names of the organisations a structure request of the user lists in full.
std::vector<std::string> StructureNames(const std::string& url, uint32_t uid, const std::string& token,
                                        std::map<uint32_t, uint64_t> held, int partUpdate)
{
    CMSClient::Instance()->Init(url.c_str());
    CMSGetStructGroupsData request;
    request.passport.uid = uid;
    request.passport.token = token;
    request.orgs = std::move(held);
    request.part_update = partUpdate;
    CMSClient::Instance()->Request(nullptr, &request, true, 9000, false);
    EXPECT_EQ(0, request.transport_code);
    EXPECT_EQ(0, request.result_code);
    std::vector<std::string> names;
    for (const CMSData::org_t& org : request.organizations)
        names.push_back(org.name);
    CMSClient::Destroy();
    return names;
}

TEST_F(DevWebTest, theStructureRequestOfAChangeNoticeIsAnsweredForTheOrganisationsItNames)
{
    const std::string zhang = users.issueToken(kZhang);
    ASSERT_EQ(200, post("token=" + zhang + "&uid=" + std::to_string(kZhang) + "&name=Dawn").status);
    ASSERT_EQ(2u, orgs.of(kZhang).size());
    const uint32_t founded = orgs.of(kZhang).back()->rootGroup();
    const std::string seeded = orgs.seeded().name();

    // The notice's request names the new organisation only: the seeded one he
    // holds is not sent again, which would store it anew and close it in his tree.
    EXPECT_EQ(std::vector<std::string>{"Dawn"}, StructureNames(server.url(), kZhang, zhang, {{founded, 0}}, 1));
    // The full request after a sign-in lists every organisation he holds no version of.
    EXPECT_EQ((std::vector<std::string>{seeded, "Dawn"}), StructureNames(server.url(), kZhang, zhang, {}, 0));
    EXPECT_EQ(std::vector<std::string>{seeded},
              StructureNames(server.url(), kZhang, zhang, {{founded, orgs.of(kZhang).back()->version()}}, 0));
}

void CollectMids(const CMSData::group_t& group, std::vector<uint32_t>& mids)
{
    for (const CMSData::member_t& member : group.members)
        mids.push_back(member.mid);
    for (const CMSData::group_t& child : group.children)
        CollectMids(child, mids);
}

// The client keeps the members of all organisations by their ids: a founded
// organisation's founder is not the seeded one's member under the same id.
TEST_F(DevWebTest, foundedOrganisationsHaveMemberIdsOfTheirOwn)
{
    for (const char* name : {"Dawn", "Dusk"}) {
        const std::string zhang = users.issueToken(kZhang);
        ASSERT_EQ(200, post("token=" + zhang + "&uid=" + std::to_string(kZhang) + "&name=" + name).status);
    }
    CMSClient::Instance()->Init(server.url().c_str());
    CMSGetStructGroupsData request;
    request.passport.uid = kZhang;
    request.passport.token = users.issueToken(kZhang);
    CMSClient::Instance()->Request(nullptr, &request, true, 9000, false);
    CMSClient::Destroy();
    ASSERT_EQ(3u, request.organizations.size());
    std::set<uint32_t> seen;
    size_t members = 0;
    for (const CMSData::org_t& org : request.organizations) {
        std::vector<uint32_t> mids;
        CollectMids(org.group, mids);
        members += mids.size();
        seen.insert(mids.begin(), mids.end());
    }
    EXPECT_EQ(members, seen.size()) << "a member id in two organisations";
}

struct Refused {
    const char* name;
    // What follows "token=<the user's token>&uid=<his id>" in the form, or
    // the whole form when it starts with "!" ("{token}" is the user's token,
    // "{41}" a name of 41 characters).
    const char* form;
    int status;
    const char* shown; // a piece of the page
};

class DevWebRefusalTest : public DevWebTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(DevWebRefusalTest, foundsNothing)
{
    const Refused& c = GetParam();
    std::string form = c.form[0] == '!' ? std::string(c.form + 1) : access() + c.form;
    const size_t mark = form.find("{token}");
    if (mark != std::string::npos)
        form.replace(mark, 7, token);
    // Forty-one characters, one more than a name may have.
    const size_t tooLong = form.find("{41}");
    if (tooLong != std::string::npos) {
        std::string name;
        for (int i = 0; i < 41; ++i)
            name += "%E4%B8%80";
        form.replace(tooLong, 4, name);
    }
    const ovtest::HttpReply reply = post(form);
    EXPECT_EQ(c.status, reply.status);
    EXPECT_NE(std::string::npos, reply.body.find(c.shown)) << reply.body;
    EXPECT_TRUE(orgs.of(kNew).empty());
    EXPECT_TRUE(orgs.of(kZhang).size() == 1 && orgs.of(kZhang).front() == &orgs.seeded());
    EXPECT_EQ(1u, orgs.all().size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevWebRefusalTest,
    ::testing::Values(Refused{"emptyName", "&name=+++", 200, "请填写组织名称"},
                      Refused{"tooLong", "&name={41}", 200, "最多40个字"},
                      Refused{"forgedToken", "!token=guessed&uid=20001&name=X", 403, "登录信息已失效"},
                      // His own token does not speak for another user.
                      Refused{"otherUid", "!token={token}&uid=10001&name=X", 403, "登录信息已失效"},
                      Refused{"noUid", "!name=X", 403, "登录信息已失效"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST_F(DevWebTest, theAccessAddressNeedsTheUsersOwnPassport)
{
    EXPECT_EQ(403, get("token=guessed&uid=20001&act=cjzz").status);
    EXPECT_EQ(403, get("token=" + token + "&uid=10001").status);
    EXPECT_EQ(403, get("uid=20001").status);
    EXPECT_EQ(200, get(access()).status);
    ovtest::RecordedRequest other;
    other.method = "GET";
    other.target = "/ent/index/other?" + access();
    EXPECT_EQ(404, web.answer(other).status);
}

} // namespace
} // namespace dev_web_test
