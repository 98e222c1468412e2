/*
 * Drives CMSDelayGetStruct through CMSClient against a fake CMS server, checking when held-back
 * structure requests are merged, replaced, dropped or sent. Each test fixes the delay with
 * SetDelayDrawer before its first defer, waits on the RecordingHandler for answers, then compares
 * the bodies the server recorded. The global g_deleted tells whether a request object was
 * destroyed or is still held by the handler.
 */
#include "core/cms/CMSDelayGetStruct.h"
#include "core/cms/CMSGetStructGroupsData.h"
#include "core/cms/tests/RecordingHandler.h"

#include "testing/cms/FakeCmsServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace cms_delay_get_struct_test {
namespace {

using ovtest::FakeCmsServer;

namespace {

std::atomic<int> g_deleted{0};

class TrackedStruct : public CMSGetStructGroupsData {
public:
    TrackedStruct(uint32_t uid, std::map<uint32_t, uint64_t> versions)
    {
        passport.uid = uid;
        orgs = std::move(versions);
    }
    ~TrackedStruct() override { ++g_deleted; }
};

class CMSDelayGetStructTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Requests kept by the previous test's handler are destroyed with that fixture, after its
        // TearDown, and still raise the counter, so it must be zeroed here.
        g_deleted = 0;
        server.script(13000, 101, FakeCmsServer::Json(R"({"orgs":[]})"));
        ASSERT_TRUE(CMSClient::Instance()->Init(server.url().c_str()));
    }
    void TearDown() override
    {
        // The instance is shared by all tests, so the drawer of one test must not stay behind for
        // the next.
        CMSDelayGetStruct::Instance().SetDelayDrawer(nullptr);
        CMSClient::Destroy();
    }
    void defer(uint32_t uid, std::map<uint32_t, uint64_t> versions)
    {
        // The fixture never deletes this object: it ends up either in handler.requests or counted
        // in g_deleted.
        CMSClient::Instance()->Request(&handler, new TrackedStruct(uid, std::move(versions)), false, 9000,
                                       true);
    }
    std::vector<uint32_t> sentGroups(size_t index)
    {
        std::vector<uint32_t> ids;
        const Json::Value body = server.requests().at(index);
        for (const Json::Value& org : body["rawdata"]["orgs"])
            ids.push_back(org["grpid"].asUInt());
        return ids;
    }

    FakeCmsServer server;
    cmstest::RecordingHandler handler;
};

} // namespace

TEST_F(CMSDelayGetStructTest, twoNoticesOfOneUserBecomeOneRequestWithBothOrganisations)
{
    CMSDelayGetStruct::Instance().SetDelayDrawer([] { return 200; });
    defer(7, {{1, 10}, {2, 20}});
    defer(7, {{2, 25}, {3, 30}});
    ASSERT_TRUE(handler.waitFor(1));
    EXPECT_EQ(g_deleted, 1);
    auto* sent = dynamic_cast<CMSGetStructGroupsData*>(handler.requests[0].get());
    ASSERT_NE(sent, nullptr);
    // Group 2 is asked for with version 20 and then 25, and goes out once with 25; groups 1 and 3
    // occur in one request each and keep their versions.
    EXPECT_EQ(sent->orgs, (std::map<uint32_t, uint64_t>{{1, 10}, {2, 25}, {3, 30}}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(sentGroups(0), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_FALSE(CMSDelayGetStruct::Instance().HasPending());
}

TEST_F(CMSDelayGetStructTest, requestOfAnotherUserReplacesWithoutMerging)
{
    CMSDelayGetStruct::Instance().SetDelayDrawer([] { return 200; });
    defer(7, {{1, 10}});
    defer(8, {{2, 20}});
    ASSERT_TRUE(handler.waitFor(1));
    EXPECT_EQ(sentGroups(0), std::vector<uint32_t>{2});
    EXPECT_EQ(g_deleted, 1);
}

TEST_F(CMSDelayGetStructTest, stoppingWithPendingRequestDeletesItUnsent)
{
    CMSDelayGetStruct::Instance().SetDelayDrawer([] { return 3600000; });
    defer(7, {{1, 10}});
    ASSERT_TRUE(CMSDelayGetStruct::Instance().HasPending());
    CMSDelayGetStruct::Instance().Stop();
    EXPECT_FALSE(CMSDelayGetStruct::Instance().HasPending());
    // Stop itself has to free the pending object, since no answer will hand it to the handler.
    EXPECT_EQ(g_deleted, 1);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(handler.count(), 0u);
}

TEST_F(CMSDelayGetStructTest, laterRequestGoesOutAtTheEndOfANewCycle)
{
    // Being static, the counter needs no capture and outlives the test body, should the drawer
    // still be called later; it is reset because it keeps its value between runs.
    static std::atomic<int> draws{0};
    draws = 0;
    CMSDelayGetStruct::Instance().SetDelayDrawer([] {
        ++draws;
        return 100;
    });
    defer(7, {{1, 10}});
    ASSERT_TRUE(handler.waitFor(1));
    EXPECT_EQ(sentGroups(0), std::vector<uint32_t>{1});
    // The first request has already been answered, so there is nothing left to merge with and
    // group 5 travels alone.
    defer(7, {{5, 50}});
    ASSERT_TRUE(handler.waitFor(2));
    EXPECT_EQ(sentGroups(1), std::vector<uint32_t>{5});
    EXPECT_GE(draws, 2);
    EXPECT_EQ(g_deleted, 0);
}

} // namespace
} // namespace cms_delay_get_struct_test
