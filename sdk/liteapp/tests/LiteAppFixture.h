#pragma once

// The module as a host sets it up: a fresh root folder, a recording handler
// and (when a test needs one) a fake lite-app server; the SDK's root log goes
// to a file the test reads back.

#include "base/log/logger.h"
#include "http/download/downloader.h"
#include "sdk/liteapp/event_notifier.h"
#include "sdk/liteapp/lite_app_handler.h"
#include "sdk/liteapp/module_impl.h"
#include "sdk/liteapp/proxy.h"
#include "sdk/liteapp/request_executor.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace latest {

// Keeps every event and request the module hands to the host.
class RecordingHandler : public ov::liteapp::LiteAppHandler {
public:
    struct Event {
        std::string text;
        int length = 0;
        Json::Value json;
    };
    struct Request {
        std::string body;
        std::string pairing;
    };

    void on_request(const char* body, int body_length, const char* pairing, int pairing_length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back({std::string(body, body_length), std::string(pairing, pairing_length)});
        m_changed.notify_all();
    }
    void on_event(const char* text, int length) override
    {
        Event event{std::string(text), length, Json::Value()};
        Json::Reader().parse(event.text, event.json);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        m_changed.notify_all();
    }

    std::vector<Event> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<Request> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // Waits until n events arrived; false after the time ran out.
    bool waitForEvents(size_t n, int timeoutMs = 20000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                                  [&] { return m_events.size() >= n; });
    }
    bool waitForRequests(size_t n, int timeoutMs = 20000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                                  [&] { return m_requests.size() >= n; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::vector<Request> m_requests;
};

// Rows of a statement through a connection of the test's own: each row's
// columns joined by '|', NULL as "NULL".
inline std::vector<std::string> dbRows(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string line;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            line += (i ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : "NULL");
        }
        rows.push_back(line);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Runs statements on the file through a connection of the test's own.
inline void dbExec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    // The module may be writing at the same time.
    sqlite3_busy_timeout(db, 20000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The endpoint's and the downloads' threads end before the program does, so
// nothing of theirs runs while its static objects go.
class StopModuleThreads : public ::testing::Environment {
public:
    void TearDown() override
    {
        ov::liteapp::Proxy::instance()->stop();
        kqwf::http::download::stop_context_pool();
    }
};

class LiteAppFixture : public ::testing::Test {
protected:
    void SetUp() override { m_logStart = ovtest::readLogLines(logPath()).size(); }
    void TearDown() override
    {
        // Leave the module pointing at nothing of this test.
        ov::liteapp::EventNotifier::instance().set_callback(nullptr);
        ov::liteapp::Proxy::instance()->set_request_callback(nullptr);
        ov::liteapp::RequestExecutor::instance()->init("", 0, 0, "", false);
    }

    std::string root() const { return dir.file("root"); }
    std::string dbPath() const { return root() + "/config"; }
    // One root log for the process: replacing the root while pool threads of
    // an earlier test still log would pull it from under them.
    static const std::string& logPath()
    {
        static const std::string path = [] {
            static ovtest::TempDir* folder = new ovtest::TempDir();
            const std::string file = folder->file("root.log");
            kqwf::log::set_root_rolling(kqwf::log::LV_DEBUG, file, 1u << 30, 2);
            return file;
        }();
        return path;
    }
    // The log lines written since the test began.
    std::vector<std::string> logLines() const
    {
        const std::vector<std::string> all = ovtest::readLogLines(logPath());
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(m_logStart, all.size())),
                                        all.end());
    }

    // Initialises the module under root() as a host does.
    void initModule(const std::string& host = "", int port = 0, int uid = 0, const std::string& token = "",
                    bool tls = false)
    {
        module->init(root().c_str(), &handler, host.c_str(), port, uid, token.c_str(), tls);
    }

    ovtest::TempDir dir;
    size_t m_logStart = 0;
    RecordingHandler handler;
    ov::liteapp::ModuleImpl* module = ov::liteapp::ModuleImpl::instance();
};

} // namespace latest
