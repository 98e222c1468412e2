#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace devserver {
class DevServer;
}

namespace ovtest {

// Runs the event loop until the condition holds; false after the time-out.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// The GUI's core client (QtOrvanClient) signed in as 张伟 (10001) on the
// development stack, run in the test's own process on 127.0.0.1: the seeded
// organisation 星河科技有限公司 (departments, administrators 陈静 and 张伟),
// friends 李娜, 王磊, 刘洋, 陈静 and 赵敏, the group rooms 项目讨论组 and
// 午餐小分队 and single chats with history. After the login it adds, through
// the client's own send calls, a bulletin to the organisation, a mass message,
// a message in the own-devices room and one to customer service; two friend
// requests (杨帆, 黄勇) and an invitation into 平台组 (from 陈静) wait
// unanswered. With largeMembers, the stack's large seed adds a company of that
// many people (testing/company) to the organisation. One per test file,
// registered before the tests run:
//   ContactsFixture* const contacts = ContactsFixture::install();
class ContactsFixture : public ::testing::Environment {
public:
    static constexpr uint32_t kMe = 10001;
    static constexpr uint32_t kLiNa = 10002;
    static constexpr uint32_t kWangLei = 10003;
    static constexpr uint32_t kLiuYang = 10004;
    static constexpr uint32_t kChenJing = 10005;
    static constexpr uint32_t kYangFan = 10006;
    static constexpr uint32_t kHuangYong = 10008;
    static constexpr uint32_t kOrgId = 100;
    static constexpr uint32_t kRootGroup = 1000;
    static constexpr uint32_t kPlatformGroup = 1021;

    // Set up only where the calling test file runs (ovtest::addEnvironment).
    // hostile: the development stack's seed with other people's hostile texts,
    // works included (devserver::HostileSeed).
    static ContactsFixture* install(bool hostile = false, const char* file = __builtin_FILE());
    // The usual seed and a large company of that many people more.
    static ContactsFixture* installLarge(int largeMembers, const char* file = __builtin_FILE());
    ~ContactsFixture() override;

    void SetUp() override;
    void TearDown() override;

    // Room ids: a seeded group room by its node ("xiangmu", "wucan"), the
    // single chat with a user, the organisation's bulletin room.
    static std::string groupRoom(const std::string& node);
    static std::string singleChat(uint32_t uid);
    static std::string bulletinRoom();
    std::string home() const;
    // The development stack the client is signed in to.
    devserver::DevServer& stack();

private:
    ContactsFixture(bool hostile, int largeMembers);
    void startStack();
    void signInAndSeed();
    void seedOwnRooms();
    void startAgain();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
