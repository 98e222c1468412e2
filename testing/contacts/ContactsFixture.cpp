#include "testing/contacts/ContactsFixture.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "core/client/LwBusiness.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/ProgramDir.h"
#include "core/im/IMClient.h"
#include "core/messaging/IMBusinessMngr.h"
#include "sdk/litework/ilite_work_module.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/ProgramFolder.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FastImSettings.h"

#include <QTest>

#include <algorithm>
#include <filesystem>

#include <cstdlib>

namespace ovtest {

namespace {

const char kAccount[] = "13800000001";
const char kPassword[] = "orvan123";
const char kConference[] = "@conference.im.orvan.net";

} // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return ovtest::waitFor(done, timeoutMs);
}

namespace {

bool hasLatest(const std::string& roomId)
{
    Orvan::RoomMsg msg;
    return QtOrvanClient::instance()->IMMngr()->GetLatestMsg(roomId, msg);
}

// A group room known from its messages is active only once its details and
// members came: before that a new session model leaves it out.
bool isActiveGroup(const std::string& roomId)
{
    Orvan::RoomInfo room;
    return hasLatest(roomId) && QtOrvanClient::instance()->IMMngr()->GetRoomInfo(roomId, room) && room.active;
}

// The seed's works are stored: the login pulls the first page of each kind,
// and a reader shows what the store has when it opens.
bool worksStored(const devserver::Seed& seed)
{
    LwBusiness* works = QtOrvanClient::instance()->LwMgr();
    return std::all_of(seed.works.begin(), seed.works.end(), [works](const devserver::SeedWork& work) {
        return works->QueryLiteWorkType(work.workid) == work.kind;
    });
}

} // namespace

struct ContactsFixture::Impl {
    bool hostile = false;
    TempDir home;
    TempDir program;
    TempDir state;
    std::unique_ptr<devserver::DevServer> stack;
    int largeMembers = 0;
};

ContactsFixture* ContactsFixture::install(bool hostile, const char* file)
{
    return addEnvironment(new ContactsFixture(hostile, 0), file);
}

ContactsFixture* ContactsFixture::installLarge(int largeMembers, const char* file)
{
    return addEnvironment(new ContactsFixture(false, largeMembers), file);
}

ContactsFixture::ContactsFixture(bool hostile, int largeMembers) : m_impl(std::make_unique<Impl>())
{
    m_impl->hostile = hostile;
    m_impl->largeMembers = largeMembers;
}

ContactsFixture::~ContactsFixture() = default;

void ContactsFixture::SetUp()
{
    Impl& d = *m_impl;
    ::setenv("HOME", d.home.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    startStack();
    copyTemplateDatabases(QString::fromStdString(d.program.path()));
    copyPageTemplates(QString::fromStdString(d.program.path()));
    SetProgramDir(d.program.path());
    IMClient::Instance()->SetSettings(FastImSettings());
    ASSERT_TRUE(QtOrvanClient::instance()->Init(2, 7, 2));
    signInAndSeed();
    onEachLaterRound([this] { startAgain(); });
}

void ContactsFixture::startStack()
{
    Impl& d = *m_impl;
    devserver::DevServer::Options options;
    options.stateDir = d.state.path();
    options.configPath = d.program.file("config/app.cfg");
    options.recordIm = true;
    options.hostile = d.hostile;
    options.seedWorks = d.hostile; // the lists start empty, but for the hostile works
    options.largeMembers = d.largeMembers;
    d.stack = std::make_unique<devserver::DevServer>(options);
    d.stack->requestFriend(kYangFan, kMe, "我是杨帆");
    d.stack->requestFriend(kHuangYong, kMe, "我是黄勇");
}

// Signs the account in as the login window does and waits for what the stack
// seeded and what the tests start from.
void ContactsFixture::signInAndSeed()
{
    Impl& d = *m_impl;
    QtOrvanClient* client = QtOrvanClient::instance();
    ovtest::CoreSignalSpy friendInvites(client, &QtOrvanClient::friendInvite);
    ovtest::CoreSignalSpy orgInvites(client, &QtOrvanClient::orgInvite);
    ovtest::CoreSignalSpy login(client, &QtOrvanClient::login);
    client->setAccount(QString::fromLatin1(kAccount));
    client->loginByPassword(QString::fromLatin1(kPassword));
    ASSERT_TRUE(login.waitForFirst(15000));
    ASSERT_EQ(0, login.at(0).at(0).toInt());
    // The seeded history comes as offline messages after the login.
    ASSERT_TRUE(waitUntil([] {
        return isActiveGroup(groupRoom("xiangmu")) && isActiveGroup(groupRoom("wucan")) &&
               hasLatest(singleChat(kLiNa)) && hasLatest(singleChat(kWangLei));
    })) << "the seeded history or the group rooms did not arrive";
    OrganizationMngr* orgs = client->OrgMngr();
    if (orgs->GetRootGroups().empty())
        orgs->RequestUpdateOrgData();
    ASSERT_TRUE(waitUntil([orgs] {
        return !orgs->GetRootGroups().empty() && orgs->IsOrgAdmin(kMe, kRootGroup);
    })) << "the organisation did not arrive";
    seedOwnRooms();
    ASSERT_EQ(0, d.stack->inviteToGroup(kChenJing, kMe, kPlatformGroup));
    ASSERT_TRUE(waitUntil([&] { return friendInvites.size() >= 2 && orgInvites.size() >= 1; }))
        << "the pending invitations did not arrive";
    if (d.hostile) {
        ASSERT_TRUE(waitUntil([] { return worksStored(devserver::HostileSeed()); }))
            << "the works did not arrive";
    }
}

void ContactsFixture::seedOwnRooms()
{
    IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr();
    im->SendBulletinText(kRootGroup, "星河科技有限公司", "周五下午三点全员大会。");
    im->MultiSendTextMsg({kLiNa, kWangLei, kLiuYang}, "本周周报请在周五前提交。");
    im->SendTextMsg(IMBusinessMngr::GetMyDeviceRoom(), Orvan::ROOM_TYPE_MYDEVICE, "会议纪要.docx 已保存", {});
    im->SendTextMsg(IMBusinessMngr::GetCustomerService(), Orvan::ROOM_TYPE_CUSTOMER_SERVICE,
                    "你好，怎么导出聊天记录？", {});
    ASSERT_TRUE(waitUntil([] {
        return hasLatest(bulletinRoom()) && hasLatest(IMBusinessMngr::GetMyDeviceRoom()) &&
               hasLatest(IMBusinessMngr::GetCustomerService());
    }));
}

// A later round of --gtest_repeat starts where the first did: the account is
// signed out and closed, its store and the stack's state go, and a new stack
// on the same ports (the client's configuration names them) is signed in to
// and seeded as at the start.
void ContactsFixture::startAgain()
{
    Impl& d = *m_impl;
    QtOrvanClient* client = QtOrvanClient::instance();
    if (ov::litework::ILiteWorkModule* module = client->GetLiteWorkMdl())
        module->wait_idle();
    client->logout();
    client->CloseAccount();
    // The photos it cached are the last round's users'.
    delete AvatarMgr::instance(false);
    d.stack.reset();
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(fs::path(d.home.path()) / "Documents" / "Orvan" / kAccount, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(d.state.path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "ports.json" && name != "ca.pem" && name != "ca-key.pem")
            fs::remove_all(entry.path(), ec);
    }
    startStack();
    signInAndSeed();
}

void ContactsFixture::TearDown()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    // Work requests still under way end before the program does.
    if (ov::litework::ILiteWorkModule* module = client->GetLiteWorkMdl())
        module->wait_idle();
    client->Stop();
    client->Wait();
    SetProgramDir("");
    m_impl->stack.reset();
}

std::string ContactsFixture::groupRoom(const std::string& node)
{
    return node + kConference;
}

std::string ContactsFixture::singleChat(uint32_t uid)
{
    return IMBusinessMngr::GetRoomIdForSingleChat(uid);
}

std::string ContactsFixture::bulletinRoom()
{
    return IMBusinessMngr::GetBulletinRoomId(kRootGroup);
}

std::string ContactsFixture::home() const
{
    return m_impl->home.path();
}

devserver::DevServer& ContactsFixture::stack()
{
    return *m_impl->stack;
}

} // namespace ovtest
