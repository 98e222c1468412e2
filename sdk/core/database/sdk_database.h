#pragma once

#include "base/sqlite/sqlite3_connection.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace ov {

// One SQLite file of an SDK module: its lock, connection, path and last error.
// The owner holds the mutex around every use; open and check_error take no lock.
// The transfer-database statements of the "ft" module are defined beside that module.
class SdkDatabase {
public:
    SdkDatabase() = default;
    ~SdkDatabase();
    SdkDatabase(const SdkDatabase&) = delete;
    SdkDatabase& operator=(const SdkDatabase&) = delete;

    static SdkDatabase* create();

    // Opens the stored path (read-write, created when missing); an open
    // connection is kept as it is, whatever the path says now. shared: for an
    // owner whose threads also use the connection without the mutex (reads),
    // SQLite serialises each call on it itself.
    bool open(bool shared = false);
    // Stores SQLite's last code (0 and 101 are no error) and logs an error.
    int check_error();

    std::mutex& mutex() { return m_mutex; }
    kqwf::SQlite3Connection& connection() { return m_connection; }
    const std::string& path() const { return m_path; }
    void set_path(const std::string& path) { m_path = path; }
    int32_t last_error() const { return m_lastError; }

    // Named values of a module database that has a "setting" table (the caller
    // holds the mutex). get_setting leaves value as it is when there is no row.
    bool get_setting(const std::string& name, std::string& value);
    void set_setting(const std::string& name, const std::string& value);
    void set_setting(const std::string& name, int64_t value);
    // Whether sqlite_master lists an entry of that type ("table", "view"...) and name.
    bool table_exists(const std::string& type, const std::string& name);

    // The transfer database of the "ft" module (the caller holds the mutex).
    void create_tables();
    std::string filepath_by_hash(const std::string& hash);
    std::string filepath_by_transid(const std::string& transid);
    int64_t filemtime_by_hash(const std::string& hash);
    bool delete_by_hash(const std::string& hash);
    bool delete_by_path(const char* path);
    bool delete_transinfo(const std::string& transid);
    // Records a completed transfer; the path that holds the content, "" when
    // nothing could be written.
    std::string save_transfer(const std::string& transid, const std::string& hash, uint64_t size,
                              const std::string& path, int64_t uptime, int64_t dltime, int64_t exptime);
    std::string save_file(const std::string& hash, const std::string& path, uint64_t size, int64_t exptime);
    void refresh_expiry(const std::string& hash, int64_t exptime);

private:
    std::mutex m_mutex;
    kqwf::SQlite3Connection m_connection;
    int32_t m_lastError = 0;
    std::string m_path;
};

} // namespace ov
