/*
 * Runs the update check end to end: a case writes config/app.cfg, scripts a server reply, calls
 * checkForUpdate() and judges the result, where 0 is no update, 1 a newer version and 2 a critical
 * newer one. The base fixture gives each case its own program folder, fake management server and
 * network adapter, and puts the process-wide settings back afterwards. Derived fixtures add tables
 * of replies and addresses and a TLS server with certificates from a test CA. offeredVersion()
 * reports what the preceding check found, so it is read only after a check that found an update.
 */
#include "client/app/UpdateCheck.h"

#include "common/util/CSMd5.h"
#include "common/util/OHelperSystem.h"
#include "core/base/CurlHttpClient.h"
#include "core/client/ProgramDir.h"
#include "core/cms/ClientConfig.h"
#include "testing/TempDir.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/ArgLogScript.h"
#include "testing/gui/TestClock.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/TestCa.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace update_check_test {
namespace {

using ovtest::FakeCmsServer;
using ovtest::HttpReply;

namespace {

// The first byte is zero, so the address must be copied with an explicit length; taken as a C
// string it would be empty.
const char kMac[] = "\x00\x1A\x2B\xFC\x0D\x5E";

// A reply of the management server: the envelope's four members and the given
// upgrade object inside "rawdata".
HttpReply updateReply(const std::string& upgrade)
{
    // Type and subtype repeat the 14000 and 1 under which the cases script the reply. The two
    // braces appended last close "rawdata" and the root, so the argument must be one complete JSON
    // value.
    return HttpReply::make(200, R"({"pv":"1.0.0","type":14000,"subtype":1,"rawdata":{"result":{"code":0},)"
                                R"("upgrade":)" +
                                    upgrade + "}}");
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // The config directory is made before writeConfig() puts app.cfg into it, and the program
    // folder is set before any case reads its settings.
    void SetUp() override
    {
        ::mkdir(program.file("config").c_str(), 0755);
        SetProgramDir(program.path());
        // The fake server speaks plain http.
        writeConfig(R"({"update_allow_insecure_check":true,"cms_url":")" + cms.url() + R"("})");
        ovtest::installArgLogScript(folder(), "ovupd");
        // One working adapter replaces those of the machine, so the device id in the request is
        // the same wherever the tests run.
        OHelper::SetNetAdapterSource([](std::vector<OHelper::NetAdapter>& out) {
            OHelper::NetAdapter adapter;
            adapter.name = "eth0";
            adapter.up = adapter.running = adapter.hasAddress = true;
            adapter.hardwareAddress = std::string(kMac, 6);
            out = {adapter};
            return true;
        });
    }
    // These settings belong to the process, not to the fixture. A check that read tls_verify or
    // tls_ca_file from app.cfg would otherwise pass its TLS state on to the next case.
    void TearDown() override
    {
        OHelper::SetNetAdapterSource({});
        SetProgramDir("");
        CurlHttpClient::SetVerifyTls(true);
        CurlHttpClient::SetCaFile("");
    }
    // Replaces the whole file, so a case that writes its own settings loses the permission for
    // plain http from SetUp() unless it repeats it.
    void writeConfig(const std::string& text) { ovtest::writeFile(program.file("config/app.cfg"), text); }
    QString folder() const { return QString::fromStdString(program.path()); }

    ovtest::TempDir program;
    FakeCmsServer cms;
};

} // namespace

TEST_F(UpdateCheckTest, requestNamesThisDeviceAndVersionAsTexts)
{
    // The offered version equals the running 2.7.2, so the check ends with 0 and only its request
    // matters here.
    cms.script(14000, 1, updateReply(R"({"major":2,"minor":7,"patch":2})"));
    EXPECT_EQ(0, checkForUpdate());
    const auto requests = cms.requestsOf(14000, 1);
    ASSERT_EQ(1u, requests.size());
    const Json::Value& request = requests[0];
    EXPECT_EQ("1.0.0", request["pv"].asString());
    const Json::Value& device = request["rawdata"]["deviceinfo"];
    EXPECT_EQ("PCWindows", device["hardwareindentifier"].asString());
    EXPECT_EQ(GetOSVersionString(), device["osidentifier"].asString());
    // A backward search from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(0u, device["osidentifier"].asString().rfind("PC|", 0));
    // The hashed text is the adapter's address as twelve lowercase hex digits without separators.
    EXPECT_EQ(OHelper::Md5Upper("001a2bfc0d5e"), device["deviceid"].asString());
    const Json::Value& app = request["rawdata"]["appinfo"];
    // asString() would also convert a number, so the JSON type needs its own check.
    EXPECT_TRUE(app["version_major"].isString());
    EXPECT_EQ("2", app["version_major"].asString());
    EXPECT_EQ("7", app["version_minor"].asString());
    EXPECT_EQ("2", app["version_patch"].asString());
    EXPECT_EQ("Orvan", app["application"].asString());
    // Styled JSON: one member a line.
    EXPECT_NE(std::string::npos, cms.rawRequests()[0].body.find("\n"));
}

TEST_F(UpdateCheckTest, withoutANetworkAdapterTheDeviceIdComesFromTheClock)
{
    // The source succeeds with an empty list, so there is no address to hash and the id is made
    // from the decimal digits of the fixed clock value.
    OHelper::SetNetAdapterSource([](std::vector<OHelper::NetAdapter>& out) {
        out.clear();
        return true;
    });
    ovtest::TestClock clock(1700000000123);
    Json::Value request;
    buildUpdateRequest(request);
    EXPECT_EQ(OHelper::Md5Upper("1700000000123"), request["rawdata"]["deviceinfo"]["deviceid"].asString());
}

struct ReplyCase {
    const char* name;
    std::string body;
    int result;
};

class UpdateCheckReplyTest : public UpdateCheckTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(UpdateCheckReplyTest, onlyAWellFormedNewerVersionCounts)
{
    cms.script(14000, 1, HttpReply::make(200, GetParam().body));
    EXPECT_EQ(GetParam().result, checkForUpdate());
}

// Left open after "upgrade": each row supplies the value and the braces that close the upgrade
// object, "rawdata" and the root.
const std::string kEnvelope = R"({"pv":"1.0.0","type":14000,"subtype":1,"rawdata":{"upgrade":)";

// Versions are compared with the running 2.7.2. 2.6.9 is older because the minor number decides
// before the patch, and a lone major 3 reads as 3.0.0. "critical" counts only when the version is
// newer. The root must have exactly four members: without "pv" there are three, with "extra" five,
// and both give 0.
INSTANTIATE_TEST_SUITE_P(
    UpdateCheckTest, UpdateCheckReplyTest,
    ::testing::Values(
        ReplyCase{"newerPatch", kEnvelope + R"({"critical":0,"major":2,"minor":7,"patch":3}}})", 1},
        ReplyCase{"newerCritical", kEnvelope + R"({"critical":1,"major":2,"minor":7,"patch":3}}})", 2},
        ReplyCase{"sameVersion", kEnvelope + R"({"critical":1,"major":2,"minor":7,"patch":2}}})", 0},
        ReplyCase{"olderVersion", kEnvelope + R"({"major":2,"minor":6,"patch":9}}})", 0},
        ReplyCase{"missingMembersAreZero", kEnvelope + R"({"major":3}}})", 1},
        ReplyCase{"threeRootMembers", R"({"type":14000,"subtype":1,"rawdata":{"upgrade":{"major":3}}})", 0},
        ReplyCase{"fiveRootMembers", kEnvelope + R"({"major":3}},"extra":1})", 0},
        ReplyCase{"noUpgrade", R"({"pv":"1.0.0","type":14000,"subtype":1,"rawdata":{"result":{}}})", 0},
        ReplyCase{"upgradeNotAnObject", kEnvelope + R"("3.0.0"}})", 0},
        ReplyCase{"numbersAsTexts", kEnvelope + R"({"major":"3","minor":"0","patch":"0"}}})", 0},
        ReplyCase{"notJson", "<html>502</html>", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, newerVersionIsHandedToTheUpdaterWithBothVersions)
{
    cms.script(14000, 1, updateReply(R"({"critical":0,"major":2,"minor":7,"patch":3})"));
    ASSERT_EQ(1, checkForUpdate());
    EXPECT_EQ("2.7.3", offeredVersion());
    ASSERT_TRUE(launchUpdater());
    // The script from SetUp() stands in for the updater and logs its arguments. It runs as a
    // separate process, hence the wait; -v carries the running version and -d the offered one.
    EXPECT_EQ((QStringList{"-v", "2.7.2", "-d", "2.7.3"}), ovtest::waitForArgLog(folder(), "ovupd", 10000));
}

TEST_F(UpdateCheckTest, missingUpdaterIsReported)
{
    ::unlink(program.file("ovupd").c_str());
    EXPECT_FALSE(launchUpdater());
}

TEST_F(UpdateCheckTest, unreachableServerMeansNoUpdate)
{
    // The address is saved before the server stops and then written back, so the check still has
    // somewhere to ask but gets no answer.
    const std::string url = cms.url();
    cms.stop();
    writeConfig(R"({"update_allow_insecure_check":true,"cms_url":")" + url + R"("})");
    EXPECT_EQ(0, checkForUpdate());
}

struct UrlCase {
    const char* name;
    const char* config; // null: no file
    const char* url;    // null: the built-in default
};

class UpdateCheckUrlTest : public UpdateCheckTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UpdateCheckUrlTest, urlComesFromAppCfgWhenItParses)
{
    if (GetParam().config)
        writeConfig(GetParam().config);
    else
        ::unlink(program.file("config/app.cfg").c_str());
    const std::string expected = GetParam().url ? GetParam().url : ClientConfig::DefaultCmsUrl();
    EXPECT_EQ(expected, readCmsUrl());
}

// An empty address is not the same as none: a file that parses without "cms_url" gives "", while a
// broken or missing file gives the built-in default.
INSTANTIATE_TEST_SUITE_P(
    UpdateCheckTest, UpdateCheckUrlTest,
    ::testing::Values(UrlCase{"configured", R"({"cms_url":"http://cms.test:1/"})", "http://cms.test:1/"},
                      UrlCase{"parsesWithoutUrl", R"({"web_url":"http://w"})", ""},
                      UrlCase{"doesNotParse", "cms_url = x", nullptr}, UrlCase{"missing", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, configWithoutUrlPostsNowhereAndFindsNoUpdate)
{
    writeConfig(R"({"web_url":"http://w"})");
    EXPECT_EQ(0, checkForUpdate());
    EXPECT_TRUE(cms.requests().empty());
}

// The update check decides which program runs next, so its server must prove
// who it is: a certificate that the system and app.cfg do not trust is refused.
class UpdateCheckTlsTest : public UpdateCheckTest {
protected:
    // Must run before configure(), which needs the server's address. The reply offers a critical
    // 9.0.0, so a check that gets through returns 2 and a 0 means it was stopped.
    void serve(const ovtest::TestCa::ServerCert& cert)
    {
        server = std::make_unique<ovtest::FakeHttpServer>(
            ovtest::FakeHttpServer::Tls{cert.certPath, cert.keyPath});
        server->setDefaultReply(updateReply(R"({"critical":1,"major":9,"minor":0,"patch":0})"));
    }
    // The extra text follows the closing quote of the address, so it is either empty or starts
    // with a comma.
    void configure(const std::string& extra)
    {
        writeConfig(R"({"cms_url":")" + server->url("/") + "\"" + extra + "}");
    }

    ovtest::TestCa ca;
    std::unique_ptr<ovtest::FakeHttpServer> server;
};

TEST_F(UpdateCheckTlsTest, untrustedCertificateGivesNoUpdate)
{
    serve(ca.server());
    configure("");
    EXPECT_EQ(0, checkForUpdate());
    // The handshake fails before any HTTP request is sent, so the server records none.
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(UpdateCheckTlsTest, certificateOfTheConfiguredCaIsTrusted)
{
    serve(ca.server());
    configure(R"(,"tls_ca_file":")" + ca.caCertPath() + "\"");
    EXPECT_EQ(2, checkForUpdate());
    EXPECT_EQ("9.0.0", offeredVersion());
}

TEST_F(UpdateCheckTlsTest, certificateForAnotherHostIsRefusedEvenFromTheConfiguredCa)
{
    // The issuer is the configured CA, so only the host name can make the check fail.
    serve(ca.issue(ovtest::TestCa::Kind::WrongHost));
    configure(R"(,"tls_ca_file":")" + ca.caCertPath() + "\"");
    EXPECT_EQ(0, checkForUpdate());
}

struct InsecureCase {
    const char* name;
    bool plainHttp;
    bool allowed;
};

class UpdateCheckInsecureTest : public UpdateCheckTlsTest, public ::testing::WithParamInterface<InsecureCase> {};

// A check over plain http, or with the certificate checks off, offers nothing
// and asks nothing unless app.cfg explicitly allows it.
TEST_P(UpdateCheckInsecureTest, offersAnUpdateOnlyWhenAppCfgAllowsIt)
{
    const InsecureCase& c = GetParam();
    const std::string upgrade = R"({"critical":1,"major":9,"minor":0,"patch":0})";
    serve(ca.issue(ovtest::TestCa::Kind::SelfSigned));
    // Both servers offer the same critical 9.0.0, so the outcome depends on the permission alone
    // and not on which of them is asked.
    cms.script(14000, 1, updateReply(upgrade));
    const std::string url = c.plainHttp ? cms.url() : server->url("/");
    writeConfig(R"({"cms_url":")" + url + "\"" + (c.plainHttp ? "" : R"(,"tls_verify":false)") +
                (c.allowed ? R"(,"update_allow_insecure_check":true)" : "") + "}");
    EXPECT_EQ(c.allowed ? 2 : 0, checkForUpdate());
    // Counting requests shows that a forbidden check stops before it asks, rather than asking and
    // dropping the answer.
    const size_t asked = c.plainHttp ? cms.requests().size() : server->requests().size();
    EXPECT_EQ(c.allowed ? 1u : 0u, asked);
}

INSTANTIATE_TEST_SUITE_P(Checks, UpdateCheckInsecureTest,
                         ::testing::Values(InsecureCase{"plainHttp", true, false},
                                           InsecureCase{"plainHttpAllowed", true, true},
                                           InsecureCase{"checksOff", false, false},
                                           InsecureCase{"checksOffAllowed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, aReplyLongerThanTheCapIsNoReply)
{
    std::string upgrade = R"({"critical":1,"major":9,"minor":0,"patch":0,"pad":")";
    // The padding alone is as long as the cap, so the body with its envelope exceeds it whatever
    // the constant is. Apart from its length the reply is a valid critical update.
    upgrade += std::string(ClientConfig::kUpdateReplyMaxBytes, 'x') + "\"}";
    cms.script(14000, 1, updateReply(upgrade));
    EXPECT_EQ(0, checkForUpdate());
    EXPECT_EQ(1u, cms.requests().size());
}

} // namespace
} // namespace update_check_test
