/*
 * Reads the work id and mtime the server returns for a deletion and marks that work in the cache
 * under the database mutex.
 */
#include "sdk/litework/actions/lw_work_delete.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/cache/lw_database.h"

#include <mutex>

namespace ov {
namespace litework {

void CLWResponseWorkDelete::unserialize_rawdata(const Json::Value& rawdata)
{
    m_workid = member_int64(rawdata, "workid", 0);
    m_mtime = member_int64(rawdata, "mtime", 0);
}

void CLWWorkDeleteExecutor::after_request(bool ok)
{
    // After a failure the cached work stays as it was.
    if (!ok) {
        return;
    }
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    db.remove_work(response()->workid(), response()->mtime());
}

} // namespace litework
} // namespace ov
