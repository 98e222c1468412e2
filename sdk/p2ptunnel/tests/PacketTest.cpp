/*
 * Pins down the packet's byte layout and what each operation does to it. A packet is one
 * contiguous image of a 10-byte header, a 16-byte id and the payload, with numbers in big-endian
 * order, so data() and size() give exactly what goes on the wire. Setters, append, clear, reserve
 * and parse have to keep that image and the decoded accessors in agreement, and the tests compare
 * both.
 */
#include "sdk/p2ptunnel/packet_impl.h"

#include "base/shared/shared_ptr.h"

#include <gtest/gtest.h>

#include <string>

namespace packet_test {

namespace {

using namespace ov::p2ptunnel;

const char* kId = "0123456789ABCDEF";

// Built with an explicit size because the image contains zero bytes.
std::string wire(kqwf::SharedPtr<Packet>& p)
{
    return std::string(p->data(), p->size());
}

// The reference count lives in the packet itself, so wrapping the same raw pointer a second time
// shares ownership instead of freeing it twice.
kqwf::SharedPtr<InternalPacket> internal(Packet* p)
{
    return kqwf::SharedPtr<InternalPacket>(static_cast<InternalPacket*>(p));
}

TEST(PacketTest, newPacketIsItsWireImage)
{
    kqwf::SharedPtr<Packet> p(new_packet(1, kId, 2));
    // The header reads as length 0x1A = 26 including itself, param1 2, param2 0, type 1 and a zero
    // byte. The literal needs its length of 10 because it holds zeros.
    EXPECT_EQ(wire(p), std::string("\x00\x00\x00\x1A\x00\x02\x00\x00\x01\x00", 10) + kId);
    EXPECT_EQ(p->size(), 26u);
    // One byte more than the wire size, here and after append, clear, reserve and parse.
    EXPECT_EQ(p->buffer_size(), 27u);
    EXPECT_EQ(p->payload(), nullptr);
    EXPECT_EQ(p->payload_size(), 0u);
    EXPECT_STREQ(p->transid(), kId);
    EXPECT_EQ(p->param1(), 2);
    EXPECT_EQ(p->param2(), 0);
    EXPECT_EQ(p->type(), 1);
    EXPECT_GE(internal(p.get())->capacity(), 100u);
}

TEST(PacketTest, newPacketStartsWithoutReference)
{
    // A raw packet starts at count 0, so a caller has to take a reference, by add_ref or a
    // SharedPtr, before release can balance it.
    Packet* p = new_packet(0, kId, 0);
    EXPECT_EQ(p->use_count(), 0);
    p->add_ref();
    EXPECT_EQ(p->use_count(), 1);
    p->release();
}

TEST(PacketTest, appendReplacesThePayload)
{
    kqwf::SharedPtr<Packet> p(new_packet(1, kId, 2));
    const std::string big(1000, 'x');
    p->append(big.data(), uint32_t(big.size()));
    // 26 + 1000 = 1026 = 0x0402.
    EXPECT_EQ(wire(p).substr(0, 4), std::string("\x00\x00\x04\x02", 4));
    EXPECT_EQ(p->size(), 1026u);
    EXPECT_EQ(p->buffer_size(), 1027u);
    EXPECT_EQ(std::string(p->payload(), p->payload_size()), big);

    p->append("abcd", 4);
    // 26 + 4 = 30 = 0x1E: the second append starts afresh instead of adding to the 1000 bytes.
    EXPECT_EQ(wire(p).substr(0, 4), std::string("\x00\x00\x00\x1E", 4));
    EXPECT_EQ(p->size(), 30u);
    EXPECT_EQ(std::string(p->payload(), p->payload_size()), "abcd");
    EXPECT_EQ(wire(p).substr(10, 16), kId);
}

TEST(PacketTest, appendOfItsOwnPayloadKeepsTheBytes)
{
    kqwf::SharedPtr<Packet> p(new_packet(1, kId, 2));
    p->append("0123456789", 10);
    // The source lies inside the buffer being rewritten, so append must not drop or overwrite
    // those bytes before it has copied them.
    p->append(p->payload() + 2, 8);
    EXPECT_EQ(std::string(p->payload(), p->payload_size()), "23456789");
}

// A setter call with the bytes expected at a fixed offset of the image; the lambdas capture
// nothing, so they convert to the plain function pointer.
struct FieldCase {
    const char* name;
    void (*set)(Packet&);
    int offset;
    std::string bytes;
};

class PacketFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PacketFieldTest, setterWritesTheHeader)
{
    kqwf::SharedPtr<Packet> p(new_packet(0, kId, 0));
    GetParam().set(*p);
    EXPECT_EQ(wire(p).substr(size_t(GetParam().offset), GetParam().bytes.size()), GetParam().bytes);
}

// 0x1234 must come out as 12 34, high byte first. The id field is always 16 bytes: "ABC" is
// followed by 13 zeros, and a 19-character id loses its last three.
INSTANTIATE_TEST_SUITE_P(
    Fields, PacketFieldTest,
    ::testing::Values(
        FieldCase{"param1", [](Packet& p) { p.set_param1(0x1234); }, 4, std::string("\x12\x34", 2)},
        FieldCase{"param2", [](Packet& p) { p.set_param2(0xBEEF); }, 6, std::string("\xBE\xEF", 2)},
        FieldCase{"type", [](Packet& p) { p.set_type(char(0xFF)); }, 8, std::string("\xFF", 1)},
        FieldCase{"shortTransid", [](Packet& p) { p.set_transid("ABC"); }, 10,
                  std::string("ABC\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)},
        FieldCase{"longTransid", [](Packet& p) { p.set_transid("0123456789ABCDEFXYZ"); }, 10,
                  "0123456789ABCDEF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacketTest, typeIsSignExtendedAndLongTransidIsKept)
{
    kqwf::SharedPtr<Packet> p(new_packet(char(0xFF), "0123456789ABCDEFXYZ", 0));
    // The byte 0xFF comes back as -1, not 255. The accessor also keeps the whole 19-character id
    // although the wire field has room for 16.
    EXPECT_EQ(p->type(), -1);
    EXPECT_STREQ(p->transid(), "0123456789ABCDEFXYZ");
}

TEST(PacketTest, clearKeepsTheHeaderFields)
{
    kqwf::SharedPtr<Packet> p(new_packet(1, kId, 7));
    p->set_param2(9);
    p->append("abc", 3);
    p->clear();
    EXPECT_EQ(p->payload(), nullptr);
    EXPECT_EQ(p->size(), 26u);
    EXPECT_EQ(p->buffer_size(), 27u);
    // The length falls back to 26 while param1 7 and param2 9 stay, so a cleared packet can be
    // filled again with the same header.
    EXPECT_EQ(wire(p), std::string("\x00\x00\x00\x1A\x00\x07\x00\x09\x01\x00", 10) + kId);
}

TEST(PacketTest, reserveGrowsStorageAndEmptiesThePayload)
{
    kqwf::SharedPtr<Packet> p(new_packet(1, kId, 7));
    p->append("abc", 3);
    // The payload is lost even though the storage grows, so reserve belongs before writing the
    // content.
    p->reserve(5000);
    EXPECT_EQ(p->payload_size(), 0u);
    EXPECT_EQ(p->buffer_size(), 27u);
    EXPECT_GE(internal(p.get())->capacity(), 5000u);
    p->reserve(10);
    EXPECT_GE(internal(p.get())->capacity(), 5000u); // storage never shrinks
}

TEST(PacketTest, parseDecodesWhatWasWrittenIntoData)
{
    kqwf::SharedPtr<Packet> p(new_packet(0, kId, 0));
    p->append("old payload", 11);
    const std::string received = std::string("\x00\x00\x00\x1E\x00\x03\x00\x05\x01\x00", 10) +
                                 std::string("SHORTID\0\0\0\0\0\0\0\0\0", 16) + "WXYZ";
    // 30 received bytes plus the extra one of buffer_size. data() is fetched after this call
    // because growing may move the storage.
    p->reserve(31);
    std::copy(received.begin(), received.end(), p->data());
    // Takes the total number of bytes received and decodes the fields from the buffer, replacing
    // the earlier id and payload.
    p->parse(30);
    EXPECT_EQ(p->param1(), 3);
    EXPECT_EQ(p->param2(), 5);
    EXPECT_EQ(p->type(), 1);
    EXPECT_STREQ(p->transid(), "SHORTID");
    EXPECT_EQ(std::string(p->payload(), p->payload_size()), "WXYZ");
    EXPECT_EQ(p->buffer_size(), 31u);

    // The bytes written above announce 30, yet the size follows the argument, and 26 leaves no
    // payload.
    p->parse(26);
    EXPECT_EQ(p->payload(), nullptr);
    EXPECT_EQ(p->size(), 26u);
}

} // namespace

} // namespace packet_test
