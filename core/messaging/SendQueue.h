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
// order they were made. Two threads work one after the other: the first takes
// the oldest queued messages as a run and stores it in one transaction; the
// second hands each stored run on. So the next run is stored while the last
// one goes out, and no message goes out before it is stored.
class SendQueue {
public:
    struct Item {
        Orvan::RoomMsg msg;
        IMDataMsg* data = nullptr; // owned while queued
        Orvan::ROOM_TYPE type = Orvan::ROOM_TYPE_CHAT;
        uint32_t card_uid = 0;
        bool stored = false; // set by the store handler
    };
    using Handler = std::function<void(std::vector<Item>&)>;

    // store: stores a run, marking each item stored or not; send: hands a
    // stored run on, in order, after the run before it.
    SendQueue(Handler store, Handler send);
    // Stores and hands on what is still queued, then ends the threads.
    ~SendQueue();

    void Push(Item item);
    // Returns once everything queued before the call has been stored and
    // handed on; at once on the queue's own threads.
    void Drain();
    // Returns once everything the calling thread queued has been stored and
    // handed on: what the thread sends or reads next comes after it.
    void WaitForThisThread();
    // Whether messages wait for the store thread to take them, which stores
    // them next.
    bool HasWaiting();

private:
    void StoreRuns();
    void SendRuns();

    Handler store;
    Handler send;
    std::mutex mutex;
    std::condition_variable queued;  // to the store thread
    std::condition_variable ready;   // to the send thread
    std::condition_variable settled; // to the callers that wait
    std::deque<Item> items;          // waiting to be stored
    std::vector<Item> storedItems;   // stored, waiting to be handed on
    uint64_t pushed = 0;
    uint64_t handled = 0;
    std::map<std::thread::id, uint64_t> lastPushedBy; // until handled
    int waiters = 0;

    bool stopping = false;
    bool storeEnded = false;
    std::thread storer;
    std::thread sender;
};
