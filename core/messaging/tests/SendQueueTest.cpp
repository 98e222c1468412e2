#include "core/messaging/SendQueue.h"
#include "core/messaging/tests/SendGate.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace send_queue_test {

namespace {

SendQueue::Item item(const std::string& id)
{
    SendQueue::Item queued;
    queued.msg.id = id;
    return queued;
}

// Records each run's ids; holds the first run until released.
struct HeldHandler {
    msgtest::SendGate gate;
    std::mutex mutex;
    std::vector<std::vector<std::string>> runs;

    void handle(std::vector<SendQueue::Item>& run)
    {
        gate.hold();
        std::vector<std::string> ids;
        for (const SendQueue::Item& queued : run)
            ids.push_back(queued.msg.id);
        std::lock_guard<std::mutex> lock(mutex);
        runs.push_back(ids);
    }
    std::vector<std::string> handledIds()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> ids;
        for (const auto& run : runs)
            ids.insert(ids.end(), run.begin(), run.end());
        return ids;
    }
};

TEST(SendQueueTest, runsKeepTheOrderMadeAndHoldAtMostSixteen)
{
    HeldHandler handler;
    SendQueue queue([&](std::vector<SendQueue::Item>& run) { handler.handle(run); });
    std::vector<std::string> made;
    for (int i = 0; i < 41; ++i) {
        made.push_back("m" + std::to_string(i));
        queue.Push(item(made.back()));
        if (i == 0)
            handler.gate.waitUntilHolding();
    }
    handler.gate.release();
    queue.Drain();
    EXPECT_EQ(handler.handledIds(), made);
    std::vector<size_t> sizes;
    for (const auto& run : handler.runs)
        sizes.push_back(run.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 16, 16, 8}));
}

TEST(SendQueueTest, messagesWaitOnlyUntilTheirRunIsTaken)
{
    HeldHandler handler;
    SendQueue queue([&](std::vector<SendQueue::Item>& run) { handler.handle(run); });
    EXPECT_FALSE(queue.HasWaiting());
    queue.Push(item("first"));
    handler.gate.waitUntilHolding();
    // The held run has been taken; the next message waits for it.
    EXPECT_FALSE(queue.HasWaiting());
    queue.Push(item("second"));
    EXPECT_TRUE(queue.HasWaiting());
    handler.gate.release();
    queue.Drain();
    EXPECT_FALSE(queue.HasWaiting());
}

TEST(SendQueueTest, aThreadWaitsForItsOwnMessagesOnly)
{
    HeldHandler handler;
    SendQueue queue([&](std::vector<SendQueue::Item>& run) { handler.handle(run); });
    queue.Push(item("mine"));
    handler.gate.waitUntilHolding();
    // Another thread queued nothing: it goes on while the run is held.
    std::async(std::launch::async, [&] { queue.WaitForThisThread(); }).get();
    auto released = std::async(std::launch::async, [&] { handler.gate.release(); });
    queue.WaitForThisThread();
    EXPECT_EQ(handler.handledIds(), std::vector<std::string>{"mine"});
    released.get();
}

TEST(SendQueueTest, theHandlerMayDrainAndTheEndHandlesWhatIsQueued)
{
    std::vector<std::string> handled;
    {
        HeldHandler handler;
        SendQueue* self = nullptr;
        SendQueue queue([&](std::vector<SendQueue::Item>& run) {
            self->Drain();
            handler.handle(run);
            for (const SendQueue::Item& queued : run)
                handled.push_back(queued.msg.id);
        });
        self = &queue;
        queue.Push(item("a"));
        handler.gate.waitUntilHolding();
        queue.Push(item("b"));
        handler.gate.release();
    }
    EXPECT_EQ(handled, (std::vector<std::string>{"a", "b"}));
}

} // namespace

} // namespace send_queue_test
