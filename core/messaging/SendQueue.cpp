#include "core/messaging/SendQueue.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

// A run is stored before its first message goes out: short runs let the IM
// session write one run while the next is stored, and keep the store's lock
// free for readers; longer ones would commit less often.
constexpr size_t kMaxRun = 16;

} // namespace

SendQueue::SendQueue(Handler store, Handler send)
    : store(std::move(store)), send(std::move(send)), storer([this] { StoreRuns(); }),
      sender([this] { SendRuns(); })
{}

SendQueue::~SendQueue()
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
    }
    queued.notify_one();
    storer.join();
    sender.join();
}

void SendQueue::Push(Item item)
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        items.push_back(std::move(item));
        lastPushedBy[std::this_thread::get_id()] = ++pushed;
    }
    queued.notify_one();
}

void SendQueue::Drain()
{
    // A handler's own call would wait for itself.
    const std::thread::id self = std::this_thread::get_id();
    if (self == storer.get_id() || self == sender.get_id())
        return;
    std::unique_lock<std::mutex> guard(mutex);
    const uint64_t target = pushed;
    ++waiters;
    settled.wait(guard, [&] { return handled >= target; });
    --waiters;
}

void SendQueue::WaitForThisThread()
{
    std::unique_lock<std::mutex> guard(mutex);
    const auto own = lastPushedBy.find(std::this_thread::get_id());
    if (own == lastPushedBy.end())
        return;
    const uint64_t target = own->second;
    ++waiters;
    settled.wait(guard, [&] { return handled >= target; });
    --waiters;
    // Only this thread changes its own mark: it is still the one waited for.
    lastPushedBy.erase(own);
}

bool SendQueue::HasWaiting()
{
    const std::lock_guard<std::mutex> guard(mutex);
    return !items.empty();
}

void SendQueue::StoreRuns()
{
    std::vector<Item> run; // keeps its room from run to run
    run.reserve(kMaxRun);
    std::unique_lock<std::mutex> guard(mutex);
    for (;;) {
        queued.wait(guard, [&] { return stopping || !items.empty(); });
        if (items.empty())
            break;
        const auto end = items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), kMaxRun));
        run.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(end));
        items.erase(items.begin(), end);
        guard.unlock();
        store(run);
        guard.lock();
        std::move(run.begin(), run.end(), std::back_inserter(storedItems));
        run.clear();
        guard.unlock();
        ready.notify_one();
        guard.lock();
    }
    storeEnded = true;
    guard.unlock();
    ready.notify_one();
}

void SendQueue::SendRuns()
{
    std::vector<Item> run;
    std::unique_lock<std::mutex> guard(mutex);
    for (;;) {
        ready.wait(guard, [&] { return storeEnded || !storedItems.empty(); });
        if (storedItems.empty())
            return;
        // Everything stored so far goes out in one turn.
        run.swap(storedItems);
        guard.unlock();
        send(run);
        const size_t count = run.size();
        run.clear();
        guard.lock();
        handled += count;
        if (waiters > 0) {
            guard.unlock();
            settled.notify_all();
            guard.lock();
        }
    }
}
