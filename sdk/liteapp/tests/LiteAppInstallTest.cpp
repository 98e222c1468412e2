#include "LiteAppFixture.h"
#include "PackageZip.h"

#include "sdk/liteapp/iapp_info.h"
#include "sdk/liteapp/iapp_manager.h"
#include "sdk/liteapp/iplatform_manager.h"
#include "sdk/liteapp/package_unpacker.h"
#include "testing/net/FakeHttpServer.h"

#include <sys/stat.h>

#include <functional>

namespace lite_app_install_test {
namespace {

using latest::dbExec;
using latest::makeZip;
using latest::ZipEntry;
using ovtest::HttpReply;

namespace {

// "code errmsg percent" of each "install_app" event.
std::vector<std::string> steps(const std::vector<latest::RecordingHandler::Event>& events)
{
    std::vector<std::string> out;
    for (const auto& event : events) {
        if (event.json["action"].asString() != "install_app") {
            continue;
        }
        std::string step = std::to_string(event.json["result"]["code"].asInt()) + " " +
                           event.json["result"]["errmsg"].asString();
        if (event.json["rawdata"].isMember("percent")) {
            step += " " + std::to_string(event.json["rawdata"]["percent"].asInt());
        }
        out.push_back(step);
    }
    return out;
}

// The steps without the "downloading" ones, which depend on the pace.
std::vector<std::string> milestones(const std::vector<std::string>& all)
{
    std::vector<std::string> out;
    for (const std::string& step : all) {
        if (step.rfind("1 downloading", 0) != 0) {
            out.push_back(step);
        }
    }
    return out;
}

const std::vector<std::string> kBuilt{"2 download completed 80", "3 build completed 100", "0 done 100"};
const std::vector<std::string> kDownloadFailed{"-2 unknown error", "0 done"};
const std::vector<std::string> kUnpackFailed{"2 download completed 80", "-1 unknown error", "0 done"};

} // namespace

class LiteAppInstallTest : public latest::LiteAppFixture {
protected:
    void SetUp() override
    {
        LiteAppFixture::SetUp();
        initModule();
    }
    ov::liteapp::IPlatformManager* platform() { return module->platform_manager(); }
    // An apps row whose package lies at target on the package server.
    void registerApp(const std::string& appid, const std::string& url, int version = 3)
    {
        dbExec(dbPath(), "insert into apps (appid, resource, version) values ('" + appid + "', '" + url +
                             "', " + std::to_string(version) + ")");
    }
    // Runs the call and waits for the closing "done" event of the attempt.
    std::vector<std::string> awaitDone(const std::function<void()>& call)
    {
        const size_t before = steps(handler.events()).size();
        call();
        for (int wait = 0; wait < 300; ++wait) {
            const std::vector<std::string> all = steps(handler.events());
            if (all.size() > before && all.back().rfind("0 done", 0) == 0) {
                return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
            }
            handler.waitForEvents(handler.events().size() + 1, 100);
        }
        ADD_FAILURE() << "no \"done\" event";
        return steps(handler.events());
    }
    std::vector<std::string> install(const std::string& appid)
    {
        return awaitDone([&] { platform()->install_app(appid.c_str()); });
    }
    std::string source(const std::string& appid) const { return root() + "/apps/" + appid + "/source"; }
    std::string zipPath() const { return dir.file("package.zip"); }

    ovtest::FakeHttpServer packages;
};

TEST_F(LiteAppInstallTest, packageIsDownloadedWithProgressAndUnpacked)
{
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>('a' + (i * 7919) % 26);
    }
    HttpReply reply =
        HttpReply::make(200, makeZip(zipPath(), {{"package.json", R"({"name":"Mail","version":250})"},
                                                 {"js/", ""},
                                                 {"js/main.js", big},
                                                 {"img\\logo.txt", "logo"},
                                                 {"empty.txt", ""}}));
    for (size_t at = 2000; at < reply.body.size(); at += 4000) {
        reply.splitAt.push_back(at);
    }
    packages.enqueue(reply);
    registerApp("mail", packages.url("/mail.la"));
    const std::vector<std::string> all = install("mail");
    EXPECT_EQ(milestones(all), kBuilt);
    int downloading = 0;
    for (const std::string& step : all) {
        if (step.rfind("1 downloading ", 0) == 0) {
            const int percent = std::stoi(step.substr(14));
            EXPECT_GE(percent, 6);
            EXPECT_LE(percent, 80);
            ++downloading;
        }
    }
    EXPECT_GT(downloading, 0);
    EXPECT_EQ(ovtest::readFile(source("mail") + "/js/main.js"), big);
    EXPECT_EQ(ovtest::readFile(source("mail") + "/img/logo.txt"), "logo");
    EXPECT_TRUE(ovtest::fileExists(source("mail") + "/empty.txt"));
    EXPECT_EQ(ovtest::readFile(source("mail") + "/empty.txt"), "");
    EXPECT_TRUE(ovtest::fileExists(root() + "/store/mail_v3.la"));
    ov::liteapp::IAppManager* app = platform()->app("mail");
    EXPECT_TRUE(app->is_installed());
    EXPECT_STREQ(app->app_info()->version_name(), "2.5.0");

    const ovtest::RecordedRequest request = packages.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Referer"), packages.url("/mail.la"));
}

TEST_F(LiteAppInstallTest, longAppIdKeepsItsWholePackageName)
{
    const std::string id(32, 'c');
    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), {{"package.json", "{}"}})));
    registerApp(id, packages.url("/p.la"), 12);
    EXPECT_EQ(milestones(install(id)), kBuilt);
    EXPECT_TRUE(ovtest::fileExists(root() + "/store/" + id + "_v12.la"));
}

TEST_F(LiteAppInstallTest, redirectsAreFollowedOnce)
{
    HttpReply moved = HttpReply::make(302);
    moved.headers.emplace_back("Location", packages.url("/real.la"));
    packages.enqueue(moved);
    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), {{"package.json", "{}"}})));
    registerApp("moved", packages.url("/old.la"));
    EXPECT_EQ(milestones(install("moved")), kBuilt);

    HttpReply first = HttpReply::make(302);
    first.headers.emplace_back("Location", packages.url("/second.la"));
    HttpReply second = HttpReply::make(302);
    second.headers.emplace_back("Location", packages.url("/third.la"));
    packages.enqueue(first);
    packages.enqueue(second);
    registerApp("twice", packages.url("/first.la"));
    EXPECT_EQ(milestones(install("twice")), kDownloadFailed);
}

TEST_F(LiteAppInstallTest, downloadsThatCannotStartOrFailReportMinusTwo)
{
    packages.enqueue(HttpReply::make(404, "<html>gone</html>"));
    registerApp("missing", packages.url("/missing.la"));
    EXPECT_EQ(milestones(install("missing")), kDownloadFailed);

    EXPECT_EQ(milestones(install("no-row")), kDownloadFailed);

    registerApp("local", "file:///etc/passwd");
    EXPECT_EQ(milestones(install("local")), kDownloadFailed);
    EXPECT_EQ(packages.requests().size(), 1u);
    // Only the refused download got as far as a file.
    EXPECT_EQ(ovtest::listFolder(root() + "/store"), std::vector<std::string>{"missing_v3.la"});
}

struct BadPackage {
    const char* name;
    std::vector<ZipEntry> entries;
};

class LiteAppBadPackageTest : public LiteAppInstallTest, public ::testing::WithParamInterface<BadPackage> {};

TEST_P(LiteAppBadPackageTest, failsWithMinusOneAndWritesNothingOutsideSource)
{
    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), GetParam().entries)));
    registerApp("bad", packages.url("/bad.la"));
    EXPECT_EQ(milestones(install("bad")), kUnpackFailed);
    EXPECT_EQ(ovtest::listFolder(root()), (std::vector<std::string>{"apps", "config", "store"}));
    EXPECT_EQ(ovtest::listFolder(root() + "/apps/bad"), (std::vector<std::string>{"cache", "log", "source"}));
    EXPECT_FALSE(ovtest::fileExists(dir.file("x")));
    EXPECT_FALSE(platform()->app("bad")->is_installed());
}

INSTANTIATE_TEST_SUITE_P(
    Packages, LiteAppBadPackageTest,
    ::testing::Values(BadPackage{"noEntries", {}}, BadPackage{"parent", {{"../x", "escaped"}}},
                      BadPackage{"deepParent", {{"a/../../../x", "escaped"}}},
                      BadPackage{"backslashParent", {{"a\\..\\..\\x", "escaped"}}},
                      BadPackage{"absolute", {{"/etc/x", "escaped"}}},
                      BadPackage{"drive", {{"C:/x", "escaped"}}},
                      BadPackage{"afterGoodOnes", {{"ok.txt", "fine"}, {"../../x", "escaped"}}},
                      BadPackage{"targetCannotBeMade", {{"a", "file"}, {"a/b", "below a file"}}}),
    [](const ::testing::TestParamInfo<BadPackage>& info) { return std::string(info.param.name); });

// A damaged directory entry after the first ends the build as a failure.
TEST_F(LiteAppInstallTest, damagedEntryAfterTheFirstFailsTheBuild)
{
    std::string bytes = makeZip(zipPath(), {{"package.json", "{}"}, {"b.txt", "bbb"}, {"c.txt", "ccc"}});
    const size_t first = bytes.find("PK\x01\x02");
    const size_t second = bytes.find("PK\x01\x02", first + 4);
    ASSERT_NE(second, std::string::npos);
    bytes[second + 3] = '\x09';
    packages.enqueue(HttpReply::make(200, bytes));
    registerApp("damaged", packages.url("/d.la"));
    EXPECT_EQ(milestones(install("damaged")), kUnpackFailed);
    EXPECT_EQ(ovtest::readFile(source("damaged") + "/package.json"), "{}");
}

TEST_F(LiteAppInstallTest, existingFilesAreReplacedAndReinstallStartsClean)
{
    registerApp("again", packages.url("/a.la"));
    ::mkdir((root() + "/apps/again").c_str(), 0755);
    ::mkdir(source("again").c_str(), 0755);
    ::mkdir((source("again") + "/data.txt").c_str(), 0755);
    ovtest::writeFile(source("again") + "/stale.txt", "old");
    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), {{"package.json", "{}"}, {"data.txt", "new"}})));
    EXPECT_EQ(milestones(install("again")), kBuilt);
    EXPECT_EQ(ovtest::readFile(source("again") + "/data.txt"), "new");
    EXPECT_TRUE(ovtest::fileExists(source("again") + "/stale.txt"));

    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), {{"package.json", "{}"}})));
    const std::vector<std::string> again = awaitDone([&] {
        platform()->reinstall_app("again");
        EXPECT_FALSE(ovtest::fileExists(source("again") + "/stale.txt"));
    });
    EXPECT_EQ(milestones(again), kBuilt);
    EXPECT_FALSE(ovtest::fileExists(source("again") + "/data.txt"));
    EXPECT_TRUE(ovtest::fileExists(source("again") + "/package.json"));
    EXPECT_EQ(packages.requests().size(), 2u);
}

TEST(PackageUnpackerTest, entryNamesStayBelowTheFolder)
{
    const std::vector<std::pair<std::string, std::string>> good{{"a.txt", "a.txt"}, {"a/b", "a/b"},
                                                                {"a\\b", "a/b"},    {"./a//b/", "a/b"},
                                                                {"a/./b", "a/b"},   {"..a", "..a"}};
    for (const auto& c : good) {
        std::string relative;
        EXPECT_TRUE(ov::liteapp::PackageUnpacker::relative_path(c.first, relative)) << c.first;
        EXPECT_EQ(relative, c.second) << c.first;
    }
    for (const char* bad : {"..", "../a", "a/..", "a/../b", "/a", "\\a", "C:a", "c:\\a", ""}) {
        std::string relative;
        EXPECT_FALSE(ov::liteapp::PackageUnpacker::relative_path(bad, relative)) << bad;
    }
}

} // namespace
} // namespace lite_app_install_test
