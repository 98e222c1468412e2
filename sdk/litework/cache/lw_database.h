#pragma once

#include "sdk/core/database/sdk_database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ov {
namespace litework {

// The module's cache of work items, replies, their attributes and its settings
// (the file lw.db3 of the signed-in account). The caller holds mutex() around
// every operation; none of them locks, and none reports a failure: a failing
// statement is logged and the next one runs.
class CLWDatabase : public SdkDatabase {
public:
    // The module's one cache, made on first use and closed when the library unloads.
    static CLWDatabase& instance();

    // Closes the connection, opens path (creating the file), lays out a new
    // (empty) file and rebuilds one without its creation stamp.
    void reopen(const std::string& path);
    // Drops and recreates the four tables and stamps "db_init_time".
    void create_tables();
    // Deletes and recreates a file that lacks "db_init_time".
    void check_init();

    // The work's type, -1 without a row.
    int32_t work_type(int64_t workid);
    void save_attribute(int64_t cateid, int32_t attrid, int64_t masterid, int64_t slaveid, int64_t value,
                        const char* strval, int64_t ctime, int64_t mtime);

    // Deleted items stay: the work or reply gets status -1.
    void remove_work(int64_t workid, int64_t mtime);
    void remove_reply(int64_t workid, int64_t replyid, int64_t mtime);
    void update_attribute_strval(int64_t cateid, int32_t attrid, int64_t masterid, int64_t slaveid, int64_t mtime,
                                 const char* strval);
    // Withdraws (value -1) the work's attachment rows still in place.
    void remove_attachments(int64_t workid, int64_t mtime);
    // Withdraws the member rows of these user ids; nothing for an empty list.
    void remove_members(int64_t workid, const std::vector<int64_t>& ids, int64_t mtime);
};

} // namespace litework
} // namespace ov
