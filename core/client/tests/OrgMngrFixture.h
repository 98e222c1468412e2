#pragma once

// The organisation manager's test fixture: one client for the whole run with a
// loopback management server per test and a fresh account per test.
#include "core/cms/CMSClient.h"
#include "core/cms/CMSDelayGetStruct.h"
#include "core/client/OfflineEvent.h"
#include "core/client/OrgChangedEvent.h"
#include "core/client/OrgInviteEvent.h"
#include "core/client/ProgramDir.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/client/tests/LogCapture.h"
#include "core/client/tests/OrgTestData.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "core/im/IMStateRecords.h"

#include "testing/TestSelection.h"
#include "testing/cms/FakeCmsServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace orgtest {

using ovtest::FakeCmsServer;

inline constexpr uint32_t kMe = 100;
inline constexpr int kOrgChanged = OrvanEvent::ORG_CHANGED;
inline constexpr int kOrgInvite = OrvanEvent::ORG_INVITE;

inline clienttest::ClientFolders* g_folders = nullptr;
inline clienttest::RecordingClient* g_client = nullptr;

// One client for the whole run, made as the GUI makes it; each test then
// selects an account of its own and points the client at its own server.
class ClientEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_folders = new clienttest::ClientFolders("http://127.0.0.1:9/");
        g_client = new clienttest::RecordingClient(clienttest::TestPaths());
        ASSERT_TRUE(g_client->Init(1, 0, 0));
    }
    void TearDown() override
    {
        g_client->Stop();
        g_client->Wait();
        g_client->Delete();
        delete g_folders;
    }
};

inline Json::Value Acme(uint64_t version = 5, int inviteFlag = 0, std::vector<uint32_t> admins = {kMe},
                        const std::string& salesName = "Sales")
{
    Json::Value field = Group(12, 11, "Field", {Member(2, 200, "Bob", "Bob Real")});
    Json::Value sales =
        Group(11, 10, salesName, {Member(2, 200, "Bob", "Bob Real"), Member(3, 300, "", "Carol")}, {field});
    Json::Value rnd = Group(13, 10, "Research", {Member(4, 400, "Dan", "Dan Real")});
    Json::Value root = Group(10, 0, "Acme", {Member(1, kMe, "Me", "Me Real")}, {sales, rnd});
    return Org(1, 10, version, "Acme", root, inviteFlag, admins);
}

inline Json::Value Beta(bool withMe = false)
{
    std::vector<Json::Value> members{Member(5, 500, "Eve", "Eve Real")};
    if (withMe)
        members.push_back(Member(6, kMe, "Me", "Me Real"));
    return Org(2, 20, 3, "Beta", Group(20, 0, "Beta", members), 0, {500});
}

inline std::set<unsigned> GroupIds(const std::vector<Orvan::GroupInfo>& groups)
{
    std::set<unsigned> ids;
    for (const Orvan::GroupInfo& g : groups)
        ids.insert(g.id);
    return ids;
}

class OrganizationMngrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CMSClient::Instance()->Init(server.url().c_str()));
        static int account = 0;
        g_client->SetAccount("1390000" + std::to_string(1000 + ++account));
        CMSData::passport_t passport;
        passport.uid = kMe;
        passport.token = "token-of-me";
        passport.expires = 1900000000000ull;
        g_client->DataModel()->SetCurrentUser(passport);
        g_client->clear();
        mngr = g_client->OrgMngr();
        ASSERT_NE(mngr, nullptr);
    }
    void TearDown() override
    {
        CMSDelayGetStruct::Instance().SetDelayDrawer(nullptr);
        CMSDelayGetStruct::Instance().ClearPending();
        // No request of this test may still run when the next one switches the account.
        EXPECT_TRUE(ovtest::DrainPool());
        g_client->clear();
    }

    // Stores organisations the way a login does: a structure request and its reply.
    void store(const std::vector<Json::Value>& orgs)
    {
        server.script(13000, 101, FakeCmsServer::Json(StructReply(orgs)));
        const size_t before = g_client->count(kOrgChanged);
        mngr->RequestUpdateOrgData();
        ASSERT_TRUE(g_client->waitFor(kOrgChanged, before + orgs.size()));
    }
    bool deliver(const std::string& body, const std::string& from = IMDomain::Cms())
    {
        IMDataNotify notice;
        notice.name = "message";
        notice.from = from;
        notice.body = body;
        return mngr->HandleIMData(&notice);
    }
    // The same notice through the IM session's dispatch thread.
    void push(const std::string& body)
    {
        auto* notice = new IMDataNotify();
        notice->name = "message";
        notice->from = IMDomain::Cms();
        notice->body = body;
        IMClient::Instance()->PushRecvData(notice);
    }
    // Structure requests wait in the deferred worker for as long as the test needs.
    void holdDeferred()
    {
        CMSDelayGetStruct::Instance().SetDelayDrawer([] { return 3600000; });
    }
    bool deferredPending() { return CMSDelayGetStruct::Instance().HasPending(); }
    Json::Value lastRequest(int type, int subtype)
    {
        const std::vector<Json::Value> sent = server.requestsOf(type, subtype);
        return sent.empty() ? Json::Value() : sent.back();
    }

    FakeCmsServer server;
    OrganizationMngr* mngr = nullptr;
};

} // namespace orgtest
