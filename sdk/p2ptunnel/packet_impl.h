#pragma once

#include "base/buffer/basic_buffer.h"
#include "base/shared/shared_object.h"
#include "sdk/p2ptunnel/packet.h"

#include <string>

namespace ov {
namespace p2ptunnel {

// Header layout of the wire image.
constexpr uint32_t kHeaderSize = 26;
constexpr uint32_t kTransidSize = 16;

// What the SDK's own code needs of a packet beyond the exported operations.
class InternalPacket : public Packet {
public:
    // Bytes of storage the buffer has, whatever it holds now.
    virtual uint32_t capacity() = 0;
};

// The wire image lives in a secure buffer (wiped before it is freed) that
// always holds payload + 27 bytes: header, payload and a spare byte.
class PacketImpl : public kqwf::SharedObjectT<InternalPacket>, private kqwf::secure_buffer {
public:
    PacketImpl(char type, const char* transid);
    ~PacketImpl() override;

    void set_type(char type) override;
    int16_t type() override;
    void set_transid(const char* text) override;
    const char* transid() override;
    uint16_t param1() override;
    void set_param1(uint16_t value) override;
    uint16_t param2() override;
    void set_param2(uint16_t value) override;
    char* data() override;
    uint32_t size() override;
    void reserve(uint32_t n) override;
    uint32_t buffer_size() override;
    char* payload() override;
    void append(const void* bytes, uint32_t count) override;
    uint32_t payload_size() override;
    void clear() override;
    void parse(uint32_t length) override;
    uint32_t capacity() override;

private:
    // Grows (with zeros) or cuts the buffer to n bytes; storage never shrinks.
    void set_buffer_size(uint32_t n);
    void write_length();

    uint16_t m_param1 = 0;
    uint16_t m_param2 = 0;
    char m_type = 0;
    std::string m_transid;
    uint32_t m_payloadSize = 0;
};

} // namespace p2ptunnel
} // namespace ov
