// Downloads against plain libcurl on the same loopback server, each pair timed
// in turns: the SDK's asynchronous downloader against a libcurl download into
// a file, and the updater's download stage (check, transfer over TLS and its
// MD5) against a libcurl TLS download into a file followed by the file's MD5
// (as curl and md5sum would). Prints each time ratio against its goal.
#include "base/log/logger.h"
#include "bench/InTurns.h"
#include "bench/RatioReporter.h"
#include "http/download/downloader.h"

#include "common/util/CSMd5.h"
#include "setup/upgradeengine/COVUpgrade.h"
#include "testing/TempDir.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/TestCa.h"
#include "testing/upgrade/FakeUpgradeServer.h"
#include "testing/upgrade/ZipBuilder.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The shift runs in 32-bit unsigned before it widens to size_t: 16u << 20 is 16,777,216 bytes and
// 256u << 20 is 268,435,456, while 4096u << 20 would wrap to 0.
const size_t kBodySize = 16u << 20;
const size_t kPackageSize = 256u << 20;

ovtest::FakeHttpServer& server()
{
    // Built once, by the first call, and not deleted, so no destructor runs for it at exit.
    static ovtest::FakeHttpServer* instance = [] {
        auto* s = new ovtest::FakeHttpServer;
        ovtest::HttpReply reply;
        reply.body = ovtest::incompressible(kBodySize);
        s->setDefaultReply(reply);
        return s;
    }();
    return *instance;
}

// An unset or empty TMPDIR falls back to /tmp. The name keeps the two sides of a pair apart and
// the process id keeps parallel runs apart, as in /tmp/orvan-download-bench-sdk-4242.bin.
std::string targetPath(const char* name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/orvan-download-bench-" + name + "-" +
           std::to_string(getpid()) + ".bin";
}

// Lives on the stack of sdkDownload while its address travels through user_data, so it must stay
// alive until the DL_RELEASED callback. DL_COMPLETE just records success; a release without it
// counts as a failed download.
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
            // Notified with the mutex held: the waiter cannot return from its wait, and so destroy
            // the condition variable, while this call still uses it.
            self->done.notify_all();
        }
    }
};

// One SDK download into path; false when it failed.
bool sdkDownload(const std::string& url, const std::string& path)
{
    Completion completion;
    kqwf::http::download::DownloadOptions options{};
    options.callback = &Completion::callback;
    // The options hold bare pointers into the caller's strings, which stay valid because this
    // function blocks until the release.
    options.url = url.c_str();
    options.path = path.c_str();
    options.user_data = &completion;
    kqwf::http::download::start_download(options);
    std::unique_lock<std::mutex> lock(completion.mutex);
    // The predicate covers a release that comes before the wait begins, when the notification
    // finds nobody waiting.
    completion.done.wait(lock, [&] { return completion.released; });
    return completion.complete;
}

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    // fwrite returns items where libcurl expects bytes; the two agree because libcurl passes a
    // size of 1. A short write makes libcurl end the transfer with an error.
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// One libcurl download into path, TLS checked against caFile when given.
bool curlDownload(const std::string& url, const std::string& path, const std::string& caFile = std::string())
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    // An empty caFile leaves libcurl's default CA settings in place.
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    // fclose stands first so that the file is closed even after a failed transfer. Its result
    // counts too, since buffered data may reach the disk only here.
    return std::fclose(file) == 0 && ok;
}

// The file's MD5 in upper-case hex, read in 1 MiB blocks (what md5sum does).
std::string fileMd5(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::string();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    std::vector<unsigned char> buffer(1 << 20);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        EVP_DigestUpdate(ctx, buffer.data(), n);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    std::fclose(file);
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        // High half first: the byte 0xAF gives "A", then "F". The 16 bytes of an MD5 become 32
        // characters, in upper case because the caller compares them as text with the digest from
        // Md5Upper.
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

void BM_DownloaderVsCurl(benchmark::State& state)
{
    // Asking for the URL here also builds the server and its body before the timing begins.
    const std::string url = server().url("/file.bin");
    const std::string sdkPath = targetPath("sdk");
    const std::string curlPath = targetPath("curl");
    orvanbench::TimeInTurns(
        state, "sdk",
        [&] {
            if (!sdkDownload(url, sdkPath))
                state.SkipWithError("download failed");
        },
        "curl",
        [&] {
            if (!curlDownload(url, curlPath))
                state.SkipWithError("curl failed");
        });
    // The factor 2 counts the body once for each side, 32 MiB per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize * 2));
    std::remove(sdkPath.c_str());
    std::remove(curlPath.c_str());
}

// The updater's download stage in a program folder and home of its own,
// against the update server over TLS; each run reports its end.
class UpdaterStage {
public:
    // The certificate paths come from m_ca, so it must be declared before m_server. HOME is set
    // and XDG_DATA_HOME cleared for the whole process, and Run() relies on this when it removes
    // the package below m_home.
    UpdaterStage() : m_server({m_ca.server().certPath, m_ca.server().keyPath})
    {
        ::setenv("HOME", m_home.path().c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::mkdir(m_program.file("config").c_str(), 0755);
        ovtest::writeFile(m_program.file("config/app.cfg"), "{\"cms_url\": \"" + m_server.url("/cms") +
                                                                "\", \"tls_ca_file\": \"" +
                                                                m_ca.caCertPath() + "\"}");
        {
            // The block frees this 256 MiB string before any run is timed; its digest stays in
            // m_md5.
            const std::string package = ovtest::incompressible(kPackageSize);
            m_server.serveFile("/p/patch.zip", package);
            m_md5 = OHelper::Md5Upper(package);
        }
        const std::string url = m_server.url("/p/patch.zip");
        // Compared number by number, 3, 0, 10 is above the local 3.0.9 set below, though as text
        // "3.0.10" would sort before "3.0.9".
        m_server.setOffer(ovtest::FakeUpgradeServer::Offer(3, 0, 10, 0, url + "$$" + url, m_md5, m_md5));
        UpgradeEnv env;
        env.programFolder = m_program.path() + "/";
        m_engine = std::make_unique<COVUpgrade>(env);
        m_engine->LocalAppVer("3.0.9");
        // Other events, such as progress, are passed over. evt_dl_done with value 0 is a success;
        // evt_dl_done with another value, or evt_error, ends the run as failed.
        m_engine->SetCallback([this](int type, int value, const std::string&) {
            if (type != evt_dl_done && type != evt_error)
                return;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
            m_ok = type == evt_dl_done && value == 0;
            m_cond.notify_all();
        });
    }

    // The time of one download stage; false in ok when it failed.
    Clock::duration Run(bool& ok)
    {
        {
            // Cleared before Download(), or the end of the run before would satisfy the wait at
            // once. The lock is given back first because the callback takes the same mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = false;
        }
        const auto start = Clock::now();
        m_engine->Download(0);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [this] { return m_ended; });
        const auto took = Clock::now() - start;
        ok = m_ok;
        // Cancel() joins the worker, which may be waiting for this mutex in the callback; joining
        // with it held could deadlock.
        lock.unlock();
        m_engine->Cancel(); // joins the worker, untimed
        // The next run then starts without this package on disk.
        std::remove((m_home.path() + "/.local/share/orvan/temp/patch.zip").c_str());
        return took;
    }

    std::string Url() const { return m_server.url("/p/patch.zip"); }
    const std::string& CaFile() const { return m_ca.caCertPath(); }
    const std::string& Md5() const { return m_md5; }

private:
    ovtest::TempDir m_home;
    ovtest::TempDir m_program;
    ovtest::TestCa m_ca;
    ovtest::FakeUpgradeServer m_server;
    std::string m_md5;
    std::unique_ptr<COVUpgrade> m_engine;
    // Members are destroyed in reverse order, so the mutex and condition variable go before
    // m_engine. The Cancel() that ends each Run() leaves no worker to call back into them.
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_ended = false;
    bool m_ok = false;
};

void BM_UpdaterVsCurlMd5(benchmark::State& state)
{
    UpdaterStage stage;
    const std::string path = targetPath("curl-md5");
    orvanbench::TimeOwnInTurns(
        state, "updater",
        [&] {
            bool ok = false;
            const auto took = stage.Run(ok);
            if (!ok)
                state.SkipWithError("updater download failed");
            return took;
        },
        "curl_md5",
        [&] {
            const auto start = Clock::now();
            // A failed download skips the digest. Both steps lie inside the timed span, as the
            // updater's stage includes its own MD5; removing the file does not.
            const bool ok = curlDownload(stage.Url(), path, stage.CaFile()) && fileMd5(path) == stage.Md5();
            const auto took = Clock::now() - start;
            if (!ok)
                state.SkipWithError("curl or its digest failed");
            std::remove(path.c_str());
            return took;
        });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageSize * 2));
}

BENCHMARK(BM_DownloaderVsCurl)->Unit(benchmark::kMillisecond)->UseRealTime();
// These settings become part of the reported name, "/iterations:6/real_time" here, which main()
// uses to look up the ratio. Change both together, or the lookup no longer matches.
BENCHMARK(BM_UpdaterVsCurlMd5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

} // namespace

int main(int argc, char** argv)
{
    orvanbench::Initialize(&argc, argv);
    // Done before the download pool starts, since libcurl's global set-up should precede other
    // threads that use it; the end of main() undoes the two in reverse order.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Per-read debug lines would measure the console, not the download.
    kqwf::log::set_root_console(kqwf::log::LV_ERROR);
    kqwf::http::download::run_context_pool();
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    orvanbench::PrintAgainstGoal("download", "downloader / libcurl time ratio",
                                 reporter.counterOf("BM_DownloaderVsCurl/real_time", "ratio"), 1.3);
    orvanbench::PrintAgainstGoal("update download of 256 MiB over TLS with its MD5",
                                 "updater / (libcurl + MD5 of the file) time ratio",
                                 reporter.counterOf("BM_UpdaterVsCurlMd5/iterations:6/real_time", "ratio"),
                                 1.1);
    kqwf::http::download::stop_context_pool();
    curl_global_cleanup();
    benchmark::Shutdown();
    return 0;
}
