/*
 * Implements the module object: it stores what the host program sets, starts and cancels requests,
 * and waits for them to finish. Setters write to the shared settings block, from which pool
 * threads take copies. execute gets an executor for the request and hands both to the scheduler;
 * cancel later finds that executor through the request's link, under module_mutex.
 */
#include "sdk/litework/module_impl.h"

#include "base/log/logger.h"
#include "base/random/random_id.h"
#include "base/shared/shared_ptr.h"
#include "networking/context_pool/context_pool.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/lw_base_executor.h"
#include "sdk/litework/lw_executor_table.h"
#include "sdk/litework/lw_scheduler.h"
#include "sdk/litework/module_settings.h"
#include "sdk/litework/module_state.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace ov {
namespace litework {

ModuleImpl* ModuleImpl::instance()
{
    static std::once_flag once;
    static ModuleImpl* module = nullptr;
    std::call_once(once, [] { module = new ModuleImpl(); });
    return module;
}

void ModuleImpl::set_server(const char* host, int port)
{
    kqwf::log::get_logger("common")->log(kqwf::log::LV_ERROR, "host:%s,port:%d", host ? host : "", port);
    module_settings().change([&](SettingsValues& values) { values.server.set(host, port); });
}

void ModuleImpl::set_proxy(const char* host, int port, int type, const char* user, const char* password)
{
    module_settings().change([&](SettingsValues& values) {
        // A missing or empty host or a port below 1 clears the whole proxy, with its type, user
        // and password.
        if (!host || !*host || port < 1)
            values.proxy = kqwf::ProxyInfo(); // no proxy
        else
            values.proxy.set(host, port, type, user, password);
    });
}

void ModuleImpl::set_event_handler(ILWEventHandler* handler)
{
    module_settings().event_handler.store(handler);
}

void ModuleImpl::set_passport(int64_t uid, const char* token, int64_t expires)
{
    module_settings().change([&](SettingsValues& values) {
        values.passport_uid = uid;
        values.passport_token = token ? token : "";
        values.passport_expires = expires;
    });
}

void ModuleImpl::set_username(const char* name)
{
    module_settings().change([&](SettingsValues& values) { values.username = name ? name : ""; });
}

void ModuleImpl::set_reply_limits(std::size_t max_reply, uint32_t max_chat_frame)
{
    module_settings().change([&](SettingsValues& values) {
        values.max_reply = max_reply;
        values.max_chat_frame = max_chat_frame;
    });
}

void ModuleImpl::create_reqid(char* buffer, unsigned size)
{
    const std::string id = kqwf::random_hex_id();
    // The id is written whole with its terminator or not at all: an id of n characters needs a
    // size of at least n + 1, and a smaller buffer is left untouched.
    if (buffer && size > id.size()) {
        std::memcpy(buffer, id.c_str(), id.size() + 1);
    }
}

int ModuleImpl::execute(ILWRequest* request)
{
    // A fresh request (count 0) that is refused ends here; one that runs is
    // held by its executor.
    kqwf::SharedPtr<ILWRequest> held(request);
    LWBaseExecutor* executor = create_executor(request);
    if (!executor) {
        kqwf::log::get_logger("litework")
            ->log(kqwf::log::LV_ERROR, "execute: no executor for action '%s'",
                  request ? request->action() : "");
        return -1;
    }
    launch_executor(request, executor);
    // Says that an executor was found and handed over, not how the run ends.
    return 0;
}

void ModuleImpl::cancel(ILWRequest* request)
{
    if (!request) {
        return;
    }
    // Keeps the link and the executor in place while close runs. The mutex is not recursive, so
    // close must not take it again.
    std::lock_guard<std::mutex> lock(module_mutex());
    LWBaseExecutor* executor = request->executor();
    if (executor) {
        executor->close();
    }
}

void ModuleImpl::wait_idle()
{
    // Polls every 10 ms, and requests started meanwhile are waited for too. Called from inside a
    // run it would wait for itself.
    while (inflight_requests().load() >= 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ModuleImpl::stop_threads()
{
    // Only the module's own pool ends here; the SDK's shared pool goes on.
    kqwf::ContextPool& pool = litework_pool();
    pool.stop();
    pool.join();
}

} // namespace litework
} // namespace ov

// Set by a load-time initialiser, so an initialiser in another source file that runs earlier may
// still read null.
ov::litework::ILiteWorkModule* global_litework = ov::litework::ModuleImpl::instance();
