/*
 * Hands out the process's one emoticon table, building it under a lock on the first request.
 */
#include "client/litework/editors/LWEmoticonCache.h"

#include "client/framework/UserFolders.h"

#include <atomic>
#include <memory>
#include <mutex>

LWEmoticonCache::LWEmoticonCache(const std::string& path) : EmoticonCache(path) {}

EmoticonCache* LWEmoticonCache::instance()
{
    static std::mutex mutex;
    static std::shared_ptr<LWEmoticonCache> held;
    // The unlocked fast path reads this, never the shared pointer itself.
    static std::atomic<EmoticonCache*> ready{nullptr};
    if (EmoticonCache* cache = ready.load(std::memory_order_acquire))
        return cache;
    std::lock_guard<std::mutex> lock(mutex);
    // A thread that waited for the lock may find the table already made.
    if (!held) {
        OHelper::fs::path path = commonDir();
        path /= "emo.dat";
        held = std::make_shared<LWEmoticonCache>(path.string());
        // Published only after construction; release pairs with the acquire load above, so other
        // threads see a finished table.
        ready.store(held.get(), std::memory_order_release);
    }
    return held.get();
}
