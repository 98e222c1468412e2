/*
 * Keeps the points where work and reply pulls stopped as numeric settings in the cache database.
 * Work cursors are keyed by the set of work types, reply cursors by work id. A pull loads them
 * before its request; afterwards save reads the stored values again and merges the page's in. That
 * read and the writes are separate steps, so the cache lock has to be held across the whole of
 * save.
 */
#include "sdk/litework/pulls/lw_pull_cursors.h"

#include "base/number/number_convert.h"
#include "sdk/core/database/sdk_database.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace ov {
namespace litework {
namespace {

const char kMaxWorkid[] = "pull_max_workid";
const char kMinWorkid[] = "pull_min_workid";
const char kMaxWorkAttrTime[] = "pull_max_work_attr_time";
const char kMaxPersonalAttrTime[] = "pull_max_personal_attr_time";

int64_t load_cursor(SdkDatabase& db, const std::string& key)
{
    // The default is what a missing key leaves in place, and 0 is also what merge_min_cursor takes
    // as "none yet".
    std::string text = "0";
    db.get_setting(key, text);
    return kqwf::string_to_int64(text.c_str());
}

std::string reply_cursor_key(const char* format, int64_t workid)
{
    // The longest format plus a 64-bit number of at most 20 characters stays far below 256, so
    // keys are not cut short and two works cannot end up sharing one.
    char key[256];
    std::snprintf(key, sizeof key, format, workid);
    return key;
}

struct ReplyKeys {
    std::string max_replyid;
    std::string min_replyid;
    std::string max_reply_time;
};

ReplyKeys reply_keys(int64_t workid)
{
    return {reply_cursor_key("pull_max_replyid_%" PRId64, workid),
            reply_cursor_key("pull_min_replyid_%" PRId64, workid),
            reply_cursor_key("pull_max_reply_time_%" PRId64, workid)};
}

} // namespace

int64_t merge_min_cursor(int64_t stored, int64_t page)
{
    // Stored 0 with page 40 gives 40; stored 40 with page 25 gives 25; stored 40 with kNoMinimum
    // stays 40 through std::min.
    if (stored == 0) {
        return page == kNoMinimum ? 0 : page;
    }
    if (stored < 0) {
        return stored;
    }
    return std::min(stored, page);
}

// Order matters: {1, 2} ends in "12" but {2, 1} in "21". Callers pass the types ascending, as the
// request keeps them, so that one set finds one key.
std::string work_cursor_key(const char* prefix, const std::vector<int32_t>& types)
{
    std::string key = prefix;
    for (int32_t type : types) {
        key += std::to_string(type);
    }
    return key;
}

WorkPullCursors WorkPullCursors::load(SdkDatabase& db, const std::vector<int32_t>& types)
{
    WorkPullCursors cursors;
    cursors.max_workid = load_cursor(db, work_cursor_key(kMaxWorkid, types));
    cursors.min_workid = load_cursor(db, work_cursor_key(kMinWorkid, types));
    cursors.max_attr_time = load_cursor(db, work_cursor_key(kMaxWorkAttrTime, types));
    // Has no type suffix, so this time is shared: a pull for one set of types advances it for the
    // others too.
    cursors.max_personal_attr_time = load_cursor(db, kMaxPersonalAttrTime);
    return cursors;
}

void WorkPullCursors::save(SdkDatabase& db, const std::vector<int32_t>& types, const WorkPullCursors& page)
{
    // Merging keeps a page of older works from moving a maximum back: stored 90 with a page
    // maximum of 60 stays 90.
    const WorkPullCursors stored = load(db, types);
    db.set_setting(work_cursor_key(kMaxWorkid, types), std::max(stored.max_workid, page.max_workid));
    db.set_setting(work_cursor_key(kMinWorkid, types), merge_min_cursor(stored.min_workid, page.min_workid));
    db.set_setting(work_cursor_key(kMaxWorkAttrTime, types),
                   std::max(stored.max_attr_time, page.max_attr_time));
    db.set_setting(kMaxPersonalAttrTime,
                   std::max(stored.max_personal_attr_time, page.max_personal_attr_time));
}

ReplyPullCursors ReplyPullCursors::load(SdkDatabase& db, int64_t workid)
{
    const ReplyKeys keys = reply_keys(workid);
    ReplyPullCursors cursors;
    cursors.max_replyid = load_cursor(db, keys.max_replyid);
    cursors.min_replyid = load_cursor(db, keys.min_replyid);
    cursors.max_reply_time = load_cursor(db, keys.max_reply_time);
    return cursors;
}

void ReplyPullCursors::save(SdkDatabase& db, int64_t workid, const ReplyPullCursors& page)
{
    const ReplyKeys keys = reply_keys(workid);
    const ReplyPullCursors stored = load(db, workid);
    db.set_setting(keys.max_replyid, std::max(stored.max_replyid, page.max_replyid));
    db.set_setting(keys.min_replyid, merge_min_cursor(stored.min_replyid, page.min_replyid));
    db.set_setting(keys.max_reply_time, std::max(stored.max_reply_time, page.max_reply_time));
}

} // namespace litework
} // namespace ov
