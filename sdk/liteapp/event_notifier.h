#pragma once

#include "sdk/liteapp/callback_slot.h"

#include <json/value.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace ov {
namespace liteapp {

// Carries the module's events to the host's on_event as styled JSON with
// "action", "result" {"code", "errmsg"} and "rawdata".
class EventNotifier {
public:
    using Callback = std::function<void(const char* text, int length)>;

    static EventNotifier& instance();

    // Swaps the callable in; a delivery running on another thread finishes
    // with the one it started with.
    void set_callback(Callback callback);
    // Nothing happens while no callable is set.
    void notify(const std::string& action, int code, const std::string& errmsg, const Json::Value& rawdata);

    static std::string event_text(const std::string& action, int code, const std::string& errmsg,
                                  const Json::Value& rawdata);

private:
    CallbackSlot<Callback> m_callback;
};

} // namespace liteapp
} // namespace ov
