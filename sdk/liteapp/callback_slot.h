#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace ov {
namespace liteapp {

// A host callable that init may replace while other threads call it: a call
// runs outside the lock with the callable it started with.
template <class F> class CallbackSlot {
public:
    void set(F callable)
    {
        std::shared_ptr<const F> fresh;
        if (callable) {
            fresh = std::make_shared<const F>(std::move(callable));
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callable.swap(fresh);
    }
    // Null while nothing is set.
    std::shared_ptr<const F> get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_callable;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const F> m_callable;
};

} // namespace liteapp
} // namespace ov
