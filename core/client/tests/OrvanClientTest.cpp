/*
 * Runs the client object against local fake servers and checks start-up, account folders and
 * databases, upload addresses, proxy selection, the version check and shutdown. There are two
 * network situations: in one the management server answers directly, in the other its configured
 * address has no listener and only a SOCKS relay reaches it. A test drives the client and then
 * looks at what the fakes recorded, what lies on disk and what the databases hold. The HTTP proxy
 * switch, the IM client and the worker pool are process-wide, so the proxy is switched off after
 * each test and the pool is stopped only in a child process.
 */
#include "core/client/OrvanClient.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/ThreadPoolV2.h"
#include "core/filetransfer/FileMngr.h"
#include "core/client/LwBusiness.h"
#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/client/tests/LogCapture.h"
#include "core/db/AppDB.h"
#include "core/db/NetworkProxy.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/im/IMData.h"
#include "sdk/litework/ilite_work_module.h"
#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/net/FakeFileServer.h"
#include "testing/net/FakeSocksServer.h"

#include "common/util/OHelperFile.h"

#include <functional>
#include <thread>

namespace orvan_client_test {
namespace {

using namespace clienttest;
using ovtest::FakeCmsServer;

namespace {

class OrvanClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<RecordingClient>(TestPaths());
        ASSERT_TRUE(client->Init(1, 2, 3));
        IMClient::Instance()->SetSettings(FastImSettings());
    }
    void TearDown() override
    {
        // The proxy switch is static state of CurlHttpClient, so a proxy left on here would steer
        // the requests of the next test.
        CurlHttpClient::EnableProxy(false);
        client.reset();
    }
    // Selects the account first and then makes the passport the current user. The uid and token
    // set here are what the upload addresses and GetPassportToken give back later.
    void selectAccount(const std::string& account, uint32_t uid)
    {
        client->SetAccount(account);
        CMSData::passport_t passport;
        passport.uid = uid;
        passport.token = "TOKEN";
        client->DataModel()->SetCurrentUser(passport);
    }
    // Type 2 selects a SOCKS proxy; type 1 is the HTTP kind, which the client does not apply.
    static Orvan::NetworkProxy socks(int port)
    {
        Orvan::NetworkProxy proxy;
        proxy.type = 2;
        proxy.ip = "127.0.0.1";
        proxy.port = port;
        return proxy;
    }

    // The order of these members matters: folders takes the address of cms, so cms must be
    // constructed first, and the client comes last so that it is destroyed before both.
    FakeCmsServer cms;
    ClientFolders folders{cms.url()};
    std::unique_ptr<RecordingClient> client;
};

// A successful answer to request 14000/1. UpdateAppVer sends that request, and SetNetworkProxy
// uses the same one to find out whether the server can be reached.
ovtest::HttpReply versionReply()
{
    return FakeCmsServer::Json(
        R"({"upgrade":{"major":2,"minor":1,"patch":3,"update_url":"http://dl.test/o"}})");
}

TEST_F(OrvanClientTest, initReadsTheConfigurationAndCreatesTheManagers)
{
    EXPECT_EQ(client->WebServerUrl(), "http://web.test");
    EXPECT_NE(client->UsrMngr(), nullptr);
    EXPECT_NE(client->OrgMngr(), nullptr);
    EXPECT_NE(client->IMMngr(), nullptr);
    EXPECT_NE(client->LwMgr(), nullptr);
    EXPECT_NE(client->FTMngr(), nullptr);
    EXPECT_NE(client->GetSDKMgr(), nullptr);
    EXPECT_EQ(client->GetOrvanPath(), folders.dataFolder());
    EXPECT_TRUE(OHelper::IsDirExist(folders.dataFolder()));
    EXPECT_EQ(client->GetLwLogHtmlPth(), "");
}

// SetAccount is what creates the folder tree, down to Drop/db, where the file transfer database is
// placed. Before it the path getters return empty text instead of a path without an account in it.
TEST_F(OrvanClientTest, accountFoldersExistOnlyAfterSetAccount)
{
    EXPECT_EQ(client->GetImagePath(), "");
    EXPECT_EQ(client->GetUserPath(), "");
    EXPECT_FALSE(OHelper::IsDirExist(folders.accountFolder("13800000000")));
    client->SetAccount("13800000000");
    EXPECT_EQ(client->GetUserPath(), folders.accountFolder("13800000000"));
    EXPECT_EQ(client->GetImagePath(), folders.accountFolder("13800000000") + "/Image");
    EXPECT_TRUE(OHelper::IsDirExist(folders.accountFolder("13800000000") + "/Drop/db"));
    EXPECT_EQ(client->FTMngr()->FtdbPath(), folders.accountFolder("13800000000") + "/Drop/db/ft.db");
    // The file name is the message id plus the extension, so M1 becomes M1.amr in the audio
    // folder.
    EXPECT_EQ(client->GetMsgAudioPath("M1"), client->GetAudioPath() + "/M1.amr");
}

// The four addresses share the file server, the upload path and uid=42, and differ in what
// follows. Images add type and thumb, chat images add version=3 to that, and work-item images also
// put serviceType before the version.
TEST_F(OrvanClientTest, uploadUrlsFollowTheFileServerAndTheUser)
{
    selectAccount("13800000000", 42);
    client->SetFileServer("https://files.test:443");
    EXPECT_EQ(client->UploadLiteWorkImageUrl(),
              "https://files.test:443/upload/"
              "upload.do?uid=42&type=compress&thumb=thumb&serviceType=litework&version=3");
    EXPECT_EQ(client->UploadImageUrl(),
              "https://files.test:443/upload/upload.do?uid=42&type=compress&thumb=thumb");
    EXPECT_EQ(client->UploadImageUrlForChat(),
              "https://files.test:443/upload/upload.do?uid=42&type=compress&thumb=thumb&version=3");
    EXPECT_EQ(client->UploadAudioUrl(), "https://files.test:443/upload/upload.do?uid=42");
    EXPECT_EQ(std::string(client->GetPassportToken()), "TOKEN");
    EXPECT_EQ(client->GetMyUserId(), 42u);
}

TEST_F(OrvanClientTest, loginTimeComparisonIsStrict)
{
    selectAccount("13800000000", 42);
    client->DataModel()->SetLoginState(3);
    ASSERT_TRUE(client->DataModel()->SaveAccountLogin(1000));
    // With the login saved at 1000, the same second does not count as after it; 1001 is the first
    // value that does.
    EXPECT_FALSE(client->IsAfterLogin(1000));
    EXPECT_TRUE(client->IsAfterLogin(1001));
    EXPECT_FALSE(client->IsAfterLogin(999));
}

TEST_F(OrvanClientTest, defaultNotifyEventFreesEventsAndIgnoresNull)
{
    // The qualified name calls the base implementation without virtual dispatch, so nothing
    // reaches the list of the recording client. The second event is not deleted here because the
    // default handler takes it over.
    client->OrvanClient::NotifyEvent(nullptr);
    client->OrvanClient::NotifyEvent(new OrvanEvent(OrvanEvent::LOGIN_RESULT));
    EXPECT_TRUE(client->types().empty());
}

TEST_F(OrvanClientTest, removeAccountWithoutDataKeepsTheFolder)
{
    selectAccount("13800000000", 42);
    EXPECT_TRUE(client->RemoveAccount("13800000000", false));
    EXPECT_TRUE(OHelper::IsDirExist(folders.accountFolder("13800000000")));
}

TEST_F(OrvanClientTest, removingAnotherAccountKeepsTheCurrentOneOpen)
{
    selectAccount("13800000000", 42);
    ::mkdir(folders.accountFolder("13900000000").c_str(), 0755);
    // A file inside makes the folder non-empty, so the removal has to take the contents along; a
    // plain rmdir would fail.
    ovtest::writeFile(folders.accountFolder("13900000000") + "/x", "x");
    EXPECT_TRUE(client->RemoveAccount("13900000000", true));
    EXPECT_FALSE(OHelper::IsDirExist(folders.accountFolder("13900000000")));
    EXPECT_EQ(client->GetAccount(), "13800000000");
    EXPECT_TRUE(client->DataModel()->GetUserDB().IsOpen());
}

TEST_F(OrvanClientTest, removingTheCurrentAccountClosesItAndDeletesItsFolder)
{
    selectAccount("13800000000", 42);
    EXPECT_TRUE(client->RemoveAccount("13800000000", true));
    EXPECT_FALSE(OHelper::IsDirExist(folders.accountFolder("13800000000")));
    EXPECT_EQ(client->GetAccount(), "");
    EXPECT_FALSE(client->DataModel()->GetUserDB().IsOpen());
    // An account that was never selected and has no folder still counts as removed.
    EXPECT_TRUE(client->RemoveAccount("13700000000", true));
}

TEST_F(OrvanClientTest, closingTheAccountClosesItsDatabasesCleanlyUntilTheNextSelection)
{
    selectAccount("13800000000", 42);
    const std::string folder = folders.accountFolder("13800000000");
    client->CloseAccount();
    EXPECT_EQ(client->GetAccount(), "");
    EXPECT_FALSE(client->DataModel()->GetUserDB().IsOpen());
    EXPECT_FALSE(client->DataModel()->GetMsgDB().IsOpen());
    // Closing leaves a marker next to each of these databases, such as 1002.db3.cleanclose. The
    // next open takes the marker away again, which is why it must be gone after SetAccount below.
    for (const char* file : {"1001.db3", "1002.db3", "lwswap.db3"})
        EXPECT_TRUE(ovtest::fileExists(folder + "/" + file + ".cleanclose")) << file;
    client->SetAccount("13800000000");
    EXPECT_TRUE(client->DataModel()->GetMsgDB().IsOpen());
    EXPECT_FALSE(ovtest::fileExists(folder + "/1002.db3.cleanclose")) << "taken by the open";
}

// TEST_P needs a fixture that also supplies the parameter, so this class adds only that to the
// normal set-up.
class OrvanClientAccountNameTest : public OrvanClientTest,
                                   public ::testing::WithParamInterface<const char*> {};

// The account text becomes part of a path that is deleted with its contents, so a text that leads
// elsewhere has to be refused before anything is touched. Folder "a" is created so that "a/.." can
// be resolved; otherwise that case could pass merely because the path does not exist.
TEST_P(OrvanClientAccountNameTest, accountTextsThatAreNoPlainFolderNameAreRefused)
{
    const std::string victim = folders.documents.file("victim");
    ::mkdir(victim.c_str(), 0755);
    ::mkdir(folders.accountFolder("a").c_str(), 0755);
    EXPECT_FALSE(client->RemoveAccount(GetParam(), true));
    EXPECT_TRUE(OHelper::IsDirExist(victim));
    EXPECT_TRUE(OHelper::IsDirExist(folders.dataFolder()));
}

// The texts cover the empty name, the folder itself, its parent, a sibling with either kind of
// slash, a detour through an existing folder and an absolute path.
INSTANTIATE_TEST_SUITE_P(Texts, OrvanClientAccountNameTest,
                         ::testing::Values("", ".", "..", "../victim", "a/..", "..\\victim", "/tmp"));

// The setting is kept and can be read back with type 1, but it is neither switched on nor tried
// out: no version request is sent for it.
TEST_F(OrvanClientTest, httpProxyIsNeverApplied)
{
    Orvan::NetworkProxy proxy = socks(1);
    proxy.type = 1;
    EXPECT_FALSE(client->SetNetworkProxy(proxy));
    EXPECT_FALSE(client->GetNetworkProxyEnable());
    EXPECT_TRUE(cms.requestsOf(14000, 1).empty());
    EXPECT_EQ(client->GetNetworkProxy().type, 1);
}

TEST_F(OrvanClientTest, noProxyTurnsTheProxyOffWithoutRequests)
{
    Orvan::NetworkProxy none;
    EXPECT_FALSE(client->SetNetworkProxy(none));
    EXPECT_FALSE(client->GetNetworkProxyEnable());
    // Stricter than the HTTP case: not one request of whatever kind may have reached the server,
    // neither from Init nor from the call.
    EXPECT_TRUE(cms.requests().empty());
}

// SetNetworkProxy tries the server directly first. The scripted answer settles it, which leaves
// one version request and no proxy session. The false result means that no proxy is in use, not
// that the call failed.
TEST_F(OrvanClientTest, socksProxyIsNotUsedWhenTheServerAnswersDirectly)
{
    cms.script(14000, 1, versionReply());
    ovtest::FakeSocksServer proxy;
    EXPECT_FALSE(client->SetNetworkProxy(socks(proxy.port())));
    EXPECT_FALSE(client->GetNetworkProxyEnable());
    EXPECT_EQ(cms.requestsOf(14000, 1).size(), 1u);
    EXPECT_TRUE(proxy.sessions().empty());
}

TEST_F(OrvanClientTest, versionCheckStoresTheOfferedVersion)
{
    cms.script(14000, 1,
               FakeCmsServer::Json(R"({"upgrade":{"critical":0,"major":2,"minor":5,"patch":7,)"
                                   R"("update_url":"http://dl.test/o.exe"}})"));
    EXPECT_EQ(client->UpdateAppVer(), Orvan::OK);
    std::string version;
    std::string url;
    ASSERT_TRUE(client->DataModel()->GetAppDB().GetVariable("version", version));
    ASSERT_TRUE(client->DataModel()->GetAppDB().GetVariable("upgrade_url", url));
    // The three numbers of the answer are joined with dots, so 2, 5 and 7 are stored as "2.5.7".
    // The address goes into a variable of its own.
    EXPECT_EQ(version, "2.5.7");
    EXPECT_EQ(url, "http://dl.test/o.exe");
    // A refusal by the server comes back as an error code of the client: -4 becomes
    // CMS_PARAMETER_ERR.
    cms.script(14000, 1, FakeCmsServer::Refusal(-4, "bad"));
    EXPECT_EQ(client->UpdateAppVer(), Orvan::CMS_PARAMETER_ERR);
}

// The management server refuses direct connections (its address here is one
// nothing listens on) but the proxy reaches it.
class OrvanClientProxyTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CurlHttpClient::EnableProxy(false);
        client.reset();
    }
    // Prepares only the server. Each test makes its own client, because one of them needs two in a
    // row over the same folders.
    void SetUp() override { cms.script(14000, 1, versionReply()); }

    // The proxy is built with the port of cms, so cms has to be declared before it.
    FakeCmsServer cms;
    ovtest::FakeSocksServer proxy{relayTo(cms.port())};
    ClientFolders folders{"http://127.0.0.1:" + std::to_string(closedPort()) + "/"};
    std::unique_ptr<RecordingClient> client;

    // The relay target is fixed to the fake management server, because the address the client asks
    // for has no listener and connecting to it literally would fail.
    static ovtest::FakeSocksServer::Options relayTo(int port)
    {
        ovtest::FakeSocksServer::Options options;
        options.relayHost = "127.0.0.1";
        options.relayPort = port;
        return options;
    }
    // Starts a server only to be given a free port, then stops it so that connections to that port
    // are refused. The port has to be read before the stop.
    static int closedPort()
    {
        ovtest::FakeSocksServer gone;
        const int port = gone.port();
        gone.stop();
        return port;
    }
    Orvan::NetworkProxy socksProxy() const
    {
        Orvan::NetworkProxy p;
        p.type = 2;
        p.ip = "127.0.0.1";
        p.port = proxy.port();
        return p;
    }
};

// The direct attempt fails, and the repeated request gets through the relay. The server therefore
// sees one version request and the proxy one session, which speaks SOCKS version 5.
TEST_F(OrvanClientProxyTest, socksProxyIsAppliedWhenTheServerCannotBeReachedDirectly)
{
    client = std::make_unique<RecordingClient>(TestPaths());
    ASSERT_TRUE(client->Init(1, 2, 3));
    IMClient::Instance()->SetSettings(FastImSettings());
    EXPECT_TRUE(client->SetNetworkProxy(socksProxy()));
    EXPECT_TRUE(client->GetNetworkProxyEnable());
    ASSERT_EQ(proxy.sessions().size(), 1u);
    EXPECT_EQ(proxy.sessions()[0].version, 5);
    EXPECT_EQ(cms.requestsOf(14000, 1).size(), 1u);
}

TEST_F(OrvanClientProxyTest, initAppliesTheStoredProxy)
{
    client = std::make_unique<RecordingClient>(TestPaths());
    ASSERT_TRUE(client->Init(1, 2, 3));
    IMClient::Instance()->SetSettings(FastImSettings());
    client->SetNetworkProxy(socksProxy());
    // Switching the static proxy off and dropping the client clears what is held in memory. The
    // folders stay, so a proxy that is on after the second Init can only come from stored
    // settings.
    CurlHttpClient::EnableProxy(false);
    client.reset();
    ASSERT_FALSE(CurlHttpClient::GetProxy().enabled);
    client = std::make_unique<RecordingClient>(TestPaths());
    ASSERT_TRUE(client->Init(1, 2, 3));
    IMClient::Instance()->SetSettings(FastImSettings());
    EXPECT_TRUE(client->GetNetworkProxyEnable());
}

// While the proxy is in use, offline file transfers go through it and the
// work module has it; turned off, both go directly again.
TEST_F(OrvanClientProxyTest, theProxyInUseCarriesFileTransfersAndWorkRequestsUntilTurnedOff)
{
    client = std::make_unique<RecordingClient>(TestPaths());
    ASSERT_TRUE(client->Init(1, 2, 3));
    IMClient::Instance()->SetSettings(FastImSettings());
    client->SetAccount("13800000000");
    CMSData::passport_t passport;
    passport.uid = 42;
    passport.token = "TOKEN";
    client->DataModel()->SetCurrentUser(passport);
    ovtest::FakeFileServer fileServer;
    FileMngr* files = client->FTMngr();
    files->setFileServer("127.0.0.1", static_cast<uint16_t>(fileServer.port()));
    ovtest::TempDir work;
    const std::string path = work.file("notes.txt");
    ovtest::writeFile(path, "notes");
    // Transfers and work requests finish on other threads, so their effects are polled for instead
    // of being checked at once.
    const auto waitUntil = [](const std::function<bool()>& done) { return ovtest::waitUntil(done, 30000); };
    // The work server's address: nothing listens there, only the way counts.
    const int workPort = closedPort();
    client->GetLiteWorkMdl()->set_server("127.0.0.1", workPort);

    // Session 0 is the version request that got the proxy accepted. The file transfer then opens
    // session 1 and the work request session 2.
    ASSERT_TRUE(client->SetNetworkProxy(socksProxy()));
    files->pureSendFile(path, "chat");
    // Waiting here before the work request starts keeps the two sessions in a known order; the
    // checks by index below rely on it.
    ASSERT_TRUE(waitUntil([&] { return proxy.sessions().size() == 2; }));
    client->LwMgr()->DeleteLiteWork(1);

    ASSERT_TRUE(waitUntil([&] { return proxy.sessions().size() == 3; }));
    // A session records the port the client asked for, which tells whose request it was.
    EXPECT_EQ(proxy.sessions()[1].port, fileServer.port());
    // The work module spreads its requests over six ports from the configured one.
    EXPECT_GE(proxy.sessions()[2].port, workPort);
    // With a configured port of 40000, for example, 40000 to 40005 pass and 40006 does not.
    EXPECT_LT(proxy.sessions()[2].port, workPort + 6);

    // A default proxy setting means none, so false is the expected result of turning it off.
    EXPECT_FALSE(client->SetNetworkProxy(Orvan::NetworkProxy()));
    // The transfer id names this second upload on the file server, so the check below cannot be
    // satisfied by the first one.
    const std::string direct = files->getFileInfo(files->pureSendFile(path, "chat")).trans_id;
    client->LwMgr()->DeleteLiteWork(2);

    EXPECT_TRUE(waitUntil([&] { return fileServer.file(direct).data == "notes"; }));
    // The work request has ended: had it gone through the proxy, the proxy
    // would have recorded it before answering.
    client->GetLiteWorkMdl()->wait_idle();
    // Still the three sessions from before: neither the second transfer nor the second work
    // request went through the proxy.
    EXPECT_EQ(proxy.sessions().size(), 3u);
    client->GetLiteWorkMdl()->set_server("", 0);
}

TEST_F(OrvanClientProxyTest, aProxyThatFailsTooIsTurnedOffWithAWarning)
{
    client = std::make_unique<RecordingClient>(TestPaths());
    ASSERT_TRUE(client->Init(1, 2, 3));
    IMClient::Instance()->SetSettings(FastImSettings());
    // Capturing starts after Init, to keep start-up messages out of the text that is searched.
    cmstest::LogCapture log;
    // The relay itself still works, but the version request now gets an error page through it.
    // Both ways have then failed, and the client must not keep the proxy on.
    cms.script(14000, 1, FakeCmsServer::Html(502));
    EXPECT_FALSE(client->SetNetworkProxy(socksProxy()));
    EXPECT_FALSE(client->GetNetworkProxyEnable());
    EXPECT_NE(log.take().find("Check Network Proxy, the proxy can't work."), std::string::npos);
}

// Stopping ends the process-wide pool for good, so it runs in a child process.
TEST_F(OrvanClientTest, stopAndWaitEndTheSessionAndTheWorkerPool)
{
    // The threadsafe style starts the test program anew for the child instead of only forking. A
    // fork copies just the calling thread, and the worker threads that Stop and Wait deal with
    // would be missing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the result out of the child: 0 only if both the pool and the IM loop
    // report that they have stopped. Their state is read before the client is released, and the
    // client is released by hand because std::exit does not destroy the fixture.
    EXPECT_EXIT(
        {
            client->Stop();
            client->Wait();
            const bool stopped =
                ThreadPoolV2::Instance().IsStopped() && IMClient::Instance()->IsLoopStopped();
            client.reset();
            std::exit(stopped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The work-item manager's login initialisation: what the main window waits
// for ends whether the initialisation completes or cannot be done.
TEST_F(OrvanClientTest, workItemInitialisationCompletesWithTheWorkModuleAndEndsWithoutIt)
{
    LwBusiness* lw = client->LwMgr();
    ASSERT_NE(lw, nullptr);
    EXPECT_FALSE(lw->hasInited());
    EXPECT_FALSE(lw->initFailed());
    // This half needs a client with a work module; without one only the initial flags are checked.
    if (client->GetLiteWorkMdl()) {
        lw->InitWhenLogIn();
        EXPECT_TRUE(lw->hasInited());
        EXPECT_FALSE(lw->initFailed());
    }

    // A manager made while no work module is published; the client's own
    // manager takes its place in the IM handlers back afterwards.
    ov::litework::ILiteWorkModule* published = LwBusiness::PublishedWorkModule();
    // A manager picks up the published module when it is constructed. Withdrawing it just for that
    // moment leaves the new manager without a module, even though it is published again before the
    // login starts.
    LwBusiness::PublishWorkModule(nullptr);
    {
        LwBusiness bare(client.get());
        LwBusiness::PublishWorkModule(published);
        // The login runs on a second thread while this one waits as the main window does. The loop
        // looks at both flags after each wait, so a failure must wake the waiter just as success
        // does, or the test would hang.
        std::thread login([&bare] { bare.InitWhenLogIn(); });
        while (!bare.hasInited() && !bare.initFailed())
            bare.waitInited();
        // The thread refers to the local manager, so it has to end before the scope does.
        login.join();
        EXPECT_FALSE(bare.hasInited());
        EXPECT_TRUE(bare.initFailed());
    }
    // Done after the inner scope, so that neither the construction nor the destruction of the
    // other manager can follow and displace this one again.
    IMClient::Instance()->RegisterSecondHandler(IMDATA_NOTIFY, lw);
    IMClient::Instance()->RegisterSecondHandler(IMDATA_OFFLINE, lw);
}

} // namespace

} // namespace
} // namespace orvan_client_test
