#pragma once

// The module as the core sets it up after login, against a fake work server
// that trusts the test CA, with a fresh lw.db3: tests execute real requests
// and read the server's record and the cache back.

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
#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace lwtest {

const int64_t kUid = 7;
const char kUserName[] = "Alice";

// Keeps every delivered request and response alive until the test ends.
class ResponseKeeper : public ov::litework::ILWEventHandler {
public:
    void on_response(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.emplace_back(request);
        m_responses.emplace_back(response);
        m_changed.notify_all();
    }
    void on_chat_event(int, int64_t, int, const char*, ov::litework::IChatTunnel*,
                       ov::litework::IChatServerMessage*) override
    {}

    // The response to the request, once delivered; null after a long wait.
    ov::litework::ILWResponse* waitFor(const ov::litework::ILWRequest* request)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ov::litework::ILWResponse* found = nullptr;
        m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(30)), [&] {
            for (size_t i = 0; i < m_requests.size(); ++i) {
                if (m_requests[i].get() == request) {
                    found = m_responses[i].get();
                }
            }
            return found != nullptr;
        });
        return found;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<kqwf::SharedPtr<ov::litework::ILWRequest>> m_requests;
    std::vector<kqwf::SharedPtr<ov::litework::ILWResponse>> m_responses;
};

class LwActionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kqwf::set_tls_verify_settings({true, ca.caCertPath()});
        module->set_server("127.0.0.1", server.port());
        module->set_passport(kUid, "T0KEN", 99);
        module->set_username(kUserName);
        module->set_event_handler(&handler);
        module->open_db(cachePath().c_str());
    }
    void TearDown() override
    {
        module->wait_idle();
        module->set_event_handler(nullptr);
        module->set_passport(0, "", 0);
        module->set_username("");
        module->set_server("", 0);
        kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings());
    }

    std::string cachePath() const { return dir.file("lw.db3"); }

    // Executes the request (the caller keeps a reference) and returns its
    // delivered response; the test fails when none arrives.
    template <class Resp, class Req> Resp* run(const kqwf::SharedPtr<Req>& request)
    {
        EXPECT_EQ(module->execute(request.get()), 0);
        ov::litework::ILWResponse* response = handler.waitFor(request.get());
        EXPECT_TRUE(response) << "no response delivered";
        return dynamic_cast<Resp*>(response);
    }

    // Rows read through a second connection under the cache lock, as the core reads.
    std::vector<std::string> rows(const std::string& sql, int columns)
    {
        module->lock_db();
        std::vector<std::string> result = cacheRows(cachePath(), sql, columns);
        module->unlock_db();
        return result;
    }
    std::vector<std::string> attributeRows()
    {
        return rows("select cateid, attrid, masterid, slaveid, value, strval, ctime, mtime from attributes "
                    "order by cateid, masterid, attrid, slaveid",
                    8);
    }
    std::vector<std::string> workRows()
    {
        return rows("select workid, type, status, ctime, mtime from work order by workid", 5);
    }
    std::vector<std::string> replyRows()
    {
        return rows("select workid, replyid, status, ctime, mtime from reply order by replyid", 5);
    }
    // Everything the cache holds, to show a failure wrote nothing.
    std::vector<std::string> allRows()
    {
        std::vector<std::string> all = workRows();
        for (const std::string& row : replyRows()) {
            all.push_back("reply " + row);
        }
        for (const std::string& row : attributeRows()) {
            all.push_back("attr " + row);
        }
        return all;
    }

    // The "rawdata" the server received in its n-th request.
    Json::Value receivedRawdata(size_t n = 0)
    {
        const std::vector<ovtest::FakeWorkServer::Request> received = server.requests();
        if (n >= received.size()) {
            ADD_FAILURE() << "the server received " << received.size() << " requests";
            return Json::Value();
        }
        Json::Value envelope;
        EXPECT_TRUE(ov::parse_json(received[n].body.data(),
                                             received[n].body.data() + received[n].body.size(), envelope));
        return envelope["rawdata"];
    }

    static std::string compact(const Json::Value& value)
    {
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        return Json::writeString(writer, value);
    }

    ovtest::TestCa ca;
    ovtest::FakeWorkServer server{ca.server()};
    ovtest::TempDir dir;
    ResponseKeeper handler;
    ov::litework::ModuleImpl* module = ov::litework::ModuleImpl::instance();
};

} // namespace lwtest
