/*
 * Uploads one local file as a multipart POST, streaming it from disk so that memory use does not
 * grow with the file. A start call stores its arguments and runs the upload either at once or as a
 * detached task. The run opens the file before it connects, sends the headers together with the
 * multipart head, then the file's bytes and the closing boundary, and finally reads the reply.
 * Each failing step reports through the handler and ends the run, so on_result comes once per run.
 */
#include "sdk/core/http_tasks/http_uploader_impl.h"

#include "base/filesystem/file.h"
#include "base/filesystem/operations.h"
#include "base/filesystem/path.h"
#include "base/log/logger.h"
#include "base/random/random_id.h"
#include "sdk/core/http_tasks/http_task_exchange.h"
#include "sdk/core/manager/task_runner.h"

#include <algorithm>
#include <cstring>

namespace {

const char kEmptyError[] = "file server error,  content(url) is empty";
// The file goes out in pieces of this size.
const uint32_t kChunkSize = 64 * 1024;

std::string last_component(const std::string& path)
{
    // Both separators count, so "C:\a/b.png" gives "b.png".
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

using ov::http_tasks::kLocalFileError;
using ov::http_tasks::kStatusError;

std::string escape_multipart_name(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

std::string upload_image_type(const std::string& file_path)
{
    std::string name = last_component(file_path);
    size_t dot = name.rfind('.');
    // The folders are cut off first, so "/v1.2/scan" gives "jpg" and not "2/scan". The extension
    // is escaped because it goes into a header line, where a raw CR or LF would start a new
    // header.
    return dot == std::string::npos ? "jpg" : escape_multipart_name(name.substr(dot + 1));
}

std::string multipart_head(const std::string& boundary_tail, const std::string& file_path)
{
    // A delimiter line is "--" plus the boundary. With the declared boundary "----" + tail that
    // makes six dashes here, while the Content-Type header shows four.
    return "------" + boundary_tail + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
           escape_multipart_name(last_component(file_path)) + "\"\r\nContent-Type: image/" +
           upload_image_type(file_path) + "\r\n\r\n";
}

// The handler may be null. It is kept as a plain pointer, so it must outlive the run.
HTTPUploaderImpl::HTTPUploaderImpl(HTTPTaskEventHandler* handler)
    : kqwf::HTTPBaseSyncRequester(0), m_handler(handler)
{}

int HTTPUploaderImpl::start(const char* url, const char* file_path, int async)
{
    // The strings are copied because a detached run reads them after start has returned. For such
    // a run the 0 below means only that it was handed over; the outcome arrives through on_result.
    m_url = url ? url : "";
    m_filePath = file_path ? file_path : "";
    if (async == 0) {
        return run();
    }
    ov::run_task_detached(this);
    return 0;
}

void HTTPUploaderImpl::set_proxy(const char* host, int port, int type, const char* user, const char* password)
{
    // Kept in the same options that run passes to connect, so it has to be called before start to
    // take effect.
    m_options.proxy.set(host, port, type, user, password);
}

int HTTPUploaderImpl::fail(int code, const char* message)
{
    if (m_handler) {
        // The cast matters because the handler receives a void*: with several base classes the
        // HTTPUploader part may have another address than the whole object, and the caller knows
        // the task by its HTTPUploader pointer.
        m_handler->on_result(static_cast<HTTPUploader*>(this), code, message);
    }
    return -1;
}

int HTTPUploaderImpl::run()
{
    kqwf::SharedPtr<kqwf::http::Url> url = kqwf::http::create_url(m_url.data(), m_url.size(), 0);
    if (!url->valid()) {
        return fail(-1, "url parse error");
    }
    m_options.server.set(url->host(), url->port());
    std::string id = kqwf::random_hex_id();
    if (m_handler) {
        // Comes before the file is opened, so a missing file still produces an id event, while a
        // bad URL does not.
        m_handler->on_upload_id(this, static_cast<int>(id.size()), id.c_str());
    }
    // Needs an id of at least 16 characters; a shorter one would make the subtraction wrap.
    std::string h = id.substr(id.size() - 16);
    namespace fs = kqwf::filesystem;
    const uint64_t size = fs::file_size(m_filePath, true);
    fs::file in;
    if (!in.open(m_filePath, fs::GENERIC_READ, false)) {
        return fail(kLocalFileError, ov_err2str(kLocalFileError));
    }
    const std::string head = multipart_head(h, m_filePath);
    const std::string tail = "\r\n------" + h + "--\r\n";
    kqwf::http::Request request;
    ov::http_tasks::start_request(request, *url, "POST", true);
    request.set_content_type(("multipart/form-data; boundary=----" + h).c_str());
    // The length is promised before the file is read, so exactly size bytes must follow the head.
    // For an 8-byte photo.png it is 118 + 8 + 28 = 154.
    request.set_header("Content-Length", std::to_string(head.size() + size + tail.size()).c_str());
    kqwf::secure_buffer wire = request.serialize();
    wire.append(head.data(), static_cast<uint32_t>(head.size()));
    if (!ov::http_tasks::open_exchange(*this, m_options, url->schema(), wire, m_error)) {
        return fail(m_error.value(), m_error.errmsg());
    }
    if (!send_body(in, size, head.size(), tail)) {
        return -1;
    }
    return read_result();
}

bool HTTPUploaderImpl::send_body(kqwf::filesystem::file& in, uint64_t size, size_t head_size,
                                 const std::string& tail)
{
    uint64_t sent = 0;
    // The tail is written only after a whole file. A file that ended early leaves written true and
    // sent below size, which separates it from a failed write.
    const bool written = send_file(in, size, sent) && (sent < size || write(tail.data(), tail.size()));
    kqwf::log::get_logger("common")->log(kqwf::log::LV_INFO,
                                         "http upload file , file_size=%llu, load buffer size=%llu",
                                         static_cast<unsigned long long>(head_size + size + tail.size()),
                                         static_cast<unsigned long long>(sent));
    // Checked before the short-file case, since sent is usually below size after a failed write
    // too.
    if (!written) {
        m_error = static_cast<ov_error_code_detail>(last_error());
        fail(ov::http_tasks::failure_code(m_error), ov::http_tasks::failure_text(m_error));
        return false;
    }
    if (sent < size) {
        // The file gave fewer bytes than its size: the request cannot be completed.
        close();
        fail(kLocalFileError, ov_err2str(kLocalFileError));
        return false;
    }
    return true;
}

int HTTPUploaderImpl::read_result()
{
    kqwf::SharedPtr<kqwf::http::Parser> response;
    if (!ov::http_tasks::read_reply(*this, response, m_error)) {
        return fail(ov::http_tasks::failure_code(m_error), ov::http_tasks::failure_text(m_error));
    }
    if (ov::http_tasks::status_code(response) != 200) {
        return fail(-1, kStatusError);
    }
    if (response->result()->body_size() == 0) {
        return fail(-1, kEmptyError);
    }
    // Stored before the callbacks, so a handler can already call result() from on_success.
    m_result = response->result()->body(); // up to its first zero byte
    if (m_handler) {
        m_handler->on_success(static_cast<HTTPUploader*>(this));
        m_handler->on_result(static_cast<HTTPUploader*>(this), 0, "OK");
    }
    return 0;
}

bool HTTPUploaderImpl::send_file(kqwf::filesystem::file& in, uint64_t size, uint64_t& sent)
{
    kqwf::secure_buffer chunk;
    chunk.append(kChunkSize, '\0');
    while (sent < size) {
        // Capping at size - sent keeps a file that grows meanwhile from exceeding the announced
        // length. A file of 3 MiB + 17 bytes goes out as 48 full pieces and one of 17.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunkSize, size - sent));
        size_t got = 0;
        // A read may return less than asked, so the piece is filled up until a read gives nothing.
        // Bytes gathered before that are still sent, and the next round then finds got at 0.
        while (got < want) {
            const size_t n = in.read(chunk.data() + got, want - got);
            if (n == 0) {
                break;
            }
            got += n;
        }
        if (got == 0) {
            return true; // the file ended early
        }
        if (!write(chunk.data(), got)) {
            return false;
        }
        sent += got;
    }
    return true;
}

HTTPUploader* createHTTPUploader(HTTPTaskEventHandler* handler)
{
    return new HTTPUploaderImpl(handler);
}
