#pragma once

// The module set up as after login, with a fresh cache and a fake work server
// that trusts the test CA; a handler keeps every delivered request and response.

#include "base/shared/shared_ptr.h"
#include "networking/tls_settings/tls_settings.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/ilw_event_handler.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/tests/LwCacheRows.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace lwtest {

const int kWaitMs = 30000;

struct Delivered {
    kqwf::SharedPtr<ov::litework::ILWRequest> request;
    kqwf::SharedPtr<ov::litework::ILWResponse> response;
};

class KeepingHandler : public ov::litework::ILWEventHandler {
public:
    void on_response(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response) override
    {
        if (inspect) {
            inspect(request, response);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_delivered.push_back({kqwf::SharedPtr<ov::litework::ILWRequest>(request),
                               kqwf::SharedPtr<ov::litework::ILWResponse>(response)});
        m_changed.notify_all();
    }
    void on_chat_event(int, int64_t, int, const char*, ov::litework::IChatTunnel*,
                       ov::litework::IChatServerMessage*) override
    {}

    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(kWaitMs)),
                                  [&] { return m_delivered.size() >= n; });
    }
    std::vector<Delivered> all()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delivered;
    }

    // Runs inside on_response, on the pool thread, before the handler keeps the pair.
    std::function<void(ov::litework::ILWRequest*, ov::litework::ILWResponse*)> inspect;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Delivered> m_delivered;
};

// A row of a pulled page that the cache refuses to save (see refuseInserts).
struct RefusedRow {
    const char* name;
    const char* trigger;
};

class LwPullFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kqwf::set_tls_verify_settings({true, ca.caCertPath()});
        module.set_server("127.0.0.1", server.port());
        module.set_event_handler(&handler);
        module.set_passport(11, "PULL-TOKEN", 77);
        module.open_db(path().c_str());
    }
    void TearDown() override
    {
        module.wait_idle();
        module.set_event_handler(nullptr);
        module.set_passport(0, "", 0);
        module.set_server("", 0);
        kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings());
    }

    std::string path() const { return dir.file("lw.db3"); }

    // The cache read through a connection of its own between lock_db and unlock_db.
    std::vector<std::string> rows(const std::string& sql, int columns)
    {
        module.lock_db();
        std::vector<std::string> result = cacheRows(path(), sql, columns);
        module.unlock_db();
        return result;
    }
    // Inserts into the cache that match (a table, and WHEN with a condition
    // on NEW) fail from now on, as a write the disk refuses; until allowed.
    void refuseInserts(const std::string& match)
    {
        execOnCache("CREATE TRIGGER refuse BEFORE INSERT ON " + match +
                    " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    void allowInserts() { execOnCache("DROP TRIGGER refuse;"); }
    // Runs statements on the cache through a writable connection of its own.
    void execOnCache(const std::string& sql)
    {
        module.lock_db();
        kqwf::SQlite3Connection writer;
        EXPECT_EQ(writer.open(path().c_str(), SQLITE_OPEN_READWRITE), 0);
        EXPECT_EQ(writer.execute(sql.c_str()), 0) << sql;
        writer.close();
        module.unlock_db();
    }
    std::string setting(const std::string& name)
    {
        const std::vector<std::string> found = rows("select val from setting where name='" + name + "'", 1);
        return found.empty() ? "(none)" : found[0];
    }

    // Executes the request and waits for its delivery; the delivered pair.
    Delivered run(ov::litework::ILWRequest* request)
    {
        const size_t before = handler.all().size();
        EXPECT_EQ(module.execute(request), 0);
        EXPECT_TRUE(handler.waitFor(before + 1)) << "nothing delivered";
        module.wait_idle();
        const std::vector<Delivered> all = handler.all();
        return all.size() > before ? all.back() : Delivered();
    }

    // The "rawdata" of the n-th request the server received.
    Json::Value sentRawdata(size_t n)
    {
        const std::vector<std::string> bodies = server.bodies();
        Json::Value root;
        if (n >= bodies.size() ||
            !ov::parse_json(bodies[n].data(), bodies[n].data() + bodies[n].size(), root) ||
            !root.isObject()) {
            ADD_FAILURE() << "no envelope " << n;
            return Json::Value();
        }
        return root["rawdata"];
    }

    ovtest::TestCa ca;
    ovtest::FakeWorkServer server{ca.server()};
    ovtest::TempDir dir;
    KeepingHandler handler;
    ov::litework::ModuleImpl& module = *ov::litework::ModuleImpl::instance();
};

// Compact JSON text, as the module writes it.
inline std::string compactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, value);
}

} // namespace lwtest
