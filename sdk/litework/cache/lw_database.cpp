/*
 * Opens and lays out the cache's SQLite file and runs its small lookups and updates. reopen() lays
 * out an empty file and then has check_init() look for the stamp that create_tables() writes last.
 * The other methods bind their values by zero-based position, so the order of the bind calls must
 * follow the question marks in the statement text. Works and replies are marked deleted with a
 * status of -1, and withdrawn attributes with a value of -1.
 */
#include "sdk/litework/cache/lw_database.h"

#include "sdk/litework/cache/lw_statements_p.h"

#include "base/clock/clock.h"
#include "base/filesystem/operations.h"
#include "base/sqlite/sqlite3_command.h"
#include "base/sqlite/sqlite3_query.h"
#include "base/sqlite/sqlite3_row.h"

#include <cstdio>

namespace ov {
namespace litework {

CLWDatabase& CLWDatabase::instance()
{
    // Made once, safe against concurrent first use; destroyed with the library's statics.
    static CLWDatabase database;
    return database;
}

void CLWDatabase::reopen(const std::string& path)
{
    if (connection().is_open()) {
        connection().close();
    }
    set_path(path);
    open();
    // SQLite writes nothing into a new file until the first change, so a file that open() has just
    // created still measures 0 bytes here.
    if (kqwf::filesystem::file_size(kqwf::filesystem::path(path), true) == 0) {
        create_tables();
    }
    check_init();
}

void CLWDatabase::create_tables()
{
    for (const char* table : sql::kTables) {
        // The longest result, "DROP TABLE IF EXISTS attributes", has 31 characters, well within
        // the buffer.
        char statement[256];
        std::snprintf(statement, sizeof statement, sql::kDropTable, table);
        connection().execute(statement);
    }
    for (const char* statement : sql::kCreates) {
        connection().execute(statement);
    }
    // Written last: it needs the setting table, and a layout that broke off earlier has no stamp,
    // which makes check_init() rebuild it. The check asks only whether the stamp can be read, not
    // what it says.
    set_setting(sql::kInitTimeKey, static_cast<int64_t>(kqwf::tick_count_ms()));
}

void CLWDatabase::check_init()
{
    std::string stamp;
    if (get_setting(sql::kInitTimeKey, stamp)) {
        return;
    }
    // Rebuilt in place: other connections to the file (the core's reader)
    // keep reading the same file and see the new tables.
    create_tables();
    if (get_setting(sql::kInitTimeKey, stamp)) {
        return;
    }
    // Not a database at all: only a new file helps.
    connection().close();
    // The new file takes the same path, so the connection to the old one has to be closed before
    // this.
    kqwf::filesystem::remove(kqwf::filesystem::path(path()));
    open();
    create_tables();
}

int32_t CLWDatabase::work_type(int64_t workid)
{
    kqwf::SQlite3Query query(connection());
    query.prepare(sql::kWorkType);
    query.bind_int64(0, workid);
    const kqwf::SQlite3Row row = query.next_row();
    return row.is_valid() ? row.get_int(0) : -1;
}

void CLWDatabase::remove_work(int64_t workid, int64_t mtime)
{
    kqwf::SQlite3Command command(connection(), sql::kRemoveWork);
    // This statement takes the status as its first parameter; kRemoveReply has the -1 in its text
    // and starts with mtime.
    command.bind_int64(0, -1);
    command.bind_int64(1, mtime);
    command.bind_int64(2, workid);
    command.execute();
}

void CLWDatabase::remove_reply(int64_t workid, int64_t replyid, int64_t mtime)
{
    kqwf::SQlite3Command reply(connection(), sql::kRemoveReply);
    reply.bind_int64(0, mtime);
    reply.bind_int64(1, workid);
    reply.bind_int64(2, replyid);
    reply.execute();
    // The work's mtime moves along with its reply's, even when no reply row matched. touch_reply()
    // leaves the work alone.
    touch_work(workid, mtime);
}

void CLWDatabase::touch_reply(int64_t workid, int64_t replyid, int64_t mtime)
{
    kqwf::SQlite3Command command(connection(), sql::kTouchReply);
    command.bind_int64(0, mtime);
    command.bind_int64(1, workid);
    command.bind_int64(2, replyid);
    command.execute();
}

void CLWDatabase::touch_work(int64_t workid, int64_t mtime)
{
    kqwf::SQlite3Command command(connection(), sql::kTouchWork);
    command.bind_int64(0, mtime);
    command.bind_int64(1, workid);
    command.execute();
}

void CLWDatabase::update_attribute_strval(int64_t cateid, int32_t attrid, int64_t masterid, int64_t slaveid,
                                          int64_t mtime, const char* strval)
{
    // An update only: without a row under these four key values nothing is stored, and an existing
    // row keeps its value and ctime.
    kqwf::SQlite3Command command(connection(), sql::kUpdateStrval);
    command.bind_text(0, strval ? strval : "", 0);
    command.bind_int64(1, mtime);
    command.bind_int64(2, cateid);
    command.bind_int(3, attrid);
    command.bind_int64(4, masterid);
    command.bind_int64(5, slaveid);
    command.execute();
}

void CLWDatabase::remove_attachments(int64_t workid, int64_t mtime)
{
    kqwf::SQlite3Command command(connection(), sql::kRemoveAttachments);
    command.bind_int64(0, mtime);
    // Bound twice because a work's own attributes carry the work id both as cateid and as
    // masterid.
    command.bind_int64(1, workid);
    command.bind_int64(2, workid);
    command.execute();
}

void CLWDatabase::remove_members(int64_t workid, const std::vector<int64_t>& ids, int64_t mtime)
{
    if (ids.empty()) {
        return;
    }
    std::string statement = sql::kRemoveMembers;
    // For the ids {7, 9} the text ends in "slaveid in(?,?)". Positions 0 to 2 hold mtime and the
    // two work ids, so 7 is bound at 3 and 9 at 4.
    for (size_t i = 0; i < ids.size(); ++i) {
        statement += i == 0 ? "?" : ",?";
    }
    statement += ")";
    kqwf::SQlite3Command command(connection(), statement.c_str());
    command.bind_int64(0, mtime);
    command.bind_int64(1, workid);
    command.bind_int64(2, workid);
    for (size_t i = 0; i < ids.size(); ++i) {
        command.bind_int64(static_cast<int>(i) + 3, ids[i]);
    }
    command.execute();
}

} // namespace litework
} // namespace ov
