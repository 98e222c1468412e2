/*
 * Collects requests handed over from other threads under one mutex and wakes a test waiting for a
 * given number of them.
 */
#pragma once

#include "core/cms/CMSData.h"
#include "core/cms/CMSDataHandler.h"
#include "testing/TestTime.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cmstest {

// Takes the finished requests it is handed, as a manager does, and lets the test
// wait for them.
class RecordingHandler : public CMSDataHandler {
public:
    void HandleData(CMSData& data) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Takes ownership of the request, so it must come from new and the caller must not delete
        // it.
        requests.emplace_back(&data);
        // Pushed in step with requests: threads[i] delivered requests[i].
        threads.push_back(std::this_thread::get_id());
        m_arrived.notify_all();
    }
    bool waitFor(size_t n, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Requests that arrived before the call count too; false means the time ran out.
        return m_arrived.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                                  [&] { return requests.size() >= n; });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return requests.size();
    }

    std::vector<std::unique_ptr<CMSData>> requests;
    std::vector<std::thread::id> threads;

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
};

} // namespace cmstest
