#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ov {

class SdkDatabase;

namespace liteapp {

// The server's record of one app, as a row of "apps".
struct AppRow {
    std::string appid;
    std::string bind_orgid;
    std::string bind_euid;
    std::string name;
    std::string icon;
    std::string resource;
    std::string cateid;
    int32_t version = 0;
    std::string sha256; // of the package file, hexadecimal; empty when the server gave none
};

// One row of the organisation app list.
struct OrgAppRow {
    std::string appid;
    std::string name;
    std::string icon;
    int32_t version = 0;
    int32_t common = 0;
    std::string cateid;
    std::string cate_name;
};

// One stored push message.
struct PushRow {
    std::string msgid;
    std::string appid;
    std::string type;
    std::string timestamp;
    std::string body;
};

// Every statement of the lite-app database "config". Functions marked
// "locked" expect the caller to hold database().mutex().
namespace store {

// The process-wide lite-app database; its mutex is the database lock.
SdkDatabase& database();

// Opens path; keeps a file that holds "db_init_time", makes it anew when it
// is empty, no database or lacks that value, and keeps it on other errors.
void check_database(const std::string& path);
void create_tables();
// One statement of a built-in app, stepped once (locked).
void run_app_statement(const std::string& sql);

bool has_app(const std::string& appid);
// False without a row; row is then left as it is.
bool read_app(const std::string& appid, AppRow& row);

int32_t check_permission(const std::string& appid, const std::string& permission);
void set_permission(const std::string& appid, const std::string& permission, int32_t grant); // locked
std::vector<std::pair<std::string, int64_t>> permissions(const std::string& appid);

// The "body" of the app's first push row of that type; false without one.
bool push_body(const std::string& appid, const std::string& type, std::string& body);
// type "all": every push row of the app (locked).
void clear_push(const std::string& appid, const std::string& type);

// False without the value.
bool last_sync_time(int64_t& value);
void set_last_sync_time(int64_t value); // locked
// (appid, version) of every row of "apps".
std::vector<std::pair<std::string, int32_t>> app_versions();
void replace_app(const AppRow& row);       // locked
void remove_app(const std::string& appid); // locked: permissions, push, then the app
void replace_cate(const std::string& cateid, const std::string& name); // locked

// The apps of the organisation and of "0" joined with their categories (locked).
std::vector<OrgAppRow> org_apps(const std::string& orgid);
bool cate_name(const std::string& cateid, std::string& name);
bool common_mark(const std::string& appid, int32_t& mark);
void set_common_mark(const std::string& appid, int32_t mark); // locked

// False when the row could not be written (locked).
bool store_push(const std::string& msgid, const std::string& orgid, const std::string& appid,
                const std::string& type, const std::string& timestamp, const std::string& body);
// Newest first; type "all" for every type (locked).
std::vector<PushRow> org_push(const std::string& orgid, const std::string& type);
int64_t count_org_push(const std::string& orgid, const std::string& type);
std::vector<std::string> org_push_bodies(const std::string& orgid, const std::string& type);
void clear_org_push(const std::string& orgid); // locked, with organisation "0"
void delete_push(const std::string& msgid);    // locked

} // namespace store
} // namespace liteapp
} // namespace ov
