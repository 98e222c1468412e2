/*
 * Checks the fake management server from outside by posting to it with libcurl. request builds a
 * body for a type and subtype, post sends it and returns the curl code, HTTP status and reply
 * text, and the tests compare these with what the server was told to answer and with what it
 * recorded. Each test has a server of its own, so its request counts start at zero.
 */
#include "testing/cms/FakeCmsServer.h"
#include "testing/net/TestCa.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace fake_cms_server_test {
namespace {

struct Posted {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// libcurl calls this for each piece of the body and takes a return value other than size * n as a
// failed write, which ends the transfer.
size_t collect(char* data, size_t size, size_t n, void* out)
{
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// caFile names the authority to trust for https, and expect asks for the Expect: 100-continue
// exchange. Failures come back in the result instead of failing the test, so that tests can look
// for timeouts and broken transfers.
Posted post(const std::string& url, const std::string& body, long timeoutMs = 5000, bool expect = false,
            const std::string& caFile = std::string())
{
    Posted result;
    CURL* curl = curl_easy_init();
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_slist* headers = expect ? curl_slist_append(nullptr, "Expect: 100-continue") : nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl keeps the pointer and does not copy the text, so body must live until the transfer
    // ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // Freed after the transfer, as libcurl does not copy the list either; a null list is accepted.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

// extra is the inside of the rawdata object, without its braces: "mobile":"138" gives
// "rawdata":{"mobile":"138"}.
std::string request(int type, int subtype, const std::string& extra = "")
{
    return "{\"pv\":\"1.0.0\",\"type\":" + std::to_string(type) + ",\"subtype\":" + std::to_string(subtype) +
           ",\"rawdata\":{" + extra + "}}";
}

TEST(FakeCmsServerTest, unscriptedPairGetsSuccessEnvelope)
{
    ovtest::FakeCmsServer server;
    const Posted p = post(server.url(), request(11000, 101));
    EXPECT_EQ(p.code, CURLE_OK);
    EXPECT_EQ(p.body, R"({"rawdata":{"result":{"code":0,"msg":""}}})");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0]["type"].asInt(), 11000);
}

TEST(FakeCmsServerTest, dispatchesOnTypeAndSubtypeAndRepeatsLastReply)
{
    ovtest::FakeCmsServer server;
    server.script(
        11000, 101,
        {ovtest::FakeCmsServer::Json(R"({"exists":1})"), ovtest::FakeCmsServer::Refusal(-21001, "no user")});
    server.script(14000, 1, ovtest::FakeCmsServer::Html());
    EXPECT_EQ(post(server.url(), request(11000, 101)).body, R"({"rawdata":{"exists":1}})");
    Json::Value refusal;
    ASSERT_TRUE(Json::Reader().parse(post(server.url(), request(11000, 101)).body, refusal));
    EXPECT_EQ(refusal["rawdata"]["result"]["code"].asInt(), -21001);
    // The third post finds the script at its last reply, so the same refusal comes again.
    ASSERT_TRUE(Json::Reader().parse(post(server.url(), request(11000, 101)).body, refusal));
    EXPECT_EQ(refusal["rawdata"]["result"]["msg"].asString(), "no user");
    const Posted html = post(server.url(), request(14000, 1));
    EXPECT_EQ(html.status, 502);
    // A search from position 0 backwards can match at the start alone, so 0 means that the body
    // begins with the tag.
    EXPECT_EQ(html.body.rfind("<html>", 0), 0u);
    EXPECT_EQ(server.requestsOf(11000, 101).size(), 3u);
    EXPECT_EQ(server.requestsOf(14000, 1).size(), 1u);
}

TEST(FakeCmsServerTest, stallRunsIntoTheClientsTimeout)
{
    ovtest::FakeCmsServer server;
    server.script(13000, 101, ovtest::FakeCmsServer::Stall());
    // The client gives up after 200 ms; the request is recorded even though no reply comes.
    EXPECT_EQ(post(server.url(), request(13000, 101), 200).code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(FakeCmsServerTest, closeEarlyBreaksTheTransfer)
{
    ovtest::FakeCmsServer server;
    server.script(12000, 101, ovtest::FakeCmsServer::CloseEarly());
    // The exact error is left open; what counts is that the cut reply is not taken for a success.
    EXPECT_NE(post(server.url(), request(12000, 101)).code, CURLE_OK);
}

TEST(FakeCmsServerTest, answersExpectContinueAndRecordsWholeBody)
{
    ovtest::FakeCmsServer server;
    const std::string padding(4000, 'x');
    const Posted p = post(server.url(), request(13000, 101, "\"pad\":\"" + padding + "\""), 5000, true);
    EXPECT_EQ(p.code, CURLE_OK);
    ASSERT_EQ(server.rawRequests().size(), 1u);
    EXPECT_TRUE(server.rawRequests()[0].hasHeader("Expect"));
    // Comparing the whole padding shows that the server read the body to its end.
    EXPECT_EQ(server.requests()[0]["rawdata"]["pad"].asString(), padding);
}

TEST(FakeCmsServerTest, bodyThatIsNotJsonIsRecordedAsNull)
{
    ovtest::FakeCmsServer server;
    // The post still succeeds: the pair becomes 0, 0, which has no script and gets the plain
    // success reply.
    EXPECT_EQ(post(server.url(), "a=b").code, CURLE_OK);
    ASSERT_TRUE(server.waitForRequests(1, 1000));
    EXPECT_TRUE(server.requests()[0].isNull());
}

TEST(FakeCmsServerTest, respondersAnswerTheirPairFirstAndTheOthersResponderTheUnscriptedRest)
{
    ovtest::TestCa ca;
    ovtest::FakeCmsServer server(ovtest::FakeHttpServer::Tls{ca.server().certPath, ca.server().keyPath});
    int counted = 0;
    // Loses to the responder set for the same pair below, so this reply is not seen.
    server.script(11000, 101, ovtest::FakeCmsServer::Json(R"({"exists":0})"));
    server.script(11000, 102, ovtest::FakeCmsServer::Json(R"({"scripted":1})"));
    server.respond(11000, 101, [&](const Json::Value& body) {
        return ovtest::FakeCmsServer::Json("{\"count\":" + std::to_string(++counted) + ",\"mobile\":\"" +
                                           body["rawdata"]["mobile"].asString() + "\"}");
    });
    server.respondToOthers([](const Json::Value&) { return ovtest::FakeCmsServer::Refusal(-4, "unknown"); });
    EXPECT_EQ(server.url().rfind("https://127.0.0.1:", 0), 0u);
    const std::string caFile = ca.caCertPath();
    EXPECT_EQ(post(server.url(), request(11000, 101, R"("mobile":"138")"), 5000, false, caFile).body,
              R"({"rawdata":{"count":1,"mobile":"138"}})");
    EXPECT_EQ(post(server.url(), request(11000, 102), 5000, false, caFile).body,
              R"({"rawdata":{"scripted":1}})");
    Json::Value refusal;
    ASSERT_TRUE(
        Json::Reader().parse(post(server.url(), request(12000, 101), 5000, false, caFile).body, refusal));
    EXPECT_EQ(refusal["rawdata"]["result"]["code"].asInt(), -4);
    // The responder ran for its own pair alone, not for the other two posts.
    EXPECT_EQ(counted, 1);
}

} // namespace
} // namespace fake_cms_server_test
