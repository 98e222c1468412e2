/*
 * Drives CMSClient against a local fake server and checks what a request object, its handler and
 * the log hold afterwards. Replies are scripted by the request's type and subtype before the
 * request is sent. The outcome is read from transport_code: 0 for a parsed reply, a positive
 * libcurl code for a failed transfer, -1 when Parse returns false and -2 when it throws. Requests
 * without a handler, or marked synchronous, finish before Request returns; the others are handed
 * to a pool thread, or held back when a structure request is deferred.
 */
#include "core/cms/CMSClient.h"
#include "core/cms/CMSCheckMobileData.h"
#include "core/cms/CMSDelayGetStruct.h"
#include "core/cms/CMSGetStructGroupsData.h"
#include "core/cms/CMSLoginData.h"
#include "core/cms/CMSResetPasswdData.h"
#include "core/client/tests/LogCapture.h"
#include "core/cms/tests/RecordingHandler.h"

#include "testing/cms/FakeCmsServer.h"

#include <gtest/gtest.h>

namespace cms_client_test {
namespace {

using ovtest::FakeCmsServer;

namespace {

// Points the shared client at a new fake server for each test. The server is a member, so it is
// running before SetUp asks for its URL and is destroyed only after TearDown has destroyed the
// client.
class CMSClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CMSClient::Instance()->Init(server.url().c_str()));
        // A fixed long delay keeps a deferred structure request from leaving while a test is still
        // looking at it.
        CMSDelayGetStruct::Instance().SetDelayDrawer([] { return 60000; });
    }
    void TearDown() override
    {
        // The drawer was set on a shared instance, so it is taken off again before the next test.
        CMSDelayGetStruct::Instance().SetDelayDrawer(nullptr);
        CMSClient::Destroy();
    }
    // Runs a request inline and returns the log lines it left.
    std::string runLogged(CMSData& request, int timeoutMs = 5000)
    {
        // The capture must begin before the request, since the lines are written while Request
        // runs. With no handler the call is inline, so the log is complete when it returns.
        cmstest::LogCapture log;
        CMSClient::Instance()->Request(nullptr, &request, true, timeoutMs, false);
        return log.take();
    }

    FakeCmsServer server;
};

} // namespace

TEST_F(CMSClientTest, initStoresUrlAndRefusesNull)
{
    EXPECT_EQ(CMSClient::Instance()->GetUrl(), server.url());
    // A refused null leaves the earlier URL in place.
    EXPECT_FALSE(CMSClient::Instance()->Init(nullptr));
    EXPECT_EQ(CMSClient::Instance()->GetUrl(), server.url());
}

TEST_F(CMSClientTest, nullRequestDoesNothing)
{
    cmstest::RecordingHandler handler;
    // Both the asynchronous and the synchronous, deferred path must drop a null request before
    // reaching the server or the handler.
    CMSClient::Instance()->Request(&handler, nullptr, false, 9000, false);
    CMSClient::Instance()->Request(&handler, nullptr, true, 9000, true);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(handler.count(), 0u);
}

TEST_F(CMSClientTest, synchronousRequestIsCompleteOnReturnWithoutHandlerCall)
{
    server.script(11000, 101, FakeCmsServer::Json(R"({"exists":1})"));
    cmstest::RecordingHandler handler;
    CMSCheckMobileData request;
    request.mobile = "13800000000";
    // The lambda ends the capture right after the request, so that only this exchange is in the
    // log. A successful exchange leaves no "CMS " line.
    const std::string log = [&] {
        cmstest::LogCapture capture;
        CMSClient::Instance()->Request(&handler, &request, true, 9000, false);
        return capture.take();
    }();
    EXPECT_EQ(request.transport_code, 0);
    EXPECT_EQ(request.exists, 1);
    EXPECT_EQ(handler.count(), 0u);
    EXPECT_EQ(log.find("CMS "), std::string::npos) << log;
    ASSERT_EQ(server.requests().size(), 1u);
    Json::Value sent;
    // Both sides are compared as parsed JSON, so layout does not matter. ToJson runs again after
    // the reply, so parsing a reply must not change what the request would send.
    ASSERT_TRUE(Json::Reader().parse(request.ToJson(), sent));
    EXPECT_EQ(server.requests()[0], sent);
    const ovtest::RecordedRequest raw = server.rawRequests()[0];
    EXPECT_EQ(raw.method, "POST");
    EXPECT_EQ(raw.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(CMSClientTest, requestWithoutHandlerRunsInlineEvenWhenAsynchronous)
{
    server.script(11000, 101, FakeCmsServer::Json(R"({"exists":0})"));
    CMSCheckMobileData request;
    // Starts from a value the reply does not hold, so the 0 below can only come from the parsed
    // reply.
    request.exists = 5;
    CMSClient::Instance()->Request(nullptr, &request, false, 9000, false);
    EXPECT_EQ(request.exists, 0);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CMSClientTest, asynchronousRequestReachesHandlerOnPoolThread)
{
    server.script(11000, 101, FakeCmsServer::Refusal(-21001, "not a user"));
    cmstest::RecordingHandler handler;
    // Allocated with new because the request outlives the call; the recording handler then holds
    // it in a smart pointer, which keeps the raw pointer valid for the checks below.
    auto* request = new CMSCheckMobileData();
    CMSClient::Instance()->Request(&handler, request, false, 9000, false);
    // The fields are filled on another thread, so nothing may be read before the handler has been
    // called.
    ASSERT_TRUE(handler.waitFor(1));
    EXPECT_EQ(handler.requests[0].get(), request);
    EXPECT_NE(handler.threads[0], std::this_thread::get_id());
    EXPECT_EQ(request->transport_code, 0);
    EXPECT_EQ(request->result_code, -21001);
    EXPECT_EQ(request->result_msg, "not a user");
}

TEST_F(CMSClientTest, unreachableServerGivesCurlCodeAndLogsIt)
{
    server.stop();
    CMSCheckMobileData request;
    const std::string log = runLogged(request);
    // 7 is libcurl's code for a failed connection. No reply came, so the result fields keep their
    // defaults.
    EXPECT_EQ(request.transport_code, 7);
    EXPECT_EQ(request.result_code, 0);
    EXPECT_EQ(request.result_msg, "");
    EXPECT_NE(log.find("ERROR CMS Request libcurl error: 7"), std::string::npos) << log;
    EXPECT_NE(log.find("CMS Request Json:\n"), std::string::npos);
}

TEST_F(CMSClientTest, htmlReplyIsRejectedAndExchangeLogged)
{
    server.script(11000, 101, FakeCmsServer::Html());
    CMSCheckMobileData request;
    const std::string log = runLogged(request);
    EXPECT_EQ(request.transport_code, -1);
    // The failure line comes first and the dump of both texts follows it; the order is checked by
    // position in the log.
    const size_t failed = log.find("ERROR CMS Response string parse failed.");
    const size_t exchange = log.find("CMS Request Json:\n");
    ASSERT_NE(failed, std::string::npos) << log;
    ASSERT_NE(exchange, std::string::npos);
    EXPECT_LT(failed, exchange);
    EXPECT_NE(log.find("CMS Response Json:\n<html>"), std::string::npos) << log;
}

TEST_F(CMSClientTest, refusalIsParsedButExchangeStillLogged)
{
    server.script(11000, 101, FakeCmsServer::Refusal(-4, "bad parameter"));
    CMSCheckMobileData request;
    const std::string log = runLogged(request);
    // A refusal is a well-formed reply: the transport counts as successful and the server's code
    // goes to result_code. The exchange is logged all the same.
    EXPECT_EQ(request.transport_code, 0);
    EXPECT_EQ(request.result_code, -4);
    EXPECT_EQ(log.find("parse failed"), std::string::npos);
    EXPECT_NE(log.find("CMS Response Json:\n"), std::string::npos);
    EXPECT_NE(log.find("bad parameter"), std::string::npos);
}

TEST_F(CMSClientTest, parserExceptionBecomesMinusTwo)
{
    // The text ends up where the "rawdata" object belongs, which makes the JSON library throw; the
    // client must catch that and report -2.
    server.script(11000, 101, FakeCmsServer::Json(R"("rawdata is a text")"));
    CMSCheckMobileData request;
    const std::string log = runLogged(request);
    EXPECT_EQ(request.transport_code, -2);
    EXPECT_NE(log.find("ERROR CMS Response string parse exception unhandle."), std::string::npos) << log;
    EXPECT_NE(log.find("CMS Request Json:\n"), std::string::npos);
}

TEST_F(CMSClientTest, stallPastTimeoutGivesCurlTimeout)
{
    server.script(11000, 101, FakeCmsServer::Stall());
    CMSCheckMobileData request;
    // The server never answers in time, so the 300 ms limit ends the transfer with libcurl's
    // timeout code, 28.
    runLogged(request, 300);
    EXPECT_EQ(request.transport_code, 28);
}

TEST_F(CMSClientTest, connectionClosedMidReplyGivesCurlCode)
{
    server.script(11000, 101, FakeCmsServer::CloseEarly());
    CMSCheckMobileData request;
    runLogged(request);
    // Only the sign is checked: libcurl codes are positive, the client's own parse codes negative.
    EXPECT_GT(request.transport_code, 0);
}

TEST_F(CMSClientTest, loggedExchangeMasksSecretsAndPassports)
{
    // The passport has no "expires", so parsing fails and the whole exchange is logged, token
    // included, which is what the masking has to cover.
    server.script(11000, 201, FakeCmsServer::Json(R"({"passport":{"uid":1,"token":"SECRETTOKEN"}})"));
    server.script(11000, 202, FakeCmsServer::Refusal(-5, "passport invalid"));
    CMSLoginData login;
    login.mobile = "13800000000";
    login.passwd = "PASSWORDDIGEST";
    const std::string loginLog = runLogged(login);
    EXPECT_EQ(login.transport_code, -1);
    CMSLoginData byCode;
    byCode.validcode = "778899";
    const std::string codeLog = runLogged(byCode);
    CMSResetPasswdData reset;
    reset.passport.uid = 1;
    reset.passport.token = "PASSPORTTOKEN";
    reset.passwd = "NEWDIGEST";
    const std::string resetLog = runLogged(reset);
    EXPECT_EQ(reset.result_code, -5);
    const std::string all = loginLog + codeLog + resetLog;
    EXPECT_NE(all.find("CMS Request Json:"), std::string::npos);
    // The mobile number stays readable; this also proves that the request text was logged and the
    // search below is not run on a log without it.
    EXPECT_NE(all.find("13800000000"), std::string::npos);
    for (const char* secret : {"PASSWORDDIGEST", "SECRETTOKEN", "778899", "PASSPORTTOKEN", "NEWDIGEST"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << "\n" << all;
}

TEST_F(CMSClientTest, largeRequestBodyArrivesWhole)
{
    CMSGetStructGroupsData request;
    for (uint32_t g = 1; g <= 200; ++g)
        request.orgs[g] = g;
    CMSClient::Instance()->Request(nullptr, &request, true, 9000, false);
    EXPECT_EQ(request.transport_code, -1); // the default reply has no "orgs"
    ASSERT_EQ(server.requests().size(), 1u);
    // The count is taken from what the server received, so a body cut short on the way would fail
    // here.
    EXPECT_EQ(server.requests()[0]["rawdata"]["orgs"].size(), 200u);
}

TEST_F(CMSClientTest, deferFlagOnOtherRequestsGoesThroughPoolAtOnce)
{
    cmstest::RecordingHandler handler;
    // The last argument asks for a delay, but only structure requests are held back; this one goes
    // out at once and leaves nothing pending.
    CMSClient::Instance()->Request(&handler, new CMSCheckMobileData(), false, 9000, true);
    ASSERT_TRUE(handler.waitFor(1));
    EXPECT_FALSE(CMSDelayGetStruct::Instance().HasPending());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CMSClientTest, deferredStructureRequestWaitsForItsDelay)
{
    cmstest::RecordingHandler handler;
    CMSClient::Instance()->Request(&handler, new CMSGetStructGroupsData(), false, 9000, true);
    // With the fixture's long delay the request is still queued here, so neither the server nor
    // the handler has seen it.
    EXPECT_TRUE(CMSDelayGetStruct::Instance().HasPending());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(handler.count(), 0u);
}

namespace {

// One unusable reply body and the transport_code it must lead to. The name becomes part of the
// test name, so it must be unique and hold only letters, digits and underscores.
struct MalformedCase {
    const char* name;
    const char* body;
    int transport;
};

class CMSClientMalformedTest : public CMSClientTest, public ::testing::WithParamInterface<MalformedCase> {};

} // namespace

TEST_P(CMSClientMalformedTest, unusableReplyGivesTransportCode)
{
    // The body is set directly so that it reaches the client exactly as written, without the
    // envelope that the scripted JSON replies get.
    ovtest::HttpReply reply;
    reply.body = GetParam().body;
    server.script(11000, 101, reply);
    CMSCheckMobileData request;
    const std::string log = runLogged(request);
    EXPECT_EQ(request.transport_code, GetParam().transport);
    EXPECT_NE(log.find("CMS Response Json:\n"), std::string::npos);
}

// -1 marks replies that Parse turns down, such as a missing "rawdata" or key; -2 marks those where
// a value of the wrong kind makes the JSON library throw, such as "yes" for a number.
INSTANTIATE_TEST_SUITE_P(
    Replies, CMSClientMalformedTest,
    ::testing::Values(MalformedCase{"emptyBody", "", -1}, MalformedCase{"notJson", "Service Unavailable", -1},
                      MalformedCase{"noRawdata", R"({"result":{"code":0},"exists":1})", -1},
                      MalformedCase{"missingKey", R"({"rawdata":{}})", -1},
                      MalformedCase{"arrayRoot", R"([{"rawdata":{"exists":1}}])", -1},
                      MalformedCase{"textWhereNumber", R"({"rawdata":{"exists":"yes"}})", -2},
                      MalformedCase{"rawdataNumber", R"({"rawdata":5})", -2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace cms_client_test
