#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/sdk_export.h"

#include <cstdint>

namespace ov {
namespace p2ptunnel {

// One tunnel packet held as its exact wire image: a 26-byte header (length,
// param1, param2, type, reserved, 16-character transaction id; integers
// big-endian) followed by the payload. Reference counted; one thread uses a
// packet at a time.
class OVSDK_API Packet : public kqwf::ISharedObject {
public:
    // Stores the type and writes it to header byte 8.
    virtual void set_type(char type) = 0;
    // The type byte, sign-extended.
    virtual int16_t type() = 0;
    // Keeps the whole text; its first 16 bytes go to the header (a shorter
    // text is padded with zeros).
    virtual void set_transid(const char* text) = 0;
    virtual const char* transid() = 0;
    virtual uint16_t param1() = 0;
    virtual void set_param1(uint16_t value) = 0;
    virtual uint16_t param2() = 0;
    virtual void set_param2(uint16_t value) = 0;
    // The wire image, size() bytes: header, then payload.
    virtual char* data() = 0;
    virtual uint32_t size() = 0;
    // Leaves the payload empty with room for at least n bytes (n above 26).
    virtual void reserve(uint32_t n) = 0;
    // Bytes the buffer holds: the wire image and one spare byte.
    virtual uint32_t buffer_size() = 0;
    // The payload, or null when it is empty.
    virtual char* payload() = 0;
    // Replaces the payload with these bytes.
    virtual void append(const void* bytes, uint32_t count) = 0;
    virtual uint32_t payload_size() = 0;
    // Empties the payload; type, params and transaction id stay.
    virtual void clear() = 0;
    // Decodes the header after a whole packet of that length was written into
    // data() (with room for length + 1 bytes made first).
    virtual void parse(uint32_t length) = 0;
};

// A new packet with param2 0 and no payload, with a use count of 0: the caller
// takes the first reference (add_ref or kqwf::SharedPtr) and the last release
// destroys it.
OVSDK_API Packet* new_packet(char type, const char* transid, unsigned short param1);

} // namespace p2ptunnel
} // namespace ov
