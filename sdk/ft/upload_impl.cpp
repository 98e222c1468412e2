/*
 * Uploads one local file and records it once the server holds all of it. run() wraps transfer(),
 * which checks and hashes the file, opens it and the connection, asks the server what it already
 * has, and hands the rest to send_chunks(). m_transferred ties these steps together: it is the
 * read offset, the progress and the figure checked against the server's count. Both ways to
 * complete go through record_completion() before the completed state is set, so m_localPath may
 * already name another file by then.
 */
#include "sdk/ft/upload_impl.h"
#include "sdk/ft/ft_shared.h"

#include "base/clock/clock.h"
#include "base/filesystem/operations.h"
#include "base/filesystem/path.h"
#include "base/log/logger.h"
#include "base/md5/file_md5.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/core/json/json_read.h"
#include "sdk/ft/module_impl.h"

#include <mutex>
#include <vector>

namespace ov {
namespace ft {

bool UploadQueryResult::parse(const Json::Value& reply)
{
    // The plain fields are filled before "resource" is checked, so status can still be logged by
    // transfer() when this returns false.
    status = json_int(reply, "status", 0);
    message = json_text(reply, "msg", "");
    uploaded = json_uint64(reply, "uploaded", 0);
    hash_value = json_text(reply, "hashvalue", "");
    expire_date = json_text(reply, "expireDate", "");
    const Json::Value* resource = json_member(reply, "resource");
    // Each test guards the next: the member must exist, be an array and have an entry before entry
    // 0 is looked at.
    if (!resource || !resource->isArray() || resource->empty() || !(*resource)[0].isObject()) {
        return false;
    }
    resource_host = json_text((*resource)[0], "host", "");
    resource_port = json_uint((*resource)[0], "port", 0);
    return true;
}

UploadImpl::UploadImpl(FileTransferEventHandler* handler, ModuleImpl* module)
    : FileTransferImpl(kUpload, handler, module)
{}

// The file and transaction checks come before hashing, so a request that cannot go ahead does not
// pay for reading the whole file.
int UploadImpl::prepare()
{
    const kqwf::filesystem::path source(m_localPath);
    if (!kqwf::filesystem::exists(source)) {
        return fail(OV_ERR_FT_FILE_NOT_FOUND);
    }
    if (m_transid.empty()) {
        return fail(OV_ERR_FT_TRANSID_EMPTY);
    }
    m_fileSize = kqwf::filesystem::file_size(source, true);
    if (m_hashValue.empty()) {
        // 32 hexadecimal digits of an MD5 digest plus the terminating 0.
        char digest[33] = {};
        kqwf::file_md5(m_localPath.c_str(), digest, sizeof digest);
        m_hashValue = digest;
        // record_completion() relies on this flag to tell a digest computed here from one the
        // caller supplied.
        m_digestComputed = true;
    }
    return 0;
}

int UploadImpl::run()
{
    // Success and failure both pass through finish(), so transfer() can return from any step.
    const int result = transfer();
    ft_log()->log(kqwf::log::LV_INFO, "upload done, try do last notify if need");
    return finish(result);
}

int UploadImpl::transfer()
{
    set_state(kStateNone);
    set_state(kStateInitializing);
    // prepare() has already called fail() with the specific error; a second call here would report
    // it twice.
    if (prepare() != 0) {
        return -1;
    }
    set_state(kStateInitialized);
    if (!m_file.open(kqwf::filesystem::path(m_localPath), kqwf::filesystem::GENERIC_READ, false)) {
        ft_log()->log(kqwf::log::LV_ERROR, "open file (%s) failed", m_localPath.c_str());
        return fail(OV_ERR_FT_LOCAL_OPEN);
    }
    if (!open_exchange()) {
        return -1;
    }
    Json::Value request(Json::objectValue);
    request["filename"] = m_fileName;
    request["filesize"] = static_cast<Json::UInt64>(m_fileSize);
    request["hashvalue"] = m_hashValue;
    request["limitType"] = m_limitType;
    request["token"] = m_token;
    request["transid"] = m_transid;
    request["uid"] = m_uid;
    request["uid_list"] = Json::Value(Json::arrayValue);
    Json::Value reply;
    if (!query("/uploadQuery.do", request, reply)) {
        return fail(exchange_error());
    }
    if (!m_query.parse(reply)) {
        ft_log()->log(kqwf::log::LV_ERROR, "query result failed. status=%d, maybe limitType not right??",
                      m_query.status);
        return fail(OV_ERR_FT_PROTOCOL);
    }
    m_resourceHost = m_query.resource_host;
    m_resourcePort = static_cast<int>(m_query.resource_port);
    m_expireDate = m_query.expire_date;
    // Bytes the server already holds count as transferred. Starting from 0, with 4 of 10 bytes
    // held, m_transferred becomes 4 and send_chunks() reads the other 6.
    m_transferred += m_query.uploaded;
    set_state(kStateQueryed);
    // Nothing is left to send. An empty file also completes here, since 0 >= 0.
    if (m_query.uploaded >= m_fileSize) {
        record_completion();
        set_state(kStateCompleted);
        return 0;
    }
    return send_chunks();
}

// Sends one request per chunk and waits for its reply before reading the next, so each step can be
// checked against the server's running total.
int UploadImpl::send_chunks()
{
    m_file.seek(m_transferred);
    set_state(kStateTransfering);
    std::vector<char> chunk(kChunkSize);
    while (!m_file.eof()) {
        // A stop takes effect between chunks; a chunk already being sent is finished first.
        if (stopped()) {
            return fail(OV_ERR_FT_STOPPED);
        }
        const size_t n = m_file.read(chunk.data(), chunk.size());
        if (n == 0) {
            ft_log()->log(kqwf::log::LV_ERROR, "unexpected, file io error");
            return fail(OV_ERR_FT_FILE_IO);
        }
        if (!post_file("/upload.do", chunk.data(), n, 1)) {
            ft_log()->log(kqwf::log::LV_ERROR, "write stream (upload.do) to %s:%d failed",
                          m_options.server.host, m_options.server.port);
            return chunk_failure();
        }
        Json::Value reply;
        if (!read_json(reply) || http_status_error() != 0) {
            ft_log()->log(kqwf::log::LV_ERROR, "read json (upload.do) from %s:%d failed, http status %d",
                          m_options.server.host, m_options.server.port, last_status());
            // An HTTP error status is more specific than a broken exchange, so it is preferred.
            return http_status_error() != 0 ? fail(http_status_error()) : chunk_failure();
        }
        const int status = json_int(reply, "status", 0);
        if (status != 0) {
            ft_log()->log(kqwf::log::LV_ERROR, "upload status=%d", status);
            // A positive status is no answer the server gives: a protocol error.
            return fail(status < 0 ? status_to_error(status) : OV_ERR_FT_PROTOCOL);
        }
        m_transferred += n;
        // Unlike m_transferred, this leaves out the bytes the server held before this run.
        m_runBytes += n;
        // A reply without "uploaded" reads as 0 and fails here too, because at least one byte has
        // been sent by now.
        if (json_uint64(reply, "uploaded", 0) != m_transferred) {
            ft_log()->log(kqwf::log::LV_ERROR, "unexpected, uploaded != total_bytes_transferred");
            return fail(OV_ERR_FT_FILE_IO);
        }
        // Completion is judged by the size taken in prepare(), not by the end of the file.
        if (m_transferred >= m_fileSize) {
            record_completion();
            set_state(kStateCompleted);
            ft_log()->log(kqwf::log::LV_INFO, "upload completed, (%s)", m_localPath.c_str());
            return 0;
        }
        set_state(kStateTransfering);
    }
    // The file ended before its size: it shrank while it was sent.
    ft_log()->log(kqwf::log::LV_ERROR, "unexpected, file io error");
    return fail(OV_ERR_FT_FILE_IO);
}

void UploadImpl::record_completion()
{
    // The file is recorded under a digest only when it was computed from its
    // bytes here; a digest the caller gave names no content on record.
    SdkDatabase& db = ModuleImpl::database();
    // Held across the whole call because save_transfer() looks up a row and then writes depending
    // on it; another holder of this mutex must not come in between.
    std::lock_guard<std::mutex> lock(db.mutex());
    const std::string path =
        db.save_transfer(m_transid, m_digestComputed ? m_hashValue : std::string(), m_fileSize, m_localPath,
                         now_seconds(), 0, expiry_time(m_expireDate));
    // An empty path means nothing was recorded, so the own path is kept. Otherwise it may be an
    // older local file with the same content.
    if (!path.empty()) {
        m_localPath = path;
    }
}

} // namespace ft
} // namespace ov
