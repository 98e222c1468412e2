#pragma once

#include <cstdint>

namespace kqwf {
namespace http {
namespace download {

// Notification codes of a download.
enum DownloadCode : int32_t {
    DL_RELEASED = 0,
    DL_COMPLETE = 1,
    DL_PROGRESS = 2,
    DL_CONNECTING = 3,
    DL_CONNECT_FAILED = -1,
    DL_CONNECTION_LOST = -2,
    DL_BAD_URL = -3,
    DL_HTTP_FAILURE = -4,
    DL_FILE_FAILURE = -5,
    DL_TOO_MANY_REDIRECTS = -6,
    DL_UNSUPPORTED_BODY = -7,
    DL_TOO_LARGE = -8,
};

// Passed to the callback; valid only during the call.
struct DownloadStatus {
    char* id; // at most 32 characters
    int32_t status;
    char* path;
    int64_t total;    // size of the whole resource, 0 until known
    int64_t offset;   // bytes in the file before a resumed download
    int64_t received; // body bytes written by this download
    int32_t completed;
    void* user_data;
};

using DownloadCallback = void (*)(DownloadStatus* status);

struct DownloadOptions {
    const char* id; // null or empty: a new random id
    DownloadCallback callback;
    const char* url;
    const char* referer;   // null or empty: the URL itself
    const char* form_data; // not empty: POSTed as a form, else a GET
    const char* path;      // UTF-8, at most 2047 bytes
    bool resume;
    uint16_t max_redirects;
    void* user_data;
    bool https_only;  // plain http refused, also as a redirect target
    int64_t max_size; // bytes of the whole resource; 0: no cap
};

// A redirect from https to plain http is always refused (DL_BAD_URL).
// Starts a download on the download pool; every notification comes from the
// pool's thread, the last one (DL_RELEASED) when the downloader goes.
void start_download(const DownloadOptions& options);
// Adds a thread to the download pool.
void run_context_pool();
// Stops the download pool and joins its threads.
void stop_context_pool();

} // namespace download
} // namespace http
} // namespace kqwf
