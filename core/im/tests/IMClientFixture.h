#pragma once

// The session tests' fixture: the one session of the process with short time
// limits, handlers that record what reaches them, and a fake IM server per test.

#include "Recorder.h"
#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/im/IMClient.h"
#include "core/im/IMClientSettings.h"
#include "core/im/IMDomain.h"
#include "sdk/core/manager/imanager.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"
#include "testing/im/FakeImServer.h"
#include "testing/im/FastImSettings.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

namespace imclienttest {

using ovtest::FakeImServer;
using ovtest::XmlElement;

inline const std::string d = IMDomain::Service();
inline const char kToken[] = "TOKEN-SECRET-42";
inline const char kTestEnd[] = "END-OF-TEST";

inline std::atomic<bool> g_network{true};
// Checks of the keep-alive so far; each asks whether the network is usable.
inline std::atomic<int> g_checks{0};

// Waits until the keep-alive has run that many more checks.
inline bool waitChecks(int count)
{
    int target = g_checks + count;
    return eventually([target] { return g_checks >= target; });
}

class IMClientFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_logDir = new ovtest::TempDir;
        manager()->init(s_logDir->path().c_str(), 7);
        LogWriter::Instance().SetLogSwitch(true);
        LogWriter::Instance().SetPrintConsole(getenv("IM_TEST_CONSOLE") != nullptr);
        s_ca = new ovtest::TestCa;
        CurlHttpClient::SetCaFile(s_ca->caCertPath());
        createClient();
    }
    // Makes the session and registers the recorders.
    static void createClient()
    {
        client = IMClient::Instance();
        client->SetSettings(fastSettings());
        static Recorder primary("primary");
        static Recorder second("second");
        for (int category : {10000, 11000, 12000, 14000, 15000, 20000})
            client->RegisterHandler(category, &primary);
        client->RegisterSecondHandler(12000, &second);
        client->RegisterSecondHandler(15000, &second);
    }
    static void TearDownTestSuite()
    {
        client->Shutdown();
        client->Join();
        IMClient::Delete();
        delete s_ca;
        delete s_logDir;
    }
    static IMClientSettings fastSettings()
    {
        IMClientSettings s = ovtest::FastImSettings();
        s.networkCheck = [] {
            ++g_checks;
            return g_network.load();
        };
        return s;
    }
    void SetUp() override
    {
        g_network = true;
        client->SetSettings(fastSettings());
        Recorder::clear();
        Recorder::setHook(nullptr);
        FakeImServer::Options o;
        o.domain = d;
        o.cert = std::make_shared<ovtest::TestCa::ServerCert>(s_ca->server());
        server = std::make_unique<FakeImServer>(o);
        client->SetServer("127.0.0.1", server->port());
    }
    void TearDown() override
    {
        Recorder::setHook(nullptr);
        client->Stop(false);
        client->WaitLoopThread();
        ASSERT_TRUE(eventually([] { return client->IsLoopStopped(); }));
        server.reset();
        // What the ended session queued (a login's result that came as it
        // stopped) reaches the handlers now, not in the next test, where it
        // would pass for that test's own: a record queued after it comes after it.
        auto* end = new IMData(IMDATA_USER, 0);
        end->id = kTestEnd;
        client->PushRecvData(end);
        ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return s.id == kTestEnd; }));
    }
    void login()
    {
        CMSData::passport_t passport{10086, kToken, 1800000000000ULL};
        ASSERT_TRUE(client->Start(passport));
        Seen auth;
        ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
        ASSERT_EQ(auth.errorCode, 0) << auth.errorText;
        Recorder::clear();
    }
    static std::vector<std::string> logLines()
    {
        return ovtest::readLogLines(s_logDir->file("OrvanCore.log"));
    }

    static inline IMClient* client = nullptr;
    static inline ovtest::TempDir* s_logDir = nullptr;
    static inline ovtest::TestCa* s_ca = nullptr;
    std::unique_ptr<FakeImServer> server;
    Recorder handler{"caller"};
};

} // namespace imclienttest
