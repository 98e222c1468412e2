/*
 * Saves the works of a successful user-logs response into the cache while holding the database
 * mutex.
 */
#include "sdk/litework/pulls/lw_work_user_logs_executor.h"

#include "sdk/litework/cache/lw_database.h"

#include <mutex>

namespace ov {
namespace litework {

void CLWWorkUserLogsExecutor::after_request(bool ok)
{
    // An empty list returns before the mutex is taken.
    if (!ok || response()->works().empty()) {
        return;
    }
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    db.save_works(response()->works());
}

} // namespace litework
} // namespace ov
