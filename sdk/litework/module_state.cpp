/*
 * Holds the state that the module's threads share: counters, locks, the template text, the noted
 * user ids and the module's own pool. Each is a static inside its function, made on first use, so
 * it is ready even for code that runs while the library loads.
 */
#include "sdk/litework/module_state.h"

#include "networking/context_pool/context_pool.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ov {
namespace litework {

std::atomic<int32_t>& inflight_requests()
{
    static std::atomic<int32_t> count{0};
    return count;
}

const char* log_template_store(const char* text)
{
    static std::mutex mutex;
    // Replaced texts are kept: a reader on another thread may still hold one.
    static std::deque<std::string> texts(1);
    std::lock_guard<std::mutex> lock(mutex);
    if (text && *text && texts.back() != text) {
        // A deque does not move its elements when it grows at the end, so pointers returned
        // earlier stay valid.
        texts.emplace_back(text);
    }
    // Before a first text this is the empty string the deque starts with, not null.
    return texts.back().c_str();
}

std::mutex& module_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::atomic<uint64_t>& account_generation()
{
    static std::atomic<uint64_t> generation{0};
    return generation;
}

std::shared_mutex& account_mutex()
{
    static std::shared_mutex mutex;
    return mutex;
}

std::atomic<uint32_t>& server_port_counter()
{
    static std::atomic<uint32_t> counter{0};
    return counter;
}

bool claim_user_log(int64_t uid)
{
    static std::mutex mutex;
    static std::vector<int64_t> claimed;
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(claimed.begin(), claimed.end(), uid) != claimed.end()) {
        return false;
    }
    claimed.push_back(uid);
    return true;
}

kqwf::ContextPool& litework_pool()
{
    static std::once_flag once;
    static std::unique_ptr<kqwf::ContextPool> pool;
    std::call_once(once, [] {
        // One context, so that the pulls posted here run one at a time.
        pool = std::make_unique<kqwf::ContextPool>(1);
        pool->run();
    });
    return *pool;
}

} // namespace litework
} // namespace ov
