#pragma once

#include "setup/dx/dxMsg.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

// The message queue of one thread: posted messages, messages sent from other
// threads (the sender waits for their result) and the quit request. Safe to
// use from any thread.
class dxMessageQueue {
public:
    struct Entry {
        dxMSG msg;
        std::shared_ptr<std::promise<intptr_t>> reply; // set for sent messages
    };

    // The thread's queue, made on first use.
    static std::shared_ptr<dxMessageQueue> ForThread(std::thread::id thread);
    static std::shared_ptr<dxMessageQueue> Current() { return ForThread(std::this_thread::get_id()); }
    // The thread's queue when it has one.
    static std::shared_ptr<dxMessageQueue> Find(std::thread::id thread);

    void Post(const dxMSG& msg);
    // Queues a message for the owner thread and returns the future of its result.
    std::future<intptr_t> Send(const dxMSG& msg);
    void Quit(int code);

    // The next sent message, else the next posted one, else the quit request
    // (as WM_QUIT). False when there is nothing.
    bool Take(Entry& out);
    // Waits until something arrives or the time is up.
    void WaitFor(std::chrono::milliseconds timeout);
    // Called on Post and Send, e.g. to end a display's wait.
    void SetWaker(std::function<void()> waker);

private:
    void Wake(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Entry> m_sent;
    std::deque<Entry> m_posted;
    bool m_quit = false;
    int m_quitCode = 0;
    std::function<void()> m_waker;
};
