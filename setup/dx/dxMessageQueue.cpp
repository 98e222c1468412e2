/*
 * Keeps one queue per thread in a mutex-guarded registry, and lets any thread add work that the
 * owner takes out. Post, Send and Quit change the state under the queue's lock and then hand that
 * lock to Wake. Take drains sent messages first, then posted ones, then the quit request.
 */
#include "setup/dx/dxMessageQueue.h"

#include <map>

namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::thread::id, std::shared_ptr<dxMessageQueue>>& registry()
{
    static std::map<std::thread::id, std::shared_ptr<dxMessageQueue>> queues;
    return queues;
}

} // namespace

std::shared_ptr<dxMessageQueue> dxMessageQueue::ForThread(std::thread::id thread)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& queue = registry()[thread];
    if (!queue)
        queue = std::make_shared<dxMessageQueue>();
    return queue;
}

std::shared_ptr<dxMessageQueue> dxMessageQueue::Find(std::thread::id thread)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    const auto it = registry().find(thread);
    return it == registry().end() ? nullptr : it->second;
}

void dxMessageQueue::Post(const dxMSG& msg)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_posted.push_back(Entry{msg, nullptr});
    Wake(lock);
}

std::future<intptr_t> dxMessageQueue::Send(const dxMSG& msg)
{
    auto reply = std::make_shared<std::promise<intptr_t>>();
    // The future is fetched before reply is moved into the entry. If the last reference to the
    // promise goes without a result, get() throws broken_promise.
    auto result = reply->get_future();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_sent.push_back(Entry{msg, std::move(reply)});
    Wake(lock);
    return result;
}

void dxMessageQueue::Quit(int code)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_quit = true;
    m_quitCode = code;
    Wake(lock);
}

bool dxMessageQueue::Take(Entry& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<Entry>& from = !m_sent.empty() ? m_sent : m_posted;
    if (!from.empty()) {
        out = std::move(from.front());
        from.pop_front();
        return true;
    }
    if (!m_quit)
        return false;
    // The quit request is delivered once, so a nested loop that takes it must post it again for
    // the outer one.
    m_quit = false;
    out = Entry{};
    out.msg.message = WM_QUIT;
    out.msg.wParam = static_cast<uintptr_t>(m_quitCode);
    return true;
}

void dxMessageQueue::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before sleeping, so a message queued before the call ends the wait
    // at once.
    m_cv.wait_for(lock, timeout, [this] { return !m_sent.empty() || !m_posted.empty() || m_quit; });
}

void dxMessageQueue::SetWaker(std::function<void()> waker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waker = std::move(waker);
}

void dxMessageQueue::Wake(std::unique_lock<std::mutex>& lock)
{
    // Copied under the lock but called after unlocking, so the waker can use this queue without
    // deadlock.
    auto waker = m_waker;
    lock.unlock();
    m_cv.notify_all();
    if (waker)
        waker();
}
