#pragma once

#include "networking/server_options/server_options.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace ov {
namespace litework {

class ILWEventHandler;

constexpr std::size_t kDefaultMaxReply = std::size_t(4) << 20;
constexpr uint32_t kDefaultChatFrameLimit = 16u << 20;

// What the module is told after login.
struct SettingsValues {
    int64_t passport_uid = 0;
    std::string passport_token;
    int64_t passport_expires = 0;
    std::string username; // chat frames only; the envelope does not carry it
    kqwf::ProxyInfo proxy;
    kqwf::ServerAddress server;
    // The longest work-service reply body, as received and as inflated.
    std::size_t max_reply = kDefaultMaxReply;
    // The longest chat frame, and the most a zipped one may inflate to.
    uint32_t max_chat_frame = kDefaultChatFrameLimit;
};

// A login may set the values while pool threads build envelopes and
// connect: readers take a copy, writers change them under the lock.
class ModuleSettings {
public:
    SettingsValues current() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values;
    }
    template <class Change> void change(const Change& change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        change(m_values);
    }

    // Never owned; read at the moment of each call.
    std::atomic<ILWEventHandler*> event_handler{nullptr};

private:
    mutable std::mutex m_mutex;
    SettingsValues m_values;
};

// The one settings block of the process.
ModuleSettings& module_settings();

} // namespace litework
} // namespace ov
