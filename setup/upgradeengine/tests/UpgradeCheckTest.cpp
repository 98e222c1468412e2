/*
 * Tests the update check from the request to the decision. Tests put an offer or a raw reply into
 * the fake TLS server, run parse_upg_info on the engine and compare the return value, the outputs,
 * the requests the server saw and the log. The engine picks up a rewritten app.cfg at its next
 * call, which some tests use to point it at other servers or to change what it may trust. Two
 * tables drive the parameterized tests: one of replies, one of connection settings.
 */
#include "UpgradeFixture.h"

#include "common/util/CSMd5.h"
#include "setup/platform/AdapterList.h"
#include "testing/LogReader.h"

#include <json/json.h>

#include <regex>

namespace upgrade_check_test {

namespace {

// Made-up digests of the usual 32 characters; no file is downloaded here, so they only have to
// come back unchanged and be told apart.
const std::string kZip(32, 'A');
const std::string kMsi(32, 'B');
// The patch address comes first and the full package second, split at the two dollar signs.
const char kUrls[] = "https://dl.example/p/patch.zip$$https://dl.example/p/setup.msi";

using ovtest::FakeUpgradeServer;

std::string offerReply(const Json::Value& upgrade)
{
    return FakeUpgradeServer::OfferReply(upgrade);
}

class UpgradeCheckTest : public UpgradeFixture {};

TEST_F(UpgradeCheckTest, sendsTheRequestOfTheUpdater)
{
    server.setOffer(FakeUpgradeServer::Offer(3, 1, 0, 0, kUrls, kZip, kMsi));
    int type = -1;
    ASSERT_TRUE(Engine().parse_upg_info("3.1", &type, nullptr, nullptr));
    ASSERT_EQ(1u, server.checkRequests().size());
    const Json::Value request = server.checkRequests()[0];
    EXPECT_EQ("1.0.0", request["pv"].asString());
    EXPECT_TRUE(request["type"].isInt());
    EXPECT_EQ(14000, request["type"].asInt());
    EXPECT_EQ(1, request["subtype"].asInt());
    const Json::Value& device = request["rawdata"]["deviceinfo"];
    EXPECT_EQ("pc", device["hardwareindentifier"].asString());
    int major = 0, minor = 0, build = 0;
    // The expected ids come from the machine that runs the test, so it needs at least one network
    // adapter; the device id is the upper-case MD5 of the first adapter's name.
    setup::GetOsVersion(major, minor, build);
    EXPECT_EQ("pc|" + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build),
              device["osidentifier"].asString());
    std::vector<setup::AdapterInfo> adapters;
    ASSERT_TRUE(setup::GetAdapterList(adapters));
    ASSERT_FALSE(adapters.empty());
    EXPECT_EQ(OHelper::Md5Upper(adapters[0].adapterName), device["deviceid"].asString());
    const Json::Value& app = request["rawdata"]["appinfo"];
    EXPECT_EQ("Orvan", app["application"].asString());
    for (const char* part : {"version_major", "version_minor", "version_patch"})
        EXPECT_TRUE(app[part].isInt()) << part;
    EXPECT_EQ(3, app["version_major"].asInt());
    EXPECT_EQ(1, app["version_minor"].asInt());
    EXPECT_EQ(0, app["version_patch"].asInt());
    EXPECT_EQ(upg_none, type); // 3.1.0 is not newer than 3.1
}

// One reply and what the check must make of it for the given running version. Outputs are compared
// on failure too, so type, url and version hold what must be set even when ok is false.
struct CheckCase {
    const char* name;
    std::string reply;
    const char* running;
    bool ok;
    int type;
    std::string url;
    std::string version;
    std::string zipMd5;
    std::string msiMd5;
    std::string logLine; // a line of the check's log, "" for none
};

// A valid offer of 3.0.10 with a single member replaced, so that a case passes or fails by that
// member alone.
Json::Value offerWith(const char* member, const Json::Value& value)
{
    Json::Value upgrade = FakeUpgradeServer::Offer(3, 0, 10, 0, kUrls, kZip, kMsi);
    upgrade[member] = value;
    return upgrade;
}

// A good reply with one more member at the root, which is enough to have it refused as unparsable.
std::string fiveMembers()
{
    Json::Value root;
    Json::Reader().parse(offerReply(FakeUpgradeServer::Offer(3, 0, 10, 0, kUrls)), root);
    root["extra"] = 1;
    return root.toStyledString();
}

// The hand-written replies pad the root with members such as a, b and c to four, so that they pass
// the check that refuses fiveMembers and reach the error they are meant for. Versions are compared
// part by part as numbers: 3.0.10 is newer than 3.0.9, and 2.9.99 is older because the major part
// decides first. A major sent as text counts as 0, so 0.0.10 is older as well.
std::vector<CheckCase> checkCases()
{
    // critical chooses the second address and the package type, but only for a newer version: the
    // equalIsNone case is critical and still yields upg_none.
    const auto offer = [](int major, int minor, int patch, int critical, const std::string& urls) {
        return offerReply(FakeUpgradeServer::Offer(major, minor, patch, critical, urls, kZip, kMsi));
    };
    const std::string patchUrl = "https://dl.example/p/patch.zip";
    const std::string packUrl = "https://dl.example/p/setup.msi";
    // When a critical offer has no separator there is no second address: the check fails, though
    // type and version have been filled in. A feature text that is not JSON costs only the
    // digests, which come from it; the offer stands.
    return {
        {"newerPatchTakesTheFirstUrl", offer(3, 0, 10, 0, kUrls), "3.0.9", true, upg_patch, patchUrl,
         "3.0.10", kZip, kMsi, "type:1 url:" + patchUrl + " ver:3.0.10"},
        {"newerMinor", offer(3, 1, 0, 0, kUrls), "3.0.9", true, upg_patch, patchUrl, "3.1.0", kZip, kMsi, ""},
        {"criticalTakesTheSecondUrl", offer(3, 0, 10, 1, kUrls), "3.0.9", true, upg_pack, packUrl, "3.0.10",
         kZip, kMsi, "type:2 url:" + packUrl + " ver:3.0.10"},
        {"criticalWithoutSeparatorFails", offer(3, 0, 10, 1, patchUrl), "3.0.9", false, upg_pack, "",
         "3.0.10", kZip, kMsi, "get install pack url err"},
        {"patchWithoutSeparatorTakesItAll", offer(3, 0, 10, 0, patchUrl), "3.0.9", true, upg_patch, patchUrl,
         "3.0.10", kZip, kMsi, ""},
        {"equalIsNone", offer(3, 0, 9, 1, kUrls), "3.0.9", true, upg_none, "", "3.0.9", kZip, kMsi,
         "type:0 url: ver:3.0.9"},
        {"olderIsNone", offer(2, 9, 99, 0, kUrls), "3.0.9", true, upg_none, "", "2.9.99", kZip, kMsi, ""},
        {"majorAsTextCountsAsZero", offerReply(offerWith("major", "4")), "3.0.9", true, upg_none, "",
         "0.0.10", kZip, kMsi, ""},
        {"featureNotJsonLeavesDigestsEmpty", offerReply(offerWith("ov_new_feature", "zip=AAA")), "3.0.9",
         true, upg_patch, patchUrl, "3.0.10", "", "", ""},
        {"fifthRootMember", fiveMembers(), "3.0.9", false, upg_none, "", "", "", "", "json err parse"},
        {"notJson", "<html>502</html>", "3.0.9", false, upg_none, "", "", "", "", "json err parse"},
        {"refusal", R"({"a":1,"b":2,"c":3,"rawdata":{"result":{"code":7,"msg":"denied"},"upgrade":{}}})",
         "3.0.9", false, upg_none, "", "", "", "", "json err [denied]"},
        {"codeNotInteger", R"({"a":1,"b":2,"c":3,"rawdata":{"result":{"code":"0"},"upgrade":{}}})", "3.0.9",
         false, upg_none, "", "", "", "", "json err result code err"},
        {"noRawdata", R"({"a":1,"b":2,"c":3,"d":4})", "3.0.9", false, upg_none, "", "", "", "",
         "json err root rawdata empty"},
        {"noUpgrade", R"({"a":1,"b":2,"c":3,"rawdata":{"result":{"code":0,"msg":""}}})", "3.0.9", false,
         upg_none, "", "", "", "", "json err upgrade null"},
        {"upgradeNotObject", R"({"a":1,"b":2,"c":3,"rawdata":{"result":{"code":0},"upgrade":"3.1"}})",
         "3.0.9", false, upg_none, "", "", "", "", "json err upgrade null"},
    };
}

class UpgradeReplyTest : public UpgradeFixture, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(UpgradeReplyTest, decidesFromTheReply)
{
    const CheckCase& c = GetParam();
    server.setCheckBody(c.reply);
    // Values that no case expects, so an output the check leaves untouched shows up as a mismatch.
    int type = -1;
    std::string url = "stale";
    std::string version = "stale";
    UpgradeInfo info;
    EXPECT_EQ(c.ok, Engine().parse_upg_info(c.running, &type, &url, &version, &info));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.url, url);
    EXPECT_EQ(c.version, version);
    EXPECT_EQ(c.zipMd5, info.zipMd5);
    EXPECT_EQ(c.msiMd5, info.msiMd5);
    const std::vector<std::string> lines = LogLines();
    if (!c.logLine.empty()) {
        EXPECT_TRUE(ovtest::logHasLine(lines, {c.logLine})) << c.logLine;
    }
    // Each check must end with the summary line, whether it succeeded or not.
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(ovtest::logHasLine({lines.back()}, {"\tCOVUpgrade::parse_upg_info\ttype:"})) << lines.back();
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Replies, UpgradeReplyTest, ::testing::ValuesIn(checkCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(UpgradeCheckTest, logLinesCarryTimeTagAndMessage)
{
    server.setOffer(FakeUpgradeServer::Offer(3, 0, 10, 0, kUrls, kZip, kMsi));
    Engine().LocalAppVer("3.0.9");
    // Null outputs are allowed; a caller may want only the return value.
    ASSERT_TRUE(Engine().parse_upg_info("3.0.9", nullptr, nullptr, nullptr));
    const std::string text = ovtest::readFile(Engine().LogPath());
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
    const std::vector<std::string> lines = LogLines();
    const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\t[A-Za-z:_]+\t.*)");
    EXPECT_TRUE(std::regex_match(lines.front(), line)) << lines.front();
    EXPECT_TRUE(ovtest::logHasLine({lines.front()}, {"\tCOVUpgrade::LocalAppVer\t3.0.9"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"\tCOVUpgrade::GetDeviceInfo\tok"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"\tCOVUpgrade::GetUpgradeData\t[post]:{"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"\tCOVUpgrade::GetUpgradeData\tok"}));
    EXPECT_TRUE(std::regex_match(lines.back(), line)) << lines.back();
    EXPECT_TRUE(std::regex_search(Engine().LogPath(),
                                  std::regex("/Documents/orvan/sys/log/im_upg_\\d{4}-\\d\\d-\\d\\d "
                                             "\\d\\d-\\d\\d-\\d\\d\\.log$")))
        << Engine().LogPath();
    // rfind with position 0 finds the path only at the very start, so this means the log lies
    // under the test's home folder.
    EXPECT_EQ(0u, Engine().LogPath().rfind(home.path(), 0));
}

// The reply decides what is downloaded and run: a server whose certificate
// the CA of app.cfg did not issue, or that names another host, is not asked.
TEST_F(UpgradeCheckTest, refusesServersWithForgedCertificates)
{
    for (auto kind :
         {ovtest::TestCa::Kind::SelfSigned, ovtest::TestCa::Kind::WrongHost, ovtest::TestCa::Kind::Expired}) {
        const ovtest::TestCa::ServerCert cert = Ca().issue(kind);
        ovtest::FakeUpgradeServer forged({cert.certPath, cert.keyPath});
        // A critical 9.0.0 would be taken at once if the reply were read, so upg_none shows that
        // it was not.
        forged.setOffer(FakeUpgradeServer::Offer(9, 0, 0, 1, kUrls, kZip, kMsi));
        ovtest::writeFile(ProgramFile("config/app.cfg"), "{\"cms_url\": \"" + forged.url("/cms") +
                                                             "\", \"tls_ca_file\": \"" + Ca().caCertPath() +
                                                             "\"}");
        int type = -1;
        EXPECT_FALSE(Engine().parse_upg_info("3.0.9", &type, nullptr, nullptr));
        EXPECT_EQ(upg_none, type);
        // The connection must fail before the request is sent, so the device data in it stays on
        // the machine.
        EXPECT_TRUE(forged.checkRequests().empty());
    }
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"\tCOVUpgrade::parse_upg_info\tGetUpgradeData err"}));
}

struct TrustCase {
    const char* name;
    bool plainHttp;
    // Pasted behind the last member of app.cfg, so it starts with a comma or is empty.
    const char* extra; // further members of app.cfg
    int type;          // what the check offers
    const char* why;   // the log's reason, "" when the check counts
};

class UpgradeTrustTest : public UpgradeCheckTest, public ::testing::WithParamInterface<TrustCase> {};

// The reply names what is downloaded and run, so it counts only over verified
// TLS, or when app.cfg explicitly allows less; otherwise nothing is even asked.
TEST_P(UpgradeTrustTest, onlyAVerifiedCheckOffersAnUpdate)
{
    const TrustCase& c = GetParam();
    FakeUpgradeServer plain;
    // Both servers exist in every case; only the one asked gets the offer and is named in app.cfg.
    FakeUpgradeServer& asked = c.plainHttp ? plain : server;
    asked.setOffer(FakeUpgradeServer::Offer(3, 0, 10, 0, kUrls, kZip, kMsi));
    ovtest::writeFile(ProgramFile("config/app.cfg"), "{\"cms_url\": \"" + asked.url("/cms") +
                                                         "\", \"tls_ca_file\": \"" + Ca().caCertPath() +
                                                         "\"" + c.extra + "}");
    int type = -1;
    std::string url;
    EXPECT_EQ(c.type != upg_none, Engine().parse_upg_info("3.0.9", &type, &url, nullptr));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.type != upg_none ? 1u : 0u, asked.checkRequests().size());
    const std::vector<std::string> lines = LogLines();
    if (*c.why)
        EXPECT_TRUE(ovtest::logHasLine(lines, {"\tCOVUpgrade::GetUpgradeData\tno update over an unverified check: ",
                                               c.why}));
    else
        EXPECT_FALSE(ovtest::logHasLine(lines, {"unverified check"}));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, UpgradeTrustTest,
    ::testing::Values(TrustCase{"verifiedTls", false, "", upg_patch, ""},
                      TrustCase{"plainHttp", true, "", upg_none, "cms_url is not https"},
                      TrustCase{"plainHttpAllowed", true, ", \"update_allow_insecure_check\": true", upg_patch, ""},
                      TrustCase{"checksOff", false, ", \"tls_verify\": false", upg_none, "tls_verify is off"},
                      TrustCase{"checksOffAllowed", false,
                                ", \"tls_verify\": false, \"update_allow_insecure_check\": true", upg_patch, ""},
                      // The download setting is not the check's.
                      TrustCase{"downloadSettingOnly", true, ", \"update_allow_http\": true", upg_none,
                                "cms_url is not https"}),
    [](const auto& info) { return info.param.name; });

// A reply past the cap is no reply, and the log keeps only a bounded prefix
// of one under it.
TEST_F(UpgradeCheckTest, theReplyIsCappedAndLoggedInPart)
{
    // 262144 bytes is 256 KiB: a pad of 200 KiB stays under the cap with the rest of the reply,
    // one of 300 KiB goes over it.
    Json::Value upgrade = FakeUpgradeServer::Offer(3, 0, 10, 0, kUrls, kZip, kMsi);
    upgrade["pad"] = std::string(200 * 1024, 'p');
    server.setOffer(upgrade);
    int type = -1;
    ASSERT_TRUE(Engine().parse_upg_info("3.0.9", &type, nullptr, nullptr));
    EXPECT_EQ(upg_patch, type);
    upgrade["pad"] = std::string(300 * 1024, 'p');
    server.setOffer(upgrade);
    // type still holds upg_patch from the first check, so upg_none below proves that the failed
    // check resets it.
    EXPECT_FALSE(Engine().parse_upg_info("3.0.9", &type, nullptr, nullptr));
    EXPECT_EQ(upg_none, type);
    EXPECT_TRUE(ovtest::logHasLine(LogLines(), {"\tCOVUpgrade::GetUpgradeData\treply longer than 262144 bytes"}));
    // The accepted reply alone has more than 200000 bytes, so a log below 20000 cannot hold it
    // whole.
    EXPECT_LT(ovtest::readFile(Engine().LogPath()).size(), 20000u);
}

TEST_F(UpgradeCheckTest, withoutConfigurationThereIsNoEndpoint)
{
    server.setOffer(FakeUpgradeServer::Offer(3, 0, 10, 0, kUrls, kZip, kMsi));
    EXPECT_NE("", Engine().GetCmsUrl());
    // Text that is no JSON and a missing file must give the same result: no address, and a check
    // that fails without asking the server.
    ovtest::writeFile(ProgramFile("config/app.cfg"), "not json");
    EXPECT_EQ("", Engine().GetCmsUrl());
    ::unlink(ProgramFile("config/app.cfg").c_str());
    EXPECT_EQ("", Engine().GetCmsUrl());
    int type = -1;
    EXPECT_FALSE(Engine().parse_upg_info("3.0.9", &type, nullptr, nullptr));
    EXPECT_FALSE(Engine().parse_upg_info(nullptr, &type, nullptr, nullptr));
    EXPECT_TRUE(server.checkRequests().empty());
}

} // namespace

} // namespace upgrade_check_test
