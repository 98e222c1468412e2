// The module's operations on its cache database lw.db3.
#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/module_state.h"

#include "base/clock/clock.h"
#include "base/number/number_convert.h"

#include <mutex>
#include <shared_mutex>
#include <string>

namespace ov {
namespace litework {
namespace {

const char kLocalTopKey[] = "localtopval";
const int kPinAttribute = 1000;

} // namespace

void ModuleImpl::open_db(const char* path)
{
    // Runs launched for another account are done with the cache first and
    // end without a trace; those of the same account's cache (a login again
    // after a lost connection) go on.
    std::unique_lock<std::shared_mutex> account(account_mutex());
    // The account lock is taken before the database lock, here and in close_db; taking them the
    // other way round elsewhere could deadlock.
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    const std::string next = path ? path : "";
    if (!db.connection().is_open() || db.path() != next)
        account_generation().fetch_add(1);
    db.reopen(next);
    std::string templates;
    // With no stored templates the text stays empty, and log_templates then leaves the current
    // text in place.
    db.get_setting("log_templates", templates);
    log_templates(templates.c_str());
}

void ModuleImpl::close_db()
{
    std::unique_lock<std::shared_mutex> account(account_mutex());
    // Counted up even when no cache is open, so runs launched before this call belong to a past
    // generation.
    account_generation().fetch_add(1);
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    if (db.connection().is_open())
        db.connection().close();
}

void ModuleImpl::execute_sql(const char* sql)
{
    CLWDatabase::instance().connection().execute(sql ? sql : "");
}

bool ModuleImpl::table_exists(const char* type, const char* name)
{
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    return db.table_exists(type ? type : "", name ? name : "");
}

// Holds the database mutex across several calls until unlock_db on the same thread. It is a plain
// std::mutex, so operations that lock it themselves, such as table_exists, set_attribute or
// local_top_value, must not be called in between; execute_sql takes no lock.
void ModuleImpl::lock_db()
{
    CLWDatabase::instance().mutex().lock();
}

void ModuleImpl::unlock_db()
{
    CLWDatabase::instance().mutex().unlock();
}

int64_t ModuleImpl::local_top(const int64_t& workid, bool top)
{
    return local_top_value(workid, top);
}

int64_t ModuleImpl::local_top_value(const int64_t& workid, bool top)
{
    CLWDatabase& db = CLWDatabase::instance();
    // Held from reading the counter to writing it, so two callers cannot get the same value.
    std::lock_guard<std::mutex> lock(db.mutex());
    int64_t value = -1;
    if (top) {
        std::string stored;
        db.get_setting(kLocalTopKey, stored);
        // A stored "41" gives 42, and the first pin gives 1. Without top the counter is left alone
        // and -1 is saved.
        value = stored.empty() ? 1 : kqwf::string_to_int64(stored.c_str()) + 1;
        db.set_setting(kLocalTopKey, value);
    }
    // The work id fills both the cateid and the masterid place.
    db.save_attribute(workid, kPinAttribute, workid, 0, value, "", 0, 0);
    return value;
}

void ModuleImpl::set_attribute(const int64_t& cateid, int attrid, const int64_t& masterid, const int64_t& slaveid,
                               const int64_t& value, const char* strval)
{
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    db.save_attribute(cateid, attrid, masterid, slaveid, value, strval, 0,
                      static_cast<int64_t>(kqwf::tick_count_ms()));
}

const char* ModuleImpl::log_templates(const char* text)
{
    return log_template_store(text);
}

} // namespace litework
} // namespace ov
