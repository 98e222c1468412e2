/*
 * Tests the Qt-side client object that stands between the windows and the messaging core. Calls go
 * in through its methods, and results come back as return values, reference arguments or Qt
 * signals. An event raised on a core thread must arrive as a queued slot call on the GUI thread,
 * which needs its argument types known to Qt by name. The tests share one process-wide client, so
 * those that depend on first creation or on the core's start run in a process of their own.
 */
#include "client/app/QtOrvanClient.h"

#include "core/client/ProgramDir.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QThread>
#include <QTranslator>

#include <json/json.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace qt_orvan_client_test {
namespace {

using ovtest::FakeCmsServer;

namespace {

QString catalogue()
{
    // Without the variable the path starts at the working directory:
    // ./bin/translation/LogIn_zh_CN.qm.
    const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
    return QString(binary ? binary : ".") + "/bin/translation/LogIn_zh_CN.qm";
}

// A window's receiver: slots named after the signals, connected by signature.
class Receiver : public QObject {
    Q_OBJECT
public slots:
    // Signature-based connects compare type names as text, so the map is spelled out here as in
    // the SLOT() string; the alias used for the field below would not match.
    void slotEvent_msgRecvedLatest_GrpRd(Orvan::RoomMsg msg,
                                         std::map<std::string, std::map<uint, bool>> state)
    {
        messages.push_back(msg);
        readState = state;
        onGuiThread = QThread::currentThread() == qApp->thread();
    }

public:
    std::vector<Orvan::RoomMsg> messages;
    Orvan::MsgReadStateMap readState;
    bool onGuiThread = false;
};

TEST(QtOrvanClientTest, everyArgumentTypeIsRegisteredUnderItsSignatureName)
{
    // The client is asked for before any lookup, because the names are expected to be registered
    // by the time instance() returns.
    QtOrvanClient::instance();
    const char* const names[] = {"std::string",
                                 "std::vector<unsigned int>",
                                 "Orvan::ERROR_CODE",
                                 "Orvan::OFFLINE",
                                 "Orvan::UserInfo",
                                 "Orvan::DATA_CHANGE_TYPE",
                                 "Orvan::FriendInfo",
                                 "Orvan::FriendInvite",
                                 "Orvan::OrgInvite",
                                 "Orvan::RoomMsg",
                                 "Orvan::FileInfo",
                                 "Orvan::FileInfoExt",
                                 "Orvan::P2PFtSendInfo",
                                 "Orvan::P2PFtRecvInfo",
                                 "std::map<std::string, std::map<unsigned int, bool>>",
                                 "LWCORE::LW_ARTICLE_DATA",
                                 "int64_t",
                                 "std::vector<int64_t>"};
    // A queued connection looks its argument types up by normalized name, for instance with
    // "unsigned int" shortened to "uint". Normalizing here checks the same spelling; a name that
    // is not registered yields UnknownType.
    for (const char* name : names)
        EXPECT_NE(QMetaType::UnknownType, QMetaType::type(QMetaObject::normalizedType(name))) << name;
}

// 0 when two threads asking at once, and a later call, all get the same client.
int clientOfTwoThreads()
{
    std::atomic<bool> go{false};
    QtOrvanClient* seen[2] = {nullptr, nullptr};
    // Both threads spin until the flag is set, so that their first calls to instance() overlap as
    // closely as possible. Each writes only its own element of seen, and the joins come before the
    // elements are read, so the array needs no lock.
    auto call = [&](int i) {
        while (!go)
            std::this_thread::yield();
        seen[i] = QtOrvanClient::instance();
    };
    std::thread first(call, 0), second(call, 1);
    go = true;
    first.join();
    second.join();
    // Two null results would also be equal, hence the separate null test. The third call shows
    // that the client made during the race is the one kept.
    return seen[0] && seen[0] == seen[1] && seen[0] == QtOrvanClient::instance() ? 0 : 1;
}

TEST(QtOrvanClientTest, instanceFromTwoThreadsAtOnceMakesOneClient)
{
    // In a fresh process, where no client exists yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code carries the answer back to the parent. _Exit ends the child at once,
    // without running static destructors or exit handlers that could change the outcome.
    EXPECT_EXIT(std::_Exit(clientOfTwoThreads()), ::testing::ExitedWithCode(0), "");
}

TEST(QtOrvanClientTest, eventFromACoreThreadReachesAReceiverConnectedBySignatureOnTheGuiThread)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    Receiver receiver;
    // The connection is queued explicitly, so the arguments are copied into an event for the
    // receiver's thread. If a type were unknown to Qt, the call would be dropped at run time
    // although the connect succeeded.
    ASSERT_TRUE(QObject::connect(
        client, SIGNAL(msgRecvedLatest_GrpRd(Orvan::RoomMsg, std::map<std::string, std::map<uint, bool>>)),
        &receiver,
        SLOT(slotEvent_msgRecvedLatest_GrpRd(Orvan::RoomMsg, std::map<std::string, std::map<uint, bool>>)),
        Qt::QueuedConnection));
    std::thread core([client] {
        // The thread fills the event and hands it to NotifyEvent; the test does not delete it or
        // touch it afterwards.
        auto* event = new MsgRecvedLatestEvent();
        event->msg.id = "M7";
        event->msg.text = "晚上好";
        event->read_state = {{"M7", {{3u, true}}}};
        client->NotifyEvent(event);
    });
    core.join();
    // The event is gone; the slot runs later with its own copies.
    EXPECT_TRUE(receiver.messages.empty());
    // The receiver belongs to this thread, so its slot cannot run until this thread processes
    // events. That is why the list was still empty after the join and fills only during this wait.
    ASSERT_TRUE(ovtest::waitFor([&] { return !receiver.messages.empty(); }, 5000));
    EXPECT_EQ("晚上好", receiver.messages[0].text);
    EXPECT_EQ((Orvan::MsgReadStateMap{{"M7", {{3u, true}}}}), receiver.readState);
    EXPECT_TRUE(receiver.onGuiThread);
}

// One error code with the text expected without a translator (key) and with the Chinese catalogue
// installed (translated).
struct ErrorTextCase {
    const char* name;
    int code;
    const char* key;
    const char* translated;
};

class QtOrvanClientErrorTextTest : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(QtOrvanClientErrorTextTest, namesTheCodeInTheCatalogueOrByItsKey)
{
    const ErrorTextCase& c = GetParam();
    EXPECT_EQ(QString::fromUtf8(c.key), QtOrvanClient::errorText(c.code));
    QTranslator translator;
    // A failed load leaves the test before the translator is installed, so the application is not
    // changed.
    ASSERT_TRUE(translator.load(catalogue())) << catalogue().toStdString();
    QCoreApplication::installTranslator(&translator);
    // The text is fetched while the translator is installed and compared after its removal, so
    // other tests see untranslated keys again.
    const QString translated = QtOrvanClient::errorText(c.code);
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(QString::fromUtf8(c.translated), translated);
}

// Codes 18 and 22 lie inside the range 0 to 30 but have no description, while 31 and -3 lie
// outside it. These four fall back to a text that ends in the number itself, so 18 gives "NO_DESC:
// 18", and the number is kept in the translated form too.
INSTANTIATE_TEST_SUITE_P(
    QtOrvanClientTest, QtOrvanClientErrorTextTest,
    ::testing::Values(ErrorTextCase{"ok", 0, "OK", "成功。"},
                      ErrorTextCase{"tooManyPasswords", 6, "SERVER_ERROR",
                                    "您输入错误密码次数过多，请明天再试或使用手机验证码登录。"},
                      ErrorTextCase{"authFailed", 19, "IM_AUTH_FAILED", "服务器验证失败。"},
                      ErrorTextCase{"anotherLogin", 27, "ANOTHER_LOGINED", "该账号已经在本地登录。"},
                      ErrorTextCase{"last", 30, "FILE_TRANSFER_ERR", "文件传输出错。"},
                      ErrorTextCase{"undescribed18", 18, "NO_DESC: 18", "错误未做描述：18"},
                      ErrorTextCase{"undescribed22", 22, "NO_DESC: 22", "错误未做描述：22"},
                      ErrorTextCase{"aboveTheTable", 31, "NO_DESC: 31", "错误未做描述：31"},
                      ErrorTextCase{"negative", -3, "NO_DESC: -3", "错误未做描述：-3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The login windows' calls, through the real core against the fake management server.
TEST(QtOrvanClientTest, forwardsTextsToTheCoreAndItsResultsBack)
{
    // The core starts and stops once in a process.
    if (!ovtest::inFreshProcess())
        return;
    FakeCmsServer cms;
    ovtest::TempDir program;
    // HOME is redirected here before the client is initialised, so the data folder is created in a
    // temporary directory and not in the real home of whoever runs the test.
    ovtest::TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::mkdir(program.file("config").c_str(), 0755);
    // The file must be in place before Init. It directs the core to the fake server, and its
    // folder name "Orvan" is the last part of the Documents/Orvan path checked below.
    ovtest::writeFile(program.file("config/app.cfg"),
                      R"({"cms_url":")" + cms.url() + R"(","data_folder_name":"Orvan"})");
    SetProgramDir(program.path());
    QtOrvanClient* client = QtOrvanClient::instance();
    ASSERT_TRUE(client->Init(2, 7, 2));
    EXPECT_TRUE(QDir(QString::fromStdString(home.file("Documents/Orvan"))).exists());
    EXPECT_TRUE(client->accounts().isEmpty());

    client->setAccount("13800000000");
    EXPECT_EQ("13800000000", client->account());

    // The reply is scripted before the call because checkMobile answers synchronously: the return
    // value is the result code, and the server's "exists" field comes back through the reference.
    cms.script(11000, 101, FakeCmsServer::Json(R"({"result":{"code":0,"msg":""},"exists":1})"));
    int exists = 0;
    EXPECT_EQ(0, client->checkMobile("13900000000", exists));
    EXPECT_EQ(1, exists);
    // The count is asserted, not just expected, because the next line indexes the first request.
    ASSERT_EQ(1u, cms.requestsOf(11000, 101).size());
    EXPECT_EQ("13900000000", cms.requestsOf(11000, 101)[0]["rawdata"]["mobile"].asString());

    cms.script(11000, 201, FakeCmsServer::Refusal(-22004, "refused"));
    // Login answers through a signal, so the spy is attached before the call and cannot miss it.
    // The server's refusal code -22004 must arrive as CMS_PASSWORD_WRONG.
    ovtest::CoreSignalSpy login(client, &QtOrvanClient::login);
    client->loginByPassword("secret");
    ASSERT_TRUE(login.wait(ovtest::scaled(10000)));
    EXPECT_EQ(Orvan::CMS_PASSWORD_WRONG, login[0][0].toInt());
    ASSERT_EQ(1u, cms.requestsOf(11000, 201).size());
    // The password field holds a 32-digit hexadecimal value in place of the typed text; the check
    // after it searches the whole last request body for the plain word.
    EXPECT_EQ("d1f161176cce81f9a7fdc49c3172ccfb",
              cms.requestsOf(11000, 201)[0]["rawdata"]["passwd"].asString());
    EXPECT_EQ(std::string::npos, cms.rawRequests().back().body.find("secret"));

    // The core is stopped and waited for while the fake server and the temporary directories still
    // exist, since they are destroyed when the test returns.
    client->Stop();
    client->Wait();
    SetProgramDir("");
}

} // namespace

} // namespace
} // namespace qt_orvan_client_test

#include "QtOrvanClientTest.moc"
