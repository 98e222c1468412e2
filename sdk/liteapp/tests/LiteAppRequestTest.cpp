/*
 * Checks the requests RequestExecutor sends and how it turns replies and failures into a
 * RequestResult, using a fake server on the local machine. A test scripts a reply for an action,
 * initialises the module with the server's port, and sends through the shared executor. It then
 * compares the result with what the server recorded. The settings stay in place between requests,
 * so the order of init and request matters throughout.
 */
#include "LiteAppFixture.h"

#include "networking/tls_settings/tls_settings.h"
#include "sdk/liteapp/request_executor.h"
#include "testing/net/FakeLiteAppServer.h"
#include "testing/net/TestCa.h"

#include <regex>

namespace lite_app_request_test {
namespace {

using ov::liteapp::RequestExecutor;
using ov::liteapp::RequestResult;
using ovtest::FakeLiteAppServer;

namespace {

const char kToken[] = "T0KEN-XYZ";

std::vector<std::string> memberNames(const Json::Value& value)
{
    // getMemberNames fails on an array or a scalar, so those give an empty list here and the
    // comparison reports the mismatch.
    return value.isObject() ? value.getMemberNames() : std::vector<std::string>();
}

} // namespace

class LiteAppRequestTest : public latest::LiteAppFixture {
protected:
    RequestResult request(FakeLiteAppServer& target, const std::string& action, const Json::Value& data,
                          bool tls = false)
    {
        // Initialises the module on each call, which points the shared executor at this target, so
        // successive calls can go to different servers or switch TLS.
        initModule("127.0.0.1", target.port(), 7, kToken, tls);
        return RequestExecutor::instance()->request(action, data);
    }
};

TEST_F(LiteAppRequestTest, envelopeHoldsActionPassportRawdataAndAFreshRequestId)
{
    FakeLiteAppServer server;
    server.setReply("get_user_apps", R"({"result":{"code":0,"msg":"ok"},"rawdata":{"n":1}})");
    Json::Value data(Json::objectValue);
    data["cli_apps"] = Json::Value(Json::arrayValue);
    const RequestResult first = request(server, "get_user_apps", data);
    // Sent without another init, so it reuses the settings of the first request. With the same
    // action and data, reqid is what has to differ.
    const RequestResult second = RequestExecutor::instance()->request("get_user_apps", data);
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.message, "ok");
    EXPECT_EQ(first.data["n"].asInt(), 1);
    EXPECT_EQ(second.code, 0);

    const std::vector<FakeLiteAppServer::Request> received = server.requests();
    ASSERT_EQ(received.size(), 2u);
    for (const FakeLiteAppServer::Request& r : received) {
        EXPECT_EQ(r.http.method, "POST");
        EXPECT_EQ(r.http.target, "/");
        EXPECT_EQ(r.http.header("Content-Type"), "application/json");
        EXPECT_EQ(memberNames(r.envelope),
                  (std::vector<std::string>{"action", "passport", "rawdata", "reqid"}));
        EXPECT_EQ(memberNames(r.envelope["passport"]), (std::vector<std::string>{"token", "uid"}));
        EXPECT_EQ(r.envelope["action"].asString(), "get_user_apps");
        EXPECT_TRUE(r.envelope["passport"]["uid"].isInt());
        EXPECT_EQ(r.envelope["passport"]["uid"].asInt(), 7);
        EXPECT_EQ(r.envelope["passport"]["token"].asString(), kToken);
        EXPECT_EQ(r.envelope["rawdata"], data);
        // regex_match covers the whole string, so exactly 32 digits or upper-case letters A to F
        // pass.
        EXPECT_TRUE(std::regex_match(r.envelope["reqid"].asString(), std::regex("[0-9A-F]{32}")));
    }
    EXPECT_NE(received[0].envelope["reqid"], received[1].envelope["reqid"]);

    // The log shows the envelope, never the token.
    const std::vector<std::string> lines = logLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"connect 127.0.0.1:", " ,json "}));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    }
}

struct InvalidSettings {
    const char* name;
    const char* host;
    int port;
    int uid;
    const char* token;
};

class LiteAppInvalidSettingsTest : public latest::LiteAppFixture,
                                   public ::testing::WithParamInterface<InvalidSettings> {};

TEST_P(LiteAppInvalidSettingsTest, requestFailsWithoutTouchingTheNetwork)
{
    FakeLiteAppServer server;
    const InvalidSettings& s = GetParam();
    // A port of -1 stands for the live server's port, which is known only at run time. Each case
    // thus spoils one setting and leaves the others usable; zeroPort passes its 0 through.
    const int port = s.port < 0 ? server.port() : s.port;
    module->init(root().c_str(), &handler, s.host, port, s.uid, s.token, false);
    const RequestResult result = RequestExecutor::instance()->request("get_user_apps", Json::Value());
    EXPECT_EQ(result.code, 16001);
    EXPECT_EQ(result.message, "lite-app server params init error");
    EXPECT_TRUE(result.data.isNull());
    // The request is answered before it returns: one sent would be recorded.
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, LiteAppInvalidSettingsTest,
                         ::testing::Values(InvalidSettings{"emptyHost", "", -1, 7, "t"},
                                           InvalidSettings{"zeroPort", "127.0.0.1", 0, 7, "t"},
                                           InvalidSettings{"zeroUid", "127.0.0.1", -1, 0, "t"},
                                           InvalidSettings{"emptyToken", "127.0.0.1", -1, 7, ""}),
                         [](const ::testing::TestParamInfo<InvalidSettings>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LiteAppRequestTest, beforeAnyInitNothingIsSent)
{
    // The executor is a shared instance, so this expects no settings left over from an earlier
    // test in the same process.
    const RequestResult result = RequestExecutor::instance()->request("log_payload", Json::Value());
    EXPECT_EQ(result.code, 16001);
}

struct ReplyCase {
    const char* name;
    int status;
    const char* body;
    int code;
    const char* message;
    const char* data; // compact JSON of "rawdata", "null" when absent
};

class LiteAppReplyTest : public LiteAppRequestTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(LiteAppReplyTest, replyIsReadAsTheServerWroteIt)
{
    FakeLiteAppServer server;
    const ReplyCase& c = GetParam();
    ovtest::HttpReply reply = ovtest::HttpReply::make(c.status, c.body);
    server.setReply("log_payload", reply);
    const RequestResult result = request(server, "log_payload", Json::Value());
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.message, c.message);
    Json::StreamWriterBuilder writer;
    // Empty indentation makes the writer leave out whitespace, to match the compact strings in the
    // table.
    writer["indentation"] = "";
    EXPECT_EQ(Json::writeString(writer, result.data), c.data);
}

// In a reply that parses, a missing code or one sent as text counts as 0, so "12" gives 0. A
// missing msg reads as "0" and the number 3 as "3". A body that is not JSON makes the HTTP status
// the code, so HTML with status 200 gives 200, which is not the 0 of success.
INSTANTIATE_TEST_SUITE_P(
    Replies, LiteAppReplyTest,
    ::testing::Values(
        ReplyCase{"ok", 200, R"({"result":{"code":0,"msg":"ok"},"rawdata":[1]})", 0, "ok", "[1]"},
        ReplyCase{"serverCode", 200, R"({"result":{"code":5,"msg":"later"}})", 5, "later", "null"},
        ReplyCase{"onlyCode", 200, R"({"result":{"code":0}})", 0, "0", "null"},
        ReplyCase{"onlyRawdata", 200, R"({"rawdata":{"a":true}})", 0, "0", R"({"a":true})"},
        ReplyCase{"codeAsText", 200, R"({"result":{"code":"12","msg":3}})", 0, "3", "null"},
        ReplyCase{"resultNoObject", 200, R"({"result":7})", 0, "0", "null"},
        ReplyCase{"msgObject", 200, R"({"result":{"code":1,"msg":{}}})", 1, "", "null"},
        ReplyCase{"notJson", 200, "<html>hello</html>", 200, "unknown error", "null"},
        ReplyCase{"notFoundHtml", 404, "<html><body>404</body></html>", 404, "unknown error", "null"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// Pins down the fake itself: an action without a scripted reply gets 404, so a misspelt action in
// another test cannot pass for a success.
TEST_F(LiteAppRequestTest, unscriptedActionOfTheFakeServerIs404)
{
    FakeLiteAppServer server;
    const RequestResult result = request(server, "no_such_action", Json::Value());
    EXPECT_EQ(result.code, 404);
    EXPECT_EQ(result.message, "unknown error");
}

TEST_F(LiteAppRequestTest, refusedConnectionGivesTheConnectionError)
{
    int port = 0;
    {
        // The inner scope destroys the server before the request, leaving a port that was just in
        // use and has no listener. The test relies on no other process taking it meanwhile.
        FakeLiteAppServer gone;
        port = gone.port();
    }
    initModule("127.0.0.1", port, 7, kToken);
    const RequestResult result = RequestExecutor::instance()->request("log_payload", Json::Value());
    EXPECT_NE(result.code, 0);
    EXPECT_FALSE(result.message.empty());
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"do request connect(127.0.0.1:", "faild, code"}));
}

TEST_F(LiteAppRequestTest, tlsFlagGivesVerifiedTls)
{
    ovtest::TestCa ca;
    FakeLiteAppServer trusted(ca.server());
    trusted.setReply("log_payload", R"({"result":{"code":0,"msg":"ok"}})");
    // Comes from the same CA as the other certificate, so the host name is what must make it fail.
    // If the connection were accepted, the scripted reply would give code 0.
    FakeLiteAppServer wrongHost(ca.issue(ovtest::TestCa::Kind::WrongHost));
    wrongHost.setReply("log_payload", R"({"result":{"code":0,"msg":"ok"}})");
    // Has to come before the TLS requests, because the certificates are issued by a CA made for
    // this test.
    kqwf::set_tls_verify_settings({true, ca.caCertPath()});

    EXPECT_EQ(request(trusted, "log_payload", Json::Value(), true).code, 0);
    ASSERT_EQ(trusted.requests().size(), 1u);
    EXPECT_EQ(trusted.requests()[0].envelope["action"].asString(), "log_payload");

    // A certificate for another host is refused: nothing reaches that server.
    EXPECT_NE(request(wrongHost, "log_payload", Json::Value(), true).code, 0);
    EXPECT_TRUE(wrongHost.requests().empty());
    // Plain TCP to a TLS server gets no reply it can read.
    EXPECT_NE(request(trusted, "log_payload", Json::Value(), false).code, 0);
    // The one request is still that of the first call, so the plain attempt was not recorded.
    EXPECT_EQ(trusted.requests().size(), 1u);
    // The setting is not tied to an object of this test, so the defaults are put back for tests
    // that run later in the process.
    kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings());
}

} // namespace
} // namespace lite_app_request_test
