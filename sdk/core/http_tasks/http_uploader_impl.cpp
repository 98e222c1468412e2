#include "sdk/core/http_tasks/http_uploader_impl.h"

#include "base/filesystem/file.h"
#include "base/filesystem/operations.h"
#include "base/filesystem/path.h"
#include "base/log/logger.h"
#include "base/random/random_id.h"
#include "sdk/core/http_tasks/http_task_exchange.h"
#include "sdk/core/manager/task_runner.h"

#include <cstring>

namespace {

const char kEmptyError[] = "file server error,  content(url) is empty";

std::string last_component(const std::string& path)
{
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
    return dot == std::string::npos ? "jpg" : escape_multipart_name(name.substr(dot + 1));
}

HTTPUploaderImpl::HTTPUploaderImpl(HTTPTaskEventHandler* handler)
    : kqwf::HTTPBaseSyncRequester(0), m_handler(handler)
{}

int HTTPUploaderImpl::start(const char* url, const char* file_path, int async)
{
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
    m_options.proxy.set(host, port, type, user, password);
}

int HTTPUploaderImpl::fail(int code, const char* message)
{
    if (m_handler) {
        m_handler->on_result(static_cast<HTTPUploader*>(this), code, message);
    }
    return -1;
}

bool HTTPUploaderImpl::build_body(const std::string& h, kqwf::secure_buffer& body)
{
    namespace fs = kqwf::filesystem;
    uint64_t size = fs::file_size(m_filePath, true);
    fs::file in;
    if (!in.open(m_filePath, fs::GENERIC_READ, false) || size >= 0xFFFF0000u) {
        return false;
    }
    std::string head = "------" + h + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                       escape_multipart_name(last_component(m_filePath)) + "\"\r\nContent-Type: image/" +
                       upload_image_type(m_filePath) + "\r\n\r\n";
    std::string tail = "\r\n------" + h + "--\r\n";
    body.reset();
    body.reserve(static_cast<uint32_t>(head.size() + size + tail.size()), false);
    body.append(head.data(), static_cast<uint32_t>(head.size()));
    body.append(static_cast<uint32_t>(size), '\0');
    size_t loaded = in.read(body.data() + head.size(), static_cast<size_t>(size));
    body.resize(static_cast<uint32_t>(head.size() + loaded));
    body.append(tail.data(), static_cast<uint32_t>(tail.size()));
    kqwf::log::get_logger("common")->log(
        kqwf::log::LV_INFO, "http upload file , file_size=%d, load buffer size=%d",
        static_cast<int>(size + head.size() + tail.size()), static_cast<int>(loaded));
    return true;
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
        m_handler->on_upload_id(this, static_cast<int>(id.size()), id.c_str());
    }
    std::string h = id.substr(id.size() - 16);
    kqwf::secure_buffer body;
    if (!build_body(h, body)) {
        return fail(kLocalFileError, ov_err2str(kLocalFileError));
    }
    kqwf::http::Request request;
    ov::http_tasks::start_request(request, *url, "POST", true);
    request.set_content_type(("multipart/form-data; boundary=----" + h).c_str());
    request.set_body(body.data(), body.size());
    kqwf::secure_buffer wire = request.serialize();
    kqwf::SharedPtr<kqwf::http::Parser> response;
    if (!ov::http_tasks::exchange(*this, m_options, url->schema(), wire, response, m_error)) {
        return fail(m_error.value(), m_error.errmsg());
    }
    if (ov::http_tasks::status_code(response) != 200) {
        return fail(-1, kStatusError);
    }
    if (response->result()->body_size() == 0) {
        return fail(-1, kEmptyError);
    }
    m_result = response->result()->body(); // up to its first zero byte
    if (m_handler) {
        m_handler->on_success(static_cast<HTTPUploader*>(this));
        m_handler->on_result(static_cast<HTTPUploader*>(this), 0, "OK");
    }
    return 0;
}

HTTPUploader* createHTTPUploader(HTTPTaskEventHandler* handler)
{
    return new HTTPUploaderImpl(handler);
}
