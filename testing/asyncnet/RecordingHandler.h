#pragma once

// Header-only: it implements an SDK interface, and the test support library
// does not link the SDK; the tests that include it do.

#include "networking/connection/base_connection.h"
#include "networking/connection/connection_handler.h"
#include "testing/TestTime.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ovtest {

// Records every event of a connection, in order, as short texts:
// "connect", "read:<error>:<bytes>", "write:<error>:<bytes>", "timer",
// "close", "destroy". Received bytes are collected in data().
class RecordingHandler : public kqwf::IConnectionHandler {
public:
    using ReadPolicy = std::function<int(int error, unsigned bytes, kqwf::ISharedBuffer* data)>;

    void setReadPolicy(ReadPolicy policy)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_policy = std::move(policy);
    }

    void on_connect(kqwf::IBaseConnection*) override { add("connect"); }
    int on_read(int error, unsigned bytes, kqwf::IBaseConnection*,
                kqwf::SharedPtr<kqwf::ISharedBuffer> data) override
    {
        ReadPolicy policy;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (error == 0 && data && bytes <= data->size())
                m_data.append(data->data() + data->size() - bytes, bytes);
            m_readSizes.push_back(data ? data->size() : 0);
            policy = m_policy;
        }
        add("read:" + std::to_string(error) + ":" + std::to_string(bytes));
        return policy ? policy(error, bytes, data.get()) : 0;
    }
    void on_write(int error, unsigned bytes, kqwf::IBaseConnection*,
                  kqwf::SharedPtr<kqwf::ISharedBuffer>) override
    {
        add("write:" + std::to_string(error) + ":" + std::to_string(bytes));
    }
    void on_timer(kqwf::IBaseConnection*, const int64_t&) override { add("timer"); }
    void on_close(kqwf::IBaseConnection*) override { add("close"); }
    void on_destroy(kqwf::IBaseConnection*) override { add("destroy"); }

    // The events of a connect that failed with this error: a read of 0 bytes
    // carrying the error, then close.
    static std::vector<std::string> failedConnect(int error)
    {
        return {"read:" + std::to_string(error) + ":0", "close"};
    }

    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::string data() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data;
    }
    // Buffer sizes seen by on_read, in order.
    std::vector<size_t> readSizes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_readSizes;
    }
    size_t count(const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return countLocked(prefix);
    }
    // Waits until n events start with prefix; false at the time limit.
    bool waitFor(const std::string& prefix, size_t n = 1, int timeoutMs = 5000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                                  [&] { return countLocked(prefix) >= n; });
    }
    bool waitForData(size_t bytes, int timeoutMs = 5000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                                  [&] { return m_data.size() >= bytes; });
    }

private:
    void add(const std::string& event)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(event);
        }
        m_changed.notify_all();
    }
    size_t countLocked(const std::string& prefix) const
    {
        size_t n = 0;
        for (const auto& e : m_events)
            n += e.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::vector<size_t> m_readSizes;
    std::string m_data;
    ReadPolicy m_policy;
};

} // namespace ovtest
