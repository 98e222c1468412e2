/*
 * Takes the read mark out of the server's answer and saves it in the cache under the database
 * mutex.
 */
#include "sdk/litework/actions/lw_reply_read.h"

#include "sdk/litework/actions/lw_action_support_p.h"
#include "sdk/litework/cache/lw_database.h"

#include <mutex>

namespace ov {
namespace litework {

void CLWResponseReplyRead::unserialize_rawdata(const Json::Value& rawdata)
{
    AttributePtr mark = read_attribute_object(rawdata, "read_attr");
    if (mark) {
        m_readAttr = mark;
    }
}

void CLWReplyReadExecutor::after_request(bool ok)
{
    IAttribute* mark = response()->read_attr();
    // Success alone is not enough: an answer without a "read_attr" object may leave no mark to
    // save.
    if (!ok || !mark) {
        return;
    }
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    db.save_attribute(mark);
}

} // namespace litework
} // namespace ov
