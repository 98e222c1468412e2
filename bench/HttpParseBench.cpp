// Response parsing of the SDK's parser against raw http-parser collecting the
// same data (headers into a table, body appended) from the same bytes.
#include "http/parser/parser.h"

#include <benchmark/benchmark.h>

#include <http_parser.h>

#include <string>
#include <unordered_map>

namespace {

std::string jsonReply()
{
    std::string body = "{\"code\":0,\"message\":\"ok\",\"data\":{\"items\":[";
    for (int i = 0; i < 20; ++i)
        body += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) + ",\"name\":\"item-" +
                std::to_string(i) + "\"}";
    body += "]}}";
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

struct RawState {
    std::unordered_map<std::string, std::string> headers;
    std::string name;
    std::string value;
    bool lastWasValue = false;
    std::string body;
    bool complete = false;
};

int rawField(http_parser* p, const char* at, size_t n)
{
    auto* s = static_cast<RawState*>(p->data);
    if (s->lastWasValue) {
        s->headers[s->name] = s->value;
        s->name.clear();
        s->value.clear();
        s->lastWasValue = false;
    }
    s->name.append(at, n);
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
    s->headers[s->name] = s->value;
    return 0;
}

int rawBody(http_parser* p, const char* at, size_t n)
{
    static_cast<RawState*>(p->data)->body.append(at, n);
    return 0;
}

int rawDone(http_parser* p)
{
    static_cast<RawState*>(p->data)->complete = true;
    return 0;
}

void runRaw(benchmark::State& state, const std::string& reply)
{
    http_parser_settings settings;
    http_parser_settings_init(&settings);
    settings.on_header_field = rawField;
    settings.on_header_value = rawValue;
    settings.on_headers_complete = rawHeadersDone;
    settings.on_body = rawBody;
    settings.on_message_complete = rawDone;
    for (auto _ : state) {
        RawState s;
        http_parser parser;
        http_parser_init(&parser, HTTP_RESPONSE);
        parser.data = &s;
        for (size_t at = 0; at < reply.size(); at += kReadSize)
            http_parser_execute(&parser, &settings, reply.data() + at,
                                std::min(kReadSize, reply.size() - at));
        benchmark::DoNotOptimize(s.complete);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

void runSdk(benchmark::State& state, const std::string& reply)
{
    for (auto _ : state) {
        kqwf::SharedPtr<kqwf::http::Parser> parser = kqwf::http::create_parser(1);
        for (size_t at = 0; at < reply.size(); at += kReadSize)
            parser->parse(reply.data() + at, std::min(kReadSize, reply.size() - at));
        benchmark::DoNotOptimize(parser->complete());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

void BM_RawJsonReply(benchmark::State& state)
{
    runRaw(state, jsonReply());
}
void BM_SdkJsonReply(benchmark::State& state)
{
    runSdk(state, jsonReply());
}
void BM_RawLargeReply(benchmark::State& state)
{
    runRaw(state, largeReply());
}
void BM_SdkLargeReply(benchmark::State& state)
{
    runSdk(state, largeReply());
}

} // namespace

BENCHMARK(BM_RawJsonReply);
BENCHMARK(BM_SdkJsonReply);
BENCHMARK(BM_RawLargeReply);
BENCHMARK(BM_SdkLargeReply);

BENCHMARK_MAIN();
