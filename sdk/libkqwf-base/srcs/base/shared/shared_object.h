#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace kqwf {

// Intrusive reference counting of everything the SDK hands out or shares.
// The last release destroys the object inside the library that made it.
class ISharedObject {
public:
    virtual ~ISharedObject() = default;
    virtual int32_t use_count() const = 0;
    virtual int32_t ref_count() const = 0;
    virtual void add_ref() = 0;
    virtual void release() = 0;
};

template <class I> struct std_deleter {
    void operator()(I* object) const { delete object; }
};

// Implements the counting for the interface I; the count starts at 0.
template <class I, class D = std_deleter<I>> class SharedObjectT : public I {
public:
    int32_t use_count() const override { return m_useCount.load(std::memory_order_relaxed); }
    int32_t ref_count() const override { return m_useCount.load(std::memory_order_relaxed); }
    void add_ref() override { m_useCount.fetch_add(1, std::memory_order_relaxed); }
    void release() override
    {
        const int32_t before = m_useCount.fetch_sub(1, std::memory_order_acq_rel);
        if (before == 0) {
            std::abort(); // a release without a reference
        }
        if (before == 1) {
            D()(static_cast<I*>(this));
        }
    }

protected:
    SharedObjectT() = default;

private:
    std::atomic<int32_t> m_useCount{0};
};

} // namespace kqwf
