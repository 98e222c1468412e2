#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ov {

class SdkDatabase;

namespace litework {

// Where the pulls of one set of work types stopped, kept in the cache's
// settings. The caller holds the cache lock.
struct WorkPullCursors {
    int64_t max_workid = 0;
    int64_t min_workid = 0;
    int64_t max_attr_time = 0;
    int64_t max_personal_attr_time = 0;

    // Missing keys read 0.
    static WorkPullCursors load(SdkDatabase& db, const std::vector<int32_t>& types);
    // Merges a page's cursors into the stored ones and writes all four.
    static void save(SdkDatabase& db, const std::vector<int32_t>& types, const WorkPullCursors& page);
};

// Where the reply pulls of one work item stopped.
struct ReplyPullCursors {
    int64_t max_replyid = 0;
    int64_t min_replyid = 0;
    int64_t max_reply_time = 0;

    static ReplyPullCursors load(SdkDatabase& db, int64_t workid);
    static void save(SdkDatabase& db, int64_t workid, const ReplyPullCursors& page);
};

// A page's lowest id before any item was seen.
constexpr int64_t kNoMinimum = std::numeric_limits<int64_t>::max();

// A stored lowest id merged with a page's: 0 (none yet) takes the page's
// unless the page had no item, a negative one stays, else the smaller.
int64_t merge_min_cursor(int64_t stored, int64_t page);

// "pull_max_workid" + "012" for the work types 0, 1 and 2.
std::string work_cursor_key(const char* prefix, const std::vector<int32_t>& types);

} // namespace litework
} // namespace ov
