/*
 * Runs the SQL of the lite-app database, from opening or rebuilding the file to reading and
 * writing apps, permissions, categories, pushes and the sync time. check_database comes first: it
 * opens the file, looks for its marker value and then brings the file up to date, leaves it alone
 * or builds it anew. The other functions share the one connection behind database(): they prepare
 * a statement, mostly from the constants at the top, bind their arguments and copy rows into plain
 * values. Nothing here takes the database mutex, so callers hold it where the header asks for it.
 */
#include "sdk/liteapp/liteapp_store.h"

#include "base/clock/clock.h"
#include "base/filesystem/operations.h"
#include "base/log/logger.h"
#include "base/sqlite/sqlite3_command.h"
#include "base/sqlite/sqlite3_query.h"
#include "base/sqlite/sqlite3_row.h"
#include "sdk/core/database/sdk_database.h"

#include <sqlite3.h>

#include <cstdio>

namespace ov {
namespace liteapp {
namespace store {
namespace {

// Has to name the tables of kCreateTables: those statements have no IF NOT EXISTS, so a table left
// out here would make its CREATE fail on a rebuild.
const char* const kTables[] = {"apps", "permissions", "cates", "push", "setting"};
const char kDropTable[] = "DROP TABLE IF EXISTS %s";
// Runs from top to bottom, as the last entry inserts into cates. The UNIQUE columns are what the
// replace statements below rely on: a new row with a known appid, cateid or msgid takes the place
// of the old one.
const char* const kCreateTables[] = {
    "CREATE TABLE [apps] ([_id] INTEGER PRIMARY KEY AUTOINCREMENT, [appid] VARCHAR(256) NOT NULL UNIQUE, "
    "[bind_orgid] VARCHAR(256) NOT NULL DEFAULT '', [bind_euid] VARCHAR(256) NOT NULL DEFAULT '', "
    "[name] VARCHAR(256) NOT NULL DEFAULT '', [icon] VARCHAR(256) NOT NULL DEFAULT '', "
    "[resource] VARCHAR(256) NOT NULL DEFAULT '', [cateid] VARCHAR(256) NOT NULL DEFAULT '', "
    "[version] INTEGER NOT NULL DEFAULT 1, [common] INTEGER NOT NULL DEFAULT 0, "
    "[sha256] VARCHAR(64) NOT NULL DEFAULT '')",
    "CREATE TABLE [permissions] ([_id] INTEGER PRIMARY KEY AUTOINCREMENT, "
    "[appid] VARCHAR(256) NOT NULL DEFAULT '', [permission] VARCHAR(256) NOT NULL DEFAULT '', "
    "[grant] INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE [cates] ([_id] INTEGER PRIMARY KEY AUTOINCREMENT, "
    "[cateid] VARCHAR(256) NOT NULL UNIQUE DEFAULT '', [name] VARCHAR(256) NOT NULL DEFAULT '')",
    "CREATE TABLE [push] ([_id] INTEGER PRIMARY KEY AUTOINCREMENT, "
    "[msgid] VARCHAR(256) NOT NULL UNIQUE DEFAULT '', [appid] VARCHAR(256) NOT NULL DEFAULT '', "
    "[orgid] VARCHAR(256) NOT NULL DEFAULT '', [type] VARCHAR(256) NOT NULL DEFAULT 'notification', "
    "[timestamp] VARCHAR(256) NOT NULL DEFAULT '0', [body] VARCHAR(256) NOT NULL DEFAULT '')",
    "CREATE TABLE setting (name VARCHAR(32) UNIQUE, val VARCHAR(256) DEFAULT '')",
    "replace into cates (cateid,name) values ('common','常用')",
};

const char kSelectApp[] = "select * from apps where appid = ?";
// read_app fetches these columns by position, so a change of order here needs the same change
// there.
const char kReadApp[] =
    "select appid,bind_orgid,bind_euid,name,icon,resource,cateid,version,sha256 from apps where appid = ?";
const char kHasDigestColumn[] = "select count(*) from pragma_table_info('apps') where name = 'sha256'";
const char kAddDigestColumn[] = "ALTER TABLE apps ADD COLUMN [sha256] VARCHAR(64) NOT NULL DEFAULT ''";
const char kCheckPermission[] = "select grant from permissions where appid = ? and permission = ?";
const char kFindPermission[] = "select * from permissions where appid = ? and permission = ?";
const char kUpdatePermission[] = "update permissions set grant = ? where appid = ? and permission = ?";
// The only key of permissions is its row id, so this statement adds a row and never overwrites
// one; set_permission therefore looks for an existing row first.
const char kInsertPermission[] = "replace into permissions (grant,appid,permission) values (?,?,?)";
const char kPermissions[] = "select permission,grant from permissions where appid = ?";
const char kPushBody[] = "select body from push where appid = ? and type = ?";
const char kClearAllPush[] = "delete from push where appid = ?";
const char kClearPushType[] = "delete from push where appid = ? and type = ?";

const char kLastSyncTime[] = "SELECT val from setting WHERE name = 'last_sync_time'";
const char kAppVersions[] = "select appid,version from apps";
// The column common is not listed, so replacing a known app sets its mark back to the default 0
// and gives the row a new _id.
const char kReplaceApp[] =
    "replace into apps (appid,bind_orgid,bind_euid,name,icon,resource,cateid,version,sha256) "
    "values (?,?,?,?,?,?,?,?,?)";
const char* const kRemoveApp[] = {"delete from permissions where appid = ?",
                                  "delete from push where appid = ?", "delete from apps where appid = ?"};
const char kReplaceCate[] = "replace into cates (cateid,name) values (?,?)";
// The join drops apps whose cateid has no row in cates. Apps bound to organisation '0' show up for
// whatever orgid is asked.
const char kOrgApps[] =
    "select apps.appid,apps.name,apps.icon,apps.version,apps.common,apps.cateid,cates.name"
    " \t\t\t\t\t from apps,cates where (cates.cateid = apps.cateid)"
    " \t\t\t\t\t and (apps.bind_orgid = ? or apps.bind_orgid = '0')"
    " \t\t\t\t\t order by apps.cateid";
const char kCateName[] = "select name from cates where cateid = ?";
const char kCommonMark[] = "select common from apps where appid = ?";
const char kSetCommonMark[] = "update apps set common = ? where appid = ?";
const char kStorePush[] = "replace into push (msgid,orgid,appid,type,timestamp,body) values (?,?,?,?,?,?)";
// timestamp is a text column, so rows sort by characters; that is newest first as long as the
// timestamps have the same number of digits.
const char kOrgPushAll[] =
    "select msgid,appid,type,timestamp,body from push where orgid = ? or orgid = '0' order by timestamp desc";
// The parentheses matter: AND binds tighter than OR, so without them the type would filter only
// the rows of '0'.
const char kOrgPushType[] =
    "select msgid,appid,type,timestamp,body from push where (orgid = ? or orgid = '0') "
    "and type = ? order by timestamp desc";
const char kCountOrgPush[] = "select count(*) from push where (orgid = ? or orgid = '0') and type = ?";
const char kOrgPushBodies[] = "select body from push where (orgid = ? or orgid = '0') and type = ?";
const char kClearOrgPush[] = "delete from push where orgid = ? or orgid = ?";
const char kDeletePush[] = "delete from push where msgid = ?";

kqwf::log::ILogAppender* db_log()
{
    return kqwf::log::get_logger("liteapp-database");
}

// Indexes count from 0 here, so the first "?" of a statement is 0, unlike in SQLite's own bind
// functions, which start at 1.
void bind_string(kqwf::SQlite3BasicStatement& statement, int index, const std::string& text)
{
    statement.bind_text(index, text.c_str(), static_cast<int>(text.size()));
}

// Built-in apps run their own statements: none of them may reach another file.
int refuse_attach(void*, int action, const char*, const char*, const char*, const char*)
{
    // SQLite asks while it compiles a statement, so a denied ATTACH fails at prepare and never
    // runs.
    return action == SQLITE_ATTACH ? SQLITE_DENY : SQLITE_OK;
}

void open_database()
{
    SdkDatabase& db = database();
    // Reads run without the lock, on the host's thread and the pool's.
    if (db.open(true)) {
        // The authorizer belongs to the connection and is lost when that closes, so it is set
        // after each successful open. It covers the store's own statements too.
        sqlite3_set_authorizer(db.connection().handle(), &refuse_attach, nullptr);
    }
}

void close_database()
{
    if (database().connection().is_open()) {
        database().connection().close();
    }
}

// Whether a failed read of "db_init_time" leaves the file as it is: only
// when it could not be read just now (busy, locked, I/O, cannot open, no
// memory or room). No row, no such table, a damaged file or no database at
// all make it anew.
bool transient_failure(int code)
{
    // The low byte is the primary code and the rest refines it. An extended code such as 266
    // (SQLITE_IOERR_READ) gives 266 & 0xff = 10, which is SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

// A file with content that is no lite-app database is kept beside as
// "<name>.damaged" (replacing an earlier one) with its journal, so nothing of
// it is replayed into the new file; an empty one is removed.
void move_aside(const std::string& path)
{
    // A missing file counts as empty too, so journals left without their database are removed
    // rather than kept.
    const bool empty =
        !kqwf::filesystem::is_regular_file(path) || kqwf::filesystem::file_size(path, true) == 0;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const std::string file = path + suffix;
        // The suffix goes after ".damaged", so "config-wal" becomes "config.damaged-wal" and still
        // matches the name of "config.damaged". A file that cannot be renamed is removed, because
        // the new database needs the path free.
        if (kqwf::filesystem::exists(file) &&
            (empty || std::rename(file.c_str(), (path + ".damaged" + suffix).c_str()) != 0)) {
            kqwf::filesystem::remove(file);
        }
    }
}

// Files made before apps had a package digest get the column, empty.
void add_digest_column()
{
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kHasDigestColumn);
    const kqwf::SQlite3Row row = query.next_row();
    // The count is 1 with the column and 0 without it. Adding a column that exists is an error in
    // SQLite, so only 0 leads to the ALTER.
    if (row.is_valid() && row.get_int64(0) == 0) {
        kqwf::SQlite3Command(database().connection(), kAddDigestColumn).execute();
    }
}

} // namespace

SdkDatabase& database()
{
    // Created on first use and not released here, so the reference can be kept.
    static SdkDatabase* db = SdkDatabase::create();
    return *db;
}

void check_database(const std::string& path)
{
    SdkDatabase& db = database();
    db_log()->log(kqwf::log::LV_INFO, "start check liteapp database");
    db.set_path(path);
    // An earlier call may have left a connection open, perhaps to another path; it has to go
    // before the new path is opened.
    close_database();
    open_database();
    std::string initTime;
    // Only the presence of the value counts, its content is not used. create_tables writes it
    // last, so finding it means that the build ran to its end.
    if (db.get_setting("db_init_time", initTime)) {
        db_log()->log(kqwf::log::LV_INFO, "database exists");
        add_digest_column();
        return;
    }
    // Read before the connection is closed, as the code belongs to it. A file that could not be
    // opened counts as SQLITE_CANTOPEN, hence as transient, and is kept.
    const int code = db.connection().is_open() ? db.connection().errcode() : SQLITE_CANTOPEN;
    if (transient_failure(code)) {
        db_log()->log(kqwf::log::LV_ERROR, "liteapp database not readable now, code %d, kept", code);
        return;
    }
    // The file is closed before it is renamed, so the connection does not go on using the file
    // moved aside.
    close_database();
    db_log()->log(kqwf::log::LV_INFO, "start fixed liteapp database (code %d)", code);
    move_aside(path);
    close_database();
    open_database();
    create_tables();
    db_log()->log(kqwf::log::LV_INFO, "end fixed liteapp database");
}

// Drops the tables with all their rows and builds them empty, apart from the one default category.
// Results of the single statements are not checked.
void create_tables()
{
    kqwf::SQlite3Connection& connection = database().connection();
    for (const char* table : kTables) {
        char sql[64];
        // Table names cannot be bound as parameters, so the name is printed into the text. The
        // longest, "permissions", gives 21 + 11 = 32 characters, which fits the 64 with the final
        // null.
        std::snprintf(sql, sizeof sql, kDropTable, table);
        kqwf::SQlite3Command(connection, sql).execute();
    }
    for (const char* sql : kCreateTables) {
        kqwf::SQlite3Command(connection, sql).execute();
    }
    // Stays the last step: if the build is cut short before it, the marker is missing and the next
    // check_database starts over.
    database().set_setting("db_init_time", static_cast<int64_t>(kqwf::tick_count_ms()));
}

void run_app_statement(const std::string& sql)
{
    // The result is dropped, so the caller does not learn of a failed statement. Whether the app
    // may run statements at all has to be settled before this call.
    kqwf::SQlite3Command(database().connection(), sql.c_str()).execute();
}

bool has_app(const std::string& appid)
{
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kSelectApp);
    bind_string(query, 0, appid);
    // appid is unique, so there is one row at most.
    return query.count_rows() > 0;
}

bool read_app(const std::string& appid, AppRow& row)
{
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kReadApp);
    bind_string(query, 0, appid);
    const kqwf::SQlite3Row found = query.next_row();
    if (!found.is_valid()) {
        return false;
    }
    // Column 0 equals the argument by the WHERE clause and is not read. The others follow the list
    // in kReadApp, from bind_orgid at 1 to sha256 at 8.
    row.appid = appid;
    row.bind_orgid = found.get_text(1, "");
    row.bind_euid = found.get_text(2, "");
    row.name = found.get_text(3, "");
    row.icon = found.get_text(4, "");
    row.resource = found.get_text(5, "");
    row.cateid = found.get_text(6, "");
    row.version = static_cast<int32_t>(found.get_int64(7));
    row.sha256 = found.get_text(8, "");
    return true;
}

int32_t check_permission(const std::string& appid, const std::string& permission)
{
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kCheckPermission);
    bind_string(query, 0, appid);
    bind_string(query, 1, permission);
    const kqwf::SQlite3Row row = query.next_row();
    // A missing row gives 0, the value for a permission that was never asked.
    return row.is_valid() ? static_cast<int32_t>(row.get_int64(0)) : 0;
}

void set_permission(const std::string& appid, const std::string& permission, int32_t grant)
{
    kqwf::SQlite3Query find(database().connection());
    find.prepare(kFindPermission);
    bind_string(find, 0, appid);
    bind_string(find, 1, permission);
    // Lookup and write are two statements. The caller's lock keeps two threads from both finding
    // no row and both inserting one.
    const bool exists = find.count_rows() > 0;
    // Both statements take grant, appid and permission in this order, so one set of bindings
    // serves either.
    kqwf::SQlite3Command write(database().connection(), exists ? kUpdatePermission : kInsertPermission);
    write.bind_int(0, grant);
    bind_string(write, 1, appid);
    bind_string(write, 2, permission);
    write.execute();
}

std::vector<std::pair<std::string, int64_t>> permissions(const std::string& appid)
{
    std::vector<std::pair<std::string, int64_t>> rows;
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kPermissions);
    bind_string(query, 0, appid);
    for (kqwf::SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        rows.emplace_back(row.get_text(0, ""), row.get_int64(1));
    }
    return rows;
}

// The query has no ORDER BY, so with several rows of the type SQLite decides which comes first.
// body is left alone when there is none.
bool push_body(const std::string& appid, const std::string& type, std::string& body)
{
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kPushBody);
    bind_string(query, 0, appid);
    bind_string(query, 1, type);
    const kqwf::SQlite3Row row = query.next_row();
    if (!row.is_valid()) {
        return false;
    }
    body = row.get_text(0, "");
    return true;
}

void clear_push(const std::string& appid, const std::string& type)
{
    // "all" is a reserved word here, not a stored type. Its statement has a single placeholder, so
    // the type is bound only in the other case.
    const bool all = type == "all";
    kqwf::SQlite3Command command(database().connection(), all ? kClearAllPush : kClearPushType);
    bind_string(command, 0, appid);
    if (!all) {
        bind_string(command, 1, type);
    }
    command.execute();
}

// Leaves value untouched when there is no row, so a caller's default survives.
bool last_sync_time(int64_t& value)
{
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kLastSyncTime);
    const kqwf::SQlite3Row row = query.next_row();
    if (!row.is_valid()) {
        return false;
    }
    value = row.get_int64(0);
    return true;
}

void set_last_sync_time(int64_t value)
{
    // The name has to stay the same as in kLastSyncTime, which reads the setting table directly.
    database().set_setting("last_sync_time", value);
}

std::vector<std::pair<std::string, int32_t>> app_versions()
{
    std::vector<std::pair<std::string, int32_t>> rows;
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kAppVersions);
    for (kqwf::SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        rows.emplace_back(row.get_text(0, ""), static_cast<int32_t>(row.get_int64(1)));
    }
    return rows;
}

void replace_app(const AppRow& row)
{
    kqwf::SQlite3Command command(database().connection(), kReplaceApp);
    // Counts along the placeholders of kReplaceApp: the seven texts take 0 to 6, version 7 and
    // sha256 8. The list below must keep the order of the columns there.
    int index = 0;
    for (const std::string* text :
         {&row.appid, &row.bind_orgid, &row.bind_euid, &row.name, &row.icon, &row.resource, &row.cateid}) {
        bind_string(command, index++, *text);
    }
    command.bind_int(index++, row.version);
    bind_string(command, index, row.sha256);
    command.execute();
}

void remove_app(const std::string& appid)
{
    // The statements run one by one without a transaction here. The app's own row goes last, so a
    // removal that stops halfway leaves the app on record and can be repeated.
    for (const char* sql : kRemoveApp) {
        kqwf::SQlite3Command command(database().connection(), sql);
        bind_string(command, 0, appid);
        command.execute();
    }
}

void replace_cate(const std::string& cateid, const std::string& name)
{
    // cateid is unique, so a known category gets the new name instead of a second row.
    kqwf::SQlite3Command command(database().connection(), kReplaceCate);
    bind_string(command, 0, cateid);
    bind_string(command, 1, name);
    command.execute();
}

std::vector<OrgAppRow> org_apps(const std::string& orgid)
{
    std::vector<OrgAppRow> rows;
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kOrgApps);
    bind_string(query, 0, orgid);
    for (kqwf::SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        // A fresh struct for each row; the indexes follow the select list of kOrgApps, where 5 is
        // the category id and 6 its name from cates.
        OrgAppRow app;
        app.appid = row.get_text(0, "");
        app.name = row.get_text(1, "");
        app.icon = row.get_text(2, "");
        app.version = static_cast<int32_t>(row.get_int64(3));
        app.common = static_cast<int32_t>(row.get_int64(4));
        app.cateid = row.get_text(5, "");
        app.cate_name = row.get_text(6, "");
        rows.push_back(app);
    }
    return rows;
}

// False tells an unknown category from one with an empty name; name is then unchanged.
bool cate_name(const std::string& cateid, std::string& name)
{
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kCateName);
    bind_string(query, 0, cateid);
    const kqwf::SQlite3Row row = query.next_row();
    if (!row.is_valid()) {
        return false;
    }
    name = row.get_text(0, "");
    return true;
}

// False means that there is no such app, which a mark of 0 alone could not tell.
bool common_mark(const std::string& appid, int32_t& mark)
{
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kCommonMark);
    bind_string(query, 0, appid);
    const kqwf::SQlite3Row row = query.next_row();
    if (!row.is_valid()) {
        return false;
    }
    mark = static_cast<int32_t>(row.get_int64(0));
    return true;
}

// An update only: for an unknown appid it changes nothing and adds no row.
void set_common_mark(const std::string& appid, int32_t mark)
{
    kqwf::SQlite3Command command(database().connection(), kSetCommonMark);
    command.bind_int(0, mark);
    bind_string(command, 1, appid);
    command.execute();
}

bool store_push(const std::string& msgid, const std::string& orgid, const std::string& appid,
                const std::string& type, const std::string& timestamp, const std::string& body)
{
    kqwf::SQlite3Command command(database().connection(), kStorePush);
    int index = 0;
    // The order is that of kStorePush, with orgid before appid, which differs from the table's own
    // column order. A message stored again under the same msgid replaces the earlier one.
    for (const std::string* text : {&msgid, &orgid, &appid, &type, &timestamp, &body}) {
        bind_string(command, index++, *text);
    }
    // execute gives 0 on success.
    return command.execute() == 0;
}

std::vector<PushRow> org_push(const std::string& orgid, const std::string& type)
{
    const bool all = type == "all";
    std::vector<PushRow> rows;
    kqwf::SQlite3Query query(database().connection());
    // Both statements select the same columns in the same order, so one loop reads either result.
    query.prepare(all ? kOrgPushAll : kOrgPushType);
    bind_string(query, 0, orgid);
    if (!all) {
        bind_string(query, 1, type);
    }
    for (kqwf::SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        // Filled by position: the select order msgid, appid, type, timestamp, body has to match
        // the fields of PushRow.
        rows.push_back({row.get_text(0, ""), row.get_text(1, ""), row.get_text(2, ""), row.get_text(3, ""),
                        row.get_text(4, "")});
    }
    return rows;
}

int64_t count_org_push(const std::string& orgid, const std::string& type)
{
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kCountOrgPush);
    bind_string(query, 0, orgid);
    bind_string(query, 1, type);
    const kqwf::SQlite3Row row = query.next_row();
    // count(*) yields a row even when nothing matches, so an invalid row means the query itself
    // failed; that reads as 0 too.
    return row.is_valid() ? row.get_int64(0) : 0;
}

// The type is compared as it stands: "all" has no special meaning here, nor in count_org_push.
std::vector<std::string> org_push_bodies(const std::string& orgid, const std::string& type)
{
    std::vector<std::string> bodies;
    kqwf::SQlite3Query query(database().connection());
    query.prepare(kOrgPushBodies);
    bind_string(query, 0, orgid);
    bind_string(query, 1, type);
    for (kqwf::SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        bodies.emplace_back(row.get_text(0, ""));
    }
    return bodies;
}

void clear_org_push(const std::string& orgid)
{
    kqwf::SQlite3Command command(database().connection(), kClearOrgPush);
    bind_string(command, 0, orgid);
    // Rows of "0" are shared by the organisations, so clearing one organisation removes them for
    // the others as well.
    bind_string(command, 1, "0");
    command.execute();
}

void delete_push(const std::string& msgid)
{
    // msgid is unique, so this deletes one row or, for an unknown id, none.
    kqwf::SQlite3Command command(database().connection(), kDeletePush);
    bind_string(command, 0, msgid);
    command.execute();
}

} // namespace store
} // namespace liteapp
} // namespace ov
