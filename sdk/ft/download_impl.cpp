/*
 * Downloads one file by its transaction id. run() drives transfer(), which opens the swap file,
 * connects, queries size and digest, then takes a file already on record or fetches chunks until
 * the size is reached. The swap file's length is the resume offset, so no other progress has to be
 * stored between runs. complete() checks the digest before commit_swap_file() renames the file,
 * and record_download() settles which path stays in the database and in m_localPath. Failures go
 * through fail(), which reports the cancel state and gives -1; run() still sends the last event
 * through finish().
 */
#include "sdk/ft/download_impl.h"
#include "sdk/ft/ft_shared.h"

#include "base/buffer/basic_buffer.h"
#include "base/clock/clock.h"
#include "base/filesystem/operations.h"
#include "base/filesystem/path.h"
#include "base/log/logger.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/core/json/json_read.h"
#include "sdk/ft/module_impl.h"

#include <climits>
#include <mutex>

namespace ov {
namespace ft {

namespace {

// Attempts at a free name for the finished file.
const int kRenameCandidates = 11;

// A text fit for one file-name component: only letters, digits, "-" and "_" stay.
std::string name_part(const std::string& text)
{
    // Works byte by byte and keeps the length: "../a" becomes "___a", so no separator or dot is
    // left to lead to another folder.
    std::string part = text;
    for (char& c : part) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           c == '-' || c == '_';
        if (!plain) {
            c = '_';
        }
    }
    return part;
}

// Keeps the slash so that a name can be appended directly: "/d/a.txt" gives "/d/", and "a.txt"
// gives an empty text, meaning the current folder.
std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool DownloadQueryResult::parse(const Json::Value& reply)
{
    const Json::Value* given = json_member(reply, "status");
    if (!given || !given->isInt()) {
        return false;
    }
    status = given->asInt();
    file_name = json_text(reply, "filename", "");
    hash_value = json_text(reply, "hashvalue", "");
    const Json::Value* size = json_member(reply, "filesize");
    // size_given tells a real size of 0, an empty file, from a size that is missing, negative or
    // not a number; both leave file_size at 0.
    size_given = size && size->isIntegral() && size->isUInt64();
    file_size = size_given ? size->asUInt64() : 0;
    expire_date = json_text(reply, "expireDate", "");
    return true;
}

DownloadImpl::DownloadImpl(FileTransferEventHandler* handler, ModuleImpl* module, const char* tag)
    : FileTransferImpl(kDownload, handler, module), m_tag(tag ? tag : "")
{}

std::string DownloadImpl::swap_path_of(const std::string& target, const std::string& tag,
                                       const std::string& transid)
{
    // Target "/d/a.txt", tag "t1" and transid "x/9" give "/d/Temp_t1_x_9.swp". Sharing the
    // target's folder lets the finished file be moved by a plain rename.
    return folder_of(target) + "Temp_" + name_part(tag) + "_" + name_part(transid) + ".swp";
}

int DownloadImpl::run()
{
    const int result = transfer();
    ft_log()->log(kqwf::log::LV_INFO, "download done, do last notify, error=%d", m_error.value());
    return finish(result);
}

int DownloadImpl::transfer()
{
    // Built before m_localPath can change to a stamped or recorded path; later steps go on using
    // this name for the swap file.
    m_swapPath = swap_path_of(m_localPath, m_tag, m_transid);
    set_state(kStateNone);
    set_state(kStateInitializing);
    const kqwf::filesystem::path swap(m_swapPath);
    if (kqwf::filesystem::exists(swap)) {
        // Bytes left by an earlier run count as received: with 300 of 1000 bytes present, the
        // first request asks for offset 300.
        m_transferred = kqwf::filesystem::file_size(swap, true);
    }
    if (m_transid.empty()) {
        return fail(OV_ERR_FT_TRANSID_EMPTY);
    }
    set_state(kStateInitialized);
    // The steps that return -1 or false here have already called fail(); calling it again would
    // send the handler a second cancel event.
    if (open_swap() != 0) {
        return -1;
    }
    if (!open_exchange()) {
        return -1;
    }
    if (query_file() != 0) {
        return -1;
    }
    set_state(kStateQueryed);
    // The inherited getters and progress() read these members, so they are filled before the
    // handler can see the transferring state.
    m_fileSize = m_query.file_size;
    m_hashValue = m_query.hash_value;
    m_expireDate = m_query.expire_date;
    if (take_file_on_record()) {
        return 0;
    }
    // An equal size is left alone: receive() then skips its loop and complete() checks the bytes
    // that are there.
    if (m_transferred > m_fileSize) {
        // More than the file holds: the swap file is not this file's; start afresh.
        m_file.close();
        kqwf::filesystem::remove(swap);
        m_transferred = 0;
        // The closed handle belonged to the removed file, so receive() needs a newly opened one.
        if (open_swap() != 0) {
            return -1;
        }
    }
    return receive();
}

int DownloadImpl::open_swap()
{
    if (!m_file.open(kqwf::filesystem::path(m_swapPath),
                     kqwf::filesystem::GENERIC_READ | kqwf::filesystem::GENERIC_WRITE, true)) {
        ft_log()->log(kqwf::log::LV_ERROR, "open file (%s) failed", m_swapPath.c_str());
        return fail(OV_ERR_FT_LOCAL_OPEN);
    }
    return 0;
}

int DownloadImpl::query_file()
{
    Json::Value request(Json::objectValue);
    request["token"] = m_token;
    request["transid"] = m_transid;
    request["uid"] = m_uid;
    Json::Value reply;
    if (!query("/downloadQuery.do", request, reply)) {
        return fail(exchange_error());
    }
    if (!m_query.parse(reply)) {
        return fail(OV_ERR_FT_PROTOCOL);
    }
    if (m_query.status != 0) {
        ft_log()->log(kqwf::log::LV_ERROR, "download query status=%d", m_query.status);
        // A positive status is no answer the server gives: a protocol error.
        return fail(m_query.status < 0 ? status_to_error(m_query.status) : OV_ERR_FT_PROTOCOL);
    }
    if (!m_query.size_given) {
        // Without its size a file cannot be told complete.
        ft_log()->log(kqwf::log::LV_ERROR, "download query gave no filesize");
        return fail(OV_ERR_FT_PROTOCOL);
    }
    return 0;
}

// Goes from the cheap tests to the costly one: a record, an existing file, equal modification
// times, and only then a digest over the whole file. A false result means that the download goes
// on as usual.
bool DownloadImpl::take_file_on_record()
{
    if (m_hashValue.empty()) {
        return false; // no digest: every empty hash would match
    }
    SdkDatabase& db = ModuleImpl::database();
    std::string found;
    {
        // The lock covers just the database call, so that file access and hashing do not hold up
        // other users of the database.
        std::lock_guard<std::mutex> lock(db.mutex());
        found = db.filepath_by_hash(m_hashValue);
    }
    if (found.empty()) {
        return false;
    }
    ft_log()->log(kqwf::log::LV_INFO, "oldfile =%s", found.c_str());
    const kqwf::filesystem::path old(found);
    // The record of a vanished file is kept for now; record_download() replaces it if
    // save_transfer() still returns that path.
    if (!kqwf::filesystem::exists(old)) {
        ft_log()->log(kqwf::log::LV_INFO, "oldfile(%s) does not exists", found.c_str());
        return false;
    }
    const int64_t mtime = kqwf::filesystem::last_write_time(old);
    int64_t recorded = 0;
    {
        std::lock_guard<std::mutex> lock(db.mutex());
        recorded = db.filemtime_by_hash(m_hashValue);
    }
    // The same modification time is not enough: the bytes must still be the file's.
    if (mtime != 0 && recorded != 0 && mtime == recorded && file_has_digest(found, m_fileSize, m_hashValue)) {
        ft_log()->log(kqwf::log::LV_INFO, "download, file already exists.  DB OK, file ok");
        m_file.close();
        kqwf::filesystem::remove(kqwf::filesystem::path(m_swapPath));
        // The size and path are set before the completed event, so the handler sees a full
        // transfer and the file it can open.
        m_transferred = m_fileSize;
        finish_same_file(found);
        set_state(kStateCompleted);
        return true;
    }
    ft_log()->log(kqwf::log::LV_INFO, "oldfile(%s) to del, filemtime=%d, db_filemtime=%d", found.c_str(),
                  static_cast<int>(mtime), static_cast<int>(recorded));
    ft_log()->log(kqwf::log::LV_ERROR,
                  "download, have logic error, DB OK, file not exist, now file record from db");
    // Drops just the stale record; the file at the old path is left untouched. The new download
    // can then be recorded under the same hash.
    std::lock_guard<std::mutex> lock(db.mutex());
    if (!db.delete_by_hash(m_hashValue)) {
        ft_log()->log(kqwf::log::LV_ERROR, "try to delete db.fileinfo.record (%s) failed",
                      m_hashValue.c_str());
    }
    return false;
}

int DownloadImpl::receive()
{
    // Writing must start at the offset that is requested, or resumed bytes would land in the wrong
    // place.
    m_file.seek(m_transferred);
    set_state(kStateTransfering);
    while (m_transferred < m_fileSize) {
        if (stopped()) {
            return fail(OV_ERR_FT_STOPPED);
        }
        Json::Value request(Json::objectValue);
        request["limit"] = kChunkSize;
        request["offset"] = static_cast<Json::UInt64>(m_transferred);
        request["transid"] = m_transid;
        if (!post_json("/download.do", request, 1)) {
            return chunk_failure();
        }
        kqwf::secure_buffer body;
        if (!read_body(body)) {
            return chunk_failure();
        }
        if (const int refused = http_status_error()) {
            // An error page is no part of the file.
            ft_log()->log(kqwf::log::LV_ERROR, "download.do answered http status %d", last_status());
            return fail(refused);
        }
        // An empty body would leave the offset where it is, and the loop would send the same
        // request without end.
        if (body.size() == 0) {
            return chunk_failure();
        }
        // The subtraction cannot wrap, because the loop runs only while m_transferred is below
        // m_fileSize.
        if (body.size() > m_fileSize - m_transferred) {
            // More bytes than the file has left: not the file that was queried.
            ft_log()->log(kqwf::log::LV_ERROR, "download.do gave %u bytes, %llu left",
                          static_cast<unsigned>(body.size()),
                          static_cast<unsigned long long>(m_fileSize - m_transferred));
            return fail(OV_ERR_FT_PROTOCOL);
        }
        // A short write ends the run before m_transferred is raised; a later run takes its offset
        // from the swap file's real length.
        if (m_file.write(body.data(), body.size()) != body.size()) {
            ft_log()->log(kqwf::log::LV_ERROR, "write file (%s) failed", m_swapPath.c_str());
            return fail(OV_ERR_FT_LOCAL_OPEN);
        }
        m_transferred += body.size();
        // Counts this run alone, so resumed bytes do not inflate speed().
        m_runBytes += body.size();
        // The last chunk sends no transferring event. A file of three chunks gives three of them,
        // one before the first chunk and one after each of the first two, and then completed.
        if (m_transferred >= m_fileSize) {
            break;
        }
        set_state(kStateTransfering);
    }
    return complete();
}

int DownloadImpl::complete()
{
    // The digest is computed by opening the path again, so buffered bytes must have reached the
    // file first.
    m_file.flush();
    m_file.close();
    if (!swap_has_digest()) {
        // Not the file that the sender announced: its bytes are of no use to a later run either.
        ft_log()->log(kqwf::log::LV_ERROR, "download (%s) does not have the digest %s", m_swapPath.c_str(),
                      m_hashValue.c_str());
        kqwf::filesystem::remove(kqwf::filesystem::path(m_swapPath));
        return fail(OV_ERR_FT_DIGEST_MISMATCH);
    }
    // From here on a failure keeps the swap file. A later run that uses the same swap path finds
    // it full and repeats only the check and the rename.
    if (m_localPath.size() >= PATH_MAX) {
        ft_log()->log(kqwf::log::LV_ERROR, "error !!!!!!!!!!!!!!!!!!!!!  file have long path, len=%d",
                      static_cast<int>(m_localPath.size()));
        return fail(OV_ERR_FT_LOCAL_OPEN);
    }
    if (!commit_swap_file()) {
        return fail(OV_ERR_FT_LOCAL_OPEN);
    }
    set_state(kStateCompleted);
    return 0;
}

// A file with bytes cannot pass when the query gave no digest; an empty file can.
bool DownloadImpl::swap_has_digest()
{
    return file_has_digest(m_swapPath, m_fileSize, m_hashValue);
}

bool DownloadImpl::move_swap_to(const std::string& candidate, bool replace)
{
    const kqwf::filesystem::path from(m_swapPath);
    const kqwf::filesystem::path to(candidate);
    if (replace) {
        // A directory at the target counts as a taken name, and commit_swap_file() goes on to a
        // stamped one.
        return !kqwf::filesystem::is_directory(to) && kqwf::filesystem::replace(from, to);
    }
    return !kqwf::filesystem::exists(to) && kqwf::filesystem::rename(from, to);
}

bool DownloadImpl::commit_swap_file()
{
    std::string candidate = m_localPath;
    bool moved = false;
    // The first round tries the requested name, the other ten try stamped names. Only the first
    // may replace a file, and only when that was asked for.
    for (int i = 0; i < kRenameCandidates && !moved; ++i) {
        if (move_swap_to(candidate, i == 0 && m_replaceTarget)) {
            ft_log()->log(kqwf::log::LV_INFO, "succeed:rename swp file to %s", candidate.c_str());
            m_localPath = candidate;
            moved = true;
        } else {
            ft_log()->log(kqwf::log::LV_INFO, "the same file(%s) already exists, try to rename again",
                          candidate.c_str());
            // Stamps the original path rather than the last candidate, so stamps do not pile up in
            // the name.
            candidate = stamped_path(m_localPath, kqwf::tick_count_ms());
        }
    }
    if (!moved) {
        // The data stays in the swap file; nothing is recorded or deleted.
        ft_log()->log(kqwf::log::LV_ERROR, "no free name beside (%s)", m_localPath.c_str());
        return false;
    }
    // Recorded after the move, because m_localPath holds the final name only now.
    record_download();
    return true;
}

void DownloadImpl::record_download()
{
    SdkDatabase& db = ModuleImpl::database();
    std::string recorded;
    {
        std::lock_guard<std::mutex> lock(db.mutex());
        // Returns the path on record for this hash, which may be an older file's; empty means that
        // saving failed. The download still counts as complete then.
        recorded = db.save_transfer(m_transid, m_hashValue, m_fileSize, m_localPath, 0, now_seconds(),
                                    expiry_time(m_expireDate));
    }
    if (recorded.empty()) {
        ft_log()->log(kqwf::log::LV_ERROR, "download, save db error!!!!");
        return;
    }
    if (recorded == m_localPath) {
        return;
    }
    // Checked without the lock, since it may read a whole file.
    if (!file_has_digest(recorded, m_fileSize, m_hashValue)) {
        // The file on record changed: the new one takes its place.
        std::lock_guard<std::mutex> lock(db.mutex());
        db.delete_by_hash(m_hashValue);
        db.save_file(m_hashValue, m_localPath, m_fileSize, expiry_time(m_expireDate));
        return;
    }
    if (m_replaceTarget) {
        return; // the file asked for stays where it was asked for
    }
    ft_log()->log(kqwf::log::LV_INFO, "DB have the same file, so we use the old file");
    // The new copy is removed only after the recorded file has proved to hold the same bytes, so
    // one good copy remains.
    kqwf::filesystem::remove(kqwf::filesystem::path(m_localPath));
    m_localPath = recorded;
}

void DownloadImpl::finish_same_file(const std::string& found)
{
    SdkDatabase& db = ModuleImpl::database();
    // The caller must not hold this lock: a std::mutex cannot be taken twice by one thread.
    std::lock_guard<std::mutex> lock(db.mutex());
    ft_log()->log(kqwf::log::LV_INFO, "transid=%s, hashvalue=%s, the same file already download",
                  m_transid.c_str(), m_hashValue.c_str());
    const std::string recorded = db.save_transfer(m_transid, m_hashValue, m_fileSize, found, 0, now_seconds(),
                                                  expiry_time(m_expireDate));
    // If saving fails, the verified file is still the result.
    m_localPath = recorded.empty() ? found : recorded;
}

} // namespace ft
} // namespace ov
