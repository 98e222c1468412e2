#pragma once

#include "base/shared/shared_ptr.h"
#include "sdk/ft/file_transfer.h"
#include "testing/TestTime.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Records the states a transfer reports, with what it says at the end.
class TransferRecorder : public ov::ft::FileTransferEventHandler {
public:
    void on_transfer_event(ov::ft::FileTransfer* transfer) override
    {
        if (onEvent)
            onEvent(transfer);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states.push_back(transfer->state());
        if (transfer->state() == 10) {
            m_error = transfer->error_code();
            m_localPath = transfer->local_path();
            m_hash = transfer->hashvalue();
            m_transferred = transfer->transferred();
            m_done.notify_all();
        }
    }

    // Bounded: false when the run did not end in time.
    bool waitDone(int timeoutMs = 60000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_done.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                               [&] { return !m_states.empty() && m_states.back() == 10; });
    }
    std::vector<int> states()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states;
    }
    int error()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error;
    }
    std::string localPath()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_localPath;
    }
    std::string hash()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hash;
    }
    uint64_t transferred()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_transferred;
    }

    // Called first on every event, on the transfer's thread.
    std::function<void(ov::ft::FileTransfer*)> onEvent;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<int> m_states;
    int m_error = -100;
    std::string m_localPath;
    std::string m_hash;
    uint64_t m_transferred = 0;
};

// The states of a run that moves `chunks` pieces and completes.
inline std::vector<int> completedStates(int chunks)
{
    std::vector<int> states = {0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < chunks; ++i)
        states.push_back(7);
    states.push_back(8);
    states.push_back(10);
    return states;
}
