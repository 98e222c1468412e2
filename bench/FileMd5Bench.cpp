// File MD5 of the SDK against OpenSSL's MD5 reading the same file with the same
// chunks; prints the time ratio at the end.
#include "base/md5/file_md5.h"
#include "bench/RatioReporter.h"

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
        std::string p = std::string(base && *base ? base : "/tmp") + "/orvan-md5-bench-"
                        + std::to_string(getpid()) + ".bin";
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

BENCHMARK(BM_SdkFileMd5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslFileMd5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const double ratio = reporter.ratio("BM_SdkFileMd5", "BM_OpenSslFileMd5"))
        std::printf("file MD5 / OpenSSL MD5 time ratio: %.2f\n", ratio);
    std::remove(benchFile().c_str());
    benchmark::Shutdown();
    return 0;
}
