#pragma once

// Header-only: asio comes with the SDK's targets that the tests link.

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <future>
#include <thread>

namespace ovtest {

// One I/O context run by one thread for the life of the object.
class IoThread {
public:
    IoThread() : m_guard(m_io.get_executor()), m_thread([this] { m_io.run(); }) {}
    ~IoThread()
    {
        m_guard.reset();
        m_io.stop();
        m_thread.join();
    }
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    asio::io_context& io() { return m_io; }

    // Runs fn on the I/O thread and waits for it.
    template <class F> auto call(F fn) -> decltype(fn())
    {
        std::packaged_task<decltype(fn())()> task(std::move(fn));
        auto result = task.get_future();
        asio::post(m_io, [&task] { task(); });
        return result.get();
    }

private:
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_guard;
    std::thread m_thread;
};

} // namespace ovtest
