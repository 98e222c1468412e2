// gzip members of the SDK against raw zlib (window bits 31, default level) on
// chat-frame-sized JSON texts; prints the time ratio per size at the end
// (medians of three interleaved repetitions; the SDK and zlib take turns
// within each repetition), beside its goal where it has one.
#include "base/gzip/gzip.h"
#include "bench/InTurns.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const int kFrameSizes[] = {128, 512, 2048, 8192, 32768};

// A JSON chat frame of about `size` bytes with repeating keys and varied text.
std::string chatFrame(int size)
{
    static const char* const kWords[] = {"任务",   "进度",   "meeting", "今天", "report", "完成",
                                         "review", "请查看", "plan",    "附件", "update", "明天"};
    uint32_t x = 2463534242u + uint32_t(size);
    std::string frame = "{\"type\":\"chat\",\"workid\":1234567,\"messages\":[";
    for (int id = 0; int(frame.size()) < size - 64; ++id) {
        frame +=
            "{\"id\":" + std::to_string(id) + ",\"from\":" + std::to_string(10000 + id % 7) + ",\"text\":\"";
        for (int w = 0; w < 6; ++w) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            frame += kWords[x % 12];
            frame += ' ';
        }
        frame += "\",\"time\":" + std::to_string(1765000000000ll + x % 100000) + "},";
    }
    frame.back() = ']';
    frame += "}";
    return frame;
}

const std::string& frameOf(int size)
{
    static std::map<int, std::string> frames;
    auto found = frames.find(size);
    if (found == frames.end()) {
        found = frames.emplace(size, chatFrame(size)).first;
    }
    return found->second;
}

std::string sdkCompress(const std::string& text)
{
    std::string out(kqwf::gzip_compress_bound(text.size()), '\0');
    std::size_t length = out.size();
    if (kqwf::gzip_compress(text.data(), text.size(), out.data(), length) != 0) {
        return std::string();
    }
    out.resize(length);
    return out;
}

bool zlibCompress(const std::string& text, std::vector<unsigned char>& out, uLong& length)
{
    z_stream s{};
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    out.resize(deflateBound(&s, text.size()));
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = uInt(text.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    const int result = deflate(&s, Z_FINISH);
    length = s.total_out;
    deflateEnd(&s);
    return result == Z_STREAM_END;
}

// The SDK's gzip_compress against deflate into zlib's own bound, timed in
// turns: both allocate a compressor of a few hundred kilobytes per call, and
// taking turns lets both meet the allocator in the same state.
void BM_Compress(benchmark::State& state)
{
    const std::string& text = frameOf(int(state.range(0)));
    std::string sdkOut(kqwf::gzip_compress_bound(text.size()), '\0');
    std::vector<unsigned char> zlibOut;
    const auto sdk = [&] {
        std::size_t length = sdkOut.size();
        if (kqwf::gzip_compress(text.data(), text.size(), sdkOut.data(), length) != 0) {
            state.SkipWithError("gzip_compress failed");
        }
        benchmark::DoNotOptimize(sdkOut.data());
    };
    const auto zlib = [&] {
        uLong length = 0;
        if (!zlibCompress(text, zlibOut, length)) {
            state.SkipWithError("deflate failed");
        }
        benchmark::DoNotOptimize(zlibOut.data());
    };
    orvanbench::TimeInTurns(state, "sdk", sdk, "zlib", zlib);
}

// The SDK's gzip_uncompress against a one-shot inflate into a buffer sized
// from the member's trailer, timed in turns: a call takes a few microseconds.
void BM_Uncompress(benchmark::State& state)
{
    const std::string& text = frameOf(int(state.range(0)));
    const std::string packed = sdkCompress(text);
    const auto sdk = [&] {
        char* buffer = nullptr;
        std::size_t length = 0;
        if (kqwf::gzip_uncompress(packed.data(), packed.size(), &buffer, length) != 0 ||
            length != text.size()) {
            state.SkipWithError("gzip_uncompress failed");
        }
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    };
    const auto zlib = [&] {
        std::vector<char> out(text.size() + 1);
        z_stream s{};
        inflateInit2(&s, 31);
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        s.avail_in = uInt(packed.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = uInt(out.size());
        if (inflate(&s, Z_FINISH) != Z_STREAM_END) {
            state.SkipWithError("inflate failed");
        }
        inflateEnd(&s);
        benchmark::DoNotOptimize(out.data());
    };
    orvanbench::TimeInTurns(state, "sdk", sdk, "zlib", zlib);
}

// Two seconds a row and repetition: the small frames' ratios spread by a
// fifth in the default half second.
constexpr double kMinSeconds = 2.0;
const char* const kRowSuffix = "/min_time:2.000";

void frameSizes(benchmark::internal::Benchmark* b)
{
    for (int size : kFrameSizes) {
        b->Arg(size);
    }
    b->MinTime(kMinSeconds);
}

BENCHMARK(BM_Compress)->Apply(frameSizes);
BENCHMARK(BM_Uncompress)->Apply(frameSizes);

} // namespace

int main(int argc, char** argv)
{
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double goal = 1.2;
    for (int size : kFrameSizes) {
        const std::string arg = "/" + std::to_string(size);
        orvanbench::PrintAgainstGoal(("compress " + std::to_string(size) + " B").c_str(),
                                     "SDK / zlib time ratio",
                                     reporter.counterOf("BM_Compress" + arg + kRowSuffix, "ratio"), goal);
        orvanbench::PrintAgainstGoal(("uncompress " + std::to_string(size) + " B").c_str(),
                                     "SDK / zlib time ratio",
                                     reporter.counterOf("BM_Uncompress" + arg + kRowSuffix, "ratio"), goal);
    }
    benchmark::Shutdown();
    return 0;
}
