// The asynchronous downloader against a plain libcurl download of the same file
// from the same loopback server into a file; prints the time ratio at the end.
#include "base/log/logger.h"
#include "bench/RatioReporter.h"
#include "http/download/downloader.h"

#include "testing/net/FakeHttpServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

const size_t kBodySize = 16u << 20;

ovtest::FakeHttpServer& server()
{
    static ovtest::FakeHttpServer* instance = [] {
        auto* s = new ovtest::FakeHttpServer;
        ovtest::HttpReply reply;
        reply.body.resize(kBodySize);
        uint32_t x = 2463534242u;
        for (char& c : reply.body) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        s->setDefaultReply(reply);
        return s;
    }();
    return *instance;
}

std::string targetPath(const char* name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/orvan-download-bench-" + name + "-" +
           std::to_string(getpid()) + ".bin";
}

struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool released = false;
    bool complete = false;

    static void callback(kqwf::http::download::DownloadStatus* status)
    {
        auto* self = static_cast<Completion*>(status->user_data);
        std::lock_guard<std::mutex> lock(self->mutex);
        if (status->status == kqwf::http::download::DL_COMPLETE)
            self->complete = true;
        if (status->status == kqwf::http::download::DL_RELEASED) {
            self->released = true;
            self->done.notify_all();
        }
    }
};

void BM_Downloader(benchmark::State& state)
{
    const std::string url = server().url("/file.bin");
    const std::string path = targetPath("sdk");
    for (auto _ : state) {
        Completion completion;
        kqwf::http::download::DownloadOptions options{};
        options.callback = &Completion::callback;
        options.url = url.c_str();
        options.path = path.c_str();
        options.user_data = &completion;
        kqwf::http::download::start_download(options);
        std::unique_lock<std::mutex> lock(completion.mutex);
        completion.done.wait(lock, [&] { return completion.released; });
        if (!completion.complete)
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
    std::remove(path.c_str());
}

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

void BM_Curl(benchmark::State& state)
{
    const std::string url = server().url("/file.bin");
    const std::string path = targetPath("curl");
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        if (curl_easy_perform(curl) != CURLE_OK)
            state.SkipWithError("curl failed");
        curl_easy_cleanup(curl);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
    std::remove(path.c_str());
}

BENCHMARK(BM_Downloader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    orvanbench::Initialize(&argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Per-read debug lines would measure the console, not the download.
    kqwf::log::set_root_console(kqwf::log::LV_ERROR);
    kqwf::http::download::run_context_pool();
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    orvanbench::PrintAgainstGoal("download", "downloader / libcurl time ratio",
                                 reporter.ratio("BM_Downloader/real_time", "BM_Curl/real_time"), 1.3);
    kqwf::http::download::stop_context_pool();
    curl_global_cleanup();
    benchmark::Shutdown();
    return 0;
}
