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

} // namespace store
} // namespace liteapp
} // namespace ov
