/*
 * Installs lite-app packages from a local TLS server and checks the reported events, the files on
 * disk and the app's state. A test queues a reply, adds an apps row that points at it, and calls
 * install(), which waits for the closing "done" event and returns the steps of that attempt. The
 * steps are reduced to milestones and compared with one of three expected lists. Package limits
 * and TLS settings are process-wide, so the fixture resets them after each test. Two tests run
 * reads or installs beside syncs on a second thread, and the last one checks entry-name
 * normalisation directly.
 */
#include "LiteAppFixture.h"
#include "PackageZip.h"

#include "networking/tls_settings/tls_settings.h"
#include "sdk/liteapp/app_remote_info.h"
#include "sdk/liteapp/iapp_info.h"
#include "sdk/liteapp/iapp_manager.h"
#include "sdk/liteapp/iplatform_manager.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/package_unpacker.h"
#include "sdk/liteapp/platform_manager.h"
#include "testing/TestSelection.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/FakeLiteAppServer.h"
#include "testing/net/TestCa.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>

namespace lite_app_install_test {
namespace {

// Initialising this variable registers the environment before the tests run; its value is not read
// here.
const auto* const stopModuleThreads = ovtest::addEnvironment(new latest::StopModuleThreads());

using latest::dbExec;
using latest::makeZip;
using latest::zipBomb;
using latest::ZipEntry;
using ovtest::FakeHttpServer;
using ovtest::HttpReply;

namespace {

// Gives upper-case hexadecimal, 64 characters for the 32 digest bytes.
std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
    std::string text;
    // Two digits and the closing NUL. The 02 in the format keeps leading zeros, so a byte of 10
    // becomes "0A".
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

// "code errmsg percent" of each "install_app" event.
std::vector<std::string> steps(const std::vector<latest::RecordingHandler::Event>& events)
{
    std::vector<std::string> out;
    for (const auto& event : events) {
        // Looking up a missing key in a const Json::Value gives null, so an event without an
        // action reads as "" and is skipped here.
        if (event.json["action"].asString() != "install_app") {
            continue;
        }
        std::string step = std::to_string(event.json["result"]["code"].asInt()) + " " +
                           event.json["result"]["errmsg"].asString();
        // The percent is optional, and the expected lists rely on that: a finished install ends
        // with "0 done 100", a failed one with plain "0 done".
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
        // Tests the prefix only, so each "1 downloading" step is dropped whatever percent follows.
        if (step.rfind("1 downloading", 0) != 0) {
            out.push_back(step);
        }
    }
    return out;
}

// Failed attempts close with "0 done" too, so that code alone does not mean success and tests
// compare the whole list. These vectors are copied into the BadUpdate cases below and so have to
// be defined above them.
const std::vector<std::string> kBuilt{"2 download completed 80", "3 build completed 100", "0 done 100"};
const std::vector<std::string> kDownloadFailed{"-2 unknown error", "0 done"};
const std::vector<std::string> kUnpackFailed{"2 download completed 80", "-1 unknown error", "0 done"};

} // namespace

// Each test gets its own certificate authority, package server and root folder, with the module
// initialised before the test body starts.
class LiteAppInstallTest : public latest::LiteAppFixture {
protected:
    void SetUp() override
    {
        LiteAppFixture::SetUp();
        // The module must trust the test's authority before the first download, or the TLS
        // connection to the package server would be refused.
        kqwf::set_tls_verify_settings({true, ca.caCertPath()});
        initModule();
    }
    void TearDown() override
    {
        // Both settings outlive the fixture. Without the reset, a limit set by one test, or the
        // path of its certificate, would carry over to the next one.
        kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings());
        ov::liteapp::LiteAppSettings::instance().set_package_limits(ov::liteapp::PackageLimits());
        LiteAppFixture::TearDown();
    }
    ov::liteapp::IPlatformManager* platform() { return module->platform_manager(); }
    // An apps row whose package lies at target on the package server.
    void registerApp(const std::string& appid, const std::string& url, int version = 3)
    {
        // The values are pasted into the SQL text, so they must not contain a single quote. The
        // version also ends up in the stored package's name, as in "mail_v3.la".
        dbExec(dbPath(), "insert into apps (appid, resource, version) values ('" + appid + "', '" + url +
                             "', " + std::to_string(version) + ")");
    }
    // Runs the call and waits for the closing "done" event of the attempt.
    std::vector<std::string> awaitDone(const std::function<void()>& call, int seconds = 30)
    {
        // Counts the steps of earlier attempts, so that their "done" is not taken for the new one
        // and they are left out of the result.
        const size_t before = steps(handler.events()).size();
        call();
        // With 30 seconds this makes up to 300 rounds. A round ends as soon as one more event
        // arrives, or after 100 ms before scaling.
        for (int wait = 0; wait < seconds * 10; ++wait) {
            const std::vector<std::string> all = steps(handler.events());
            // Something new must have arrived and the newest step must be "done"; an attempt still
            // under way ends with another step.
            if (all.size() > before && all.back().rfind("0 done", 0) == 0) {
                return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
            }
            handler.waitForEvents(handler.events().size() + 1, 100);
        }
        ADD_FAILURE() << "no \"done\" event";
        // On a timeout the steps seen so far are returned, so the caller's comparison shows how
        // far things got.
        return steps(handler.events());
    }
    std::vector<std::string> install(const std::string& appid)
    {
        return awaitDone([&] { platform()->install_app(appid.c_str()); });
    }
    std::string source(const std::string& appid) const { return root() + "/apps/" + appid + "/source"; }
    // Lies beside root(), not in it, so the scratch archive does not show up when a test lists the
    // root folder.
    std::string zipPath() const { return dir.file("package.zip"); }

    // Must be declared before packages: members are built in declaration order, and the server's
    // initialiser reads the certificate paths from ca.
    ovtest::TestCa ca;
    FakeHttpServer packages{FakeHttpServer::Tls{ca.server().certPath, ca.server().keyPath}};
};

TEST_F(LiteAppInstallTest, packageIsDownloadedWithProgressAndUnpacked)
{
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); ++i) {
        // 7919 leaves 15 when divided by 26, so the letters run a, p, e, t and so on, and repeat
        // after 26 bytes.
        big[i] = static_cast<char>('a' + (i * 7919) % 26);
    }
    // Besides ordinary files the package has a folder entry, a name with a backslash and an empty
    // file, and each of these needs its own handling when unpacked.
    HttpReply reply =
        HttpReply::make(200, makeZip(zipPath(), {{"package.json", R"({"name":"Mail","version":250})"},
                                                 {"js/", ""},
                                                 {"js/main.js", big},
                                                 {"img\\logo.txt", "logo"},
                                                 {"empty.txt", ""}}));
    // Cut points at 2000, 6000, 10000 and so on, as long as they lie inside the body.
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
            // "1 downloading " has 14 characters, so the rest of the step is the percent.
            const int percent = std::stoi(step.substr(14));
            EXPECT_GE(percent, 6);
            EXPECT_LE(percent, 80);
            ++downloading;
        }
    }
    // Without this check the range test above would also pass when no progress was reported at
    // all.
    EXPECT_GT(downloading, 0);
    EXPECT_EQ(ovtest::readFile(source("mail") + "/js/main.js"), big);
    EXPECT_EQ(ovtest::readFile(source("mail") + "/img/logo.txt"), "logo");
    EXPECT_TRUE(ovtest::fileExists(source("mail") + "/empty.txt"));
    EXPECT_EQ(ovtest::readFile(source("mail") + "/empty.txt"), "");
    // The 3 comes from the apps row, not from the 250 in package.json.
    EXPECT_TRUE(ovtest::fileExists(root() + "/store/mail_v3.la"));
    ov::liteapp::IAppManager* app = platform()->app("mail");
    EXPECT_TRUE(app->is_installed());
    // The package gives no version_name, so the text is made from the number: 250 reads as
    // "2.5.0".
    EXPECT_STREQ(app->app_info()->version_name(), "2.5.0");

    const ovtest::RecordedRequest request = packages.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Referer"), packages.url("/mail.la"));
}

TEST_F(LiteAppInstallTest, longAppIdKeepsItsWholePackageName)
{
    // The stored name has 39 characters here, 32 of the id and 7 of "_v12.la", and none of them
    // may be cut off.
    const std::string id(32, 'c');
    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), {{"package.json", "{}"}})));
    registerApp(id, packages.url("/p.la"), 12);
    EXPECT_EQ(milestones(install(id)), kBuilt);
    EXPECT_TRUE(ovtest::fileExists(root() + "/store/" + id + "_v12.la"));
}

TEST_F(LiteAppInstallTest, httpsRedirectsAreFollowedOnce)
{
    HttpReply moved = HttpReply::make(302);
    moved.headers.emplace_back("Location", packages.url("/real.la"));
    packages.enqueue(moved);
    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), {{"package.json", "{}"}})));
    registerApp("moved", packages.url("/old.la"));
    EXPECT_EQ(milestones(install("moved")), kBuilt);

    // Here the target of the first redirect redirects again. The second hop is not followed, so no
    // reply is queued for /third.la.
    HttpReply first = HttpReply::make(302);
    first.headers.emplace_back("Location", packages.url("/second.la"));
    HttpReply second = HttpReply::make(302);
    second.headers.emplace_back("Location", packages.url("/third.la"));
    packages.enqueue(first);
    packages.enqueue(second);
    registerApp("twice", packages.url("/first.la"));
    EXPECT_EQ(milestones(install("twice")), kDownloadFailed);
}

// Plain http only when the settings allow it.
TEST_F(LiteAppInstallTest, plainHttpPackagesNeedTheSetting)
{
    FakeHttpServer plain;
    // The reply is a valid package, so the first failure can only come from the plain address.
    plain.setDefaultReply(HttpReply::make(200, makeZip(zipPath(), {{"package.json", "{}"}})));
    registerApp("plain", plain.url("/p.la"));
    EXPECT_EQ(milestones(install("plain")), kDownloadFailed);
    // The refusal happens before a connection is made, not after the reply has come.
    EXPECT_TRUE(plain.requests().empty());
    ov::liteapp::PackageLimits limits;
    limits.allow_http = true;
    // The limits take effect without another init, and the same apps row then installs.
    ov::liteapp::LiteAppSettings::instance().set_package_limits(limits);
    EXPECT_EQ(milestones(install("plain")), kBuilt);
    EXPECT_EQ(plain.requests().size(), 1u);
}

TEST_F(LiteAppInstallTest, downloadsThatCannotStartOrFailReportMinusTwo)
{
    packages.enqueue(HttpReply::make(404, "<html>gone</html>"));
    registerApp("missing", packages.url("/missing.la"));
    EXPECT_EQ(milestones(install("missing")), kDownloadFailed);

    // There is no apps row for this id, so there is nothing to download; the attempt still reports
    // a failure and closes.
    EXPECT_EQ(milestones(install("no-row")), kDownloadFailed);

    registerApp("local", "file:///etc/passwd");
    EXPECT_EQ(milestones(install("local")), kDownloadFailed);
    // Only the 404 case reached the server. The missing row and the file: address were turned down
    // before that.
    EXPECT_EQ(packages.requests().size(), 1u);
    // Only the refused download got as far as a file.
    EXPECT_EQ(ovtest::listFolder(root() + "/store"), std::vector<std::string>{"missing_v3.la"});
}

// Under ThreadSanitizer the archive checks, which run on one thread, take
// minutes; the normal and address builds run them.
constexpr bool kThreadSanitizer =
#if defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif
// GTEST_SKIP returns from the function it stands in, so the macro has to be used directly in a
// test body. The caller adds the semicolon.
#define SKIP_ARCHIVE_CHECKS_UNDER_TSAN()                                                                     \
    if (kThreadSanitizer)                                                                                    \
    GTEST_SKIP() << "archive checks run in the normal and address builds"

struct BadPackage {
    const char* name;
    std::vector<ZipEntry> entries;
};

class LiteAppBadPackageTest : public LiteAppInstallTest, public ::testing::WithParamInterface<BadPackage> {};

// The listings are exact, so stray files and leftover work folders fail the test as well. Taken
// from the source folder, "../x" would land as apps/bad/x, which the listing of apps/bad would
// show.
TEST_P(LiteAppBadPackageTest, failsWithMinusOneAndWritesNothingOutsideSource)
{
    SKIP_ARCHIVE_CHECKS_UNDER_TSAN();
    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), GetParam().entries)));
    registerApp("bad", packages.url("/bad.la"));
    EXPECT_EQ(milestones(install("bad")), kUnpackFailed);
    EXPECT_EQ(ovtest::listFolder(root()), (std::vector<std::string>{"apps", "config", "store"}));
    EXPECT_EQ(ovtest::listFolder(root() + "/apps/bad"), (std::vector<std::string>{"cache", "log"}));
    EXPECT_FALSE(ovtest::fileExists(dir.file("x")));
    EXPECT_FALSE(platform()->app("bad")->is_installed());
}

// "afterGoodOnes" shows that a good first entry does not stay behind when a later one is refused.
// In "targetCannotBeMade" the name a is already a file, so the folder needed for a/b cannot be
// created.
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

// A damaged directory entry after the first ends the build as a failure, and
// nothing of the package stays.
TEST_F(LiteAppInstallTest, damagedEntryAfterTheFirstFailsTheBuild)
{
    std::string bytes = makeZip(zipPath(), {{"package.json", "{}"}, {"b.txt", "bbb"}, {"c.txt", "ccc"}});
    const size_t first = bytes.find("PK\x01\x02");
    // PK\x01\x02 opens each header in a zip's central directory. Searching from first + 4 steps
    // over the first header's signature and finds the second one.
    const size_t second = bytes.find("PK\x01\x02", first + 4);
    ASSERT_NE(second, std::string::npos);
    // Changes only the last signature byte, so the length and all offsets in the archive stay
    // right and just this entry becomes unreadable.
    bytes[second + 3] = '\x09';
    packages.enqueue(HttpReply::make(200, bytes));
    registerApp("damaged", packages.url("/d.la"));
    EXPECT_EQ(milestones(install("damaged")), kUnpackFailed);
    EXPECT_FALSE(ovtest::fileExists(source("damaged")));
}

TEST_F(LiteAppInstallTest, updateReplacesTheWholeSourceAndReinstallStartsClean)
{
    // The source folder is made by hand, parents first, with a folder named data.txt where the
    // package has a file. The update must replace the tree as a whole, because unpacking over it
    // would hit that folder.
    registerApp("again", packages.url("/a.la"));
    ::mkdir((root() + "/apps/again").c_str(), 0755);
    ::mkdir(source("again").c_str(), 0755);
    ::mkdir((source("again") + "/data.txt").c_str(), 0755);
    ovtest::writeFile(source("again") + "/stale.txt", "old");
    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), {{"package.json", "{}"}, {"data.txt", "new"}})));
    EXPECT_EQ(milestones(install("again")), kBuilt);
    EXPECT_EQ(ovtest::readFile(source("again") + "/data.txt"), "new");
    EXPECT_FALSE(ovtest::fileExists(source("again") + "/stale.txt"));
    // Planted again so that the reinstall below has something to clear away.
    ovtest::writeFile(source("again") + "/stale.txt", "old");

    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), {{"package.json", "{}"}})));
    const std::vector<std::string> again = awaitDone([&] {
        platform()->reinstall_app("again");
        // Checked as soon as reinstall_app() returns: the old files must be gone by then, not only
        // when the new package is in place.
        EXPECT_FALSE(ovtest::fileExists(source("again") + "/stale.txt"));
    });
    EXPECT_EQ(milestones(again), kBuilt);
    EXPECT_FALSE(ovtest::fileExists(source("again") + "/data.txt"));
    EXPECT_TRUE(ovtest::fileExists(source("again") + "/package.json"));
    // The reinstall fetches the package again, although the first install used the same version
    // number.
    EXPECT_EQ(packages.requests().size(), 2u);
}

// An update that fails leaves the installed app as it was, and usable.
struct BadUpdate {
    // serve takes the base fixture, because the derived one needs this struct as its parameter
    // type and is defined later. Each case that needs the helpers casts back, which holds as
    // LiteAppBadUpdateTest is the fixture that calls serve.
    const char* name;
    // Serves the bad package and returns its address.
    std::string (*serve)(LiteAppInstallTest& test, FakeHttpServer& plain);
    std::vector<std::string> milestones;
};

// The helpers are public because the case lambdas are not members and cannot reach the protected
// server and paths themselves.
class LiteAppBadUpdateTest : public LiteAppInstallTest, public ::testing::WithParamInterface<BadUpdate> {
public:
    std::string bytesOf(const std::vector<ZipEntry>& entries) { return makeZip(zipPath(), entries); }
    std::string serveTls(const std::string& bytes)
    {
        // Replies queued with enqueue() are used in order, so this one must be queued after the
        // good package has been fetched.
        packages.enqueue(HttpReply::make(200, bytes));
        return packages.url("/bad.la");
    }
    std::string bombFile() const { return dir.file("bomb.zip"); }
    void setDigest(const std::string& digest)
    {
        // Changes the row of "app", which has to exist already; the test registers it before it
        // calls serve.
        dbExec(dbPath(), "update apps set sha256 = '" + digest + "' where appid = 'app'");
    }
    std::string redirectTo(const std::string& location)
    {
        HttpReply moved = HttpReply::make(302);
        moved.headers.emplace_back("Location", location);
        packages.enqueue(moved);
        return packages.url("/moved.la");
    }
};

// Installs a good version 1 first, then points the same row at the bad package and installs again.
// The row's version stays at 3, so the update is not recognised by a higher number.
TEST_P(LiteAppBadUpdateTest, failsAndLeavesTheInstalledAppUnchanged)
{
    SKIP_ARCHIVE_CHECKS_UNDER_TSAN();
    packages.enqueue(HttpReply::make(
        200, makeZip(zipPath(), {{"package.json", R"({"version":1})"}, {".well-known/a.js", "v1"}})));
    registerApp("app", packages.url("/good.la"));
    // An assertion, since the checks for an unchanged app mean nothing if the first install
    // failed.
    ASSERT_EQ(milestones(install("app")), kBuilt);

    FakeHttpServer plain;
    // Runs after the good install, so that limits and digests set by a case apply to the update
    // alone.
    const std::string url = GetParam().serve(*this, plain);
    dbExec(dbPath(), "update apps set resource = '" + url + "' where appid = 'app'");
    EXPECT_EQ(milestones(install("app")), GetParam().milestones);
    EXPECT_TRUE(plain.requests().empty());
    // A work folder left behind by the failed update would appear in this listing.
    EXPECT_EQ(ovtest::listFolder(root() + "/apps/app"), (std::vector<std::string>{"cache", "log", "source"}));
    EXPECT_EQ(ovtest::listFolder(source("app")), (std::vector<std::string>{".well-known", "package.json"}));
    EXPECT_EQ(ovtest::readFile(source("app") + "/.well-known/a.js"), "v1");
    ov::liteapp::IAppManager* app = platform()->app("app");
    EXPECT_TRUE(app->is_installed());
    // Several bad packages carry version 2, so a package.json taken over from one of them would
    // show here.
    EXPECT_EQ(app->app_info()->version(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Updates, LiteAppBadUpdateTest,
    ::testing::Values(
        BadUpdate{"plainHttp",
                  [](LiteAppInstallTest&, FakeHttpServer& plain) {
                      plain.setDefaultReply(HttpReply::make(200, "not reached"));
                      return plain.url("/p.la");
                  },
                  kDownloadFailed},
        BadUpdate{"redirectToPlainHttp",
                  [](LiteAppInstallTest& test, FakeHttpServer& plain) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      plain.setDefaultReply(HttpReply::make(200, "not reached"));
                      // The first hop is https and therefore allowed. The redirect target must be
                      // held to the same rule, and the test checks that the plain server got no
                      // request.
                      return self.redirectTo(plain.url("/p.la"));
                  },
                  kDownloadFailed},
        BadUpdate{"digestOfAnotherPackage",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      const std::string good = self.bytesOf({{"package.json", R"({"version":2})"}});
                      // A well-formed digest, but of other bytes. The package itself is valid, so
                      // only the comparison can make the update fail.
                      self.setDigest(sha256Hex(good + "x"));
                      return self.serveTls(good);
                  },
                  kUnpackFailed},
        BadUpdate{"tooLargeDownload",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      ov::liteapp::PackageLimits limits;
                      limits.max_download = 1000;
                      ov::liteapp::LiteAppSettings::instance().set_package_limits(limits);
                      // Pseudo-random bytes hardly compress, so the archive stays well above the
                      // limit of 1000 bytes.
                      std::string noise(5000, '\0');
                      uint32_t state = 12345;
                      for (char& c : noise) {
                          // Unsigned arithmetic wraps at 32 bits by definition, so the bytes are
                          // the same on each run. The first state is 3554416254, whose top byte is
                          // 0xD3.
                          state = state * 1103515245u + 12345u;
                          c = static_cast<char>(state >> 24);
                      }
                      return self.serveTls(self.bytesOf({{"package.json", "{}"}, {"n.bin", noise}}));
                  },
                  kDownloadFailed},
        BadUpdate{"zipBombOf1GB",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      // 2^30 bytes, with the default limits in force because this case sets none.
                      return self.serveTls(zipBomb(self.bombFile(), int64_t(1) << 30, false));
                  },
                  kUnpackFailed},
        BadUpdate{"zipBombWithALyingSize",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      // Same content with a false size, and the same result is expected: the limit
                      // has to hold for the bytes that really come out, not for the size the
                      // archive states.
                      return self.serveTls(zipBomb(self.bombFile(), int64_t(1) << 30, true));
                  },
                  kUnpackFailed},
        BadUpdate{"manyEntriesPastTheTotal",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      ov::liteapp::PackageLimits limits;
                      // Each file is far below the limit, so only a running total can catch this:
                      // 2 bytes of package.json and ten files of 10000 make 100002.
                      limits.max_unpacked = 100000;
                      ov::liteapp::LiteAppSettings::instance().set_package_limits(limits);
                      std::vector<ZipEntry> entries{{"package.json", "{}"}};
                      for (int n = 0; n < 20; ++n) {
                          entries.push_back({"f" + std::to_string(n), std::string(10000, 'f')});
                      }
                      return self.serveTls(self.bytesOf(entries));
                  },
                  kUnpackFailed},
        BadUpdate{"entries100000",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      std::vector<ZipEntry> entries{{"package.json", "{}"}};
                      // With package.json this makes 100000 entries, more than the 65535 that
                      // archiveOf65535EntriesInstalls expects to work.
                      for (int n = 1; n < 100000; ++n) {
                          entries.push_back({"e/" + std::to_string(n), "x"});
                      }
                      return self.serveTls(self.bytesOf(entries));
                  },
                  kUnpackFailed},
        BadUpdate{"damagedLastEntry",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      std::string bytes = self.bytesOf(
                          {{"package.json", R"({"version":2})"}, {"b.txt", "b"}, {"c.txt", "c"}});
                      // The last header in the central directory, so the entries before it are
                      // read without trouble and the failure comes late.
                      const size_t last = bytes.rfind("PK\x01\x02");
                      bytes[last + 3] = '\x09';
                      return self.serveTls(bytes);
                  },
                  kUnpackFailed},
        // The end record counts one entry of the three in the directory.
        BadUpdate{"directoryPastItsDeclaredCount",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      std::string bytes = self.bytesOf(
                          {{"package.json", R"({"version":2})"}, {"b.txt", "b"}, {"c.txt", "c"}});
                      const size_t end = bytes.rfind("PK\x05\x06");
                      // Offset 8 of the end record holds two 16-bit counts, the entries on this
                      // disk and in total. Both become 1 in little-endian order. The length is
                      // passed because the text contains NUL bytes.
                      bytes.replace(end + 8, 4, std::string("\x01\x00\x01\x00", 4));
                      return self.serveTls(bytes);
                  },
                  kUnpackFailed},
        BadUpdate{"folderThenFileOfOneName",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      // Both names reduce to "js", first as a folder and then as a file.
                      return self.serveTls(
                          self.bytesOf({{"package.json", R"({"version":2})"}, {"js/", ""}, {"js", "file"}}));
                  },
                  kUnpackFailed},
        BadUpdate{"folderByDotAfterAFileInIt",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      // A "." part is dropped from the name, so "js/." means "js", the folder that
                      // app.js has just created.
                      return self.serveTls(self.bytesOf(
                          {{"package.json", R"({"version":2})"}, {"js/app.js", "app"}, {"js/.", "file"}}));
                  },
                  kUnpackFailed},
        BadUpdate{"fileThenFolderOfOneName",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      // The backslash counts as a separator, so the third entry asks for a folder
                      // where the file "js" already lies.
                      return self.serveTls(
                          self.bytesOf({{"package.json", R"({"version":2})"}, {"js", "file"}, {"js\\", ""}}));
                  },
                  kUnpackFailed},
        BadUpdate{"fileNamedTwice",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      // "./a.txt" reduces to "a.txt". The second entry must fail the build rather
                      // than overwrite the first.
                      return self.serveTls(self.bytesOf(
                          {{"package.json", R"({"version":2})"}, {"a.txt", "one"}, {"./a.txt", "two"}}));
                  },
                  kUnpackFailed},
        BadUpdate{"truncatedLastEntryData",
                  [](LiteAppInstallTest& test, FakeHttpServer&) {
                      auto& self = static_cast<LiteAppBadUpdateTest&>(test);
                      std::string bytes = self.bytesOf(
                          {{"package.json", R"({"version":2})"}, {"c.txt", std::string(4000, 'c') + "end"}});
                      // The data of the last entry is damaged: its checksum fails.
                      const size_t data = bytes.find("c.txt") + 5;
                      // The first match of the name is in the entry's local header, ahead of the
                      // central directory, and the 5 skips the name itself. Inverting changes each
                      // of the eight bytes and leaves the length alone.
                      for (size_t i = data; i < data + 8; ++i) {
                          bytes[i] = static_cast<char>(~bytes[i]);
                      }
                      return self.serveTls(bytes);
                  },
                  kUnpackFailed}),
    [](const ::testing::TestParamInfo<BadUpdate>& info) { return std::string(info.param.name); });

// The digest comes with the server's app item and is checked before unpacking.
TEST_F(LiteAppInstallTest, packageMatchingTheRecordsDigestInstalls)
{
    const std::string bytes = makeZip(zipPath(), {{"package.json", R"({"version":4})"}});
    Json::Value item;
    // Built as the server would send it, so that from_json() is shown to carry the digest into the
    // row.
    Json::Reader().parse(R"({"appid":"signed","resource":")" + packages.url("/s.la") +
                             R"(","version":4,"sha256":")" + sha256Hex(bytes) + R"("})",
                         item);
    ov::liteapp::AppRemoteInfo record;
    record.from_json(item);
    EXPECT_EQ(record.row().sha256, sha256Hex(bytes));
    registerApp("signed", packages.url("/s.la"), 4);
    // registerApp() fills only three columns, so the digest is added to the row by hand before the
    // install.
    dbExec(dbPath(), "update apps set sha256 = '" + record.row().sha256 + "' where appid = 'signed'");
    packages.enqueue(HttpReply::make(200, bytes));
    EXPECT_EQ(milestones(install("signed")), kBuilt);
    EXPECT_EQ(platform()->app("signed")->app_info()->version(), 4);
}

// 65,535 entries end exactly at the end of the directory.
TEST_F(LiteAppInstallTest, archiveOf65535EntriesInstalls)
{
    SKIP_ARCHIVE_CHECKS_UNDER_TSAN();
    std::vector<ZipEntry> entries{{"package.json", R"({"version":7})"}};
    // package.json and 65534 more entries make 65535, the largest number a 16-bit count can hold.
    // They are spread over the folders d0 to d63.
    for (int n = 1; n < 65535; ++n) {
        entries.push_back({"d" + std::to_string(n % 64) + "/" + std::to_string(n), "x"});
    }
    packages.enqueue(HttpReply::make(200, makeZip(zipPath(), entries)));
    registerApp("wide", packages.url("/wide.la"));
    // Calls awaitDone() directly, because install() would wait only 30 seconds for this many
    // files.
    EXPECT_EQ(milestones(awaitDone([&] { platform()->install_app("wide"); }, 600)), kBuilt);
    // 65534 leaves 62 when divided by 64, and 65473 leaves 1, which gives the folder names.
    EXPECT_EQ(ovtest::readFile(source("wide") + "/d62/65534"), "x");
    EXPECT_EQ(ovtest::readFile(source("wide") + "/d1/65473"), "x");
    EXPECT_EQ(platform()->app("wide")->app_info()->version(), 7);
}

// The unpacking on the I/O pool and a sync that reloads the same app on the
// host's thread share the app's manager.
TEST_F(LiteAppInstallTest, installDuringSyncSharesTheManagerSafely)
{
    ovtest::FakeLiteAppServer server;
    // A second init on top of the one in SetUp(), this time with a server, so that check_update()
    // has somewhere to ask.
    initModule("127.0.0.1", server.port(), 7, "tok");
    std::vector<ZipEntry> entries{{"package.json", R"({"version":3,"version_name":"3.0"})"}};
    for (int n = 0; n < 300; ++n) {
        entries.push_back({"f" + std::to_string(n), std::string(100, 'f')});
    }
    // A default reply rather than a queued one, because the package is fetched again in each of
    // the three rounds.
    packages.setDefaultReply(HttpReply::make(200, makeZip(zipPath(), entries)));
    const std::string url = packages.url("/racy.la");
    registerApp("racy", url);
    const std::string changed =
        R"({"changed_resources":[{"appid":"racy","name":"Racy","resource":")" + url + R"(","version":3}]})";
    server.setReply("get_user_apps", R"({"result":{"code":0,"msg":"ok"},"rawdata":)" + changed + "}");
    Json::Value reply;
    ASSERT_TRUE(Json::Reader().parse(changed, reply));
    // Fetched once and used while installs and syncs go on, so the manager must stay valid through
    // all of them.
    ov::liteapp::IAppManager* app = platform()->app("racy");
    std::atomic<bool> installed{false};
    std::thread installer([&] {
        for (int round = 0; round < 3; ++round) {
            awaitDone([&] { platform()->install_app("racy"); });
        }
        installed = true;
    });
    // The first sync goes through the server; the later ones apply the same
    // reply (the server is asked at most every 15 seconds), at least once
    // however soon the installs end.
    platform()->check_update();
    // Counts the check_update() call. The loop body runs at least once, so the final count is 2 or
    // more.
    int syncs = 1;
    do {
        ov::liteapp::PlatformManager::instance()->apply_sync(reply);
        // The returned texts are not compared here. What matters is that they are read while the
        // installer thread may be changing the same manager.
        app->remote_info()->name();
        app->app_info()->version_name();
        ++syncs;
    } while (!installed);
    // The thread uses locals of this test by reference, so it must have ended before they go; the
    // final state is checked after that.
    installer.join();
    EXPECT_GT(syncs, 1);
    // Just check_update() asked the server; apply_sync() works on the reply parsed above.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(app->is_installed());
    EXPECT_STREQ(app->app_info()->version_name(), "3.0");
    EXPECT_STREQ(app->remote_info()->name(), "Racy");
}

// The host reads the apps' rows on its own thread (is the app there, is it
// common) while syncs write them on another: every sync's record is stored
// and read back whole.
TEST_F(LiteAppInstallTest, readsBesideSyncsLeaveEverySyncStored)
{
    registerApp("shared", packages.url("/shared.la"));
    ov::liteapp::IAppManager* app = platform()->app("shared");
    std::atomic<bool> syncing{true};
    std::atomic<int> found{0};
    // Reads without pause until the flag falls, so that reads and writes of the rows overlap.
    std::thread reader([&] {
        while (syncing) {
            found += platform()->has_app("shared") ? 1 : 0;
            platform()->is_common("shared");
        }
    });
    const int kSyncs = 200;
    int stored = 0;
    for (int n = 0; n < kSyncs; ++n) {
        // The name is new in each round, so a record left over from the round before does not
        // count as stored.
        const std::string name = "Shared " + std::to_string(n);
        Json::Value reply;
        Json::Value& item = reply["changed_resources"][0];
        item["appid"] = "shared";
        item["name"] = name;
        item["resource"] = packages.url("/shared.la");
        item["version"] = 3;
        ov::liteapp::PlatformManager::instance()->apply_sync(reply);
        // Compares the text, as one side is a std::string. The record is read right after the
        // sync, while the reader is still running.
        stored += app->remote_info()->name() == name ? 1 : 0;
    }
    syncing = false;
    reader.join();
    // One lost or half-written record in the 200 rounds is enough to fail.
    EXPECT_EQ(stored, kSyncs);
    EXPECT_GT(found, 0);
}

// relative_path() turns backslashes into slashes and drops empty and "." parts, so "./a//b/"
// becomes "a/b". It refuses a ".." part even where the result would stay inside, as in "a/../b",
// while "..a" is an ordinary name. Leading separators, drive prefixes and the empty name are
// refused too.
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
