/*
 * Puts variants of config/app.cfg into a temporary folder and checks what ClientConfig makes of
 * them. Load and Read are held to different rules: Load fills in the data folder name and writes a
 * default file when none exists, while Read writes nothing and reports failure, leaving the
 * caller's values alone. The parameterized suites reuse the ClientConfigTest fixture, so each case
 * runs against a folder of its own. The last suite checks the reason UpdateCheckDistrust gives for
 * a configuration.
 */
#include "core/cms/ClientConfig.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sys/stat.h>

namespace client_config_test {
namespace {

class ClientConfigTest : public ::testing::Test {
protected:
    // Makes the folder but not app.cfg, so a test that skips writeConfig sees a missing file.
    void SetUp() override { ::mkdir(dir.file("config").c_str(), 0755); }
    void writeConfig(const std::string& text) { ovtest::writeFile(dir.file("config/app.cfg"), text); }
    ovtest::TempDir dir;
};

TEST_F(ClientConfigTest, readsAllFourKeys)
{
    // The extra key "x" checks that an unknown member does not disturb the known ones.
    writeConfig(
        R"({"cms_url":"http://h:1","web_url":"http://w","data_folder_name":"D","sdk_loglevel":3,"x":1})");
    const ClientConfig c = ClientConfig::Load(dir.path());
    EXPECT_EQ(c.cms_url, "http://h:1");
    EXPECT_EQ(c.web_url, "http://w");
    EXPECT_EQ(c.data_folder_name, "D");
    EXPECT_EQ(c.sdk_loglevel, 3);
}

TEST_F(ClientConfigTest, tlsKeysAreOptionalAndVerifyStaysOnByDefault)
{
    writeConfig(R"({"cms_url":"http://h:1"})");
    ClientConfig c = ClientConfig::Load(dir.path());
    EXPECT_TRUE(c.tls_ca_file.empty());
    EXPECT_TRUE(c.tls_verify);

    // Load has to read the file again on each call for these new values to show.
    writeConfig(R"({"tls_ca_file":"/etc/orvan/ca.pem","tls_verify":false})");
    c = ClientConfig::Load(dir.path());
    EXPECT_EQ(c.tls_ca_file, "/etc/orvan/ca.pem");
    EXPECT_FALSE(c.tls_verify);

    writeConfig(R"({"tls_verify":"no"})"); // only a real boolean turns checks off
    EXPECT_TRUE(ClientConfig::Load(dir.path()).tls_verify);
}

struct StunCase {
    const char* text;
    const char* host;
    uint16_t port; // 0: the default port
};

class ClientConfigStunTest : public ClientConfigTest, public ::testing::WithParamInterface<StunCase> {};

// The address-discovery server of direct transfers when the sign-in names none.
TEST_P(ClientConfigStunTest, stunServerIsHostAndOptionalPort)
{
    Json::Value root(Json::objectValue);
    // Going through Json::Value quotes the text, so a case can hold any characters.
    root["stun_server"] = GetParam().text;
    writeConfig(root.toStyledString());
    const ClientConfig c = ClientConfig::Load(dir.path());
    EXPECT_EQ(c.stun_host, GetParam().host);
    EXPECT_EQ(c.stun_port, GetParam().port);
}

// A bad port drops the host as well: "h:0", "h:65536" (one above the 16-bit limit) and "h:12x" all
// give an empty host and port 0. A port without a host, as in ":3478", is dropped too, while a
// host alone is kept with port 0.
INSTANTIATE_TEST_SUITE_P(Texts, ClientConfigStunTest,
                         ::testing::Values(StunCase{"stun.example.org:3479", "stun.example.org", 3479},
                                           StunCase{"127.0.0.1", "127.0.0.1", 0}, StunCase{"", "", 0},
                                           StunCase{":3478", "", 0}, StunCase{"h:0", "", 0},
                                           StunCase{"h:65536", "", 0}, StunCase{"h:12x", "", 0}));

struct WrongKindCase {
    const char* name;
    const char* text;
};

class ClientConfigWrongKindTest : public ClientConfigTest,
                                  public ::testing::WithParamInterface<WrongKindCase> {};

TEST_P(ClientConfigWrongKindTest, leavesValuesEmptyButTheDataFolder)
{
    writeConfig(GetParam().text);
    const ClientConfig c = ClientConfig::Load(dir.path());
    EXPECT_EQ(c.cms_url, "");
    EXPECT_EQ(c.web_url, "");
    // The data folder is the one value with a fallback here: it gets its default name whether the
    // member has the wrong kind or the whole file cannot be used.
    EXPECT_EQ(c.data_folder_name, "Orvan");
    EXPECT_EQ(c.sdk_loglevel, 0);
}

// "null" and the array are valid JSON without being objects, so a successful parse alone is not
// enough to look up members.
INSTANTIATE_TEST_SUITE_P(
    Files, ClientConfigWrongKindTest,
    ::testing::Values(WrongKindCase{"numbersAndStringLevel",
                                    R"({"cms_url":5,"web_url":[],"data_folder_name":{},"sdk_loglevel":"3"})"},
                      WrongKindCase{"notJson", "cms_url = http://h"}, WrongKindCase{"null", "null"},
                      WrongKindCase{"array", R"(["cms_url"])"}, WrongKindCase{"empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientConfigTest, missingFileIsWrittenWithDefaultsButThisRunStaysEmpty)
{
    // The first Load finds no file, writes the defaults and still returns an empty cms_url; only
    // the data folder name is filled in.
    const ClientConfig first = ClientConfig::Load(dir.path());
    EXPECT_EQ(first.cms_url, "");
    EXPECT_EQ(first.data_folder_name, "Orvan");
    ASSERT_TRUE(ovtest::fileExists(dir.file("config/app.cfg")));
    const std::string text = ovtest::readFile(dir.file("config/app.cfg"));
    EXPECT_EQ(text, ClientConfig::DefaultText());
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(text, root));
    // getMemberNames returns the names sorted, so this pins the exact set: the log level, TLS and
    // STUN keys are not written to a new file.
    EXPECT_EQ(root.getMemberNames(), (std::vector<std::string>{"cms_url", "data_folder_name", "web_url"}));
    EXPECT_EQ(root["data_folder_name"].asString(), "Orvan");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(root["cms_url"].asString().rfind("https://", 0), 0u);
    EXPECT_NE(root["cms_url"].asString().find(":10000"), std::string::npos);
    EXPECT_EQ(root["web_url"].asString().rfind("http://", 0), 0u);
    // One member per line, indented.
    EXPECT_NE(text.find("\n\t\"cms_url\""), std::string::npos);

    // The second Load reads the file the first one wrote, so the default address takes effect from
    // here on.
    const ClientConfig second = ClientConfig::Load(dir.path());
    EXPECT_EQ(second.cms_url, root["cms_url"].asString());
    EXPECT_EQ(second.data_folder_name, "Orvan");
    EXPECT_EQ(second.sdk_loglevel, 0);
}

// Uses plain TEST because the fixture's SetUp would already have made the config folder.
TEST(ClientConfigNoFolderTest, withoutConfigFolderItIsMadeWithTheDefaults)
{
    ovtest::TempDir dir;
    const ClientConfig c = ClientConfig::Load(dir.path());
    EXPECT_EQ(c.cms_url, "");
    EXPECT_EQ(c.data_folder_name, "Orvan");
    EXPECT_EQ(ovtest::readFile(dir.file("config/app.cfg")), ClientConfig::DefaultText());
    EXPECT_EQ(ClientConfig::Load(dir.path()).cms_url, ClientConfig::DefaultCmsUrl());
}

TEST_F(ClientConfigTest, anEmptyDataFolderNameIsTheProducts)
{
    // The member is present and of the right kind, yet an empty name is replaced like a missing
    // one.
    writeConfig(R"({"cms_url":"http://h:1","data_folder_name":""})");
    EXPECT_EQ(ClientConfig::Load(dir.path()).data_folder_name, "Orvan");
}

TEST_F(ClientConfigTest, configPathThatIsAFolderCountsAsMissing)
{
    ::mkdir(dir.file("config/app.cfg").c_str(), 0755);
    // The path exists but is no regular file; Load must still return, with the address empty.
    const ClientConfig c = ClientConfig::Load(dir.path());
    EXPECT_EQ(c.cms_url, "");
}

TEST_F(ClientConfigTest, lwLogTemplateFoundOnlyWhenAFile)
{
    EXPECT_EQ(ClientConfig::FindLwLogHtml(dir.path()), "");
    ::mkdir(dir.file("templates").c_str(), 0755);
    ::mkdir(dir.file("templates/index.html").c_str(), 0755);
    // Existing is not enough: at this point index.html is a folder, which has to be removed before
    // the real file can take its name.
    EXPECT_EQ(ClientConfig::FindLwLogHtml(dir.path()), "");
    ::rmdir(dir.file("templates/index.html").c_str());
    ovtest::writeFile(dir.file("templates/index.html"), "<html></html>");
    EXPECT_EQ(ClientConfig::FindLwLogHtml(dir.path()), dir.file("templates/index.html"));
}

TEST_F(ClientConfigTest, readWritesNothingAndKeepsTheGivenValuesWhenItFails)
{
    ClientConfig c;
    // A marker value: it must survive both failing reads, the missing file and the text that is
    // not JSON.
    c.cms_url = "kept";
    EXPECT_FALSE(ClientConfig::Read(dir.path(), c));
    EXPECT_FALSE(ovtest::fileExists(dir.file("config/app.cfg")));
    writeConfig("cms_url = http://h");
    EXPECT_FALSE(ClientConfig::Read(dir.path(), c));
    EXPECT_EQ(c.cms_url, "kept");

    writeConfig(R"({"web_url":"http://w","tls_verify":false})");
    ASSERT_TRUE(ClientConfig::Read(dir.path(), c));
    // A successful Read replaces the whole set of values: the file has no cms_url, so "kept" is
    // gone instead of being merged with the new ones.
    EXPECT_EQ(c.cms_url, "");
    EXPECT_EQ(c.web_url, "http://w");
    EXPECT_FALSE(c.tls_verify);
}

TEST(ClientConfigDefaultTest, defaultUrlIsTheOneOfANewFile)
{
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(ClientConfig::DefaultText(), root));
    EXPECT_EQ(ClientConfig::DefaultCmsUrl(), root["cms_url"].asString());
    EXPECT_EQ(0u, ClientConfig::DefaultCmsUrl().rfind("https://", 0));
}

// An empty reason stands for a check that is accepted.
struct DistrustCase {
    const char* name;
    const char* text;
    const char* reason;
};

class UpdateCheckDistrustTest : public ClientConfigTest, public ::testing::WithParamInterface<DistrustCase> {};

// Only a check over verified TLS, or one the file explicitly allows, may offer an update.
TEST_P(UpdateCheckDistrustTest, namesWhyTheCheckIsNotTrusted)
{
    writeConfig(GetParam().text);
    ClientConfig c;
    ASSERT_TRUE(ClientConfig::Read(dir.path(), c));
    EXPECT_EQ(GetParam().reason, c.UpdateCheckDistrust());
}

INSTANTIATE_TEST_SUITE_P(
    Files, UpdateCheckDistrustTest,
    ::testing::Values(DistrustCase{"verifiedHttps", R"({"cms_url":"HTTPS://h"})", ""},
                      DistrustCase{"plainHttp", R"({"cms_url":"http://h"})", "cms_url is not https"},
                      DistrustCase{"noUrl", R"({})", "cms_url is not https"},
                      DistrustCase{"verifyOff", R"({"cms_url":"https://h","tls_verify":false})",
                                   "tls_verify is off"},
                      DistrustCase{"allowedHttp", R"({"cms_url":"http://h","update_allow_insecure_check":true})",
                                   ""},
                      DistrustCase{"allowedAsText",
                                   R"({"cms_url":"http://h","update_allow_insecure_check":"true"})",
                                   "cms_url is not https"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace client_config_test
