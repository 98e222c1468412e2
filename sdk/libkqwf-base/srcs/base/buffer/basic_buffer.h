#pragma once

#include "base/buffer/secure_allocator.h"

#include <cstdint>
#include <string>

namespace kqwf {

// A growable byte string whose data is always followed by a 0 byte. Its
// storage is wiped with zeros before it is freed.
template <class C, class Traits, class Alloc> class basic_buffer : protected storage_base<NullLock, Alloc> {
public:
    explicit basic_buffer(uint32_t capacity = 0);
    basic_buffer(basic_buffer&& other) noexcept;
    basic_buffer& operator=(basic_buffer&& other) noexcept;
    basic_buffer(const basic_buffer&) = delete;
    basic_buffer& operator=(const basic_buffer&) = delete;
    ~basic_buffer();

    // New capacity n x growth factor; keep copies the old contents.
    bool reserve(uint32_t n, bool keep);
    void append(const C* data, uint32_t n);
    void append(uint32_t n, C value);
    int append_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Throws std::out_of_range("off end") and std::length_error("result too long").
    void insert(uint32_t position, const C* data, uint32_t n);
    void insert(uint32_t position, const basic_buffer& other, uint32_t other_position, uint32_t count);
    void resize(uint32_t n);
    // Cuts back to position bytes; throws std::out_of_range beyond the size.
    void erase(uint32_t position);
    void reset();

    const C* data() const { return m_data; }
    C* data() { return m_data; }
    const C* c_str() const { return m_data ? m_data : empty_text(); }
    uint32_t size() const { return m_size; }
    uint32_t length() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }

private:
    static const C* empty_text();
    bool owns(const C* data) const;
    bool grow_for(uint32_t n);
    void insert_checked(uint32_t position, const C* data, uint32_t n);
    void release_storage();
    void terminate();

    float m_growth = 1.0f;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    C* m_data = nullptr;
};

using secure_buffer = basic_buffer<char, char_traits<char>, SecureAllocator<char>>;
extern template class basic_buffer<char, char_traits<char>, SecureAllocator<char>>;

} // namespace kqwf
