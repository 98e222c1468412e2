#pragma once

// The session tests' fixture: the one session of the process with short time
// limits, handlers that record what reaches them, and a fake IM server per test.

#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/im/IMClient.h"
#include "core/im/IMClientSettings.h"
#include "core/im/IMData.h"
#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMSysRecords.h"
#include "sdk/core/manager/imanager.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace imclienttest {

using ovtest::FakeImServer;
using ovtest::XmlElement;

inline const std::string d = IMDomain::Service();
inline const char kToken[] = "TOKEN-SECRET-42";

// What a handler saw of one record.
struct Seen {
    int category = 0;
    int subType = 0;
    int errorCode = 0;
    std::string errorText;
    std::string type;
    std::string id;
    uint64_t date = 0;
    bool timedOut = false;
    size_t rooms = 0;
    std::string body;
    std::string table;
};

class Recorder : public IMDataHandler {
public:
    explicit Recorder(std::string table) : m_table(std::move(table)) {}
    bool HandleIMData(IMData* data) override
    {
        Seen seen;
        seen.category = data->category;
        seen.subType = data->subType;
        seen.errorCode = data->errorCode;
        seen.errorText = data->errorText;
        seen.type = data->type;
        seen.id = data->id;
        seen.table = m_table;
        if (auto* auth = dynamic_cast<IMAuthData*>(data)) {
            seen.date = auth->date;
            seen.timedOut = auth->timedOut;
        }
        if (auto* conn = dynamic_cast<IMConnectData*>(data))
            seen.timedOut = conn->timedOut;
        if (auto* list = dynamic_cast<IMRoomListData*>(data))
            seen.rooms = list->rooms.size();
        if (auto* text = dynamic_cast<IMTextMsgData*>(data))
            seen.body = text->body;
        std::lock_guard<std::mutex> lock(s_mutex);
        s_seen.push_back(seen);
        if (s_hook)
            s_hook(seen);
        s_cond.notify_all();
        return true;
    }
    // Runs on the dispatch thread for every record.
    static void setHook(std::function<void(const Seen&)> hook)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_hook = std::move(hook);
    }

    static bool waitFor(const std::function<bool(const Seen&)>& match, Seen* out = nullptr, int ms = 8000)
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        return s_cond.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const Seen& s : s_seen) {
                if (match(s)) {
                    if (out)
                        *out = s;
                    return true;
                }
            }
            return false;
        });
    }
    static std::vector<Seen> all()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_seen;
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_seen.clear();
    }

private:
    std::string m_table;
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_cond;
    static inline std::vector<Seen> s_seen;
    static inline std::function<void(const Seen&)> s_hook;
};

inline std::function<bool(const Seen&)> is(int category, int subType)
{
    return [=](const Seen& s) { return s.category == category && s.subType == subType; };
}

inline bool eventually(const std::function<bool()>& done, int ms = 8000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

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
        IMClientSettings s;
        s.keepAliveTickMs = 10;
        s.ticksPerCheck = 2;
        s.connectTimeoutMs = 3000;
        s.authTimeoutMs = 3000;
        s.dispatchWaitMs = 50;
        s.tlsServerName = "localhost";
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
        client->Stop(false);
        client->WaitLoopThread();
        ASSERT_TRUE(eventually([] { return client->IsLoopStopped(); }));
        server.reset();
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
