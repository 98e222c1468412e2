/*
 * Checks the bytes written by Request and by RequestBuilder against the same expectations. The
 * parameterised tests drive either class through a small set of callbacks, and parse splits the
 * result into request line, headers and body for the assertions. The plain tests below them
 * compare both classes byte for byte, cover the setters found only on the builder, and check
 * request line refusal and buffer capacity.
 */
#include "http/request/request.h"
#include "http/request/request_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace request_builder_test {
namespace {

using kqwf::SharedPtr;
using kqwf::http::Request;
using kqwf::http::RequestBuilder;

namespace {

// The multimap keeps repeated names, so count() can reveal a header that was written twice.
struct Parsed {
    std::string requestLine;
    std::multimap<std::string, std::string> headers;
    std::string body;
    // Turns true only at the end of parse; an early return leaves it false.
    bool wellFormed = false;
};

Parsed parse(const std::string& wire)
{
    Parsed p;
    size_t headEnd = wire.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return p;
    // Skips the four bytes of the blank-line marker, so the body may itself contain line breaks.
    p.body = wire.substr(headEnd + 4);
    size_t at = wire.find("\r\n");
    p.requestLine = wire.substr(0, at);
    // Here at marks the line break before the next header. In "G\r\nA: 1\r\n\r\n" headEnd is 7 and
    // at starts at 1; next becomes 7, the line is the 4 bytes "A: 1", and the loop ends. Without
    // headers at equals headEnd from the start.
    while (at < headEnd) {
        size_t next = wire.find("\r\n", at + 2);
        std::string line = wire.substr(at + 2, next - at - 2);
        // The first ": " splits the line, so a value may hold another one.
        size_t colon = line.find(": ");
        if (colon == std::string::npos)
            return p;
        p.headers.emplace(line.substr(0, colon), line.substr(colon + 2));
        at = next;
    }
    p.wellFormed = true;
    return p;
}

// The same settings applied through either front end.
struct Front {
    std::function<void(const char*, const char*)> header;
    std::function<void(const void*, size_t)> body;
    std::function<void(bool)> connection;
    std::function<std::string()> wire;
};

Front recordFront(Request& r)
{
    // The callbacks hold a reference, so the request must outlive the returned Front.
    return {[&r](const char* n, const char* v) { r.set_header(n, v); },
            [&r](const void* d, size_t n) { r.set_body(d, n); }, [&r](bool k) { r.set_connection(k); },
            [&r] {
                kqwf::secure_buffer b = r.serialize();
                // Replaces a null data() so the string constructor gets a valid pointer, and
                // passes the size so zero bytes survive.
                return std::string(b.data() ? b.data() : "", b.size());
            }};
}

Front builderFront(RequestBuilder& b)
{
    return {[&b](const char* n, const char* v) { b.set_header(n, v); },
            [&b](const void* d, size_t n) { b.set_body(d, n); }, [&b](bool k) { b.set_connection(k); },
            [&b] {
                // Starting with old content shows that build clears its output; otherwise "stale"
                // would lead the request line.
                std::string out = "stale";
                b.build(out);
                return out;
            }};
}

// The parameter picks the class under test: false for Request, true for RequestBuilder.
class RequestBuilderFronts : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        record.set_method("POST");
        record.set_target("/api?x=1");
        // Both objects get the same request line, though each test uses just the one chosen below.
        builder->set_method("POST");
        builder->set_target("/api?x=1");
        front = GetParam() ? builderFront(*builder) : recordFront(record);
    }
    Request record;
    SharedPtr<RequestBuilder> builder = kqwf::http::create_request_builder();
    Front front;
};

} // namespace

TEST_P(RequestBuilderFronts, withoutConnectionHeaderCloseIsAdded)
{
    Parsed p = parse(front.wire());
    ASSERT_TRUE(p.wellFormed);
    EXPECT_EQ(p.requestLine, "POST /api?x=1 HTTP/1.1");
    EXPECT_EQ(p.headers.count("Connection"), 1u);
    EXPECT_EQ(p.headers.find("Connection")->second, "Close");
    EXPECT_EQ(p.headers.count("Keep-Alive"), 0u);
    // The single entry is "Connection": neither "Host" nor "Content-Length" appears unless it was
    // set.
    EXPECT_EQ(p.headers.size(), 1u); // nothing else is added
}

TEST_P(RequestBuilderFronts, keepAliveGainsKeepAliveThirty)
{
    front.connection(true);
    Parsed p = parse(front.wire());
    EXPECT_EQ(p.headers.find("Connection")->second, "Keep-Alive");
    EXPECT_EQ(p.headers.find("Keep-Alive")->second, "30");
}

TEST_P(RequestBuilderFronts, ownKeepAliveValueIsKept)
{
    front.connection(true);
    front.header("Keep-Alive", "5");
    Parsed p = parse(front.wire());
    // A count of 1 shows that "30" was not written next to the caller's value.
    EXPECT_EQ(p.headers.count("Keep-Alive"), 1u);
    EXPECT_EQ(p.headers.find("Keep-Alive")->second, "5");
}

TEST_P(RequestBuilderFronts, lowerCaseKeepAliveGetsNoKeepAliveLine)
{
    // The rule compares the value exactly, so "keep-alive" counts as a present "Connection" but
    // brings no default timeout line.
    front.header("Connection", "keep-alive");
    Parsed p = parse(front.wire());
    EXPECT_EQ(p.headers.count("Keep-Alive"), 0u);
}

TEST_P(RequestBuilderFronts, lowerCaseConnectionNameIsAnotherEntry)
{
    // Names are matched by case too, so the rule finds no "Connection" and adds its own beside
    // this one.
    front.header("connection", "keep-alive");
    Parsed p = parse(front.wire());
    EXPECT_EQ(p.headers.find("Connection")->second, "Close");
    EXPECT_EQ(p.headers.find("connection")->second, "keep-alive");
}

TEST_P(RequestBuilderFronts, headerSetTwiceIsWrittenOnceWithLaterValue)
{
    front.header("X-A", "1");
    front.header("X-A", "2");
    Parsed p = parse(front.wire());
    EXPECT_EQ(p.headers.count("X-A"), 1u);
    EXPECT_EQ(p.headers.find("X-A")->second, "2");
}

TEST_P(RequestBuilderFronts, emptyBodyAnnouncesZeroLength)
{
    // A body set with length 0 still gets a length header, unlike a body that was never set.
    front.body("", 0);
    Parsed p = parse(front.wire());
    EXPECT_EQ(p.headers.find("Content-Length")->second, "0");
    EXPECT_TRUE(p.body.empty());
}

TEST_P(RequestBuilderFronts, bodyWithZeroBytesIsWrittenWhole)
{
    // An array without a terminator, so sizeof gives exactly 5; code that treated it as a C string
    // would stop after "a".
    const char body[] = {'a', '\0', 'b', '\0', 'c'};
    front.body(body, sizeof body);
    std::string wire = front.wire();
    Parsed p = parse(wire);
    EXPECT_EQ(p.headers.find("Content-Length")->second, "5");
    EXPECT_EQ(p.body, std::string(body, sizeof body));
}

TEST_P(RequestBuilderFronts, serialisingTwiceGivesTheSameBytes)
{
    front.connection(true);
    front.body("xyz", 3);
    std::string first = front.wire();
    // The first call stored "Keep-Alive: 30" in the table; the second must neither repeat nor
    // change it.
    EXPECT_EQ(front.wire(), first);
}

TEST_P(RequestBuilderFronts, valuesWithLineBreaksAreRefused)
{
    // If this were stored, "Injected: 1" would become a header line of its own.
    front.header("X-Evil", "a\r\nInjected: 1");
    front.header("X-Bad\n", "v");
    front.header("X-Cr", "a\rb");
    front.header("X-Lf", "a\nb");
    Parsed p = parse(front.wire());
    ASSERT_TRUE(p.wellFormed);
    EXPECT_EQ(p.headers.count("X-Evil"), 0u);
    EXPECT_EQ(p.headers.count("Injected"), 0u);
    EXPECT_EQ(p.headers.count("X-Cr"), 0u);
    EXPECT_EQ(p.headers.count("X-Lf"), 0u);
    // The one entry left is the added "Connection", which also proves that "X-Bad\n" was dropped,
    // as it has no check of its own.
    EXPECT_EQ(p.headers.size(), 1u);
}

// The generator ends each test name in "record" or "builder", so a failure shows which class it
// concerns.
INSTANTIATE_TEST_SUITE_P(RequestBuilderTest, RequestBuilderFronts, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "builder" : "record"; });

// Calls are made in the same order on both objects because the table is an unordered_map, whose
// iteration order can depend on the order of insertion.
TEST(RequestBuilderTest, bothFrontEndsWriteIdenticalBytes)
{
    Request record;
    SharedPtr<RequestBuilder> builder = kqwf::http::create_request_builder();
    record.set_method("GET");
    builder->set_method("GET");
    record.set_target("/f");
    builder->set_target("/f");
    record.set_host("example.org", 8080);
    builder->set_host("example.org", 8080);
    record.set_accept("*/*");
    builder->set_accept("*/*");
    record.set_content_type("text/plain");
    builder->set_content_type("text/plain");
    record.set_connection(true);
    builder->set_connection(true);
    record.set_body("hi", 2);
    builder->set_body("hi", 2);
    kqwf::secure_buffer fromRecord = record.serialize();
    kqwf::secure_buffer fromBuilder;
    // The same builder is built twice, into each output type, so the overloads are compared on
    // equal state.
    builder->build(fromBuilder);
    std::string text;
    builder->build(text);
    EXPECT_EQ(std::string(fromRecord.data(), fromRecord.size()),
              std::string(fromBuilder.data(), fromBuilder.size()));
    EXPECT_EQ(text, std::string(fromBuilder.data(), fromBuilder.size()));
    EXPECT_EQ(parse(text).headers.find("Host")->second, "example.org:8080");
}

TEST(RequestBuilderTest, builderSettersWriteTheirHeaders)
{
    SharedPtr<RequestBuilder> b = kqwf::http::create_request_builder();
    b->set_method("GET");
    b->set_target("/");
    b->set_host("h.example");
    b->set_accept_charset("utf-8");
    b->set_accept_language("zh-CN");
    b->set_accept_encoding("gzip");
    b->set_accept_ranges(false);
    b->set_authorization("Bearer t");
    b->set_cache_control("no-cache");
    b->set_content_encoding("gzip");
    b->set_etag("\"e\"");
    b->set_if_range("\"e\"");
    b->set_range("bytes=10-");
    b->set_referer("http://r/");
    b->set_user_agent("ua");
    std::string before;
    b->build(before);
    // Building before and after this call shows that it leaves the output unchanged.
    b->reserved("anything");
    std::string after;
    b->build(after);
    EXPECT_EQ(before, after);
    Parsed p = parse(after);
    // Lists the complete set, including the "Connection" entry added by the rule, so a stray
    // header fails the comparison as well.
    std::map<std::string, std::string> expected = {
        {"Host", "h.example"},         {"Accept-Charset", "utf-8"},  {"Accept-Language", "zh-CN"},
        {"Accept-Encoding", "gzip"},   {"Accept-Ranges", "none"},    {"Authorization", "Bearer t"},
        {"Cache-Control", "no-cache"}, {"Content-Encoding", "gzip"}, {"ETag", "\"e\""},
        {"If-Range", "\"e\""},         {"Range", "bytes=10-"},       {"Referer", "http://r/"},
        {"User-Agent", "ua"},          {"Connection", "Close"}};
    // Copying into a map sorts by name, which makes the order on the wire irrelevant.
    std::map<std::string, std::string> written(p.headers.begin(), p.headers.end());
    EXPECT_EQ(written, expected);
    // Changing one setting after a build checks that the builder can be used again and that the
    // new value replaces "none".
    b->set_accept_ranges(true);
    b->build(after);
    EXPECT_EQ(parse(after).headers.find("Accept-Ranges")->second, "bytes");
}

TEST(RequestBuilderTest, requestLinePartsWithBreaksAreRefused)
{
    Request r;
    r.set_method("GET");
    r.set_target("/ok");
    // Refused for its spaces and line breaks, so "/ok" from the call before must remain.
    r.set_target("/a HTTP/1.1\r\nX: y");
    kqwf::secure_buffer b = r.serialize();
    // "GET /ok HTTP/1.1" is 16 bytes; the 17th, the carriage return, shows that nothing follows
    // the version.
    EXPECT_EQ(std::string(b.data(), b.size()).substr(0, 17), "GET /ok HTTP/1.1\r");
}

TEST(RequestBuilderTest, secureBufferHasRoomForBodyPlusHead)
{
    Request r;
    r.set_method("POST");
    r.set_target("/");
    std::string body(5000, 'x');
    r.set_body(body.data(), body.size());
    kqwf::secure_buffer b = r.serialize();
    // Both terms come from write_request_into, which reserves the body size plus 1024, here 6024
    // bytes.
    EXPECT_GE(b.capacity(), 5000u + 1024u);
    // The body comes last, so the final 5000 bytes must match it exactly.
    EXPECT_EQ(std::string(b.data() + b.size() - 5000, 5000), body);
}

} // namespace
} // namespace request_builder_test
