#include "core/messaging/SendQueue.h"
#include "core/messaging/tests/SendGate.h"
#include "testing/TestTime.h"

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

// Records each run's ids; holds the first run until released. As the store
// handler it marks each item stored, but those named "unstored".
struct HeldHandler {
    msgtest::SendGate gate;
    std::mutex mutex;
    std::vector<std::vector<std::string>> runs;
    // Per item handed on: whether it came stored.
    std::vector<bool> cameStored;

    void store(std::vector<SendQueue::Item>& run)
    {
        for (SendQueue::Item& queued : run)
            queued.stored = queued.msg.id != "unstored";
        record(run);
    }
    void send(std::vector<SendQueue::Item>& run)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const SendQueue::Item& queued : run)
                cameStored.push_back(queued.stored);
        }
        record(run);
    }
    void record(const std::vector<SendQueue::Item>& run)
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
    std::vector<size_t> runSizes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<size_t> sizes;
        for (const auto& run : runs)
            sizes.push_back(run.size());
        return sizes;
    }
};

// Passes every run straight through, stored.
struct PassingHandler : HeldHandler {
    PassingHandler() { gate.release(); }
};

TEST(SendQueueTest, runsAreStoredInTheOrderMadeAtMostSixteenAtATimeAndHandedOnInThatOrder)
{
    HeldHandler stores;
    PassingHandler sends;
    SendQueue queue([&](std::vector<SendQueue::Item>& run) { stores.store(run); },
                    [&](std::vector<SendQueue::Item>& run) { sends.send(run); });
    std::vector<std::string> made;
    for (int i = 0; i < 41; ++i) {
        made.push_back(i == 20 ? "unstored" : "m" + std::to_string(i));
        queue.Push(item(made.back()));
        if (i == 0)
            stores.gate.waitUntilHolding();
    }
    stores.gate.release();
    queue.Drain();
    EXPECT_EQ(stores.handledIds(), made);
    EXPECT_EQ(stores.runSizes(), (std::vector<size_t>{1, 16, 16, 8}));
    // Nothing goes out before it is stored; one the store could not keep is
    // handed on marked so, in its place.
    EXPECT_EQ(sends.handledIds(), made);
    std::vector<bool> expected(made.size(), true);
    expected[20] = false;
    EXPECT_EQ(sends.cameStored, expected);
}

TEST(SendQueueTest, aRunIsStoredWhileTheOneBeforeGoesOut)
{
    PassingHandler stores;
    HeldHandler sends;
    SendQueue queue([&](std::vector<SendQueue::Item>& run) { stores.store(run); },
                    [&](std::vector<SendQueue::Item>& run) { sends.send(run); });
    queue.Push(item("first"));
    sends.gate.waitUntilHolding();
    // The first message is being handed on: the next ones are stored meanwhile.
    queue.Push(item("second"));
    queue.Push(item("third"));
    EXPECT_TRUE(ovtest::eventually([&] { return stores.handledIds().size() == 3; }));
    EXPECT_EQ(stores.handledIds(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(sends.handledIds().empty());
    // What a thread does after its messages comes after they went out.
    auto waited = std::async(std::launch::async, [&] {
        queue.Push(item("fourth"));
        queue.WaitForThisThread();
        return sends.handledIds();
    });
    EXPECT_TRUE(ovtest::eventually([&] { return stores.handledIds().size() == 4; }));
    sends.gate.release();
    EXPECT_EQ(waited.get(), (std::vector<std::string>{"first", "second", "third", "fourth"}));
    // Everything stored while the first went out follows it in one turn.
    EXPECT_EQ(sends.runSizes(), (std::vector<size_t>{1, 3}));
}

TEST(SendQueueTest, messagesWaitOnlyUntilTheirRunIsTaken)
{
    HeldHandler stores;
    PassingHandler sends;
    SendQueue queue([&](std::vector<SendQueue::Item>& run) { stores.store(run); },
                    [&](std::vector<SendQueue::Item>& run) { sends.send(run); });
    EXPECT_FALSE(queue.HasWaiting());
    queue.Push(item("first"));
    stores.gate.waitUntilHolding();
    // The held run has been taken; the next message waits for it.
    EXPECT_FALSE(queue.HasWaiting());
    queue.Push(item("second"));
    EXPECT_TRUE(queue.HasWaiting());
    stores.gate.release();
    queue.Drain();
    EXPECT_FALSE(queue.HasWaiting());
}

TEST(SendQueueTest, aThreadWaitsForItsOwnMessagesOnly)
{
    HeldHandler stores;
    PassingHandler sends;
    SendQueue queue([&](std::vector<SendQueue::Item>& run) { stores.store(run); },
                    [&](std::vector<SendQueue::Item>& run) { sends.send(run); });
    queue.Push(item("mine"));
    stores.gate.waitUntilHolding();
    // Another thread queued nothing: it goes on while the run is held.
    std::async(std::launch::async, [&] { queue.WaitForThisThread(); }).get();
    auto released = std::async(std::launch::async, [&] { stores.gate.release(); });
    queue.WaitForThisThread();
    EXPECT_EQ(stores.handledIds(), std::vector<std::string>{"mine"});
    released.get();
}

TEST(SendQueueTest, theHandlersMayDrainAndTheEndStoresAndHandsOnWhatIsQueued)
{
    std::vector<std::string> stored;
    std::vector<std::string> sent;
    {
        HeldHandler stores;
        SendQueue* self = nullptr;
        SendQueue queue(
            [&](std::vector<SendQueue::Item>& run) {
                self->Drain();
                stores.store(run);
                for (const SendQueue::Item& queued : run)
                    stored.push_back(queued.msg.id);
            },
            [&](std::vector<SendQueue::Item>& run) {
                self->Drain();
                for (const SendQueue::Item& queued : run)
                    sent.push_back(queued.msg.id);
            });
        self = &queue;
        queue.Push(item("a"));
        stores.gate.waitUntilHolding();
        queue.Push(item("b"));
        stores.gate.release();
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b"}));
}

} // namespace

} // namespace send_queue_test
