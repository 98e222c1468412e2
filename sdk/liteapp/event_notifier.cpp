/*
 * Builds event texts and passes them to the host's callable on the thread that calls notify. The
 * callable sits in a slot that can be replaced at any time, and the text is built only when one is
 * set.
 */
#include "sdk/liteapp/event_notifier.h"

#include <json/writer.h>

namespace ov {
namespace liteapp {

EventNotifier& EventNotifier::instance()
{
    // Not destroyed, so threads that still report events during process exit find it.
    static EventNotifier* notifier = new EventNotifier();
    return *notifier;
}

void EventNotifier::set_callback(Callback callback)
{
    m_callback.set(std::move(callback));
}

void EventNotifier::notify(const std::string& action, int code, const std::string& errmsg,
                           const Json::Value& rawdata)
{
    // This reference keeps the callable alive if another thread replaces it during the call. No
    // lock is held while it runs, so the callable may itself call set_callback.
    const std::shared_ptr<const Callback> callback = m_callback.get();
    if (!callback) {
        return;
    }
    const std::string text = event_text(action, code, errmsg, rawdata);
    (*callback)(text.c_str(), static_cast<int>(text.size()));
}

std::string EventNotifier::event_text(const std::string& action, int code, const std::string& errmsg,
                                      const Json::Value& rawdata)
{
    Json::Value event(Json::objectValue);
    event["action"] = action;
    event["result"]["code"] = code;
    event["result"]["errmsg"] = errmsg;
    event["rawdata"] = rawdata;
    return Json::StyledWriter().write(event);
}

} // namespace liteapp
} // namespace ov
