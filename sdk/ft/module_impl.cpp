/*
 * Keeps the file server, proxy and reply limit for offline transfers, builds upload and download
 * objects from them, and tracks those objects in a table until their run ends. The create methods
 * go through enroll, which configures a transfer and enters it in m_transfers; stop, stop_all and
 * has_transfer search that table, and unregister_transfer removes the entry. Two separate mutexes
 * are in use: m_tableLock guards the table, while the database's own mutex covers opening the
 * database and deleting files together with their records.
 */
#include "sdk/ft/module_impl.h"
#include "sdk/ft/ft_shared.h"

#include "base/filesystem/operations.h"
#include "base/filesystem/path.h"
#include "base/log/logger.h"
#include "base/md5/file_md5.h"
#include "base/random/random_id.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/ft/download_impl.h"
#include "sdk/ft/upload_impl.h"

#include <cctype>
#include <cstring>

namespace ov {
namespace ft {

// call_once makes concurrent first callers agree on a single object. g_loaded below calls this
// during static initialization; an initializer elsewhere that runs earlier just creates the object
// sooner.
ModuleImpl* ModuleImpl::instance()
{
    static std::once_flag once;
    static ModuleImpl* module = nullptr;
    std::call_once(once, [] { module = new ModuleImpl(); });
    return module;
}

SdkDatabase& ModuleImpl::database()
{
    // Never destroyed: detached transfer threads may still record while the
    // process exits.
    static SdkDatabase* db = new SdkDatabase();
    return *db;
}

namespace {

[[maybe_unused]] ModuleImpl* const g_loaded = ModuleImpl::instance(); // made at load

} // namespace

void ModuleImpl::set_server(const char* host, int port)
{
    ft_log()->log(kqwf::log::LV_INFO, "init >> Set ft server %s:%d", host ? host : "", port);
    m_server.set(host, port);
}

void ModuleImpl::set_proxy(const char* host, int port, int type, const char* user, const char* password)
{
    if (!host || !*host || port < 1) {
        // Replacing the whole object also drops the address and credentials of an earlier proxy.
        m_proxy = kqwf::ProxyInfo(); // no proxy
        return;
    }
    m_proxy.set(host, port, type, user, password);
}

void ModuleImpl::open_db(const char* path)
{
    SdkDatabase& db = database();
    std::lock_guard<std::mutex> lock(db.mutex());
    db.set_path(path ? path : "");
    // A connection may still be open on the previous path; it is closed under the lock before the
    // new path is opened.
    if (db.connection().is_open()) {
        db.connection().close();
    }
    db.open();
}

void ModuleImpl::create_tables()
{
    database().create_tables();
}

// This is the plain std::mutex that open_db, delete_by_transid and delete_file take themselves, so
// a thread must not call those between lock_db and unlock_db: it would wait for itself. The thread
// that locked must also unlock.
void ModuleImpl::lock_db()
{
    database().mutex().lock();
}

void ModuleImpl::unlock_db()
{
    database().mutex().unlock();
}

const char* ModuleImpl::create_transid(char* buffer, unsigned length)
{
    // 32 digits and the terminating NUL need 33 bytes. strncpy fills the rest of a longer buffer
    // with zeros, so length must not exceed the buffer's real size.
    if (!buffer || length < 33) {
        return "";
    }
    const std::string id = kqwf::random_hex_id();
    std::strncpy(buffer, id.c_str(), length);
    for (char* c = buffer; *c; ++c) {
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    return buffer;
}

char* ModuleImpl::file_md5(const char* path, char* buffer, unsigned length)
{
    if (path && buffer) {
        kqwf::file_md5(path, buffer, length);
    }
    return buffer;
}

bool ModuleImpl::has_server() const
{
    return m_server.host[0] != '\0' && m_server.port != 0;
}

// Callers hold m_tableLock, since the map is changed here without locking. The map keeps a bare
// pointer and takes no reference, so the entry must be gone before the transfer is destroyed. The
// 1 stored with it is what stop and stop_all look for.
FileTransfer* ModuleImpl::enroll(FileTransferImpl* transfer, const char* transid, const char* path)
{
    transfer->set_server(m_server.host, m_server.port);
    transfer->set_max_body(m_maxReply);
    if (m_proxy.enabled) {
        transfer->set_proxy(m_proxy.address.host, m_proxy.address.port, m_proxy.type, m_proxy.user,
                            m_proxy.password);
    }
    // Uploads pass null and keep the id they have; downloads pass at least an empty text.
    if (transid) {
        transfer->set_transid(transid);
    }
    transfer->set_local_path(path);
    m_transfers.emplace(transfer, 1);
    return transfer;
}

FileTransfer* ModuleImpl::create_upload(const char* path, FileTransferEventHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (!has_server()) {
        ft_log()->log(kqwf::log::LV_ERROR, "upload::FT module not set remote server yet!!!");
        return nullptr;
    }
    return enroll(new UploadImpl(handler, this), nullptr, path);
}

FileTransfer* ModuleImpl::create_download(const char* transid, const char* path, const char* tag,
                                          FileTransferEventHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    ft_log()->log(kqwf::log::LV_INFO, "download >> Set ft server %s:%d", m_server.host, m_server.port);
    return enroll(new DownloadImpl(handler, this, tag), transid ? transid : "", path);
}

FileTransfer* ModuleImpl::create_download_ex(const char* transid, const char* path,
                                             FileTransferEventHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (!has_server()) {
        ft_log()->log(kqwf::log::LV_ERROR, "download::FT module not set remote server yet!!!");
        return nullptr;
    }
    ft_log()->log(kqwf::log::LV_INFO, "download >> Set ft server %s:%d", m_server.host, m_server.port);
    return enroll(new DownloadImpl(handler, this, ""), transid ? transid : "", path);
}

void ModuleImpl::set_max_reply(std::size_t bytes)
{
    // Pairs with enroll, which reads m_maxReply under the same lock. The default of 4 << 20 is
    // 4194304 bytes.
    std::lock_guard<std::mutex> lock(m_tableLock);
    m_maxReply = bytes;
}

// The match is the first in map order, which follows pointer values and not creation. The
// transfer's stop runs with m_tableLock held, so it must not reach unregister_transfer on this
// thread; a run ending on another thread waits there until the lock is free. A null id matches
// nothing.
int ModuleImpl::stop(const char* transid)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    for (const auto& entry : m_transfers) {
        if (entry.second == 1 && transid && std::strcmp(entry.first->transid(), transid) == 0) {
            entry.first->stop();
            return 0;
        }
    }
    return -1;
}

int ModuleImpl::stop_all()
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    for (const auto& entry : m_transfers) {
        if (entry.second == 1) {
            entry.first->stop();
        }
    }
    return 0;
}

bool ModuleImpl::has_transfer(const char* transid)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    for (const auto& entry : m_transfers) {
        if (transid && std::strcmp(entry.first->transid(), transid) == 0) {
            return true;
        }
    }
    return false;
}

void ModuleImpl::unregister_transfer(FileTransfer* transfer)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    m_transfers.erase(transfer);
}

void ModuleImpl::delete_by_transid(const char* transid)
{
    SdkDatabase& db = database();
    std::lock_guard<std::mutex> lock(db.mutex());
    const std::string id = transid ? transid : "";
    // The path has to be read before delete_transinfo removes the record it comes from.
    const std::string path = db.filepath_by_transid(id);
    if (!path.empty() && kqwf::filesystem::exists(kqwf::filesystem::path(path))) {
        kqwf::filesystem::remove(kqwf::filesystem::path(path));
    }
    db.delete_transinfo(id);
}

void ModuleImpl::delete_file(const char* path)
{
    SdkDatabase& db = database();
    std::lock_guard<std::mutex> lock(db.mutex());
    if (path && kqwf::filesystem::exists(kqwf::filesystem::path(path))) {
        kqwf::filesystem::remove(kqwf::filesystem::path(path));
    }
    // The records are deleted even when the file is already gone from disk.
    db.delete_by_path(path);
}

} // namespace ft
} // namespace ov
