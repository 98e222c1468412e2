#pragma once

#include "core/db/msgdb/MsgRecords.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class IMDataMsg;

// Own messages waiting to be stored and handed to the IM session, in the
// order they were made. One thread takes the oldest queued messages as a run
// and hands it to the handler, which stores the run in one transaction before
// its messages go out.
class SendQueue {
public:
    struct Item {
        Orvan::RoomMsg msg;
        IMDataMsg* data = nullptr; // owned while queued
        Orvan::ROOM_TYPE type = Orvan::ROOM_TYPE_CHAT;
        uint32_t card_uid = 0;
    };
    using Handler = std::function<void(std::vector<Item>&)>;

    explicit SendQueue(Handler handler);
    // Handles what is still queued, then ends the thread.
    ~SendQueue();

    void Push(Item item);
    // Returns once everything queued before the call has been handled; at
    // once on the queue's own thread.
    void Drain();
    // Returns once everything the calling thread queued has been handled.
    void WaitForThisThread();
    // Whether messages wait for the queue's thread to take them, which stores
    // them next.
    bool HasWaiting();

private:
    void Run();

    Handler handler;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> items;
    uint64_t pushed = 0;
    uint64_t handled = 0;
    std::map<std::thread::id, uint64_t> lastPushedBy; // until handled

    bool stopping = false;
    std::thread worker;
};
