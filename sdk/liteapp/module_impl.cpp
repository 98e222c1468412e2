/*
 * Sets up the lite-app subsystem and hands out its parts. init passes the handler's two callbacks
 * to the request proxy and the event notifier before the platform folders and the request executor
 * are set up, and starts the download threads last. The accessors return the singletons of their
 * classes and hold no state here. The global at the end creates the module object during static
 * initialization, ahead of any init call.
 */
#include "sdk/liteapp/module_impl.h"

#include "base/log/logger.h"
#include "http/download/downloader.h"
#include "sdk/liteapp/event_notifier.h"
#include "sdk/liteapp/lite_app_handler.h"
#include "sdk/liteapp/platform_manager.h"
#include "sdk/liteapp/proxy.h"
#include "sdk/liteapp/report_manager.h"
#include "sdk/liteapp/request_executor.h"

#include <mutex>
#include <string>

namespace ov {
namespace liteapp {

ModuleImpl* ModuleImpl::instance()
{
    static std::once_flag once;
    static ModuleImpl* module = nullptr;
    std::call_once(once, [] {
        module = new ModuleImpl();
        module->add_ref();
    });
    return module;
}

void ModuleImpl::init(const char* root_folder, LiteAppHandler* handler, const char* host, int port, int uid,
                      const char* token, bool tls)
{
    Proxy::RequestCallback onRequest;
    EventNotifier::Callback onEvent;
    if (handler) {
        // Both lambdas keep the bare pointer, so the handler must outlive every callback. With a
        // null handler the two functions stay empty and still replace whatever an earlier init had
        // set.
        onRequest = [handler](const char* body, int length, const char* pairing, int pairing_length) {
            handler->on_request(body, length, pairing, pairing_length);
        };
        onEvent = [handler](const char* text, int length) { handler->on_event(text, length); };
    }
    Proxy::instance()->set_request_callback(std::move(onRequest));
    EventNotifier::instance().set_callback(std::move(onEvent));
    PlatformManager::instance()->init(root_folder ? root_folder : "");
    // A std::string must not be built from a null pointer, so null host and token become empty
    // text.
    const std::string hostText = host ? host : "";
    const std::string tokenText = token ? token : "";
    RequestExecutor* executor = RequestExecutor::instance();
    executor->init(hostText, port, uid, tokenText, tls);
    if (!executor->is_valid()) {
        // The token never reaches a log: only whether there is one.
        kqwf::log::get_logger("liteapp")->log(
            kqwf::log::LV_ERROR, "sdk server and password init error host[%s], port[%d],uid[%d],token[%s]",
            hostText.c_str(), port, uid, tokenText.empty() ? "" : "***");
    }
    // Once: a second set of threads would run each download context on two
    // threads at once, and the downloads' connections are not made for that.
    static std::once_flag downloads;
    std::call_once(downloads, [] { kqwf::http::download::run_context_pool(); });
}

IProxy* ModuleImpl::proxy()
{
    return Proxy::instance();
}

IPlatformManager* ModuleImpl::platform_manager()
{
    return PlatformManager::instance();
}

IReportManager* ModuleImpl::report_manager()
{
    return ReportManager::instance();
}

} // namespace liteapp
} // namespace ov

// The function-local statics in instance() make this work whatever order the globals of different
// source files are initialized in.
ov::liteapp::ILiteAppModule* global_liteapp = ov::liteapp::ModuleImpl::instance();
