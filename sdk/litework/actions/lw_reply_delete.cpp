/*
 * Reads the ids and mtime from the server's answer to a reply deletion and hands them to the cache
 * under the database mutex.
 */
#include "sdk/litework/actions/lw_reply_delete.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/cache/lw_database.h"

#include <mutex>

namespace ov {
namespace litework {

void CLWResponseReplyDelete::unserialize_rawdata(const Json::Value& rawdata)
{
    m_workid = member_int64(rawdata, "workid", 0);
    m_replyid = member_int64(rawdata, "replyid", 0);
    m_mtime = member_int64(rawdata, "mtime", 0);
}

void CLWReplyDeleteExecutor::after_request(bool ok)
{
    // A failed request leaves the cached reply and its work untouched.
    if (!ok) {
        return;
    }
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    db.remove_reply(response()->workid(), response()->replyid(), response()->mtime());
}

} // namespace litework
} // namespace ov
