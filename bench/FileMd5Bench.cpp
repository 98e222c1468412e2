// File MD5 of the SDK and of the utility library's CSMd5 against OpenSSL's MD5
// reading the same file with the same chunks, and the digests alone on a buffer
// in memory, ours and OpenSSL taking turns; prints the time ratios at the end.
#include "base/md5/file_md5.h"
#include "base/md5/md5.h"
#include "bench/InTurns.h"
#include "bench/RatioReporter.h"
#include "common/util/CSMd5.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <openssl/evp.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Pits pairs of MD5 implementations against each other on the same bytes, either a generated file
// or a block in memory. Each benchmark passes two callables to TimeInTurns, which runs both in
// every iteration and sets the "ratio" counter. After the run, main looks that counter up by row
// name, so the names there must match the registrations. The two inputs are function-local
// statics, built on first use and shared by later runs, and main deletes the file at the end.
const size_t kFileSize = 64u << 20;

const std::string& benchFile()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. The process id in the name keeps runs going on at the
        // same time from writing over each other's file.
        std::string p = std::string(base && *base ? base : "/tmp") + "/orvan-md5-bench-" +
                        std::to_string(getpid()) + ".bin";
        std::ofstream out(p, std::ios::binary);
        std::vector<char> block(1 << 20);
        // The xorshift state must not start at zero, since shifts and xors would then yield zero
        // forever. It carries on from block to block, so the 64 blocks of 1 MiB are not copies of
        // one another.
        uint32_t x = 2463534242u;
        for (size_t done = 0; done < kFileSize; done += block.size()) {
            for (char& c : block) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                c = static_cast<char>(x);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        // Leaving the lambda destroys the stream, which flushes and closes the file before a
        // caller gets the path to open.
        return p;
    }();
    return path;
}

bool sdkFileMd5()
{
    // 16 digest bytes make 32 hex digits, plus one for the terminator.
    char text[33];
    const bool done = kqwf::file_md5(benchFile().c_str(), text, sizeof(text));
    benchmark::DoNotOptimize(text);
    return done;
}

bool openSslFileMd5(std::vector<unsigned char>& buffer)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    FILE* f = std::fopen(benchFile().c_str(), "rb");
    if (!f)
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    size_t n;
    // The last read may be short, so n and not the buffer's size says how much to digest.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        EVP_DigestUpdate(ctx, buffer.data(), n);
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    std::fclose(f);
    benchmark::DoNotOptimize(digest);
    return true;
}

bool csMd5File(std::vector<unsigned char>& buffer)
{
    FILE* f = std::fopen(benchFile().c_str(), "rb");
    if (!f)
        return false;
    CSMd5 md5(true);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        md5.UpdateBytes(buffer.data(), static_cast<int64_t>(n));
    std::string text = md5.HexDigest();
    std::fclose(f);
    benchmark::DoNotOptimize(text);
    return true;
}

// Argument 0: the SDK's file MD5; 1: CSMd5 reading the file. Each takes turns
// with OpenSSL reading it in the same chunks.
void BM_FileMd5(benchmark::State& state)
{
    // Allocated once, outside the timing. CSMd5 and OpenSSL can share it because the two sides
    // never run at the same time.
    std::vector<unsigned char> buffer(kqwf::file_md5_chunk_size(kFileSize));
    bool done = true;
    // The digest call stands before "&& done" so that it still runs after an earlier failure. The
    // other way round, short-circuiting would skip the work and the turn would time nothing.
    const auto ours = [&] { done = (state.range(0) == 0 ? sdkFileMd5() : csMd5File(buffer)) && done; };
    orvanbench::TimeInTurns(state, "ours", ours, "openssl", [&] { done = openSslFileMd5(buffer) && done; });
    if (!done)
        state.SkipWithError("a file digest failed");
    // Times two because both sides digest the whole file in each iteration: 2 x 67,108,864 =
    // 134,217,728 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize * 2));
}

// The digests alone, on 1 MiB in memory.
const std::vector<unsigned char>& memoryData()
{
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes(1 << 20);
        uint32_t x = 88675123u;
        for (unsigned char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<unsigned char>(x);
        }
        return bytes;
    }();
    return data;
}

// Starts from a fresh context on each call, so the set-up and the final padding are timed along
// with the update.
void sdkMd5Memory(const std::vector<unsigned char>& data)
{
    uint8_t digest[16];
    kqwf::md5_context context;
    kqwf::md5_init(context);
    kqwf::md5_update(context, data.data(), data.size());
    kqwf::md5_final(context, digest);
    benchmark::DoNotOptimize(digest);
}

void csMd5Memory(const std::vector<unsigned char>& data)
{
    CSMd5 md5;
    md5.UpdateBytes(data.data(), static_cast<int64_t>(data.size()));
    std::string raw = md5.RawDigest();
    benchmark::DoNotOptimize(raw);
}

void openSslMd5Memory(const std::vector<unsigned char>& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The one-shot call sets up and releases its own context, so that cost falls within OpenSSL's
    // time.
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
}

// Argument 0: the SDK's MD5; 1: CSMd5. Each takes turns with OpenSSL.
void BM_Md5Memory(benchmark::State& state)
{
    // Fetched before the timing starts, which keeps the filling of the buffer out of the first
    // turn.
    const auto& data = memoryData();
    const auto ours = state.range(0) == 0 ? sdkMd5Memory : csMd5Memory;
    orvanbench::TimeInTurns(state, "ours", [&] { ours(data); }, "openssl", [&] { openSslMd5Memory(data); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size() * 2));
}

// These register as "BM_FileMd5/0" and "BM_FileMd5/1", the names main asks for. A setting such as
// MinTime would add a suffix to them, and the lookups would have to follow.
BENCHMARK(BM_FileMd5)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5Memory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double goal = 1.3;
    orvanbench::PrintAgainstGoal("file MD5", "SDK / OpenSSL MD5 time ratio",
                                 reporter.counterOf("BM_FileMd5/0", "ratio"), goal);
    orvanbench::PrintAgainstGoal("file MD5", "CSMd5 / OpenSSL MD5 time ratio",
                                 reporter.counterOf("BM_FileMd5/1", "ratio"), goal);
    orvanbench::PrintAgainstGoal("MD5 in memory", "SDK / OpenSSL MD5 time ratio",
                                 reporter.counterOf("BM_Md5Memory/0", "ratio"), goal);
    orvanbench::PrintAgainstGoal("MD5 in memory", "CSMd5 / OpenSSL MD5 time ratio",
                                 reporter.counterOf("BM_Md5Memory/1", "ratio"), goal);
    // Must come after the benchmarks: the path is static, so benchFile would not write the file a
    // second time.
    std::remove(benchFile().c_str());
    benchmark::Shutdown();
    return 0;
}
