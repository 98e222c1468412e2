// File MD5 of the SDK and of the utility library's CSMd5 against OpenSSL's MD5
// reading the same file with the same chunks, and the digests alone on a buffer
// in memory; prints the time ratios at the end.
#include "base/md5/file_md5.h"
#include "base/md5/md5.h"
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

const size_t kFileSize = 64u << 20;

const std::string& benchFile()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string p = std::string(base && *base ? base : "/tmp") + "/orvan-md5-bench-" +
                        std::to_string(getpid()) + ".bin";
        std::ofstream out(p, std::ios::binary);
        std::vector<char> block(1 << 20);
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
        return p;
    }();
    return path;
}

void BM_SdkFileMd5(benchmark::State& state)
{
    char text[33];
    for (auto _ : state) {
        if (!kqwf::file_md5(benchFile().c_str(), text, sizeof(text)))
            state.SkipWithError("file_md5 failed");
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_OpenSslFileMd5(benchmark::State& state)
{
    std::vector<unsigned char> buffer(kqwf::file_md5_chunk_size(kFileSize));
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        FILE* f = std::fopen(benchFile().c_str(), "rb");
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            EVP_DigestUpdate(ctx, buffer.data(), n);
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx, digest, &length);
        EVP_MD_CTX_free(ctx);
        std::fclose(f);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_CSMd5File(benchmark::State& state)
{
    std::vector<unsigned char> buffer(kqwf::file_md5_chunk_size(kFileSize));
    for (auto _ : state) {
        FILE* f = std::fopen(benchFile().c_str(), "rb");
        CSMd5 md5(true);
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            md5.UpdateBytes(buffer.data(), static_cast<int64_t>(n));
        std::string text = md5.HexDigest();
        std::fclose(f);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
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

void BM_SdkMd5Memory(benchmark::State& state)
{
    const auto& data = memoryData();
    uint8_t digest[16];
    for (auto _ : state) {
        kqwf::md5_context context;
        kqwf::md5_init(context);
        kqwf::md5_update(context, data.data(), data.size());
        kqwf::md5_final(context, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_CSMd5Memory(benchmark::State& state)
{
    const auto& data = memoryData();
    for (auto _ : state) {
        CSMd5 md5;
        md5.UpdateBytes(data.data(), static_cast<int64_t>(data.size()));
        std::string raw = md5.RawDigest();
        benchmark::DoNotOptimize(raw);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_OpenSslMd5Memory(benchmark::State& state)
{
    const auto& data = memoryData();
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        unsigned int length = 0;
        EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_SdkFileMd5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSMd5File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslFileMd5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdkMd5Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CSMd5Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslMd5Memory)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double goal = 1.3;
    orvanbench::PrintAgainstGoal("file MD5", "SDK / OpenSSL MD5 time ratio",
                                 reporter.ratio("BM_SdkFileMd5", "BM_OpenSslFileMd5"), goal);
    orvanbench::PrintAgainstGoal("file MD5", "CSMd5 / OpenSSL MD5 time ratio",
                                 reporter.ratio("BM_CSMd5File", "BM_OpenSslFileMd5"), goal);
    orvanbench::PrintAgainstGoal("MD5 in memory", "SDK / OpenSSL MD5 time ratio",
                                 reporter.ratio("BM_SdkMd5Memory", "BM_OpenSslMd5Memory"), goal);
    orvanbench::PrintAgainstGoal("MD5 in memory", "CSMd5 / OpenSSL MD5 time ratio",
                                 reporter.ratio("BM_CSMd5Memory", "BM_OpenSslMd5Memory"), goal);
    std::remove(benchFile().c_str());
    benchmark::Shutdown();
    return 0;
}
