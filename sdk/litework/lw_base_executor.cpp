#include "sdk/litework/lw_base_executor.h"

#include "base/log/logger.h"
#include "sdk/litework/ilw_event_handler.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/module_settings.h"
#include "sdk/litework/module_state.h"

#include <openssl/crypto.h>

#include <mutex>
#include <shared_mutex>

namespace ov {
namespace litework {

int LWBaseExecutor::run()
{
    kqwf::log::get_logger("common")->log(kqwf::log::LV_ERROR, "request >> req id:%s",
                                         request_base()->reqid());
    // A run of an account signed out meanwhile neither goes out with the
    // next account's passport nor touches its cache, nor reports.
    {
        std::shared_lock<std::shared_mutex> account(account_mutex());
        if (for_open_account())
            before_request();
    }
    const bool ok = for_open_account() && round_trip();
    {
        std::shared_lock<std::shared_mutex> account(account_mutex());
        if (for_open_account()) {
            after_request(ok);
            finish();
        } else {
            kqwf::log::get_logger("litework")
                ->log(kqwf::log::LV_INFO, "request of a closed account dropped: %s", request_base()->reqid());
        }
    }
    std::lock_guard<std::mutex> lock(module_mutex());
    unlink_request();
    return 0;
}

LWBaseExecutor::~LWBaseExecutor()
{
    // Pool threads live as long as the process: the TLS library's state of
    // this thread (error queue, random generator) goes with the request.
    OPENSSL_thread_stop();
    if (m_counted)
        inflight_requests().fetch_sub(1);
}

void LWBaseExecutor::count_in_flight()
{
    m_counted = true;
    m_generation = account_generation().load();
    inflight_requests().fetch_add(1);
}

bool LWBaseExecutor::for_open_account() const
{
    return m_generation == account_generation().load();
}

void LWBaseExecutor::deliver()
{
    ILWEventHandler* handler = module_settings().event_handler.load();
    if (handler) {
        handler->on_response(request_base(), response_base());
    }
}

void LWBaseExecutor::forget_link()
{
    std::lock_guard<std::mutex> lock(module_mutex());
    unlink_request();
}

void LWBaseExecutor::unlink_request()
{
    ILWRequest* request = request_base();
    if (request && request->executor() == this) {
        request->set_executor(nullptr);
    }
}

} // namespace litework
} // namespace ov
