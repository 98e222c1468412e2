/*
 * Implements the shared byte buffer on top of a caller-chosen allocator. assign(), append() and
 * reserve() get new storage from regrow(), which swaps the block only after the new one is filled.
 * m_capacity leaves out the terminator's byte, so the contents may fill it completely.
 */
#include "base/buffer/shared_buffer_impl.h"

#include "base/buffer/stand_allocator.h"
#include "base/log/logger.h"

#include <cstring>

namespace kqwf {

namespace {

// Requests from this value up are refused, which keeps bytes + 1 within the 32-bit m_capacity.
constexpr uint64_t kRefusedRequest = 4294967294ull;

} // namespace

SharedBufferImpl::SharedBufferImpl(uint32_t capacity, ISharedBufferAllocator* allocator)
    : m_allocator(allocator)
{
    if (capacity > 0) {
        regrow(capacity, false);
    }
}

SharedBufferImpl::~SharedBufferImpl()
{
    if (m_data) {
        m_allocator->deallocate(m_data);
    }
}

uint32_t SharedBufferImpl::assign(const char* data, uint32_t n)
{
    if (!data || n == 0) {
        return 0;
    }
    // The old contents are about to be overwritten, so they are not carried over.
    if (m_capacity < n && !regrow(n, false)) {
        return 0;
    }
    m_allocator->copy(m_data, data, n);
    m_size = n;
    terminate();
    return m_size;
}

uint32_t SharedBufferImpl::append(const char* data, uint32_t n)
{
    if (!data || n == 0) {
        return 0;
    }
    // Room for exactly n is enough: capacity 11 with size 6 takes 5 more bytes, and the terminator
    // goes to index 11.
    if ((!m_data || m_capacity - m_size < n) && !regrow(uint64_t(m_size) + n, true)) {
        return 0;
    }
    m_allocator->copy(m_data + m_size, data, n);
    m_size += n;
    terminate();
    return n;
}

void SharedBufferImpl::erase(uint32_t n)
{
    if (n > m_size) {
        log::root_logger()->log(log::LV_DEBUG, "SharedBufferImpl  erase failed %d, used size = %d", int(n),
                                int(m_size));
        return;
    }
    const uint32_t rest = m_size - n;
    // Source and target overlap when n is smaller than the rest. Copying upwards reads each byte
    // before it is overwritten.
    for (uint32_t i = 0; i < rest; ++i) {
        m_data[i] = m_data[n + i];
    }
    m_size = rest;
    terminate();
    log::root_logger()->log(log::LV_DEBUG, "SharedBufferImpl, erase consumed  %d  bytes", int(n));
}

void SharedBufferImpl::resize(uint32_t n)
{
    if (n <= m_capacity) {
        m_size = n;
    }
    terminate();
}

bool SharedBufferImpl::reserve(uint32_t n)
{
    // Allocates new storage even if the room is already there, so earlier data() pointers become
    // invalid.
    return regrow(uint64_t(m_size) + n, true);
}

void SharedBufferImpl::terminate()
{
    if (m_data) {
        m_data[m_size] = 0;
    }
}

bool SharedBufferImpl::regrow(uint64_t bytes, bool keep)
{
    if (bytes >= kRefusedRequest) {
        return false;
    }
    // One spare byte plus one for the terminator: a request for 10 gives capacity 11 and a 12-byte
    // allocation.
    const uint64_t capacity = bytes + 1;
    char* fresh = static_cast<char*>(m_allocator->allocate(capacity + 1));
    if (!fresh) {
        return false;
    }
    std::memset(fresh, 0, capacity + 1);
    uint32_t size = 0;
    if (keep && m_data) {
        size = m_size;
        m_allocator->copy(fresh, m_data, size);
    }
    if (m_data) {
        m_allocator->deallocate(m_data);
    }
    m_data = fresh;
    m_capacity = uint32_t(capacity);
    m_size = size;
    terminate();
    return true;
}

SharedPtr<ISharedBuffer> create_shared_buffer(uint32_t capacity, ISharedBufferAllocator* allocator)
{
    return SharedPtr<ISharedBuffer>(new SharedBufferImpl(capacity, allocator));
}

SharedPtr<ISharedBuffer> create_shared_buffer(uint32_t capacity)
{
    return create_shared_buffer(capacity, StandAllocator::instance());
}

} // namespace kqwf
