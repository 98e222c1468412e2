/*
 * Checks the chat wire format in both directions. Output of make_chat_frame is compared with
 * headers built by hand, and hand-built streams go through parse_chat_packets, which answers 0 for
 * whole frames, 1 when more bytes are needed and -1 for a bad stream. Small helpers build and read
 * the streams, so the parsing tests are mostly tables of bytes and expected results. The
 * parameterised test near the end feeds streams of many MiB in pieces through a growing ReadBuffer
 * and take_chat_packets, and bounds both the buffer growths and the memory used.
 */
#include "sdk/litework/chat/chat_frames.h"

#include "base/gzip/gzip.h"
#include "base/log/logger.h"
#include "networking/connection/read_buffer.h"
#include "sdk/litework/module_settings.h"
#include "testing/HostileInput.h"
#include "testing/LogReader.h"
#include "testing/ResidentPeak.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace chat_frames_test {
namespace {

using ov::litework::ChatPacket;
using ov::litework::make_chat_frame;
using ov::litework::parse_chat_packets;

namespace {

// The length goes big-endian into the first four bytes, followed by b4, the zip flag, b6 and a
// last byte of 0. It is written as given, so a test can claim a size that does not fit the body.
std::string header(uint32_t length, uint8_t b4 = 0, uint8_t zip = 0, uint8_t b6 = 0)
{
    return {char(length >> 24), char(length >> 16), char(length >> 8), char(length),
            char(b4),           char(zip),          char(b6),          0};
}

// A frame as a peer would write it; the length field counts header and body.
std::string rawFrame(const std::string& body, uint8_t zip = 0, uint8_t b4 = 0, uint8_t b6 = 0)
{
    return header(uint32_t(body.size() + 8), b4, zip, b6) + body;
}

// The length goes in as the room available and comes back as the bytes written; without the resize
// the unused tail would be sent as part of the body.
std::string gzip(const std::string& text)
{
    std::string out(kqwf::gzip_compress_bound(text.size()), '\0');
    std::size_t length = out.size();
    EXPECT_EQ(kqwf::gzip_compress(text.data(), text.size(), &out[0], length), 0);
    out.resize(length);
    return out;
}

// Copied with its size, because the header contains zero bytes at which a C string would end.
std::string bytesOf(const kqwf::SharedPtr<kqwf::ISharedBuffer>& frame)
{
    return std::string(frame->data(), frame->size());
}

// A value whose compact text, final line feed included, is n bytes long.
Json::Value valueOfTextLength(size_t n)
{
    // The frame around the string takes 9 bytes, so n = 150 gives 141 times x. With n below 9 the
    // subtraction would wrap round to a huge size.
    Json::Value value(Json::objectValue);
    value["a"] = std::string(n - 9, 'x'); // {"a":"…"} and the line feed
    EXPECT_EQ(Json::FastWriter().write(value).size(), n);
    return value;
}

int parse(const std::string& bytes, std::vector<ChatPacket>& packets,
          uint32_t limit = ov::litework::kChatFrameLimit)
{
    ovtest::StdoutCapture quiet;
    return parse_chat_packets(bytes.data(), bytes.size(), packets, limit);
}

} // namespace

TEST(ChatFramesTest, textsUpTo150BytesGoPlainLongerOnesCompressed)
{
    const Json::Value plain = valueOfTextLength(150);
    const std::string small = bytesOf(make_chat_frame(plain));
    // 150 bytes of text plus the 8 header bytes.
    ASSERT_EQ(small.size(), 158u);
    EXPECT_EQ(small.substr(0, 8), header(158));
    EXPECT_EQ(small.substr(8), Json::FastWriter().write(plain));

    const Json::Value longer = valueOfTextLength(151);
    const std::string big = bytesOf(make_chat_frame(longer));
    // How far the text shrinks is up to the compressor, so the expected length comes from the
    // frame itself; the flag 1 is what is checked.
    EXPECT_EQ(big.substr(0, 8), header(uint32_t(big.size()), 0, 1));
    std::vector<ChatPacket> packets;
    ASSERT_EQ(parse(big, packets), 0);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].value, longer);
    EXPECT_EQ(packets[0].zip, 1);
    // The packet reports the size on the wire, header included, not that of the unpacked text.
    EXPECT_EQ(packets[0].length, big.size());
}

TEST(ChatFramesTest, compressedBodyIsOneGzipStreamOfTheText)
{
    const Json::Value value = valueOfTextLength(400);
    const std::string frame = bytesOf(make_chat_frame(value));
    char* text = nullptr;
    size_t length = 0;
    // The gzip stream starts right behind the 8 header bytes. The call allocates the text and the
    // caller has to release it with free.
    ASSERT_EQ(kqwf::gzip_uncompress(frame.data() + 8, frame.size() - 8, &text, length), 0);
    EXPECT_EQ(std::string(text, length), Json::FastWriter().write(value));
    std::free(text);
}

// Without the complete argument parsing is all or nothing: a whole frame followed by part of
// another gives 1 and no packets, so the caller has to offer the same bytes again with more behind
// them.
TEST(ChatFramesTest, splitsWholeFramesAndWaitsForIncompleteOnes)
{
    // 8 header bytes, 7 of JSON and 5 spaces; the reader must skip the spaces, which count as
    // body.
    const std::string first = rawFrame("{\"n\":1}     "); // 20 bytes in all
    const std::string second = rawFrame("{\"n\":2}");
    ASSERT_EQ(first.size(), 20u);

    struct Case {
        const char* name;
        std::string bytes;
        int result;
        std::vector<int> numbers;
    };
    const std::vector<Case> cases = {
        {"empty", "", 1, {}},
        {"seven bytes", first.substr(0, 7), 1, {}},
        {"header only", first.substr(0, 8), 1, {}},
        {"frame and part of the next", first + second.substr(0, 10), 1, {}},
        {"frame and part of the next header", first + second.substr(0, 3), 1, {}},
        {"one frame", first, 0, {1}},
        {"two frames in order", first + second, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<ChatPacket> packets;
        EXPECT_EQ(parse(c.bytes, packets), c.result) << c.name;
        std::vector<int> numbers;
        for (const ChatPacket& p : packets)
            numbers.push_back(p.value["n"].asInt());
        EXPECT_EQ(numbers, c.numbers) << c.name;
    }
}

// Passing complete changes the answer for an unfinished tail: the whole frames are handed out and
// complete says how many bytes they took. With 15 bytes of first and 9 of second the result is 1,
// one packet and complete 15. A bad frame still takes everything back: no packets and complete 0.
TEST(ChatFramesTest, withCompleteCountWholeFramesBeforeAnUnfinishedOneAreTaken)
{
    const std::string first = rawFrame("{\"n\":1}");
    const std::string second = rawFrame("{\"n\":2}");
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        size_t complete;
        size_t packets;
    };
    const std::vector<Case> cases = {
        {"part of a header", first.substr(0, 5), 1, 0, 0},
        {"frame and part of the next", first + second.substr(0, 9), 1, first.size(), 1},
        {"two frames and a header", first + second + header(100), 1, first.size() + second.size(), 2},
        {"whole frames", first + second, 0, first.size() + second.size(), 2},
        {"bad length after a frame", first + header(4), -1, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<ChatPacket> packets;
        // Starts at a value no case expects, so a call that left it unwritten would show.
        size_t complete = 99;
        ovtest::StdoutCapture quiet;
        EXPECT_EQ(parse_chat_packets(c.bytes.data(), c.bytes.size(), packets, ov::litework::kChatFrameLimit,
                                     &complete),
                  c.result)
            << c.name;
        EXPECT_EQ(complete, c.complete) << c.name;
        EXPECT_EQ(packets.size(), c.packets) << c.name;
    }
}

TEST(ChatFramesTest, malformedStreamsFailWithoutYieldingEarlierFrames)
{
    const std::string good = rawFrame("{\"n\":1}");
    // The length is given because the literal holds zero bytes and would otherwise end at the
    // first one.
    const std::string emptyGzipMember("\x1f\x8b\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20);
    // The brackets are balanced, so nothing but the depth can make this body fail.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');

    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"length above 1 GiB", header(0x40000001u) + "{}"},
        {"length 0", header(0) + "{}"},
        {"length 7", header(7) + "{}"},
        {"empty body", header(8)},
        {"zip flag on a plain body", rawFrame("{\"n\":1}", 1)},
        {"body that gunzips to nothing", rawFrame(emptyGzipMember, 1)},
        {"gzip body cut short", rawFrame(gzip("{\"n\":1}").substr(0, 12), 1)},
        {"body that is not JSON", rawFrame("{\"n\":")},
        {"compressed body that is not JSON", rawFrame(gzip("not json at all"), 1)},
        {"nesting beyond the reader's depth", rawFrame(deep)},
        {"bad frame after a good one", good + header(3)},
        {"undecodable frame after a good one", good + rawFrame("}")},
    };
    for (const Case& c : cases) {
        std::vector<ChatPacket> packets;
        EXPECT_EQ(parse(c.bytes, packets), -1) << c.name;
        EXPECT_TRUE(packets.empty()) << c.name;
    }
}

TEST(ChatFramesTest, lengthAboveTheCallersLimitFailsBeforeTheBodyArrives)
{
    // The peer claims 2 MiB and sends a few bytes: no waiting for the rest.
    std::vector<ChatPacket> packets;
    // The header alone decides: 2 MiB claimed against a limit of 1 MiB gives -1, where a length
    // within the limit would give 1 and wait for the rest.
    EXPECT_EQ(parse(header(2u << 20) + "{\"n\":", packets, 1u << 20), -1);
    // The frame is 7 + 8 = 15 bytes long and the limit counts the header too: 15 is still
    // accepted, 14 is not.
    EXPECT_EQ(parse(rawFrame("{\"n\":1}"), packets, 15), 0);
    EXPECT_EQ(parse(rawFrame("{\"n\":1}"), packets, 14), -1);
}

TEST(ChatFramesTest, onlyZipFlagOneMeansCompressedAndReservedBytesAreKept)
{
    const std::string body = "{\"n\":7}";
    struct Case {
        uint8_t b4, zip, b6;
    };
    // The bodies are plain JSON, so flags 2 and 0xff would make parsing fail if they were taken to
    // mean compressed.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 2, 0}, Case{0xff, 0, 0x7f}, Case{3, 0xff, 9}}) {
        std::vector<ChatPacket> packets;
        ASSERT_EQ(parse(rawFrame(body, c.zip, c.b4, c.b6), packets), 0) << int(c.zip);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].value["n"].asInt(), 7);
        EXPECT_EQ(packets[0].reserved, c.b4);
        EXPECT_EQ(packets[0].zip, c.zip);
        EXPECT_EQ(packets[0].reserved2, c.b6);
        EXPECT_EQ(packets[0].length, body.size() + 8);
    }
}

TEST(ChatFramesTest, readerAcceptsCommentsAndValuesThatAreNoObject)
{
    std::vector<ChatPacket> packets;
    ASSERT_EQ(parse(rawFrame("/* note */ {\"n\":1} // end") + rawFrame("[1,2]"), packets), 0);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].value["n"].asInt(), 1);
    EXPECT_TRUE(packets[1].value.isArray());
}

// Frames carry other users' messages: nothing of them reaches standard output
// or standard error, with or without a log file; a log file at DEBUG gets each
// decompressed frame with its secrets masked.
TEST(ChatFramesTest, compressedFrameGoesOnlyToTheLogFileMasked)
{
    const std::string text = R"({"action":"work.chat","content":"frame-content-7","token":"T0K3N-9"})";
    const std::string bytes = rawFrame(gzip(text), 1);
    ovtest::TempDir dir;
    // The console round has to come first, since the second round sets up file loggers that stay
    // in place.
    for (bool logFile : {false, true}) {
        SCOPED_TRACE(logFile ? "log file" : "console");
        if (logFile) {
            kqwf::log::set_root_rolling(kqwf::log::LV_DEBUG, dir.file("root.log"), 1 << 20, 3);
            kqwf::log::add_rolling_logger("litework", kqwf::log::LV_DEBUG, dir.file("litework.log"), 1 << 20,
                                          3);
        }
        ovtest::StdoutCapture out;
        ovtest::StdoutCapture err(2);
        std::vector<ChatPacket> packets;
        ASSERT_EQ(parse_chat_packets(bytes.data(), bytes.size(), packets), 0);
        const std::string printed = out.take() + err.take();
        EXPECT_EQ(printed.find("frame-content-7"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("T0K3N-9"), std::string::npos) << printed;
    }
    // Puts the root logger back on the console for the tests that run afterwards.
    kqwf::log::set_root_console(kqwf::log::LV_NOTSET);
    const std::vector<std::string> lines = ovtest::readLogLines(dir.file("litework.log"));
    // Finding the content proves that the frame was logged at all; otherwise the missing token
    // below would prove nothing.
    EXPECT_TRUE(
        ovtest::logHasLine(lines, {"[DEBUG]", "chat frame << ", "frame-content-7", "\"token\":\"***\""}));
    EXPECT_FALSE(ovtest::logHasLine(lines, {"T0K3N-9"}));
}

namespace {

struct PiecesCase {
    const char* name;
    // A function instead of a ready string, so that the many MiB are built when the case runs and
    // not when the suite is registered.
    std::function<std::string()> stream;
    size_t piece;
    int result;      // of the last read
    size_t messages; // handed on
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the object's
// raw bytes.
void PrintTo(const PiecesCase& c, std::ostream* os)
{
    *os << c.name;
}

// A 16 MiB frame: one message whose text fills it.
std::string fullFrame()
{
    Json::Value message(Json::objectValue);
    message["action"] = "work.chat";
    message["pad"] = "";
    // Measured with an empty pad. Each p adds one byte, so filling up to the limit less header and
    // bare text makes the frame exactly as long as the limit.
    const size_t bare = Json::FastWriter().write(message).size();
    message["pad"] = std::string(ov::litework::kDefaultChatFrameLimit - 8 - bare, 'p');
    return rawFrame(Json::FastWriter().write(message));
}

class ChatFramesPiecesTest : public ::testing::TestWithParam<PiecesCase> {};

// The stream fed as the connection feeds it: each read takes at most the
// buffer's room; an unfinished frame stays and the buffer gets room for more,
// a finished one is taken out and the next read starts a fresh buffer. The
// buffer doubles as it fills, so it is copied a few times, whatever the pieces.
TEST_P(ChatFramesPiecesTest, largeFramesCostFewCopiesAndLittleMemory)
{
    const PiecesCase& c = GetParam();
    const std::string stream = c.stream();
    const uint32_t limit = ov::litework::kDefaultChatFrameLimit;
    // Created after the stream, so that the stream's own memory is not part of the rise.
    ovtest::ResidentPeak peak;
    kqwf::SharedPtr<kqwf::ISharedBuffer> buffer = kqwf::create_shared_buffer(kqwf::ReadBuffer::kReadRoom);
    std::vector<ChatPacket> packets;
    int result = 1;
    int growths = 0;
    for (size_t at = 0; at < stream.size() && result >= 0;) {
        kqwf::ReadBuffer read(buffer);
        // A read is bounded by the piece size, the room in the buffer and what is left of the
        // stream, so the copy below cannot run past either end.
        const size_t n = std::min({c.piece, size_t(read.room()), stream.size() - at});
        std::memcpy(read.target(), stream.data() + at, n);
        read.commit(uint32_t(n));
        at += n;
        result = ov::litework::take_chat_packets(*buffer, packets, limit);
        if (result == 0) {
            buffer = kqwf::create_shared_buffer(kqwf::ReadBuffer::kReadRoom);
        } else if (result == 1) {
            const uint32_t before = buffer->capacity();
            kqwf::ReadBuffer::make_room(*buffer, kqwf::ReadBuffer::kReadRoom);
            growths += buffer->capacity() != before ? 1 : 0;
        }
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(packets.size(), c.messages);
    // Growing by one fixed step of that first room would take about 2048 growths, far above this
    // bound; doubling needs 11.
    EXPECT_LE(growths, 14); // 2^11 times the first room is 16 MiB
    if (ovtest::kResidentPeakMeaningful) {
        EXPECT_LT(peak.rise(), size_t(100) << 20);
    }
}

// The bodies made for 15 MiB fit below the 16 MiB frame limit, so reading the JSON has to fail
// there and not the length check. The case in single bytes shows that the number of growths does
// not depend on the number of reads.
INSTANTIATE_TEST_SUITE_P(
    Streams, ChatFramesPiecesTest,
    ::testing::Values(
        PiecesCase{"frameOf16MiBInBytes", fullFrame, 1, 0, 1},
        PiecesCase{"frameOf16MiBIn64KiB", fullFrame, 64 * 1024, 0, 1},
        PiecesCase{"zippedPastTheCapIn64KiB",
                   [] { return rawFrame(ovtest::gzipped(ovtest::jsonOfManyValues(63u << 20)), 1); },
                   64 * 1024, -1, 0},
        PiecesCase{"valuesPastTheReadersLimitIn64KiB",
                   [] { return rawFrame(ovtest::jsonOfManyValues(15u << 20)); }, 64 * 1024, -1, 0},
        PiecesCase{"millionDeepIn64KiB", [] { return rawFrame(ovtest::nestedJson(1000000)); }, 64 * 1024, -1,
                   0},
        PiecesCase{
            "valuesBehindACommentEndingInCRIn64KiB",
            [] { return rawFrame(ovtest::behindCommentEndingInCR(ovtest::jsonOfManyValues(15u << 20))); },
            64 * 1024, -1, 0},
        PiecesCase{"valuesBetweenQuotedCommentsIn64KiB",
                   [] { return rawFrame(ovtest::jsonOfValuesBetweenQuotedComments(15u << 20)); }, 64 * 1024,
                   -1, 0}),
    [](const ::testing::TestParamInfo<PiecesCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace
} // namespace chat_frames_test
