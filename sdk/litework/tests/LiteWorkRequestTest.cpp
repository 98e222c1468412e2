/*
 * Checks how requests and responses turn into and out of the JSON envelope, how server result
 * codes become local errors, and who holds a request while it is executed or refused. Probe
 * actions stand in for real ones, so most checks read the objects directly. The tests share the
 * one module instance of the process, so those that change its passport, server, proxy or user
 * name put neutral values back before they end.
 */
#include "ProbeAction.h"

#include "base/shared/shared_ptr.h"
#include "sdk/litework/lw_executor_table.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/module_settings.h"
#include "sdk/litework/module_state.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

namespace lite_work_request_test {
namespace {

using namespace probe;
using ov::litework::ModuleImpl;
using ov::parse_json;

namespace {

Json::Value parse(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(parse_json(text.data(), text.data() + text.size(), value)) << text;
    return value;
}

// An empty indentation removes line breaks and spaces, and object keys come out sorted, so the
// result can be compared as an exact string.
std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// The match must cover the whole string: lower case digits, hyphens or a 33rd character make it
// fail.
bool isRequestId(const std::string& id)
{
    return std::regex_match(id, std::regex("[0-9A-F]{32}"));
}

} // namespace

TEST(LiteWorkRequestTest, newRequestHasAFreshIdAndNothingElse)
{
    kqwf::SharedPtr<CLWRequestProbe> first(new CLWRequestProbe("work.pull"));
    kqwf::SharedPtr<CLWRequestProbe> second(new CLWRequestProbe("work.pull"));
    EXPECT_TRUE(isRequestId(first->reqid())) << first->reqid();
    EXPECT_STRNE(first->reqid(), second->reqid());
    EXPECT_EQ(first->user_value(), 0);
    EXPECT_EQ(first->user_flag(), 0);
    EXPECT_EQ(first->executor(), nullptr);
    EXPECT_EQ(first->use_count(), 1) << "made with count 0, one holder";

    // The action is compared whole: a shorter prefix and a trailing space both fail, and null is
    // answered with false.
    EXPECT_TRUE(first->is_action("work.pull"));
    EXPECT_FALSE(first->is_action("work.pul"));
    EXPECT_FALSE(first->is_action("work.pull "));
    EXPECT_FALSE(first->is_action(nullptr));

    first->set_user_value(-3);
    first->set_user_flag(9);
    first->set_reqid("LOCAL-1");
    EXPECT_EQ(first->user_value(), -3);
    EXPECT_EQ(first->user_flag(), 9);
    EXPECT_STREQ(first->reqid(), "LOCAL-1");
}

TEST(LiteWorkRequestTest, envelopeCarriesThePassportOfTheMomentAndThePlatform)
{
    ModuleImpl* module = ModuleImpl::instance();
    kqwf::SharedPtr<CLWRequestProbe> request(new CLWRequestProbe("work.delete"));
    request->set_workid(42);

    // The request was made before this call, so the passport must be read when the envelope is
    // built. A null token goes out as an empty string.
    module->set_passport(0, nullptr, 0);
    EXPECT_EQ(compact(request->serialize_root()),
              R"({"action":"work.delete","passport":{"expires":0,"token":"","uid":0},)"
              R"("rawdata":{"platform":"win","workid":42}})");

    // This uid is 2^53 + 1, which a double cannot hold; a detour through floating point would turn
    // it into 9007199254740992.
    module->set_passport(9007199254740993LL, "tok\"en", -5);
    const Json::Value root = request->serialize_root();
    EXPECT_EQ(root["passport"]["uid"].asInt64(), 9007199254740993LL);
    EXPECT_EQ(root["passport"]["token"].asString(), "tok\"en");
    EXPECT_EQ(root["passport"]["expires"].asInt64(), -5);
    EXPECT_EQ(root["rawdata"]["platform"].asString(), "win")
        << "the envelope's platform wins over a typed one";
    module->set_passport(0, "", 0);
}

// A new login's passport may be set while pool threads build envelopes: each
// envelope carries one whole passport, the old or the new.
TEST(LiteWorkRequestTest, passportSetDuringEnvelopesIsNeverSeenHalfWritten)
{
    ModuleImpl* module = ModuleImpl::instance();
    // The tokens differ in length as well as in letters, so a mix of the two would match neither.
    const std::string first(200, 'a');
    const std::string second(300, 'b');
    // Set before the thread starts, so the first envelope already carries one of the two known
    // passports.
    module->set_passport(1, first.c_str(), 10);
    std::atomic<bool> done{false};
    std::thread login([&] {
        for (int i = 0; i < 2000; ++i) {
            // Odd rounds set uid 1 with the first token and 10, even rounds uid 2 with the second
            // token and 20.
            module->set_passport(i % 2 ? 1 : 2, i % 2 ? first.c_str() : second.c_str(), i % 2 ? 10 : 20);
        }
        done = true;
    });
    kqwf::SharedPtr<CLWRequestProbe> request(new CLWRequestProbe("work.delete"));
    int torn = 0;
    while (!done) {
        const Json::Value passport = request->serialize_root()["passport"];
        const int64_t uid = passport["uid"].asInt64();
        const std::string token = passport["token"].asString();
        // All three fields must come from the same passport; uid 1 with expires 20, for example,
        // counts as torn.
        if (!((uid == 1 && token == first && passport["expires"].asInt64() == 10) ||
              (uid == 2 && token == second && passport["expires"].asInt64() == 20))) {
            ++torn;
        }
    }
    // The thread uses first, second and done by reference, so it must end before they go out of
    // scope.
    login.join();
    EXPECT_EQ(torn, 0);
    module->set_passport(0, "", 0);
}

struct ResultCase {
    const char* name;
    const char* reply;
    int error;
    int64_t workid; // -1: typed fields left as they were
};

class LiteWorkResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(LiteWorkResultTest, serverResultSetsTheErrorAndMaybeTheFields)
{
    const ResultCase& c = GetParam();
    // A new response per case, so a workid of -1 afterwards means the fields were not filled.
    kqwf::SharedPtr<CLWResponseProbe> response(new CLWResponseProbe());
    response->unserialize_root(parse(c.reply));
    EXPECT_EQ(response->error_code(), c.error);
    EXPECT_EQ(response->workid(), c.workid);
    EXPECT_NE(response->error_message(), nullptr);
}

// Codes 0 and 403 both give error 0 and fill the fields. Codes -14001, -14002 and -14007 come back
// with the sign turned, while -14008, -1 and 5 all become -1. The text "-14001" reads as 0 and so
// passes as a success, and -14002.7 is cut to -14002. With code 0 and no rawdata the fields are
// still read, which gives workid 0 rather than -1.
INSTANTIATE_TEST_SUITE_P(
    Replies, LiteWorkResultTest,
    ::testing::Values(
        ResultCase{"success", R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":777}})", 0, 5},
        ResultCase{"forbiddenStillFills", R"({"result":{"code":403},"rawdata":{"workid":6}})", 0, 6},
        ResultCase{"serverCode14007", R"({"result":{"code":-14007},"rawdata":{"workid":5}})", 14007, -1},
        ResultCase{"serverCode14001", R"({"result":{"code":-14001}})", 14001, -1},
        ResultCase{"otherCodeIsAnError", R"({"result":{"code":-14008},"rawdata":{"workid":5}})", -1, -1},
        ResultCase{"minusOneIsAnError", R"({"result":{"code":-1},"rawdata":{"workid":5}})", -1, -1},
        ResultCase{"positiveCodeIsAnError", R"({"result":{"code":5},"rawdata":{"workid":5}})", -1, -1},
        ResultCase{"noCodeIsAnError", R"({"result":{},"rawdata":{"workid":5}})", -1, -1},
        ResultCase{"resultNoObject", R"({"result":"x","rawdata":{"workid":5}})", -1, -1},
        ResultCase{"noResult", R"({"rawdata":{"workid":5}})", -1, -1},
        ResultCase{"replyNoObject", R"([1,2])", -1, -1},
        ResultCase{"codeAsTextReadsAsZero", R"({"result":{"code":"-14001"},"rawdata":{"workid":7}})", 0, 7},
        ResultCase{"realCodeTruncated", R"({"result":{"code":-14002.7}})", 14002, -1},
        ResultCase{"missingRawdataReadsNull", R"({"result":{"code":0}})", 0, 0}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST(LiteWorkRequestTest, responseKeepsTheRequestIdOfItsExecution)
{
    kqwf::SharedPtr<CLWRequestProbe> request(new CLWRequestProbe("work.delete"));
    // Copied into a string, because the request's id is replaced before the comparison. The
    // executor's response has its id from construction, so the later change does not reach it.
    const std::string executed = request->reqid();
    kqwf::SharedPtr<CLWProbeExecutor> executor(new CLWProbeExecutor(request.get()));
    request->set_reqid("CHANGED");
    EXPECT_EQ(executor->response()->reqid(), executed);
    EXPECT_EQ(executor->response()->error_code(), 0);
    EXPECT_EQ(request->use_count(), 2) << "the executor holds the request";
    EXPECT_EQ(executor->response()->use_count(), 1) << "and its response";
}

TEST(LiteWorkRequestTest, createReqidWritesThirtyTwoDigitsOrNothing)
{
    ModuleImpl* module = ModuleImpl::instance();
    char first[40];
    char second[33];
    std::memset(first, 'x', sizeof first);
    // The filler shows where writing stops: 32 digits and a terminator take bytes 0 to 32, and
    // byte 33 must still be 'x'. The second buffer, with 33 bytes, is just large enough.
    module->create_reqid(first, sizeof first);
    module->create_reqid(second, sizeof second);
    EXPECT_TRUE(isRequestId(first)) << first;
    EXPECT_EQ(first[32], '\0');
    EXPECT_EQ(first[33], 'x') << "33 bytes written";
    EXPECT_STRNE(first, second);

    // One byte short of the terminator's room. The buffer is never terminated, so it is compared
    // by explicit length.
    char shortBuffer[32];
    std::memset(shortBuffer, 'y', sizeof shortBuffer);
    module->create_reqid(shortBuffer, sizeof shortBuffer);
    EXPECT_EQ(std::string(shortBuffer, sizeof shortBuffer), std::string(32, 'y')) << "too small: left alone";
    // A null buffer must be tolerated even with a large enough size; returning without a crash is
    // the check.
    module->create_reqid(nullptr, 64);
}

TEST(LiteWorkRequestTest, settersCutAndNormaliseLikeTheServerFieldsDo)
{
    ModuleImpl* module = ModuleImpl::instance();
    // Reads the settings anew at each call, so a check sees the effect of the setter just before
    // it.
    const auto settings = [] { return ov::litework::module_settings().current(); };
    const std::string longHost(60, 'h');
    module->set_server(longHost.c_str(), 8000);
    EXPECT_EQ(std::string(settings().server.host), longHost.substr(0, 49));
    EXPECT_EQ(settings().server.port, 8000);

    // Of the types tried, 4 alone is kept; the others, even 0 and 99, are stored as 5.
    for (int type : {0, 1, 2, 3, 5, 99}) {
        module->set_proxy("proxy", 1080, type, "u", "p");
        EXPECT_EQ(settings().proxy.type, 5) << type;
    }
    module->set_proxy("proxy", 1080, 4, "u", "p");
    EXPECT_EQ(settings().proxy.type, 4);
    EXPECT_TRUE(settings().proxy.enabled);
    EXPECT_STREQ(settings().proxy.user, "u");
    // No host or no port: no proxy.
    module->set_proxy("", 1080, 5, "u", "p");
    EXPECT_FALSE(settings().proxy.enabled);
    module->set_proxy("proxy", 0, 5, "u", "p");
    EXPECT_FALSE(settings().proxy.enabled);

    module->set_username("Anna");
    EXPECT_EQ(settings().username, "Anna");
    module->set_username(nullptr);
    EXPECT_EQ(settings().username, "");

    // Puts the whole proxy entry back to its defaults, since the last call above leaves its values
    // in the shared settings.
    ov::litework::module_settings().change(
        [](ov::litework::SettingsValues& values) { values.proxy = kqwf::ProxyInfo(); });
    module->set_server("", 0);
}

TEST(LiteWorkRequestTest, executeRefusesAnActionWithoutExecutorAndFreesTheRequest)
{
    std::atomic<int> destroyed{0};
    // No one holds this request, so its count is 0. create_executor must leave it alive, because
    // the same pointer goes to execute next, and execute then frees it.
    auto* request = new CLWRequestProbe("work.nothing", &destroyed);
    EXPECT_EQ(ov::litework::create_executor(request), nullptr);
    EXPECT_EQ(ModuleImpl::instance()->execute(request), -1);
    EXPECT_EQ(ov::litework::inflight_requests().load(), 0) << "a refused request is not counted";
    EXPECT_EQ(destroyed.load(), 1) << "nobody held the refused request";

    // Declared after destroyed on purpose of lifetime: held is released first at the end of the
    // test and still counts into it.
    kqwf::SharedPtr<CLWRequestProbe> held(new CLWRequestProbe("work.nothing", &destroyed));
    EXPECT_EQ(ModuleImpl::instance()->execute(held.get()), -1);
    EXPECT_EQ(held->use_count(), 1) << "the caller's reference stays";
    EXPECT_EQ(ModuleImpl::instance()->execute(nullptr), -1);
}

} // namespace
} // namespace lite_work_request_test
