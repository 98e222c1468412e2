#pragma once

#include "core/base/CoreExport.h"
#include "core/base/CurlHttpSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CurlAbort;

// One HTTP request at a time over a libcurl easy handle made anew for each
// request. TLS peers are verified unless the process-wide setting says
// otherwise; the process-wide SOCKS5 proxy is used when enabled. libcurl is
// loaded at the first request (common/util/CurlLibrary); when it cannot be,
// every request fails with CURLE_FAILED_INIT and the log says why.
class ORVANCORE_API CurlHttpClient {
public:
    // Whole-transfer time-outs in ms; uploads and downloads switch to the longer one.
    static constexpr int kDefaultTimeoutMs = 9000;
    static constexpr int kTransferTimeoutMs = 60000;
    static constexpr int kConnectTimeoutMs = 30000;
    // Last codes of local failures (libcurl's own codes otherwise).
    static constexpr int kFileError = -1;
    static constexpr int kFormError = -2;
    // libcurl's codes of a body over maxBytes and of an abort.
    static constexpr int kTooLarge = 63;
    static constexpr int kAborted = 42;

    // libcurl's process-wide initialisation with all features (loading it),
    // true on success, and its clean-up; in pairs. Requests need neither:
    // libcurl is initialised when it is loaded.
    static bool GlobalInit();
    static void GlobalCleanup();

    static void EnableProxy(bool enable);
    static void SetProxy(const std::string& host, int port, const std::string& user,
                         const std::string& password);
    static CurlProxySettings GetProxy();
    // TLS verification is on by default; off only for private deployments.
    static void SetVerifyTls(bool verify);
    // Trusted in addition to the system CAs; empty for none.
    static void SetCaFile(const std::string& path);

    CurlHttpClient();
    ~CurlHttpClient();
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void Cleanup();
    // A new handle with the common options; on failure lastCode says why.
    bool Prepare();
    // POSTs body (kept alive by the caller); received text is appended to reply,
    // at most maxBytes of it (a longer reply fails with kTooLarge).
    bool Post(const std::string& body, std::string* reply);
    // Multipart upload of one file as the field "file".
    bool UploadFile(std::string* reply, const std::string& localPath);
    // GET into the local file, replaced only once the whole body arrived; on any
    // failure, an HTTP error status included, an old file stays as it was and
    // no partial file is left behind.
    bool DownloadFile(const std::string& localPath);
    // Header-only request: the announced length, -1 when unknown or on failure.
    int64_t GetContentLength();
    // GET with the body handed to sink block by block; a sink that returns
    // false stops the transfer, and so does keepGoing (when set), asked between
    // blocks and about once a second while none arrive. An HTTP error status,
    // a redirect not followed, or a body longer than maxBytes fails the transfer.
    bool Fetch(const std::function<bool(const char* data, size_t size)>& sink,
               const std::function<bool()>& keepGoing);

    // True when both URLs have the same scheme, host and port (the scheme's
    // own port when none is given); false when either cannot be parsed.
    static bool SameOrigin(const std::string& a, const std::string& b);

    std::string url;
    int timeoutMs = kDefaultTimeoutMs;
    int connectTimeoutMs = kConnectTimeoutMs;
    // Fetch fails when it moves fewer than lowSpeedBytes a second for
    // lowSpeedSeconds (0: no limit).
    long lowSpeedBytes = 0;
    long lowSpeedSeconds = 0;
    // Schemes the URL and redirects may use ("https" for TLS only).
    std::string protocols = "http,https";
    // A body (download, fetch or reply) that grows past this fails (0: no cap).
    long long maxBytes = 0;
    // When set, its Abort ends the transfer at once (kAborted).
    CurlAbort* abort = nullptr;
    // When false, an answer that sends the client elsewhere is a failure.
    bool followRedirects = true;
    int lastCode = 0;
    // HTTP status of the last transfer; 0 when none was received.
    long httpStatus = 0;

private:
    struct HandleDeleter {
        void operator()(void* handle) const;
    };

    void* Curl() const; // the easy handle (libcurl's CURL is void)
    // Runs the prepared handle: its libcurl result.
    int Run();
    // Run on a multi handle that abort can wake.
    int RunAbortable();
    bool Perform();
    // Perform for a body: also fails on a status other than 2xx.
    bool PerformForBody();

    std::unique_ptr<void, HandleDeleter> m_handle;
};
