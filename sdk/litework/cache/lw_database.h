#pragma once

#include "sdk/core/database/sdk_database.h"
#include "sdk/litework/attribute.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kqwf {
class SQlite3Command;
}

namespace ov {
namespace litework {

struct reply_record;
struct work_record;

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
    // The attribute's eight fields as they stand; nothing for null.
    void save_attribute(const IAttribute* attribute);
    // One row per attribute, in list order, in the caller's transaction.
    void save_attributes(const std::vector<AttributePtr>& attributes);

    // A work or reply row as given; binding stops at the first value that fails.
    void replace_work_row(int64_t workid, int32_t type, int32_t status, int64_t ctime, int64_t mtime);
    void replace_reply_row(int64_t workid, int64_t replyid, int32_t status, int64_t ctime, int64_t mtime);

    // In one transaction: a posted work (status 0, mtime 0) and its attributes.
    void save_work(int64_t workid, int32_t type, int64_t ctime, const std::vector<AttributePtr>& attributes);
    // In one transaction: each work row as the record has it, then its attributes.
    void save_works(const std::vector<work_record>& works);
    // In one transaction: the pulled and the changed works (deleted ones too),
    // then the personal attributes, then what `then` writes (the pull's
    // cursors) when every row was written, so that a cursor never passes a
    // row that is not in the cache; logs the time it took.
    void save_work_pull(const std::vector<work_record>& works, const std::vector<work_record>& changed,
                        const std::vector<AttributePtr>& personal, const std::function<void()>& then = {});
    // One transaction per reply: a failed reply does not undo the others.
    void save_replys(const std::vector<reply_record>& replys);
    // In one transaction: rewrites the text of the existing title and content
    // rows (given ones only), withdraws the earlier attachments, saves the
    // custom attributes, then the attachments, and moves the work's mtime.
    void save_work_update(int64_t workid, int64_t mtime, const IAttribute* title, const IAttribute* content,
                          const std::vector<AttributePtr>& attachments,
                          const std::vector<AttributePtr>& custom);

    // Deleted items stay: the work or reply gets status -1.
    void remove_work(int64_t workid, int64_t mtime);
    void remove_reply(int64_t workid, int64_t replyid, int64_t mtime);
    // Deletes the work row and every attribute row of its category: only the
    // demo work item of a pull is ever deleted.
    void delete_work(int64_t workid);
    // Moves the reply's mtime.
    void touch_reply(int64_t workid, int64_t replyid, int64_t mtime);
    void update_attribute_strval(int64_t cateid, int32_t attrid, int64_t masterid, int64_t slaveid,
                                 int64_t mtime, const char* strval);
    // Withdraws (value -1) the work's attachment rows still in place.
    void remove_attachments(int64_t workid, int64_t mtime);
    // Withdraws the member rows of these user ids; nothing for an empty list.
    void remove_members(int64_t workid, const std::vector<int64_t>& ids, int64_t mtime);

    // Work, reply and attribute rows that failed to be written so far; a pull
    // moves its cursors only when none failed while it saved.
    uint64_t failed_writes() const { return m_failedWrites; }

private:
    void count_failure(bool written) { m_failedWrites += written ? 0 : 1; }
    void save_work_records(const std::vector<work_record>& works);
    // Through a prepared attribute statement; null entries are skipped.
    void save_attributes(kqwf::SQlite3Command& command, const std::vector<AttributePtr>& attributes);
    void touch_work(int64_t workid, int64_t mtime);

    uint64_t m_failedWrites = 0; // under mutex(), like every operation
};

} // namespace litework
} // namespace ov
