/*
 * Streams one HTTP resource into a local file, following redirects and resuming after existing
 * bytes. start() opens a connection, on_connect() sends the request, and on_data() feeds the reply
 * to a parser until the head is whole. From then on the body is either written read by read
 * (kBody) or collected in the parser and written once (kChunked). A redirect or restart calls
 * start() again from inside the old connection's read, so m_current separates the running
 * attempt's callbacks from older ones. m_finished limits a download to one reported failure, and
 * m_self holds the object while connections are counted as live.
 */
#include "http/download/downloader_impl.h"

#include "base/buffer/basic_buffer.h"
#include "base/buffer/stand_allocator.h"
#include "base/filesystem/operations.h"
#include "base/filesystem/path.h"
#include "base/log/logger.h"
#include "base/number/number_convert.h"
#include "base/random/random_id.h"
#include "http/request/request_builder.h"
#include "http/url/url.h"
#include "networking/async_tcp_connector/async_tcp_connector.h"
#include "networking/async_tls_connector/async_tls_connector.h"
#include "networking/context_pool/shared_pools.h"
#include "networking/tls_settings/tls_settings.h"

#include <cstdio>
#include <cstring>

namespace kqwf {
namespace http {
namespace download {

namespace {

constexpr int kTlsMethod = 5;
constexpr int kIdleTimeout = 60;

void copy_text(char* target, std::size_t room, const char* text)
{
    // Cuts the text to room - 1 characters and always terminates it: with room 33, a 40-character
    // id keeps its first 32.
    std::snprintf(target, room, "%s", text ? text : "");
}

ParseResponseResult* response_of(const SharedPtr<Parser>& parser)
{
    return static_cast<ParseResponseResult*>(parser->result());
}

// The first byte position of "bytes <first>-<last>/<total>"; -1 when absent.
int64_t range_start(const char* content_range)
{
    static const char kUnit[] = "bytes ";
    if (std::strncmp(content_range, kUnit, sizeof kUnit - 1) != 0) {
        return -1;
    }
    const char* digits = content_range + sizeof kUnit - 1;
    return *digits >= '0' && *digits <= '9' ? string_to_int64(digits) : -1;
}

// A relative location against the current URL; the port stays, and a path
// without a leading slash is taken from the current path's folder.
std::string resolve_relative(const std::string& current, const std::string& location)
{
    SharedPtr<Url> old = create_url(current.c_str(), current.size(), 0);
    std::string result = std::string(old->schema()) + "://" + old->host();
    if (old->has_port()) {
        result += ":" + std::to_string(old->port());
    }
    if (location.empty() || location[0] != '/') {
        const std::string path = old->path();
        result += path.substr(0, path.rfind('/') + 1);
    }
    return result + location;
}

} // namespace

DownloaderImpl::DownloaderImpl(const DownloadOptions& options)
    : m_url(options.url ? options.url : ""), m_referer(options.referer ? options.referer : ""),
      m_formData(options.form_data ? options.form_data : ""), m_maxRedirects(options.max_redirects),
      m_callback(options.callback), m_resume(options.resume), m_httpsOnly(options.https_only),
      m_maxSize(options.max_size > 0 ? options.max_size : 0)
{
    // The temporary string from random_hex_id() lives until the end of this full expression, so
    // its c_str() is still valid while it is copied.
    copy_text(m_id, sizeof m_id, options.id && *options.id ? options.id : random_hex_id().c_str());
    copy_text(m_path, sizeof m_path, options.path);
    m_firstUrl = m_url;
    m_status.id = m_id;
    m_status.status = DL_CONNECTING;
    m_status.path = m_path;
    m_status.user_data = options.user_data;

    // The offset decides where the download begins. With resume, a 40-byte file gives offset 40;
    // without it the file is removed and the offset goes back to 0.
    const filesystem::path target(m_path);
    if (filesystem::is_regular_file(target)) {
        m_status.offset = static_cast<int64_t>(filesystem::file_size(target, true));
    }
    if (!m_resume && m_status.offset != 0) {
        filesystem::remove(target);
        m_status.offset = 0;
    }
    // A constructor cannot report the failure through a code, so a file that does not open is left
    // closed and start() turns that into DL_FILE_FAILURE.
    open_file();
}

DownloaderImpl::~DownloaderImpl()
{
    // The release notice goes out before close_file(), so after a failure the file can still be
    // open and locked while the callback runs. A completed download has closed it earlier.
    notify(DL_RELEASED);
    std::fputs("~DownloaderImpl() . \r\n\r\n", stdout);
    std::fflush(stdout);
    close_file();
    m_parser = SharedPtr<Parser>();
}

void DownloaderImpl::hold_self()
{
    // Makes the object own itself, which cannot be done in the constructor because
    // shared_from_this() has no owner there yet. The cycle is broken in on_destroy(), or by the
    // early exits of start().
    m_self = shared_from_this();
}

void DownloaderImpl::open_file()
{
    if (!m_file.open(filesystem::path(m_path), filesystem::GENERIC_WRITE, true)) {
        return;
    }
    m_file.lock(filesystem::LOCK_EXCLUSIVE);
    if (m_resume) {
        m_file.seek_end();
    }
}

void DownloaderImpl::close_file()
{
    if (m_file.is_open()) {
        m_file.lock(filesystem::LOCK_RELEASE);
        m_file.close();
    }
}

// Empties the target so that the body can start at byte 0.
bool DownloaderImpl::reset_file()
{
    close_file();
    filesystem::remove(filesystem::path(m_path));
    m_status.offset = 0;
    m_status.received = 0;
    // Clearing this reaches beyond the file: open_file() no longer seeks to the end, and the next
    // on_connect() sends no Range header.
    m_resume = false;
    open_file();
    return m_file.is_open();
}

void DownloaderImpl::start()
{
    // Counted before the old connection of a redirect is destroyed, so that its on_destroy() takes
    // the count from 2 to 1. Reaching 0 there would release m_self in the middle of the download.
    ++m_liveConnections;
    // The early exits below reset m_self, which may be the last other reference; this one keeps
    // the object valid until the function returns.
    std::shared_ptr<DownloaderImpl> keep = shared_from_this();
    if (!m_file.is_open()) {
        fail(DL_FILE_FAILURE);
        m_self.reset();
        return;
    }
    SharedPtr<Url> url = create_url(m_url.c_str(), m_url.size(), 0);
    const bool http = std::strcmp(url->schema(), "http") == 0;
    if (!url->valid() || !url->has_schema() || !url->has_host() ||
        (!http && std::strcmp(url->schema(), "https") != 0) || (http && m_httpsOnly)) {
        log::root_logger()->log(log::LV_ERROR, "download of [%s] refused: not an allowed address",
                                m_url.c_str());
        fail(DL_BAD_URL);
        m_self.reset();
        return;
    }
    // Sent once per attempt, so a followed redirect gives a second DL_CONNECTING. It comes after
    // the checks, so a refused address is reported without it.
    notify(DL_CONNECTING);
    asio::io_context& io = download_pool().get_one_context();
    SharedPtr<IBaseConnection> connection;
    if (http) {
        connection = create_async_tcp_connector(io, keep, 0, url->host(), url->port(), false, false,
                                                kIdleTimeout, StandAllocator::instance());
    } else {
        connection = create_async_tls_connector(io, keep, 0, kTlsMethod, url->host(), url->port(),
                                                tls_verify_settings().verify_peer, false, false, kIdleTimeout,
                                                StandAllocator::instance());
    }
    // Set before start(), so that callbacks already find the new attempt here. The pointer is just
    // compared, never dereferenced, and replacing it makes an older connection's errors and
    // closing count for nothing.
    m_current = connection.get();
    connection->start();
}

void DownloaderImpl::on_connect(IBaseConnection* connection)
{
    if (m_state != kNew && m_state != kRedirecting) {
        log::root_logger()->log(log::LV_ERROR, "%s", "http download have bad state, code error");
        return;
    }
    SharedPtr<Url> url = create_url(m_url.c_str(), m_url.size(), 0);
    // Each attempt gets a new parser and a cleared head search, so nothing of a redirect's
    // response mixes with the next one.
    m_parser = m_maxSize > 0 ? create_parser(1, static_cast<std::size_t>(m_maxSize)) : create_parser(1);
    m_headTail.clear();
    m_headDone = false;
    SharedPtr<RequestBuilder> builder = create_request_builder();
    // Without a given referer the current URL is used, so after a redirect the header names the
    // new address.
    const char* referer = m_referer.empty() ? m_url.c_str() : m_referer.c_str();
    builder->set_target(url->target());
    builder->set_referer(referer);
    builder->set_accept("*/*");
    // A form request carries no Range, even when resuming. A plain 200 reply then makes
    // handle_ok() empty the file first. The form data is kept, so the attempt after a redirect
    // posts it again.
    if (!m_formData.empty()) {
        builder->set_method("POST");
        builder->set_host(url->host());
        builder->set_cache_control("no-cache");
        builder->set_content_type("application/x-www-form-urlencoded");
        builder->set_user_agent("VU Reruzevorir");
        builder->set_connection(true);
        builder->set_body(m_formData.data(), m_formData.size());
    } else {
        builder->set_method("GET");
        builder->set_host(url->host(), url->port());
        // Asks for everything from the end of the local file: 40 bytes on disk give "bytes=40-",
        // and a resume without a file gives "bytes=0-".
        if (m_resume) {
            char range[64];
            std::snprintf(range, sizeof range, "bytes=%lld-", static_cast<long long>(m_status.offset));
            builder->set_range(range);
        }
        builder->set_connection(false);
    }
    secure_buffer request(0);
    builder->build(request);
    // Set before the write, so that the reply finds on_data() in the state that reads a head.
    m_state = kSent;
    connection->write(request.data(), request.size());
}

int DownloaderImpl::on_data(int error, unsigned bytes, IBaseConnection* connection,
                            SharedPtr<ISharedBuffer> data)
{
    if (error != 0) {
        // After a redirect the old connection no longer equals m_current, and after finish() the
        // state is kDone, so neither reports its end as a failure.
        if (connection == m_current && m_state != kDone) {
            fail(connection->is_connected() ? DL_CONNECTION_LOST : DL_CONNECT_FAILED);
        }
        log::root_logger()->log(log::LV_WARN, "on read == ec.code() = %d", error);
        connection->close();
        return -1;
    }
    const char* bytesIn = data->data();
    const std::size_t size = data->size();
    int result = 0;
    switch (m_state) {
    case kSent:
        result = handle_head(connection, bytesIn, size);
        break;
    case kBody:
        if (write_body(bytesIn, size) && m_status.completed) {
            finish(connection);
        }
        // -1 stands for a failed write: fail() sets m_finished but leaves the state at kBody.
        // finish() moves it to kDone, and an unfinished body leaves m_finished false, so both give
        // 0.
        result = m_finished && m_state != kDone ? -1 : 0;
        break;
    case kChunked:
        result = handle_chunked(connection, bytesIn, size);
        break;
    default:
        break;
    }
    if (result != -1) {
        data->erase(static_cast<uint32_t>(size));
    }
    return result;
}

void DownloaderImpl::on_close(IBaseConnection* connection)
{
    // A handshake that fails closes without a read; that is a failure too.
    if (connection == m_current && m_state != kDone) {
        // on_connect() moves the state to kSent, so kNew or kRedirecting here means that this
        // attempt never got connected. If a failure was reported before, fail() ignores this one.
        fail(m_state == kNew || m_state == kRedirecting ? DL_CONNECT_FAILED : DL_CONNECTION_LOST);
    }
}

void DownloaderImpl::on_destroy(IBaseConnection* connection)
{
    if (connection == m_current) {
        m_current = nullptr;
    }
    if (--m_liveConnections == 0) {
        // This may destroy the object, so nothing may touch a member after it.
        m_self.reset();
    }
}

bool DownloaderImpl::head_complete(const char* data, std::size_t size)
{
    if (!m_headDone) {
        // Joins the last three bytes of earlier reads to this one, to find an end of head split
        // between reads: "\r\n\r" followed by "\n" is still seen. Every read has to pass through
        // here once and in order until the end is found.
        std::string probe = m_headTail;
        probe.append(data, size);
        m_headDone = probe.find("\r\n\r\n") != std::string::npos;
        m_headTail = probe.size() > 3 ? probe.substr(probe.size() - 3) : probe;
    }
    return m_headDone;
}

int DownloaderImpl::handle_head(IBaseConnection* connection, const char* data, std::size_t size)
{
    if (m_parser->parse(data, size) != 0 || m_parser->error() != 0) {
        fail(DL_HTTP_FAILURE);
        return -1;
    }
    if (!m_parser->complete()) {
        log::root_logger()->log(log::LV_INFO, "%s", "download not completed... continue to recv more data");
    }
    const int status = response_of(m_parser)->status_code();
    // Decide only on a whole head: a split one may still bring its headers.
    if (!head_complete(data, size) || status == 0) {
        // Stays in kSent, so the next read comes back here. on_data() treats 1 like 0 and erases
        // the bytes, which the parser has already taken in.
        return 1;
    }
    // Just 301 and 302 are followed; other redirect codes, such as 307, end as DL_HTTP_FAILURE.
    switch (status) {
    case 301:
    case 302:
        return redirect();
    case 200:
        return handle_ok(connection);
    case 206:
        return handle_partial(connection);
    default:
        fail(DL_HTTP_FAILURE);
        log::root_logger()->log(log::LV_ERROR, "http download have error code = %d", status);
        return -1;
    }
}

// Bodies in a content coding the downloader cannot undo as they stream.
bool DownloaderImpl::needs_collecting(bool& refused) const
{
    const char* coding = response_of(m_parser)->header("Content-Encoding");
    // An absent coding or "identity" is streamed, anything containing "gzip" is collected, and
    // another one, such as "br", is refused.
    refused = *coding && std::strstr(coding, "gzip") == nullptr && std::strcmp(coding, "identity") != 0;
    return std::strstr(coding, "gzip") != nullptr;
}

int DownloaderImpl::handle_ok(IBaseConnection* connection)
{
    ParseResponseResult* response = response_of(m_parser);
    bool refused = false;
    const bool collect = needs_collecting(refused);
    if (refused) {
        fail(DL_HTTP_FAILURE);
        return -1;
    }
    // A server that ignored the range sends the whole resource: start over.
    if (m_status.offset != 0 && !reset_file()) {
        fail(DL_FILE_FAILURE);
        return -1;
    }
    if (response->has_header("Content-Length")) {
        m_status.total = string_to_int64(response->header("Content-Length"));
        if (!within_cap(m_status.total)) {
            return -1;
        }
        // The length counts packed bytes while the file gets decoded ones, so the body is gathered
        // in the parser, in the same state as a chunked one.
        if (collect) {
            m_state = kChunked;
            return m_parser->complete() ? complete_collected(connection) : 0;
        }
        // write_body() takes a total of 0 as unknown and would never complete, so an empty body is
        // finished explicitly.
        if (m_status.total == 0) {
            return complete_collected(connection);
        }
        return write_and_continue(connection);
    }
    if (!response->has_header("Transfer-Encoding")) {
        return 0;
    }
    // The whole value is compared, so "gzip, chunked" is refused as well.
    if (std::strcmp(response->header("Transfer-Encoding"), "chunked") != 0) {
        fail(DL_UNSUPPORTED_BODY);
        return -1;
    }
    m_state = kChunked;
    // A short reply can be complete with the read that brought its head, and then no further read
    // would come to finish it.
    return m_parser->complete() ? complete_collected(connection) : 0;
}

int DownloaderImpl::handle_partial(IBaseConnection* connection)
{
    ParseResponseResult* response = response_of(m_parser);
    bool refused = false;
    // Here gzip is refused too: a slice of a packed stream cannot be decoded alone, nor appended
    // to the plain bytes in the file.
    if (needs_collecting(refused) || refused) {
        fail(DL_HTTP_FAILURE);
        return -1;
    }
    const char* range = response->header("Content-Range");
    if (const char* slash = std::strchr(range, '/')) {
        m_status.total = string_to_int64(slash + 1);
    }
    if (!within_cap(m_status.total)) {
        return -1;
    }
    // With 40 local bytes, a first position of 40 is appended, 0 empties the file and writes this
    // body, and 10 or an unreadable range asks again from the start. start_over() clears m_resume
    // and the offset, so a second mismatch fails instead of looping.
    const int64_t first = range_start(range);
    if (first != m_status.offset) {
        // The range does not continue the local file.
        if (first == 0) {
            if (!reset_file()) {
                fail(DL_FILE_FAILURE);
                return -1;
            }
        } else if (m_resume && m_status.offset != 0) {
            return start_over();
        } else {
            fail(DL_HTTP_FAILURE);
            return -1;
        }
    }
    return write_and_continue(connection);
}

int DownloaderImpl::write_and_continue(IBaseConnection* connection)
{
    ParseResponseResult* response = response_of(m_parser);
    // Writes the body bytes that came along with the head. There may be none, which still gives a
    // DL_PROGRESS with nothing received. Later reads go to the file directly, without the parser.
    if (!write_body(response->body(), response->body_size())) {
        return -1;
    }
    if (m_status.completed) {
        finish(connection);
    } else {
        m_state = kBody;
    }
    return 0;
}

int DownloaderImpl::handle_chunked(IBaseConnection* connection, const char* data, std::size_t size)
{
    if (m_parser->parse(data, size) != 0 || m_parser->error() != 0) {
        fail(DL_HTTP_FAILURE);
        return -1;
    }
    return m_parser->complete() ? complete_collected(connection) : 0;
}

int DownloaderImpl::complete_collected(IBaseConnection* connection)
{
    ParseResponseResult* response = response_of(m_parser);
    // With the total unknown, write_body() reports DL_PROGRESS and leaves completion to the lines
    // below. Otherwise a packed Content-Length would be compared with the decoded size.
    m_status.total = 0;
    if (!write_body(response->body(), response->body_size())) {
        return -1;
    }
    m_status.completed = 1;
    m_status.total = m_status.offset + m_status.received;
    // Closed before DL_COMPLETE, so the callback can already use the file.
    close_file();
    m_finished = true;
    notify(DL_COMPLETE);
    finish(connection);
    return 0;
}

int DownloaderImpl::redirect()
{
    ParseResponseResult* response = response_of(m_parser);
    if (!response->has_header("Location")) {
        fail(DL_HTTP_FAILURE);
        return -1;
    }
    // With a limit of 1 the first redirect is followed and the second fails; a limit of 0 refuses
    // them all.
    if (m_redirects >= m_maxRedirects) {
        fail(DL_TOO_MANY_REDIRECTS);
        return -1;
    }
    ++m_redirects;
    const std::string location = response->header("Location");
    log::root_logger()->log(log::LV_INFO, "header location %s", location.c_str());
    SharedPtr<Url> target = create_url(location.c_str(), location.size(), 0);
    // Read before m_url is overwritten below; the check after it needs the scheme of the page that
    // redirected.
    const bool wasHttps = std::strcmp(create_url(m_url.c_str(), m_url.size(), 0)->schema(), "https") == 0;
    if (target->valid() && target->has_host()) {
        m_url = location;
    } else {
        m_url = resolve_relative(m_url, location);
    }
    if (wasHttps && std::strcmp(create_url(m_url.c_str(), m_url.size(), 0)->schema(), "https") != 0) {
        log::root_logger()->log(log::LV_ERROR, "redirect from https to [%s] refused", m_url.c_str());
        fail(DL_BAD_URL);
        return -1;
    }
    log::root_logger()->log(log::LV_INFO, "resource redirect to %s", m_url.c_str());
    m_state = kRedirecting;
    // Opens the next connection while the old one is still in its read callback; the -1 then ends
    // the old one.
    start();
    return -1;
}

// Does not count as a redirect, so it works even with a redirect limit of 0.
int DownloaderImpl::start_over()
{
    if (!reset_file()) {
        fail(DL_FILE_FAILURE);
        return -1;
    }
    m_state = kRedirecting;
    start();
    return -1;
}

bool DownloaderImpl::within_cap(int64_t size)
{
    // A size equal to the cap is allowed, and 0 means no cap. On false the failure is already
    // reported, so callers just return.
    if (m_maxSize == 0 || size <= m_maxSize) {
        return true;
    }
    log::root_logger()->log(log::LV_ERROR, "download of [%s] refused: %lld bytes, more than %lld",
                            m_url.c_str(), static_cast<long long>(size), static_cast<long long>(m_maxSize));
    fail(DL_TOO_LARGE);
    return false;
}

bool DownloaderImpl::write_body(const char* data, std::size_t size)
{
    // Checked before writing, so the file never grows past the cap. Bytes from before a resume
    // count: with a cap of 1000 and 400 on disk, 600 more fit.
    if (!within_cap(m_status.offset + m_status.received + static_cast<int64_t>(size))) {
        return false;
    }
    m_status.received += static_cast<int64_t>(size);
    if (size != 0 && m_file.write(data, size) != size) {
        fail(DL_FILE_FAILURE);
        return false;
    }
    // The total covers the whole resource, so the old bytes are added: 40 + 60 reaches 100. The
    // file is closed before the callback hears of completion.
    if (m_status.total != 0 && m_status.offset + m_status.received >= m_status.total) {
        m_status.completed = 1;
        close_file();
        m_finished = true;
    }
    notify(m_status.completed ? DL_COMPLETE : DL_PROGRESS);
    return true;
}

void DownloaderImpl::finish(IBaseConnection* connection)
{
    // The state changes before stop(), so a close that follows from it is not taken for a lost
    // connection.
    m_state = kDone;
    m_finished = true;
    connection->stop();
}

void DownloaderImpl::fail(int32_t code)
{
    if (m_finished) {
        return;
    }
    // Set before the callback runs. DL_RELEASED goes through notify() directly and so still
    // arrives after a failure.
    m_finished = true;
    notify(code);
}

void DownloaderImpl::notify(int32_t code)
{
    m_status.status = code;
    if (m_callback) {
        m_callback(&m_status);
    }
}

} // namespace download
} // namespace http
} // namespace kqwf
