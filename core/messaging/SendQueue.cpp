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

SendQueue::SendQueue(Handler handler) : handler(std::move(handler)), worker([this] { Run(); }) {}

SendQueue::~SendQueue()
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

void SendQueue::Push(Item item)
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        items.push_back(std::move(item));
        lastPushedBy[std::this_thread::get_id()] = ++pushed;
    }
    changed.notify_all();
}

void SendQueue::Drain()
{
    // The handler's own call would wait for itself.
    if (std::this_thread::get_id() == worker.get_id())
        return;
    std::unique_lock<std::mutex> guard(mutex);
    const uint64_t target = pushed;
    changed.wait(guard, [&] { return handled >= target; });
}

void SendQueue::WaitForThisThread()
{
    std::unique_lock<std::mutex> guard(mutex);
    const auto own = lastPushedBy.find(std::this_thread::get_id());
    if (own == lastPushedBy.end())
        return;
    const uint64_t target = own->second;
    changed.wait(guard, [&] { return handled >= target; });
    // Only this thread changes its own mark: it is still the one waited for.
    lastPushedBy.erase(own);
}

bool SendQueue::HasWaiting()
{
    const std::lock_guard<std::mutex> guard(mutex);
    return !items.empty();
}

void SendQueue::Run()
{
    std::vector<Item> run; // keeps its room from run to run
    run.reserve(kMaxRun);
    std::unique_lock<std::mutex> guard(mutex);
    for (;;) {
        changed.wait(guard, [&] { return stopping || !items.empty(); });
        if (items.empty())
            return;
        const auto end = items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), kMaxRun));
        run.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(end));
        items.erase(items.begin(), end);
        guard.unlock();
        handler(run);
        guard.lock();
        handled += run.size();
        changed.notify_all();
    }
}
