/*
 * Keeps a packet as one contiguous wire image and mirrors its header fields in members. A setter
 * writes both the member and its place in the buffer, so data() can be sent as it stands; parse
 * goes the other way, from received bytes to members. append, clear and parse also keep the
 * payload size, the length field and the closing zero byte in step. Growing the buffer may move
 * it, so pointers from data() and payload() must be fetched again afterwards.
 */
#include "sdk/p2ptunnel/packet_impl.h"

#include <cstring>
#include <new>

namespace ov {
namespace p2ptunnel {
namespace {

const uint32_t kInitialRoom = 100;

void putU16(char* at, uint16_t value)
{
    at[0] = char(value >> 8);
    at[1] = char(value & 0xFF);
}

uint16_t getU16(const char* at)
{
    return uint16_t((uint8_t(at[0]) << 8) | uint8_t(at[1]));
}

} // namespace

PacketImpl::PacketImpl(char type, const char* transid) : kqwf::secure_buffer(kInitialRoom)
{
    // The setters write at fixed offsets up to byte 25, so the buffer needs its 27 bytes before
    // they run.
    set_buffer_size(kHeaderSize + 1);
    write_length();
    set_type(type);
    set_transid(transid);
}

PacketImpl::~PacketImpl() = default;

void PacketImpl::set_buffer_size(uint32_t n)
{
    const uint32_t held = kqwf::secure_buffer::size();
    if (n > held) {
        kqwf::secure_buffer::append(n - held, '\0');
        // The size is checked so that growth which fell short throws here, before a caller writes
        // beyond the buffer.
        if (kqwf::secure_buffer::size() != n)
            throw std::bad_alloc();
    } else {
        kqwf::secure_buffer::resize(n);
    }
}

void PacketImpl::write_length()
{
    // The length counts the header too: a 5-byte payload gives 31, stored as 00 00 00 1F.
    const uint32_t length = m_payloadSize + kHeaderSize;
    char* at = kqwf::secure_buffer::data();
    at[0] = char(length >> 24);
    at[1] = char((length >> 16) & 0xFF);
    at[2] = char((length >> 8) & 0xFF);
    at[3] = char(length & 0xFF);
}

void PacketImpl::set_type(char type)
{
    m_type = type;
    kqwf::secure_buffer::data()[8] = type;
}

int16_t PacketImpl::type()
{
    // The cast fixes the sign whatever char is on the platform: byte 0xFE reads as -2.
    return int16_t(static_cast<signed char>(m_type));
}

void PacketImpl::set_transid(const char* text)
{
    // A 20-character text stays whole in m_transid while the header gets 16 of them, so the
    // receiver's transid() is shorter.
    m_transid = text ? text : "";
    char* field = kqwf::secure_buffer::data() + 10;
    std::memset(field, 0, kTransidSize);
    std::memcpy(field, m_transid.data(), std::min<size_t>(m_transid.size(), kTransidSize));
}

const char* PacketImpl::transid()
{
    return m_transid.c_str();
}

uint16_t PacketImpl::param1()
{
    return m_param1;
}

void PacketImpl::set_param1(uint16_t value)
{
    m_param1 = value;
    putU16(kqwf::secure_buffer::data() + 4, value);
}

uint16_t PacketImpl::param2()
{
    return m_param2;
}

void PacketImpl::set_param2(uint16_t value)
{
    m_param2 = value;
    putU16(kqwf::secure_buffer::data() + 6, value);
}

char* PacketImpl::data()
{
    return kqwf::secure_buffer::data();
}

uint32_t PacketImpl::size()
{
    return m_payloadSize + kHeaderSize;
}

void PacketImpl::reserve(uint32_t n)
{
    // Only the storage gained here lasts: clear cuts the size back to 27 bytes.
    if (n > kHeaderSize)
        set_buffer_size(n);
    clear();
}

uint32_t PacketImpl::buffer_size()
{
    return kqwf::secure_buffer::size();
}

char* PacketImpl::payload()
{
    return m_payloadSize ? kqwf::secure_buffer::data() + kHeaderSize : nullptr;
}

void PacketImpl::append(const void* bytes, uint32_t count)
{
    const char* from = static_cast<const char*>(bytes);
    std::string copy;
    const char* start = kqwf::secure_buffer::data();
    if (from && from >= start && from < start + kqwf::secure_buffer::size()) {
        // The bytes lie in this buffer, which may move.
        copy.assign(from, count);
        from = copy.data();
    }
    if (buffer_size() < count + kHeaderSize + 1)
        reserve(count + kHeaderSize + 1);
    // For 100 bytes this makes 127: 26 of header, the payload, and the zero at index 126.
    set_buffer_size(count + kHeaderSize + 1);
    if (count && from)
        std::memmove(kqwf::secure_buffer::data() + kHeaderSize, from, count);
    kqwf::secure_buffer::data()[count + kHeaderSize] = '\0';
    m_payloadSize = count;
    write_length();
    if (!copy.empty())
        std::memset(&copy[0], 0, copy.size());
}

uint32_t PacketImpl::payload_size()
{
    return m_payloadSize;
}

void PacketImpl::clear()
{
    set_buffer_size(kHeaderSize + 1);
    kqwf::secure_buffer::data()[kHeaderSize] = '\0';
    m_payloadSize = 0;
    write_length();
}

void PacketImpl::parse(uint32_t length)
{
    char* at = kqwf::secure_buffer::data();
    // After reserve the size is 27 again although received bytes lie beyond it; growing through
    // set_buffer_size would append zeros over them. A length below 26 leaves the payload as it
    // was.
    if (length >= kHeaderSize) {
        // The received bytes already sit in the storage: keep them.
        if (length + 1 <= kqwf::secure_buffer::capacity())
            kqwf::secure_buffer::resize(length + 1);
        else
            set_buffer_size(length + 1);
        at = kqwf::secure_buffer::data();
        at[length] = '\0';
        m_payloadSize = length - kHeaderSize;
    }
    m_param1 = getU16(at + 4);
    m_param2 = getU16(at + 6);
    m_type = at[8];
    m_transid.assign(at + 10, kTransidSize);
    // Cuts the zero padding: "ABC" with 13 zeros becomes 3 characters, a full id keeps its 16.
    m_transid.resize(std::strlen(m_transid.c_str()));
    write_length();
}

uint32_t PacketImpl::capacity()
{
    return kqwf::secure_buffer::capacity();
}

Packet* new_packet(char type, const char* transid, unsigned short param1)
{
    PacketImpl* packet = new PacketImpl(type, transid);
    packet->set_param1(param1);
    return packet;
}

} // namespace p2ptunnel
} // namespace ov
