/*
 * Downloads a URL into a local file and reports the outcome to an optional handler. start stores
 * the URL and the normalised path, then calls run directly or hands the task to a detached thread.
 * run parses the URL, exchanges the request for a response, accepts status 200 alone and passes
 * the body to store. Failures after start go through fail, which tells the handler and yields -1.
 */
#include "sdk/core/http_tasks/http_downloader_impl.h"

#include "base/filesystem/file.h"
#include "base/filesystem/operations.h"
#include "sdk/core/http_tasks/http_task_exchange.h"
#include "sdk/core/manager/task_runner.h"

#include <cstring>

using ov::http_tasks::kLocalFileError;
using ov::http_tasks::kStatusError;

// A repeated separator is dropped when the output already ends in "/", so "a\\//b" becomes "a/b".
// A leading pair is first reduced to one and then restored, which keeps "//host/x" intact; a path
// with a colon, such as "//C:/x", becomes "/C:/x".
std::string normalise_download_path(const std::string& path)
{
    std::string out;
    for (char c : path) {
        bool separator = c == '/' || c == '\\';
        if (separator && !out.empty() && out.back() == '/') {
            continue;
        }
        out += separator ? '/' : c;
    }
    bool leadingPair =
        path.size() > 1 && (path[0] == '/' || path[0] == '\\') && (path[1] == '/' || path[1] == '\\');
    if (leadingPair && out.find(':') == std::string::npos) {
        out.insert(out.begin(), '/');
    }
    return out;
}

HTTPDownloaderImpl::HTTPDownloaderImpl(HTTPTaskEventHandler* handler)
    : kqwf::HTTPBaseSyncRequester(0), m_handler(handler)
{}

int HTTPDownloaderImpl::start(const char* url, const char* path, int async)
{
    m_url = url ? url : "";
    m_localPath = normalise_download_path(path ? path : "");
    if (async == 0) {
        return run();
    }
    // The task may already have deleted itself when this call returns, so no member may be touched
    // afterwards.
    ov::run_task_detached(this);
    return 0;
}

void HTTPDownloaderImpl::set_proxy(const char* host, int port, int type, const char* user,
                                   const char* password)
{
    m_options.proxy.set(host, port, type, user, password);
}

// The code reaches the handler alone; a synchronous caller without one learns no more than -1.
int HTTPDownloaderImpl::fail(int code, const char* message)
{
    if (m_handler) {
        m_handler->on_result(static_cast<HTTPDownloader*>(this), code, message);
    }
    return -1;
}

bool HTTPDownloaderImpl::store(const char* body, std::size_t size)
{
    namespace fs = kqwf::filesystem;
    const fs::path partial = fs::partial_path(m_localPath);
    bool written = false;
    {
        // The block ends the life of the file object before the partial file is moved or removed,
        // since an open file can block both on Windows.
        fs::file out;
        if (out.open(partial, fs::GENERIC_WRITE, true)) {
            // A short write counts as a failure, so a truncated body never replaces the target.
            written = out.write(body, size) == size;
            out.flush();
        }
    }
    if (written && fs::replace(partial, m_localPath)) {
        return true;
    }
    fs::remove(partial);
    return false;
}

int HTTPDownloaderImpl::run()
{
    kqwf::SharedPtr<kqwf::http::Url> url = kqwf::http::create_url(m_url.data(), m_url.size(), 0);
    // Host, port and schema are read further down, so an unusable URL has to stop here.
    if (!url->valid()) {
        return fail(-1, "url parse error");
    }
    m_options.server.set(url->host(), url->port());
    kqwf::http::Request request;
    ov::http_tasks::start_request(request, *url, "GET", false);
    kqwf::secure_buffer wire = request.serialize();
    kqwf::SharedPtr<kqwf::http::Parser> response;
    if (!ov::http_tasks::exchange(*this, m_options, url->schema(), wire, response, m_error)) {
        return fail(ov::http_tasks::failure_code(m_error), ov::http_tasks::failure_text(m_error));
    }
    if (ov::http_tasks::status_code(response) != 200) {
        return fail(-1, kStatusError);
    }
    const kqwf::http::ParseResult* result = response->result();
    if (!store(result->body(), result->body_size())) {
        return fail(kLocalFileError, ov_err2str(kLocalFileError));
    }
    if (m_handler) {
        m_handler->on_success(static_cast<HTTPDownloader*>(this));
        // on_result comes last, after on_success, because an asynchronous task ends with it.
        m_handler->on_result(static_cast<HTTPDownloader*>(this), m_error.value(), m_error.errmsg());
    }
    return 0;
}

HTTPDownloader* createHTTPDownloader(HTTPTaskEventHandler* handler)
{
    return new HTTPDownloaderImpl(handler);
}
