#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace kqwf {
class ContextPool;
}

namespace ov {
namespace litework {

// Executed requests whose run has not finished.
std::atomic<int32_t>& inflight_requests();

// The daily-log template text; a non-empty text replaces it first. Every
// text handed out stays valid while the library is loaded.
const char* log_template_store(const char* text);

// Notes a user id for a user-log pull: false when it was noted before.
bool claim_user_log(int64_t uid);

// Guards cancel against the end of a run: the executor links of requests
// and the decrement of the in-flight count.
std::mutex& module_mutex();

// The account whose cache is open, counted up by every open and close of
// the cache. A run holds the lock shared while it touches the cache or
// reports; opening and closing hold it exclusively.
std::atomic<uint64_t>& account_generation();
std::shared_mutex& account_mutex();

// Round trips started since load; drives the server-port rotation.
std::atomic<uint32_t>& server_port_counter();

// The module's own pool: one context, created and started on first use.
kqwf::ContextPool& litework_pool();

} // namespace litework
} // namespace ov
