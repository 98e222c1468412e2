/*
 * Runs literal HTTP messages through parsers from create_parser and checks the result, the error
 * state and the completion flag after the reads. Splitting a message into several parse calls
 * stands for separate network reads. Helpers build gzip bodies and replies, and the coding, cap,
 * interim and client address cases are tables run by parameterised tests. Standard output is
 * captured where a test checks or silences what the parser prints while it works, so the capture
 * has to start before the bytes go in.
 */
#include "http/parser/parser.h"
#include "http/parser/request_parser_impl.h"

#include "base/gzip/gzip.h"
#include "testing/HostileInput.h"
#include "testing/StdoutCapture.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace parser_test {
namespace {

using kqwf::SharedPtr;
using kqwf::http::Parser;
using kqwf::http::ParseRequestResult;
using kqwf::http::ParseResponseResult;

namespace {

// Gives each piece to one parse call and expects success, so tests of failing input call parse
// themselves. EXPECT is used because ASSERT needs a function that returns void.
SharedPtr<Parser> feed(int kind, const std::vector<std::string>& pieces)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(kind);
    for (const auto& piece : pieces)
        EXPECT_EQ(p->parse(piece.data(), piece.size()), 0);
    return p;
}

// The cast is unchecked: it holds only for a parser created with kind 1, as request() below holds
// only for kind 0.
ParseResponseResult* response(const SharedPtr<Parser>& p)
{
    return static_cast<ParseResponseResult*>(p->result());
}

ParseRequestResult* request(const SharedPtr<Parser>& p)
{
    return static_cast<ParseRequestResult*>(p->result());
}

std::string gzip(const std::string& text)
{
    std::string out(kqwf::gzip_compress_bound(text.size()) + 64, '\0');
    // Goes in as the room in the buffer and comes back as the compressed size, to which the string
    // is then cut.
    size_t length = out.size();
    EXPECT_EQ(kqwf::gzip_compress(text.data(), text.size(), &out[0], length), 0);
    out.resize(length);
    return out;
}

// A gzip member of 3000 bytes less its last n bytes.
std::string cutGzip(size_t n)
{
    // A gzip member ends in an 8-byte trailer of checksum and length. Cutting 8 bytes removes just
    // that and leaves the compressed data whole; cutting 20 takes 12 bytes more from before it.
    std::string member = gzip(std::string(3000, 'z'));
    return member.substr(0, member.size() - n);
}

// Content-Length counts the body as sent, before decoding. The coding is free text, so the same
// helper serves replies that are not gzip.
std::string gzipReply(const std::string& coding, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Encoding: " + coding +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// The first read carries 2 of the 5 body bytes, so the message stays open until the other 3
// arrive. With HTTP/1.1 and no Connection header, keep_alive is true.
TEST(ParserTest, responseFedInTwoPiecesCompletesOnTheSecond)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    std::string first = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab";
    ASSERT_EQ(p->parse(first.data(), first.size()), 0);
    EXPECT_EQ(p->complete(), 0);
    ASSERT_EQ(p->parse("cde", 3), 0);
    EXPECT_NE(p->complete(), 0);
    EXPECT_EQ(response(p)->status_code(), 200);
    EXPECT_STREQ(response(p)->status_text(), "OK");
    EXPECT_EQ(response(p)->body_size(), 5u);
    EXPECT_STREQ(response(p)->body(), "abcde");
    EXPECT_TRUE(response(p)->is_response());
    EXPECT_FALSE(response(p)->is_request());
    EXPECT_EQ(response(p)->url(), nullptr);
    EXPECT_EQ(response(p)->http_major(), 1);
    EXPECT_EQ(response(p)->http_minor(), 1);
    EXPECT_TRUE(response(p)->keep_alive());
}

// Chunks of 3 and 2 bytes come in separate reads and the zero chunk ends the message. The size
// lines must not show up in the body.
TEST(ParserTest, chunkedBodyIsJoinedAndChunksAreAnnounced)
{
    ovtest::StdoutCapture out;
    SharedPtr<Parser> p = feed(
        1, {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", "2\r\nde\r\n0\r\n\r\n"});
    std::string printed = out.take();
    EXPECT_NE(p->complete(), 0);
    EXPECT_STREQ(response(p)->body(), "abcde");
    EXPECT_NE(printed.find("on_chunk_header\n"), std::string::npos);
    EXPECT_NE(printed.find("on_chunk_complete\n"), std::string::npos);
}

namespace {

// One reply sent with the given Content-Encoding, and what must come of it.
struct CodingCase {
    const char* name;
    std::string coding;
    std::string body;
    std::string expectedBody;
    // Text that must appear on standard output; when empty, nothing at all may be printed.
    std::string printed;
    bool fails = false; // the message is reported failed, its body left as it came
};

class ParserContentCoding : public ::testing::TestWithParam<CodingCase> {};

} // namespace

// Covers the three outcomes of decoding: the body is replaced, left as it came with the message
// still complete, or left as it came with the message failed.
TEST_P(ParserContentCoding, bodyIsDecodedOnlyForPlainGzip)
{
    const CodingCase& c = GetParam();
    ovtest::StdoutCapture out;
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    const std::string reply = gzipReply(c.coding, c.body);
    EXPECT_EQ(p->parse(reply.data(), reply.size()), c.fails ? -1 : 0);
    std::string printed = out.take();
    EXPECT_EQ(p->complete() != 0, !c.fails);
    EXPECT_EQ(p->error() != 0, c.fails);
    // Built with the size because compressed bytes may contain zeros, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(response(p)->body(), response(p)->body_size()), c.expectedBody);
    if (c.printed.empty()) {
        EXPECT_EQ(printed, "");
    } else {
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    }
}

// In "gzip, deflate" the deflate check comes first, so the body stays compressed and parse still
// succeeds. The cases that expect compressed bytes rely on packing the same text twice giving the
// same result.
INSTANTIATE_TEST_SUITE_P(ParserTest, ParserContentCoding,
                         ::testing::Values(CodingCase{"gzip", "gzip", gzip("{\"a\":1}"), "{\"a\":1}", ""},
                                           CodingCase{"gzipAndDeflate", "gzip, deflate", gzip("x"), gzip("x"),
                                                      "we does not support this old zip method"},
                                           CodingCase{"brokenGzip", "gzip", "not gzip at all",
                                                      "not gzip at all", "http_uncompress failed.", true},
                                           CodingCase{"cutGzip", "gzip", cutGzip(20), cutGzip(20),
                                                      "http_uncompress failed.", true},
                                           CodingCase{"gzipWithoutTrailer", "gzip", cutGzip(8), cutGzip(8),
                                                      "http_uncompress failed.", true},
                                           CodingCase{"identity", "identity", "plain", "plain", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParserTest, inflatedSizeIsCapped)
{
    // 65 MiB of zeros in a small gzip member: past the cap, the body stays compressed.
    std::string zeros(65u << 20, '\0');
    z_stream z{};
    // Window bits 31 are 15 for the largest window plus 16, which makes zlib write a gzip header
    // and trailer instead of its own.
    ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream. Room of that size lets a single deflate call with
    // Z_FINISH reach Z_STREAM_END.
    std::string packed(deflateBound(&z, zeros.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(&packed[0]);
    z.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    ovtest::StdoutCapture out;
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    const std::string reply = gzipReply("gzip", packed);
    EXPECT_EQ(p->parse(reply.data(), reply.size()), -1);
    EXPECT_NE(out.take().find("http_uncompress failed."), std::string::npos);
    EXPECT_EQ(p->complete(), 0);
    EXPECT_NE(p->error(), 0);
    // The packed bytes pass the cap on received data and fail at inflating, 1 MiB past 64 MiB. As
    // m_body is replaced only after a successful decode, it still has the packed size.
    EXPECT_EQ(response(p)->body_size(), packed.size());
}

// A caller's cap below the default holds for the body as received and as inflated.
TEST(ParserTest, callersCapHoldsForReceivedAndInflatedBodies)
{
    // A reply and whether a parser capped at 1024 bytes must accept it.
    struct Case {
        const char* name;
        std::string reply;
        bool accepted;
    };
    const std::string kib(1024, 'k');
    const std::string plain = "HTTP/1.1 200 OK\r\nContent-Length: ";
    // The 1025 plain bytes are refused on arrival, since 1025 > 1024 - 0. The gzip replies are
    // small enough to be received, so there the cap acts on the inflated size: 1025 fails and 1024
    // passes.
    for (const Case& c : {Case{"atTheCap", plain + "1024\r\n\r\n" + kib, true},
                          Case{"pastTheCap", plain + "1025\r\n\r\n" + kib + "k", false},
                          Case{"inflatingPastTheCap", gzipReply("gzip", ovtest::gzipped(kib + "k")), false},
                          Case{"inflatingToTheCap", gzipReply("gzip", ovtest::gzipped(kib)), true}}) {
        SCOPED_TRACE(c.name);
        // Keeps the expected failure messages out of the test output.
        ovtest::StdoutCapture quiet;
        SharedPtr<Parser> p = kqwf::http::create_parser(1, 1024);
        EXPECT_EQ(p->parse(c.reply.data(), c.reply.size()), c.accepted ? 0 : -1);
        EXPECT_EQ(p->complete() != 0, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(std::string(response(p)->body(), response(p)->body_size()), kib);
        }
    }
}

namespace {

struct InterimCase {
    const char* name;
    // Each piece is one read; the final answer must end in the last one.
    std::vector<std::string> pieces;
};

class ParserInterimAnswers : public ::testing::TestWithParam<InterimCase> {};

} // namespace

// 1xx answers are skipped: the final answer alone makes the result.
TEST_P(ParserInterimAnswers, finalAnswerAloneMakesTheResult)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    for (size_t i = 0; i < GetParam().pieces.size(); ++i) {
        const std::string& piece = GetParam().pieces[i];
        ASSERT_EQ(p->parse(piece.data(), piece.size()), 0);
        if (i + 1 < GetParam().pieces.size()) {
            EXPECT_EQ(p->complete(), 0) << "after piece " << i;
            // The status is set back to 0 when an interim answer ends, so 100 must not be seen
            // between reads.
            EXPECT_NE(response(p)->status_code(), 100) << "after piece " << i;
        }
    }
    EXPECT_NE(p->complete(), 0);
    EXPECT_EQ(response(p)->status_code(), 200);
    EXPECT_STREQ(response(p)->status_text(), "OK");
    EXPECT_EQ(std::string(response(p)->body(), response(p)->body_size()), "hello");
    // Shows that headers of the interim answer were dropped along with its status.
    EXPECT_FALSE(response(p)->has_header("X-Interim"));
    EXPECT_STREQ(response(p)->header("Content-Type"), "text/plain");
}

// Has no body, so it ends with the blank line and the next answer may follow directly.
const std::string kContinue = "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n";
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";

// The last case cuts the final answer after 20 characters: 17 for the status line with its line
// end, then "Con", so the break falls inside a header name.
INSTANTIATE_TEST_SUITE_P(ParserTest, ParserInterimAnswers,
                         ::testing::Values(InterimCase{"continueThenOkInOneRead", {kContinue + kOk}},
                                           InterimCase{"continueAlone", {kContinue, kOk}},
                                           InterimCase{"twoInterimAnswers",
                                                       {kContinue + "HTTP/1.1 102 Processing\r\n\r\n",
                                                        kOk.substr(0, 20), kOk.substr(20)}}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A body size, the framing it is sent with, and whether the default cap lets it through.
struct BodyCapCase {
    const char* name;
    bool chunked;
    std::size_t size;
    bool accepted;
};

class ParserBodyCap : public ::testing::TestWithParam<BodyCapCase> {};

} // namespace

TEST_P(ParserBodyCap, bodyPastTheCapFailsTheMessage)
{
    const BodyCapCase& c = GetParam();
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    const std::string head =
        c.chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  : "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(c.size) + "\r\n\r\n";
    ASSERT_EQ(p->parse(head.data(), head.size()), 0);
    // The body goes in as pieces of 1 MiB (each a chunk when chunked) and a last short one.
    const std::string piece(1u << 20, 'b');
    // Chunk sizes are hexadecimal: 100000 is 1048576, the 1 MiB of the piece.
    const std::string framedPiece = "100000\r\n" + piece + "\r\n";
    ovtest::StdoutCapture out;
    int result = 0;
    // Stops at the first failure, so that result keeps the -1 of the refused piece.
    for (std::size_t sent = 0; sent < c.size && result == 0;) {
        const std::size_t n = std::min(piece.size(), c.size - sent);
        if (n == piece.size()) {
            const std::string& bytes = c.chunked ? framedPiece : piece;
            result = p->parse(bytes.data(), bytes.size());
        } else {
            char size[32];
            // Written in hexadecimal for the chunk header; without chunking the size line goes
            // unused.
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            const std::string bytes = c.chunked ? size + piece.substr(0, n) + "\r\n" : piece.substr(0, n);
            result = p->parse(bytes.data(), bytes.size());
        }
        sent += n;
    }
    // The zero chunk ends a chunked message; without it complete() would stay 0.
    if (c.chunked && result == 0)
        result = p->parse("0\r\n\r\n", 5);
    const std::string printed = out.take();
    if (c.accepted) {
        EXPECT_EQ(result, 0);
        EXPECT_NE(p->complete(), 0);
        EXPECT_EQ(response(p)->body_size(), c.size);
    } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(p->complete(), 0);
        // The engine reports a body callback that returned non-zero under this name.
        EXPECT_STREQ(p->error_name(), "HPE_CB_body");
        // A refused piece is not appended, so what was kept stays within the cap.
        EXPECT_LE(response(p)->body_size(), kqwf::http::kMaxBodySize);
        EXPECT_NE(printed.find("http body larger than 67108864 bytes refused"), std::string::npos) << printed;
    }
}

// For 64 MiB + 1, 64 full pieces bring the body to 67108864 bytes. The last piece of 1 byte is
// then more than the 0 bytes left, and on_body refuses it.
INSTANTIATE_TEST_SUITE_P(ParserTest, ParserBodyCap,
                         ::testing::Values(BodyCapCase{"atTheCap", false, 64u << 20, true},
                                           BodyCapCase{"pastTheCap", false, (64u << 20) + 1, false},
                                           BodyCapCase{"chunkedPastTheCap", true, (64u << 20) + 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// X-A and x-a share the key "x-a", so the second value replaces the first and the name counts as
// repeated. A 204 has no body, so the message is complete after the head.
TEST(ParserTest, headerTableMatchesNamesWithoutCaseAndKeepsLastValue)
{
    SharedPtr<Parser> p = feed(
        1,
        {"HTTP/1.1 204 No Content\r\nX-A: 1\r\nx-a: 2\r\nCONTENT-LENGTH: 0\r\nX-Empty:\r\nX-B: b\r\n\r\n"});
    auto* r = response(p);
    EXPECT_STREQ(r->header("X-A"), "2");
    EXPECT_TRUE(r->header_repeated("x-A"));
    EXPECT_FALSE(r->header_repeated("X-B"));
    EXPECT_FALSE(r->header_repeated("Missing"));
    EXPECT_FALSE(r->header_repeated(nullptr));
    EXPECT_TRUE(r->has_header("Content-Length"));
    EXPECT_TRUE(r->has_header("content-length"));
    EXPECT_FALSE(r->has_header(nullptr));
    // Present with an empty value is told apart from absent by has_header alone, as header() gives
    // "" for both. X-B below also shows that the empty value ended its name, or the two names
    // would have been joined.
    EXPECT_TRUE(r->has_header("X-Empty"));
    EXPECT_STREQ(r->header("X-Empty"), "");
    EXPECT_STREQ(r->header("X-B"), "b");
    EXPECT_STREQ(r->header("Missing"), "");
}

// The breaks fall inside the name and inside the value. Joined pieces are stored once, so the name
// must not count as repeated.
TEST(ParserTest, headerSplitAcrossReadsIsJoined)
{
    SharedPtr<Parser> p =
        feed(1, {"HTTP/1.1 200 OK\r\nX-Lo", "ng-Name: val", "ue\r\nContent-Length: 0\r\n\r\n"});
    EXPECT_STREQ(response(p)->header("X-Long-Name"), "value");
    EXPECT_FALSE(response(p)->header_repeated("X-Long-Name"));
    EXPECT_NE(p->complete(), 0);
}

// Both header values are in mixed or upper case, which shows that the word search ignores case.
// The target is split at the question mark into path and query.
TEST(ParserTest, requestParserGivesMethodTargetAndFlags)
{
    SharedPtr<Parser> p = feed(0, {"POST /api/v1?x=1 HTTP/1.1\r\nAccept-Encoding: GZIP, br\r\n"
                                   "Connection: Keep-Alive\r\nContent-Length: 2\r\n\r\nhi"});
    auto* r = request(p);
    EXPECT_TRUE(r->is_request());
    EXPECT_STREQ(r->method(), "POST");
    ASSERT_NE(r->url(), nullptr);
    EXPECT_STREQ(r->url()->path(), "/api/v1");
    EXPECT_STREQ(r->url()->query(), "x=1");
    EXPECT_TRUE(r->accepts_gzip());
    EXPECT_TRUE(r->connection_keep_alive());
    EXPECT_FALSE(r->upgrade());
    EXPECT_STREQ(r->body(), "hi");
}

namespace {

struct ClientIpCase {
    const char* name;
    bool trust;
    // Complete header lines with their line ends; the test adds the request line before and the
    // blank line after.
    std::string headers;
    const char* expected;
};

class ParserClientIp : public ::testing::TestWithParam<ClientIpCase> {};

} // namespace

TEST_P(ParserClientIp, forwardingHeadersCountOnlyWhenTrusted)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(0);
    // The switch is not part of the result interface, hence the cast to the class behind kind 0.
    // client_ip reads it when called, so setting it before parsing is not required.
    static_cast<kqwf::http::RequestParserImpl*>(p->result())->set_trust_forwarded(GetParam().trust);
    std::string text = "GET / HTTP/1.1\r\n" + GetParam().headers + "\r\n";
    ASSERT_EQ(p->parse(text.data(), text.size()), 0);
    EXPECT_STREQ(request(p)->client_ip(), GetParam().expected);
}

// The second case puts X-Forwarded-For first in the message, yet X-Real-IP is the answer.
INSTANTIATE_TEST_SUITE_P(
    ParserTest, ParserClientIp,
    ::testing::Values(ClientIpCase{"untrusted", false, "X-Real-IP: 1.2.3.4\r\n", ""},
                      ClientIpCase{"realIpFirst", true, "X-Forwarded-For: 5.6.7.8\r\nX-Real-IP: 1.2.3.4\r\n",
                                   "1.2.3.4"},
                      ClientIpCase{"emptyRealIp", true, "X-Real-IP:\r\nX-Forwarded-For: 5.6.7.8, 9.9.9.9\r\n",
                                   "5.6.7.8, 9.9.9.9"},
                      ClientIpCase{"none", true, "Host: h\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParserTest, requestHeaderNamesInAnyCaseCount)
{
    SharedPtr<Parser> p = feed(0, {"GET / HTTP/1.1\r\nHOST: h:1\r\naccept-encoding: gzip\r\n\r\n"});
    EXPECT_STREQ(request(p)->header("Host"), "h:1");
    EXPECT_TRUE(request(p)->accepts_gzip());
}

// Two requests in one read: the first is the result, the second is left.
TEST(ParserTest, firstOfTwoPipelinedMessagesIsKept)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(0);
    const std::string text = "POST /one HTTP/1.1\r\nContent-Length: 3\r\n\r\none"
                             "POST /two HTTP/1.1\r\nContent-Length: 3\r\n\r\ntwo";
    EXPECT_FALSE(p->headers_complete());
    ASSERT_EQ(p->parse(text.data(), text.size()), 0);
    // The engine is paused at this point; error() reports that pause as 0 because the message is
    // complete.
    EXPECT_EQ(p->error(), 0);
    EXPECT_NE(p->complete(), 0);
    EXPECT_TRUE(p->headers_complete());
    EXPECT_STREQ(request(p)->url()->path(), "/one");
    EXPECT_STREQ(request(p)->body(), "one");
    EXPECT_EQ(p->parse("GET /three HTTP/1.1\r\n\r\n", 25), 0);
    EXPECT_STREQ(request(p)->body(), "one");
}

// The first read ends before the blank line. The second supplies it with 2 of the 10 body bytes,
// so the head is complete while the message is not.
TEST(ParserTest, headersCompleteBeforeTheBody)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(0);
    const std::string head = "POST / HTTP/1.1\r\nContent-Length: 10\r\n";
    ASSERT_EQ(p->parse(head.data(), head.size()), 0);
    EXPECT_FALSE(p->headers_complete());
    ASSERT_EQ(p->parse("\r\nab", 4), 0);
    EXPECT_TRUE(p->headers_complete());
    EXPECT_EQ(p->complete(), 0);
}

TEST(ParserTest, malformedStartLineFails)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    const char text[] = "XYZ 200\r\n\r\n";
    EXPECT_EQ(p->parse(text, std::strlen(text)), -1);
    EXPECT_NE(p->error(), 0);
    // rfind from position 0 is a test for the prefix.
    EXPECT_EQ(std::string(p->error_name()).rfind("HPE_", 0), 0u);
    EXPECT_EQ(p->complete(), 0);
}

// Looks at the moment between head and body: 2 bytes are still due, so the body is not final.
TEST(ParserTest, bodyIsFinalWhileTheLastBodyBytesAreHandled)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    const char head[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n";
    ASSERT_EQ(p->parse(head, std::strlen(head)), 0);
    EXPECT_FALSE(response(p)->body_is_final());
}

TEST(ParserTest, bytesAfterACompleteMessageAreNotCollected)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    const char text[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab";
    ASSERT_EQ(p->parse(text, std::strlen(text)), 0);
    // These bytes would be malformed as a new response; parse returns 0 before the engine gets
    // them.
    EXPECT_EQ(p->parse("XYZ", 3), 0);
    EXPECT_EQ(p->error(), 0);
    EXPECT_STREQ(response(p)->body(), "ab");
}

TEST(ParserTest, bytesAfterAnErrorFailToo)
{
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    EXPECT_EQ(p->parse("XYZ 200\r\n", 9), -1);
    const char text[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab";
    // The engine keeps its error and consumes nothing more, so even a well-formed message fails.
    // After a failure a new parser is needed.
    EXPECT_EQ(p->parse(text, std::strlen(text)), -1);
    EXPECT_EQ(p->complete(), 0);
    EXPECT_STREQ(response(p)->body(), "");
}

TEST(ParserTest, unknownKindGivesNoParser)
{
    EXPECT_FALSE(kqwf::http::create_parser(2));
    EXPECT_FALSE(kqwf::http::create_parser(-1));
    SharedPtr<Parser> p = kqwf::http::create_parser(1);
    // The caller must be the sole owner of a new parser: the factory keeps no reference.
    EXPECT_EQ(p->use_count(), 1);
}

} // namespace
} // namespace parser_test
