// Response parsing of the SDK's parser against raw http-parser collecting the
// same data from the same bytes, fed as the blocking requester reads them;
// the two take turns. The raw side does the job the SDK's result must do:
// header names lowered for lookup without case, the status text kept, the
// body capped, and the Content-Encoding looked up for a gzip body.
#include "bench/InTurns.h"
#include "bench/RatioReporter.h"
#include "http/parser/parser.h"

#include <benchmark/benchmark.h>

#include <http_parser.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// Builds two complete HTTP replies and times two ways of parsing them, each starting with a new
// parser on every call. Both ways cut the reply into slices of kReadSize, so a header or body may
// arrive in pieces. On the raw side, http-parser calls the raw* functions, which reach their
// RawState through the parser's data pointer and fill it in the order status, headers, body,
// completion. Both sides report whether the message was completed, and one incomplete parse marks
// the benchmark row as failed.
std::string jsonReply()
{
    std::string body = "{\"code\":0,\"message\":\"ok\",\"data\":{\"items\":[";
    for (int i = 0; i < 20; ++i)
        body += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) + ",\"name\":\"item-" +
                std::to_string(i) + "\"}";
    body += "]}}";
    // Content-Length is taken from the finished body. The parser finds the end of the message by
    // it, so a wrong number would leave the reply incomplete or cut it short.
    return "HTTP/1.1 200 OK\r\nServer: nginx\r\nDate: Mon, 14 Dec 2026 08:00:00 GMT\r\n"
           "Content-Type: application/json;charset=UTF-8\r\nConnection: keep-alive\r\n"
           "Keep-Alive: timeout=30\r\nCache-Control: no-cache\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string largeReply()
{
    std::string body(64 * 1024, 'x');
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

const size_t kReadSize = 8000; // what the blocking requester reads at a time

// Name and value hold the header being received. It moves into the map only when the next name
// begins or the headers end, as either part may come in several pieces.
struct RawState {
    std::string status;
    std::unordered_map<std::string, std::string> headers;
    std::string name;
    std::string value;
    bool lastWasValue = false;
    std::string body;
    bool complete = false;
};

int rawStatus(http_parser* p, const char* at, size_t n)
{
    static_cast<RawState*>(p->data)->status.append(at, n);
    return 0;
}

int rawField(http_parser* p, const char* at, size_t n)
{
    auto* s = static_cast<RawState*>(p->data);
    // A name piece after a value starts a new header, so the finished pair is stored first. With
    // "Server: nginx" followed by "Date", the arrival of "Date" stores "server" = "nginx". A
    // repeated header name keeps its last value.
    if (s->lastWasValue) {
        s->headers[s->name] = s->value;
        s->name.clear();
        s->value.clear();
        s->lastWasValue = false;
    }
    // Only the piece just added is lowered, as what stands before it was lowered when it came.
    const size_t from = s->name.size();
    s->name.append(at, n);
    std::transform(s->name.begin() + from, s->name.end(), s->name.begin() + from,
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return 0;
}

int rawValue(http_parser* p, const char* at, size_t n)
{
    auto* s = static_cast<RawState*>(p->data);
    s->value.append(at, n);
    s->lastWasValue = true;
    return 0;
}

int rawHeadersDone(http_parser* p)
{
    auto* s = static_cast<RawState*>(p->data);
    // No further name follows the last header to trigger its storing, so it is stored here.
    s->headers[s->name] = s->value;
    // Zero matters here: http-parser takes 1 from this callback to mean that the message has no
    // body.
    return 0;
}

int rawBody(http_parser* p, const char* at, size_t n)
{
    std::string& body = static_cast<RawState*>(p->data)->body;
    // Subtracting from the cap avoids the overflow that adding n to the size could bring. The
    // difference cannot wrap, because this check keeps the body within the cap.
    if (n > kqwf::http::kMaxBodySize - body.size())
        return 1;
    body.append(at, n);
    return 0;
}

int rawDone(http_parser* p)
{
    static const std::string kContentEncoding = "content-encoding";
    auto* s = static_cast<RawState*>(p->data);
    // The lower-case key suffices because rawField lowered the names. A reply naming gzip would
    // leave complete false and so fail the row.
    const auto coding = s->headers.find(kContentEncoding);
    // A gzip body would be inflated here; the replies are plain.
    s->complete = coding == s->headers.end() || coding->second.find("gzip") == std::string::npos;
    return 0;
}

bool parseRaw(const http_parser_settings& settings, const std::string& reply)
{
    RawState s;
    http_parser parser;
    http_parser_init(&parser, HTTP_RESPONSE);
    // Must be set before the first execute, as the callbacks use this pointer without checking it.
    parser.data = &s;
    // The JSON reply fits in one slice. The large one is 82 bytes of headers plus 65,536 of body,
    // which makes eight slices of 8000 and a ninth of 1618.
    for (size_t at = 0; at < reply.size(); at += kReadSize)
        http_parser_execute(&parser, &settings, reply.data() + at, std::min(kReadSize, reply.size() - at));
    return s.complete;
}

bool parseSdk(const std::string& reply)
{
    kqwf::SharedPtr<kqwf::http::Parser> parser = kqwf::http::create_parser(1);
    for (size_t at = 0; at < reply.size(); at += kReadSize)
        parser->parse(reply.data() + at, std::min(kReadSize, reply.size() - at));
    return parser->complete();
}

// Argument 0: a JSON reply; 1: a 64 KiB body. The two parsers take turns.
void BM_Parse(benchmark::State& state)
{
    // Built before the timing, so only parsing is measured.
    const std::string reply = state.range(0) == 0 ? jsonReply() : largeReply();
    http_parser_settings settings;
    // Clears all callbacks, and http-parser skips those left null.
    http_parser_settings_init(&settings);
    settings.on_status = rawStatus;
    settings.on_header_field = rawField;
    settings.on_header_value = rawValue;
    settings.on_headers_complete = rawHeadersDone;
    settings.on_body = rawBody;
    settings.on_message_complete = rawDone;
    bool complete = true;
    // Each parse runs before "&& complete", so a failure does not make later turns skip their
    // work.
    orvanbench::TimeInTurns(
        state, "sdk", [&] { complete = parseSdk(reply) && complete; }, "http_parser",
        [&] { complete = parseRaw(settings, reply) && complete; });
    if (!complete)
        state.SkipWithError("a reply was not parsed to its end");
    // Both parsers go through the whole reply in each iteration, hence the factor of two.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()) * 2);
}

} // namespace

BENCHMARK(BM_Parse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* what = "SDK parser / raw http-parser time ratio";
    orvanbench::PrintAgainstGoal("JSON reply", what, reporter.counterOf("BM_Parse/0", "ratio"), 1.3);
    orvanbench::PrintAgainstGoal("64 KiB reply", what, reporter.counterOf("BM_Parse/1", "ratio"), 1.3);
    benchmark::Shutdown();
    return 0;
}
