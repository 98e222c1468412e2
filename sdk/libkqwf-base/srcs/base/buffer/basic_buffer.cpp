/*
 * Implements the growable, zero-terminated buffer. Appends and inserts get their room from
 * grow_for(), which calls reserve() to move the contents into new storage; release_storage() wipes
 * and frees the old block. Storage holds one element more than m_capacity, so terminate() has a
 * slot even when the buffer is full. Pointers from data() become invalid whenever the storage is
 * replaced. Failed allocations leave the contents unchanged, while bad insert and erase positions
 * throw.
 */
#include "base/buffer/basic_buffer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace kqwf {

namespace {

// One below the 32-bit maximum, so that capacity + 1 for the terminator still fits in 32 bits.
constexpr uint64_t kMaxCapacity = 0xFFFFFFFEull;
constexpr uint64_t kMaxSize = 0xFFFFFFFFull;
constexpr int kFormatScratch = 1024;

} // namespace

template <class C, class T, class A> basic_buffer<C, T, A>::basic_buffer(uint32_t capacity)
{
    if (capacity == 0) {
        return;
    }
    // If this fails, or capacity is 0, the buffer simply has no storage: data() is null and
    // c_str() gives "".
    m_data = A::allocate(uint64_t(capacity) + 1);
    if (m_data) {
        m_capacity = capacity;
        terminate();
    }
}

template <class C, class T, class A> basic_buffer<C, T, A>::basic_buffer(basic_buffer&& other) noexcept
{
    *this = std::move(other);
}

template <class C, class T, class A>
basic_buffer<C, T, A>& basic_buffer<C, T, A>::operator=(basic_buffer&& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    release_storage();
    // A source of size 0 keeps its storage; the target ends up without any.
    if (other.m_size > 0) {
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    return *this;
}

template <class C, class T, class A> basic_buffer<C, T, A>::~basic_buffer()
{
    release_storage();
}

template <class C, class T, class A> bool basic_buffer<C, T, A>::reserve(uint32_t n, bool keep)
{
    // Computed in double and 64 bits, so an oversized request is refused below and does not wrap
    // to a small one.
    const uint64_t capacity = uint64_t(double(n) * double(m_growth));
    if (capacity > kMaxCapacity) {
        return false;
    }
    C* fresh = A::allocate(capacity + 1);
    if (!fresh) {
        return false;
    }
    uint32_t size = 0;
    if (keep && m_data) {
        // reserve() can also shrink: "abc" reserved to 2 with keep becomes "ab".
        size = uint32_t(std::min<uint64_t>(m_size, capacity));
        T::copy(fresh, m_data, size);
    }
    // The old block goes only after the copy, and every failure returns before this point, so a
    // refused call loses nothing.
    release_storage();
    m_data = fresh;
    m_capacity = uint32_t(capacity);
    m_size = size;
    terminate();
    return true;
}

template <class C, class T, class A> bool basic_buffer<C, T, A>::grow_for(uint32_t n)
{
    // The free room must exceed n, not just equal it. With capacity 10 and size 9, one more byte
    // grows the buffer to 9 + 1 + 1 = 11.
    if (m_data && m_capacity - m_size > n) {
        return true;
    }
    const uint64_t wanted = uint64_t(m_size) + n + 1;
    return wanted <= kMaxCapacity && reserve(uint32_t(wanted), true);
}

template <class C, class T, class A> void basic_buffer<C, T, A>::append(const C* data, uint32_t n)
{
    if (n == 0) {
        return;
    }
    // Null data still makes the room but leaves the size alone.
    if (grow_for(n) && data) {
        T::copy(m_data + m_size, data, n);
        m_size += n;
    }
    terminate();
}

template <class C, class T, class A> void basic_buffer<C, T, A>::append(uint32_t n, C value)
{
    if (n == 0) {
        return;
    }
    if (grow_for(n)) {
        T::assign(m_data + m_size, n, value);
        m_size += n;
    }
    terminate();
}

template <class C, class T, class A> int basic_buffer<C, T, A>::append_format(const char* format, ...)
{
    // The scratch comes from the wiping allocator because it holds a plain copy of the formatted
    // text.
    char* scratch = SecureAllocator<char>::allocate(kFormatScratch);
    if (!scratch) {
        return 0;
    }
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(scratch, kFormatScratch, format, args);
    va_end(args);
    if (length < 0) {
        length = 0;
    }
    length = std::min(length, kFormatScratch - 1); // a longer text is cut
    append(reinterpret_cast<const C*>(scratch), uint32_t(length) / sizeof(C));
    SecureAllocator<char>::deallocate(scratch, kFormatScratch);
    return length;
}

template <class C, class T, class A>
void basic_buffer<C, T, A>::insert(uint32_t position, const C* data, uint32_t n)
{
    if (position > m_size) {
        throw std::out_of_range("off end");
    }
    if (uint64_t(m_size) + n >= kMaxSize) {
        throw std::length_error("result too long");
    }
    if (n == 0) {
        return;
    }
    // A pointer into this buffer would dangle once the storage is replaced, so it is turned into
    // an offset and handled by the other overload.
    if (owns(data)) {
        insert(position, *this, uint32_t(data - m_data), n);
        return;
    }
    insert_checked(position, data, n);
}

template <class C, class T, class A>
void basic_buffer<C, T, A>::insert(uint32_t position, const basic_buffer& other, uint32_t other_position,
                                   uint32_t count)
{
    if (position > m_size || other_position > other.m_size) {
        throw std::out_of_range("off end");
    }
    const uint32_t n = std::min(count, other.m_size - other_position);
    if (uint64_t(m_size) + n >= kMaxSize) {
        throw std::length_error("result too long");
    }
    if (n == 0) {
        return;
    }
    if (&other != this) {
        insert_checked(position, other.m_data + other_position, n);
        return;
    }
    // The source moves when the buffer grows or shifts: insert from a copy.
    basic_buffer copy(n + 1);
    copy.append(m_data + other_position, n);
    // Smaller than n when memory ran out; the buffer is then left as it was.
    if (copy.size() == n) {
        insert_checked(position, copy.data(), n);
    }
}

// Callers have checked the position and made sure that data lies outside this storage and n is
// above 0.
template <class C, class T, class A>
void basic_buffer<C, T, A>::insert_checked(uint32_t position, const C* data, uint32_t n)
{
    if (!grow_for(n)) {
        return;
    }
    // The tail moves first, and with move because the ranges may overlap: for "l" at 2 in "held",
    // "ld" shifts to 3 and the gap is filled, giving "helld".
    T::move(m_data + position + n, m_data + position, m_size - position);
    T::copy(m_data + position, data, n);
    m_size += n;
    terminate();
}

// Never allocates. Bytes written through data() within the capacity become part of the contents
// this way.
template <class C, class T, class A> void basic_buffer<C, T, A>::resize(uint32_t n)
{
    if (n > m_capacity) {
        return;
    }
    m_size = n;
    terminate();
}

template <class C, class T, class A> void basic_buffer<C, T, A>::erase(uint32_t position)
{
    if (position > m_size) {
        throw std::out_of_range("basic_buffer::erase out of range");
    }
    m_size = position;
    terminate();
}

template <class C, class T, class A> void basic_buffer<C, T, A>::reset()
{
    release_storage();
}

template <class C, class T, class A> const C* basic_buffer<C, T, A>::empty_text()
{
    static const C zero = C();
    return &zero;
}

template <class C, class T, class A> bool basic_buffer<C, T, A>::owns(const C* data) const
{
    // std::less_equal orders unrelated pointers consistently, which the built-in operator does not
    // promise.
    std::less_equal<const C*> le;
    return m_data && data && le(m_data, data) && le(data, m_data + m_capacity);
}

template <class C, class T, class A> void basic_buffer<C, T, A>::release_storage()
{
    // Needs the old m_capacity to wipe the full block, so the fields are cleared afterwards.
    A::deallocate(m_data, uint64_t(m_capacity) + 1);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

template <class C, class T, class A> void basic_buffer<C, T, A>::terminate()
{
    if (m_data) {
        m_data[m_size] = C();
    }
}

// The member definitions live in this source file, so another element type needs its own
// instantiation here to link.
template class basic_buffer<char, char_traits<char>, SecureAllocator<char>>;

} // namespace kqwf
