#pragma once

#include <atomic>
#include <cstdint>

namespace kqwf {

// Counts the connections that exist; sessions report their creation and end.
class IAsyncConnectionCounter {
public:
    virtual ~IAsyncConnectionCounter() = default;
    virtual void increase() = 0;
    virtual void decrease() = 0;
    virtual int64_t count() const = 0;
};

namespace detail {

template <class Base> class ConnectionCounterImplT : public Base {
public:
    void increase() override { ++m_count; }
    void decrease() override { --m_count; }
    int64_t count() const override { return m_count; }

private:
    std::atomic<int64_t> m_count{0};
};

} // namespace detail
} // namespace kqwf
