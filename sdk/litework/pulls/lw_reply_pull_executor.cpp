/*
 * Wraps a reply pull with its cache work: cursors are loaded before the request, and the page is
 * saved after it. The cache lock is taken separately for each half, so another pull may move the
 * cursors in between; save allows for that by merging into freshly read values.
 */
#include "sdk/litework/pulls/lw_reply_pull_executor.h"

#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/pulls/lw_record_json.h"

#include <algorithm>
#include <mutex>

namespace ov {
namespace litework {
namespace {

ReplyPullCursors page_cursors(const std::vector<reply_record>& replys)
{
    ReplyPullCursors cursors;
    // Starts at the largest value so that the first reply replaces it: ids 7, 3 and 5 give minimum
    // 3 and maximum 7. Deleted replies count as well.
    cursors.min_replyid = kNoMinimum;
    for (const reply_record& reply : replys) {
        cursors.max_replyid = std::max(cursors.max_replyid, reply.replyid);
        cursors.min_replyid = std::min(cursors.min_replyid, reply.replyid);
        cursors.max_reply_time = std::max(cursors.max_reply_time, latest_record_time(reply));
    }
    return cursors;
}

} // namespace

bool CLWReplyPullExecutor::before_request()
{
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    request()->set_cursors(ReplyPullCursors::load(db, request()->workid()));
    return true;
}

void CLWReplyPullExecutor::after_request(bool ok)
{
    const int64_t workid = request()->workid();
    // Set before the check, so the response names its work item even after a failure.
    response()->set_workid(workid);
    if (!ok) {
        return;
    }
    response()->set_pull_type(request()->pull_type());
    const std::vector<reply_record>& replys = response()->replys();
    if (replys.empty()) {
        return;
    }
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    // Compared with the count after the saves, so failures counted earlier do not hold this page's
    // cursors back.
    const uint64_t failed = db.failed_writes();
    db.save_replys(replys);
    db.save_attribute(response()->last_read_attr().get());
    db.save_attribute(response()->work_last_reply_attr().get());
    // Only once every row is saved: a cursor never passes a reply that is not
    // in the cache, so the next pull brings it again.
    if (db.failed_writes() == failed) {
        ReplyPullCursors::save(db, workid, page_cursors(replys));
    }
}

} // namespace litework
} // namespace ov
