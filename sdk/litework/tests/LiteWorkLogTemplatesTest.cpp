/*
 * Pulls the log templates from a scripted server and follows them to the places they end up: the
 * response, the "log_templates" setting, the text the module holds in memory and the list sent
 * with the next pull. A test sets the server's reply, calls pull(), then reads these places. A
 * request is built from what earlier pulls stored, so the effect of one reply on the sent list
 * shows in the following request; sentTemplates(n) counts requests from 0.
 */
#include "sdk/litework/tests/LwPullFixture.h"

#include "sdk/litework/pulls/lw_work_log_templates.h"

#include <gtest/gtest.h>

#include <string>

namespace lite_work_log_templates_test {
namespace {

using ov::litework::CLWRequestWorkLogTemplates;
using ov::litework::CLWResponseWorkLogTemplates;
using ov::litework::ILWResponseWorkLogTemplates;

namespace {

// The argument is pasted in as JSON text, so a string value must bring its own quotes, as the
// rawdataNotAnObject case does.
std::string reply(const std::string& rawdata)
{
    return R"({"result":{"code":0},"rawdata":)" + rawdata + "}";
}

class LiteWorkLogTemplatesTest : public lwtest::LwPullFixture {
protected:
    // One template pull through the module's own operation; its response.
    const CLWResponseWorkLogTemplates* pull()
    {
        // Counted first so that a second pull in the same test waits for its own delivery: with
        // one already there, it waits for two.
        const size_t before = handler.all().size();
        module.pull_log_templates();
        EXPECT_TRUE(handler.waitFor(before + 1)) << "nothing delivered";
        module.wait_idle();
        const std::vector<lwtest::Delivered> all = handler.all();
        // EXPECT_TRUE does not end the function. Without this guard a missing delivery would read
        // back() of an empty list or take the response of an earlier pull.
        if (all.size() <= before) {
            return nullptr;
        }
        EXPECT_TRUE(all.back().request->is_action("work.log_templates"));
        // The plain pointer holds no reference of its own. It is null also when the response has
        // another type, so callers check it with ASSERT_NE.
        return dynamic_cast<const CLWResponseWorkLogTemplates*>(all.back().response.get());
    }
    std::string sentTemplates(size_t n) { return lwtest::compactJson(sentRawdata(n)["templates"]); }
};

// Two pulls with the same reply: the first shows what is stored, the second what is sent from it.
// The stored text keeps icon, layout and both "daily" entries; the sent list has name and version
// alone, one entry per name, sorted, so "daily" 3 comes before "weekly" 2.
TEST_F(LiteWorkLogTemplatesTest, storesTheServersTemplatesAndSendsThemBackByName)
{
    // Out of name order, one name twice: the later version counts. Members
    // in key order, as the compact text is written.
    const std::string templates = R"([{"icon":"w.png","layout":[{"index":0}],"name":"weekly","version":2},)"
                                  R"({"name":"daily","version":1},{"name":"daily","version":3}])";
    server.setReply("work.log_templates", reply(R"({"templates":)" + templates + "}"));
    std::string storedWhenDelivered;
    // Stays set for the second pull too and then writes the variable again, so the comparison
    // below belongs before that pull.
    handler.inspect = [&](ov::litework::ILWRequest*, ov::litework::ILWResponse*) {
        storedWhenDelivered = setting("log_templates");
    };

    const CLWResponseWorkLogTemplates* first = pull();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->error_code(), 0);
    EXPECT_EQ(sentTemplates(0), "[]") << "a cache without templates sends an empty list";
    EXPECT_EQ(sentRawdata(0)["platform"].asString(), "win");

    const std::string text = lwtest::compactJson(first->templates());
    EXPECT_EQ(text, templates) << "kept whole, unknown members too";
    EXPECT_EQ(storedWhenDelivered, text) << "stored before the handler hears of it";
    EXPECT_EQ(setting("log_templates"), text);
    EXPECT_EQ(std::string(module.log_templates(nullptr)), text);
    EXPECT_EQ(std::string(module.log_templates("")), text);

    ASSERT_NE(pull(), nullptr);
    EXPECT_EQ(sentTemplates(1), R"([{"name":"daily","version":3},{"name":"weekly","version":2}])");
}

// The expected error has the sign turned: the server's -14003 is reported as 14003. A bad HTTP
// status or unreadable body gives -1.
struct KeptCase {
    const char* name;
    int status;
    std::string body;
    int error;
};

class LiteWorkLogTemplatesKeptTest : public LiteWorkLogTemplatesTest,
                                     public ::testing::WithParamInterface<KeptCase> {};

// The case name is part of the stored template, so a text left over from another case would not
// compare equal.
TEST_P(LiteWorkLogTemplatesKeptTest, earlierTemplatesStayWhenTheReplyBringsNone)
{
    const std::string earlier = R"([{"name":"kept-)" + std::string(GetParam().name) + R"(","version":4}])";
    server.setReply("work.log_templates", reply(R"({"templates":)" + earlier + "}"));
    ASSERT_NE(pull(), nullptr);
    ASSERT_EQ(setting("log_templates"), earlier);

    server.setReply("work.log_templates", ovtest::HttpReply::make(GetParam().status, GetParam().body));
    const CLWResponseWorkLogTemplates* response = pull();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error_code(), GetParam().error);
    EXPECT_TRUE(response->template_text().empty());
    // This request went out before the failing or empty reply came in, so it proves the earlier
    // store; the two checks after it prove that the reply overwrote neither copy.
    EXPECT_EQ(sentTemplates(1), R"([{"name":"kept-)" + std::string(GetParam().name) + R"(","version":4}])");
    EXPECT_EQ(setting("log_templates"), earlier);
    EXPECT_EQ(std::string(module.log_templates(nullptr)), earlier);
}

// The first four replies succeed but hold no usable array. serverError and status500 do carry a
// template, which shows that the templates of a failed reply are ignored.
INSTANTIATE_TEST_SUITE_P(
    Replies, LiteWorkLogTemplatesKeptTest,
    ::testing::Values(KeptCase{"emptyArray", 200, reply(R"({"templates":[]})"), 0},
                      KeptCase{"missing", 200, reply(R"({"other":1})"), 0},
                      KeptCase{"notAnArray", 200, reply(R"({"templates":{"name":"x","version":1}})"), 0},
                      KeptCase{"rawdataNotAnObject", 200, reply(R"("templates")"), 0},
                      KeptCase{"serverError", 200,
                               R"({"result":{"code":-14003},"rawdata":{"templates":[{"name":"x"}]}})", 14003},
                      KeptCase{"status500", 500, reply(R"({"templates":[{"name":"x"}]})"), -1},
                      KeptCase{"notJson", 200, "templates: none", -1}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

TEST_F(LiteWorkLogTemplatesTest, aRebuiltCacheSendsNoTemplatesButTheMemoryCopyStays)
{
    const std::string templates = R"([{"name":"monthly","version":9}])";
    server.setReply("work.log_templates", reply(R"({"templates":)" + templates + "}"));
    ASSERT_NE(pull(), nullptr);
    ASSERT_EQ(setting("log_templates"), templates);

    ovtest::TempDir other;
    module.open_db(other.file("lw.db3").c_str());
    // An empty list, so that this pull fills neither the new cache nor the memory copy and both
    // can be told apart.
    server.setReply("work.log_templates", reply(R"({"templates":[]})"));
    ASSERT_NE(pull(), nullptr);
    EXPECT_EQ(sentTemplates(1), "[]");
    EXPECT_EQ(std::string(module.log_templates(nullptr)), templates);

    module.open_db(path().c_str());
    ASSERT_NE(pull(), nullptr);
    EXPECT_EQ(sentTemplates(2), R"([{"name":"monthly","version":9}])") << "read back from the first cache";
}

TEST(LiteWorkLogTemplatesRequestTest, readsOnlyAnArrayOfTemplates)
{
    CLWResponseWorkLogTemplates response;
    EXPECT_TRUE(response.templates().isArray());
    // Neither an array nor a string is the object that holds "templates", so both leave the list
    // an empty array.
    response.unserialize_rawdata(Json::Value(Json::arrayValue));
    response.unserialize_rawdata(Json::Value("x"));
    EXPECT_TRUE(response.templates().empty());
    EXPECT_TRUE(response.template_text().empty());

    CLWRequestWorkLogTemplates request;
    EXPECT_EQ(lwtest::compactJson(request.serialize_rawdata()), R"({"templates":[]})");
    // Set in the order "b", "" but written sorted by name; an empty name and a negative version
    // pass through unchanged.
    request.set_template_version("b", -1);
    request.set_template_version("", 0);
    EXPECT_EQ(lwtest::compactJson(request.serialize_rawdata()),
              R"({"templates":[{"name":"","version":0},{"name":"b","version":-1}]})");
}

} // namespace

} // namespace
} // namespace lite_work_log_templates_test
