/*
 * Checks where a message goes in each report mode: the log in mode 0, a daily file per app in mode
 * 1, and the server in mode 2, with the file as fallback. Tests send messages through the
 * interface and then read back the file, the log lines or the server's requests. SetUp() and
 * TearDown() both set mode 1, so a test may change the mode without undoing it.
 */
#include "LiteAppFixture.h"

#include "sdk/liteapp/iapp_manager.h"
#include "sdk/liteapp/iplatform_manager.h"
#include "sdk/liteapp/ireport_manager.h"
#include "sdk/liteapp/report_manager.h"
#include "testing/net/FakeLiteAppServer.h"

#include <ctime>
#include <regex>
#include <sstream>
#include <thread>

namespace report_manager_test {
namespace {

using ov::liteapp::IReportManager;

namespace {

// Uses the local date at the moment of the check, so writing and checking must fall on the same
// day.
std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d.log", &local);
    return day;
}

// std::tm counts years from 1900 and months from 0, so at(2026, 3, 4, ...) holds 126 and 2.
std::tm at(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

} // namespace

class ReportManagerTest : public latest::LiteAppFixture {
protected:
    void SetUp() override
    {
        LiteAppFixture::SetUp();
        initModule();
        reports->set_mode(1);
    }
    void TearDown() override
    {
        reports->set_mode(1);
        LiteAppFixture::TearDown();
    }
    std::string logFile(const std::string& id, const std::string& name) const
    {
        return root() + "/apps/" + id + "/log/" + name;
    }

    // This initializer runs before SetUp(), so the module must exist once the base class is built.
    // The pointer is also used after later initModule() calls.
    IReportManager* reports = module->report_manager();
};

TEST_F(ReportManagerTest, modeOneAppendsOneLinePerMessageToTheDailyFile)
{
    reports->info("mailapp", "ui", "hello %d", 1);
    reports->warn("mailapp", "net", "%s", "slow");
    reports->error("mailapp", "db", "failed");
    const std::string text = ovtest::readFile(logFile("mailapp", today()));
    // regex_match() must cover the whole text, so an extra line or a missing newline fails too.
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]-ui-I:hello 1\n"
                                                  "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]-net-W:slow\n"
                                                  "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]-db-E:failed\n")))
        << text;
}

TEST_F(ReportManagerTest, lineAndFileNameComeFromOneLocalTime)
{
    ov::liteapp::ReportManager::write_app_log("clockapp", "ui", "I", "hello", at(2026, 3, 4, 9, 5, 7));
    // This message and the next are one second apart but belong to different files.
    ov::liteapp::ReportManager::write_app_log("clockapp", "ui", "I", "late", at(2026, 3, 4, 23, 59, 59));
    ov::liteapp::ReportManager::write_app_log("clockapp", "ui", "I", "early", at(2026, 3, 5, 0, 0, 0));
    EXPECT_EQ(ovtest::readFile(logFile("clockapp", "20260304.log")),
              "09:05:07-ui-I:hello\n23:59:59-ui-I:late\n");
    EXPECT_EQ(ovtest::readFile(logFile("clockapp", "20260305.log")), "00:00:00-ui-I:early\n");
}

TEST_F(ReportManagerTest, emptyAppIdWritesForThePlatformAndLongMessagesAreCut)
{
    const std::string longText(300, 'x');
    reports->info("", "t", "%s", longText.c_str());
    reports->info(nullptr, "t", "short");
    const std::string text = ovtest::readFile(logFile("LiteAppPlatform", today()));
    const size_t first = text.find('\n');
    ASSERT_NE(first, std::string::npos);
    // The cut applies to the message and not to the prefix. The prefix "hh:mm:ss-t-I:" takes 13
    // characters, so the newline sits at 268, the x's start at 13 and the colon is at 12.
    EXPECT_EQ(text.substr(first - 255, 255), std::string(255, 'x'));
    EXPECT_EQ(text.substr(first - 256, 1), ":");
    EXPECT_NE(text.find("-t-I:short\n"), std::string::npos);
}

TEST_F(ReportManagerTest, appIdThatLeavesItsFolderWritesNothing)
{
    // Comparing listings from before and after also catches a folder that was created but left
    // empty.
    const std::vector<std::string> before = ovtest::listFolder(root() + "/apps");
    for (const char* id : {"../x", "..", "/tmp/x", "a/b"}) {
        reports->info(id, "t", "escape");
    }
    EXPECT_EQ(ovtest::listFolder(root() + "/apps"), before);
    EXPECT_EQ(ovtest::listFolder(root()), (std::vector<std::string>{"apps", "config", "store"}));
    EXPECT_FALSE(ovtest::fileExists(dir.file("x")));
}

TEST_F(ReportManagerTest, concurrentWritersNeverInterleaveALine)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread fills its lines with its own letter, so writer 2 sends a hundred c's
                // and a mixed line can be recognised.
                reports->info("busyapp", "w", "writer %d line %d %s", t, i,
                              std::string(100, 'a' + t).c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string text = ovtest::readFile(logFile("busyapp", today()));
    std::istringstream in(text);
    std::string line;
    int count = 0;
    // The captured letter and its 99 repeats make up the 100 characters; a piece of another
    // writer's line would break the run.
    const std::regex shape("[0-9:]{8}-w-I:writer ([0-3]) line [0-9]+ ([a-d])\\2{99}");
    while (std::getline(in, line)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        EXPECT_EQ(match[2].str()[0], 'a' + (match[1].str()[0] - '0'));
        ++count;
    }
    EXPECT_EQ(count, 800);
}

TEST_F(ReportManagerTest, modeZeroLogsUnderTheJoinedNameAndOtherModesDrop)
{
    const std::vector<std::string> before = ovtest::listFolder(root() + "/apps");
    reports->set_mode(0);
    reports->warn("appA", "net", "warned %d", 2);
    reports->error("appA", "net", "broke");
    const std::vector<std::string> lines = logLines();
    // A warning is looked for beside INFO here, while an error is looked for beside ERROR.
    EXPECT_TRUE(ovtest::logHasLine(lines, {"INFO", "warned 2"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"ERROR", "broke"}));
    reports->set_mode(3);
    reports->info("appA", "net", "dropped");
    EXPECT_FALSE(ovtest::logHasLine(logLines(), {"dropped"}));
    EXPECT_EQ(ovtest::listFolder(root() + "/apps"), before);
}

TEST_F(ReportManagerTest, modeTwoSendsAPayloadAndFallsBackToTheFile)
{
    ovtest::FakeLiteAppServer server;
    server.setReply("log_payload", R"({"result":{"code":0,"msg":"ok"}})");
    initModule("127.0.0.1", server.port(), 7, "tok");
    reports->set_mode(2);
    reports->error("sentapp", "ui", "to %s", "server");
    // The request is counted as soon as error() returns, so sending has to finish within the call.
    ASSERT_EQ(server.requests().size(), 1u);
    const Json::Value data = server.requests()[0].envelope["rawdata"];
    EXPECT_EQ(data["key"].asString(), "sentapp");
    EXPECT_EQ(data["payload"]["appid"].asString(), "sentapp");
    EXPECT_EQ(data["payload"]["level"].asString(), "E");
    EXPECT_EQ(data["payload"]["msg"].asString(), "to server");
    EXPECT_EQ(data["payload"]["tag"].asString(), "ui");
    EXPECT_TRUE(data["payload"]["timestamp"].isIntegral());
    // The bound tells milliseconds from seconds: a present-day time in seconds has ten digits and
    // would be far below it.
    EXPECT_GT(data["payload"]["timestamp"].asInt64(), 1600000000000LL);
    EXPECT_FALSE(ovtest::fileExists(logFile("sentapp", today())));

    // Refused by the server, and with settings that are not valid: the file.
    server.setReply("log_payload", R"({"result":{"code":9,"msg":"no"}})");
    reports->info("sentapp", "ui", "refused");
    // Starting again without arguments takes the server settings away. Mode 2 is not set again, so
    // it has to survive the restart for the failure to be logged below.
    initModule();
    reports->info("sentapp", "ui", "unsent");
    const std::string text = ovtest::readFile(logFile("sentapp", today()));
    EXPECT_NE(text.find("-ui-I:refused\n"), std::string::npos) << text;
    EXPECT_NE(text.find("-ui-I:unsent\n"), std::string::npos) << text;
    // In this log line the app id follows the word tag and the message follows value; the tag "ui"
    // does not appear in the expected text.
    EXPECT_TRUE(
        ovtest::logHasLine(logLines(), {"report to server failed tag sentapp value unsent code 16001"}));
}

} // namespace
} // namespace report_manager_test
