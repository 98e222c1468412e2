/*
 * Sets up the log outputs, finds feature modules by name and ends the SDK's threads, all through
 * the one object that manager creates. Two tables drive init and module, so a new log file or
 * module is mainly a new row. stop and shutdown handle different pools, and neither replaces the
 * other.
 */
#include "sdk/core/manager/manager_impl.h"

#include "base/filesystem/operations.h"
#include "base/log/logger.h"
#include "base/sqlite/sqlite3_connection.h"
#include "networking/context_pool/shared_pools.h"
#include "sdk/core/manager/log_impl.h"
#include "sdk/ft/module_impl.h"
#include "sdk/liteapp/module_impl.h"
#include "sdk/litework/module_impl.h"

#include <mutex>
#include <string>
#include <strings.h>

namespace ov {

namespace {

constexpr unsigned kMiB = 1024 * 1024;

struct LogOutput {
    const char* name; // null: the root output
    const char* file;
    unsigned size_limit;
    unsigned files_kept;
};

// The file names begin with a slash because init appends them directly to the folder.
const LogOutput kLogOutputs[] = {
    {nullptr, "/ovsdk.log", 20 * kMiB, 5},
    {"core-sqlite", "/core-sqlite.log", 20 * kMiB, 5},
    {"ft", "/ft.log", 10 * kMiB, 2},
    {"topic", "/topic.log", 10 * kMiB, 2},
    {"schedule", "/schedule.log", 10 * kMiB, 2},
    {"affair", "/affair.log", 10 * kMiB, 2},
    {"openssl", "/openssl.log", 10 * kMiB, 1},
    {"litework", "/litework.log", 10 * kMiB, 1},
    {"liteapp", "/liteapp.log", 10 * kMiB, 1},
    {"jni", "/jni.log", 10 * kMiB, 1},
    {"OrvanCore", "/OrvanCore.log", 10 * kMiB, 1},
    {"OrvanUI", "/OrvanUI.log", 10 * kMiB, 1},
    {"Orvan-sqlite", "/Orvan-sqlite.log", 10 * kMiB, 1},
};

struct ModuleKey {
    const char* key;
    std::size_t length; // characters compared
    IModule* (*get)();
};

IModule* liteapp_module()
{
    return liteapp::ModuleImpl::instance();
}

IModule* litework_module()
{
    return litework::ModuleImpl::instance();
}

IModule* ft_module()
{
    return ft::ModuleImpl::instance();
}

// The first matching row wins, so a key that begins another key has to stand after it.
const ModuleKey kModules[] = {
    {"liteapp", 7, &liteapp_module},
    {"litework", 8, &litework_module},
    {"ft", 2, &ft_module},
};

bool is_folder(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    const kqwf::filesystem::path folder(text);
    return kqwf::filesystem::exists(folder) && kqwf::filesystem::is_directory(folder);
}

} // namespace

ILOG* ManagerImpl::log()
{
    return LogImpl::instance();
}

void ManagerImpl::init(const char* log_dir, int level)
{
    // Null becomes "", which is_folder refuses, so it takes the same path as a missing folder.
    const std::string folder = log_dir ? log_dir : "";
    if (!is_folder(folder)) {
        // The level asked for plays no part here.
        kqwf::log::set_root_console(kqwf::log::LV_DEBUG);
        return;
    }
    for (const LogOutput& output : kLogOutputs) {
        const std::string file = folder + output.file;
        if (output.name) {
            kqwf::log::add_rolling_logger(output.name, level, file, output.size_limit, output.files_kept);
        } else {
            kqwf::log::set_root_rolling(level, file, output.size_limit, output.files_kept);
        }
    }
}

IModule* ManagerImpl::module(const char* name)
{
    if (!name) {
        return nullptr;
    }
    for (const ModuleKey& entry : kModules) {
        // A name shorter than the key differs at its terminator: "litewor" does not match
        // "litework", while "ftx" matches "ft".
        if (strncasecmp(name, entry.key, entry.length) == 0) {
            return entry.get();
        }
    }
    return nullptr;
}

void ManagerImpl::noop() {}

void ManagerImpl::stop()
{
    kqwf::ContextPool* pool = kqwf::shared_io_pool();
    if (pool) {
        pool->stop();
        pool->join();
    }
}

void ManagerImpl::shutdown()
{
    litework::ModuleImpl* work = litework::ModuleImpl::instance();
    // Waits before the module's threads are stopped, so that requests under way can still finish.
    work->wait_idle();
    work->stop_threads();
    kqwf::ContextPool& downloads = kqwf::download_pool();
    downloads.stop();
    downloads.join();
}

} // namespace ov

ov::IManager* manager()
{
    static std::once_flag once;
    static ov::ManagerImpl* instance = nullptr;
    std::call_once(once, [] {
        // SQLite is initialised before the pointer is set, and call_once holds other callers back
        // until both are done.
        kqwf::init_sqlite();
        instance = new ov::ManagerImpl(); // lives until the process ends
    });
    return instance;
}
