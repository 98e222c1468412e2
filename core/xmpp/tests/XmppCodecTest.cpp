/*
 * Checks the helpers beneath the XMPP connection: Base64, MD5 with hex output, the formatted
 * print, and the context that hands out memory. The codec tests share a fixture that makes a fresh
 * context for each test, and what a codec allocates from it is given back through the same
 * context. The memory tests build their own context, one of them on counting functions, to show
 * that nothing is left once it is destroyed.
 */
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppStanza.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace xmpp_codec_test {

namespace {

class XmppCodecTest : public ::testing::Test {
protected:
    void SetUp() override { ctx = XmppCtx_New(nullptr, nullptr); }
    void TearDown() override { XmppCtx_Destroy(ctx); }
    XmppCtx* ctx = nullptr;
};

// The plain side is a std::string because it may contain zero bytes; the encoded side is ordinary
// text.
struct B64Case {
    const char* name;
    std::string plain;
    const char* encoded;
};

class XmppCodecBase64Test : public XmppCodecTest, public ::testing::WithParamInterface<B64Case> {};

TEST_P(XmppCodecBase64Test, encodesAndDecodesRfcVectors)
{
    const B64Case& c = GetParam();
    char* enc =
        XmppBase64_Encode(ctx, reinterpret_cast<const unsigned char*>(c.plain.data()), c.plain.size());
    EXPECT_STREQ(enc, c.encoded);
    // Starts with a value that no case expects, so a decoder that leaves the length unset is
    // caught.
    size_t len = 99;
    unsigned char* dec = XmppBase64_Decode(ctx, enc, std::string(enc).size(), &len);
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dec), len), c.plain);
    XmppCtx_Free(ctx, enc);
    XmppCtx_Free(ctx, dec);
}

// For "f", the bits 01100110 split into 011001 = 25 = "Z" and, padded with zeros, 100000 = 32 =
// "g"; two "=" fill the group. The "nul" case passes its length of 4, as the string would
// otherwise stop at the first zero byte.
INSTANTIATE_TEST_SUITE_P(Rfc4648, XmppCodecBase64Test,
                         ::testing::Values(B64Case{"empty", "", ""}, B64Case{"f", "f", "Zg=="},
                                           B64Case{"fo", "fo", "Zm8="}, B64Case{"foo", "foo", "Zm9v"},
                                           B64Case{"foobar", "foobar", "Zm9vYmFy"},
                                           B64Case{"nul", std::string("\0a\0b", 4), "AGEAYg=="}),
                         [](const ::testing::TestParamInfo<B64Case>& info) { return info.param.name; });

TEST_F(XmppCodecTest, base64DecodeRejectsBadLengthAndCharacters)
{
    size_t len = 0;
    // Three separate reasons to refuse: a length that is no multiple of 4, a character outside the
    // alphabet, and padding that is followed by more data.
    EXPECT_EQ(XmppBase64_Decode(ctx, "Zg=", 3, &len), nullptr);
    EXPECT_EQ(XmppBase64_Decode(ctx, "Zm9*", 4, &len), nullptr);
    EXPECT_EQ(XmppBase64_Decode(ctx, "Z=9v", 4, &len), nullptr);
}

TEST_F(XmppCodecTest, md5MatchesRfc1321AndHexCases)
{
    XmppMd5 md5;
    XmppMd5_Init(&md5);
    // Feeding the 14 bytes as 8 and 6 shows that the state carries over between updates.
    XmppMd5_Update(&md5, "message ", 8);
    XmppMd5_Update(&md5, "digest", 6);
    unsigned char d[16];
    XmppMd5_Final(&md5, d);
    // Two digits for each of the 16 bytes, plus the terminating zero.
    char hex[33];
    XmppHex_Digest(d, false, hex);
    EXPECT_STREQ(hex, "f96b697d7cb7938d525a2f31aaf161d0");
    XmppHex_Digest(d, true, hex);
    EXPECT_STREQ(hex, "F96B697D7CB7938D525A2F31AAF161D0");
}

TEST_F(XmppCodecTest, snprintfKeepsC99ContractAndPrintsNullMarker)
{
    char buf[8];
    // The whole text "abcdef-42" has 9 characters, and that is the result even though only 7 and
    // the terminator fit into the buffer.
    EXPECT_EQ(XmppSnprintf(buf, sizeof buf, "%s-%d", "abcdef", 42), 9);
    EXPECT_STREQ(buf, "abcdef-");
    char big[64];
    // Being volatile, the pointer is not known to be null at compile time, so the call really
    // reaches the formatter with it.
    const char* volatile missing = nullptr;
    EXPECT_EQ(XmppSnprintf(big, sizeof big, "[%s]", missing), 8);
    EXPECT_STREQ(big, "[<NULL>]");
    XmppSnprintf(big, sizeof big, "%u %ld %lu %x %5.2f %% %c %-3s|%*d", 7u, -5L, 9UL, 255, 3.14159, 'z', "a",
                 4, 1);
    EXPECT_STREQ(big, "7 -5 9 ff  3.14 % z a  |   1");
    // A null buffer of size 0 only measures: the largest 64-bit value has 20 digits.
    EXPECT_EQ(XmppSnprintf(nullptr, 0, "%llu", 18446744073709551615ULL), 20);
}

// Counts allocations so that every one is seen to go through the context.
struct Counter {
    // Blocks not yet returned, while total only grows and counts the calls of countAlloc.
    int live = 0;
    int total = 0;
};
void* countAlloc(size_t n, void* u)
{
    auto* c = static_cast<Counter*>(u);
    ++c->live;
    ++c->total;
    return std::malloc(n);
}
void countFree(void* p, void* u)
{
    --static_cast<Counter*>(u)->live;
    std::free(p);
}
void* countRealloc(void* p, size_t n, void* u)
{
    // Reallocating a null pointer creates a block, so it counts as live; resizing an existing one
    // leaves the number as it was.
    if (!p)
        ++static_cast<Counter*>(u)->live;
    return std::realloc(p, n);
}

TEST(XmppCtxMemoryTest, allocationsGoThroughContextAndAreReturned)
{
    Counter counter;
    XmppMemory mem{countAlloc, countFree, countRealloc, &counter};
    XmppCtx* ctx = XmppCtx_New(&mem, nullptr);
    XmppStanza* s = XmppStanza_New(ctx);
    XmppStanza_SetName(s, "message");
    XmppStanza_SetAttribute(s, "to", "a@b");
    XmppStanza* body = XmppStanza_New(ctx);
    XmppStanza_SetText(body, std::string(10000, 'x').c_str());
    XmppStanza_AddChild(s, body);
    // The parent keeps its own reference to the child, so the creator gives up its own here and
    // releasing the parent later frees both.
    XmppStanza_Release(body);
    char* text = nullptr;
    size_t len = 0;
    ASSERT_EQ(XmppStanza_ToText(s, &text, &len), 0);
    XmppCtx_Free(ctx, text);
    XmppStanza_Release(s);
    EXPECT_GT(counter.total, 5);
    EXPECT_EQ(counter.live, 1); // the context itself
    XmppCtx_Destroy(ctx);
    EXPECT_EQ(counter.live, 0);
}

TEST(XmppCtxMemoryTest, versionCheckAndLoopState)
{
    EXPECT_TRUE(XmppVersionCheck(0, 0));
    EXPECT_TRUE(XmppVersionCheck(0, 5));
    EXPECT_FALSE(XmppVersionCheck(1, 0));
    EXPECT_FALSE(XmppVersionCheck(0, -1));
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    EXPECT_EQ(XmppCtx_GetLoopState(ctx), XMPP_LOOP_IDLE);
    XmppCtx_SetLoopState(ctx, XMPP_LOOP_STOPPED);
    EXPECT_EQ(XmppCtx_GetLoopState(ctx), XMPP_LOOP_STOPPED);
    XmppCtx_Destroy(ctx);
}

} // namespace

} // namespace xmpp_codec_test
