/*
 * Turns the work and reply arrays of a server answer into cache records. Both readers append to
 * the caller's vector without clearing it and keep the array's order, which lets callers refer to
 * records by position afterwards.
 */
#include "sdk/litework/pulls/lw_record_json.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/attribute_json.h"

namespace ov {
namespace litework {

void read_work_records(const Json::Value& array, std::vector<work_record>& out)
{
    if (!array.isArray()) {
        return;
    }
    for (const Json::Value& element : array) {
        // Has to come before the "attributes" lookup below, because JsonCpp rejects a string key
        // on a value that is neither an object nor null.
        if (!element.isObject()) {
            continue;
        }
        work_record record;
        record.type = member_int32(element, "type", 0);
        record.workid = member_int64(element, "workid", 0);
        record.status = member_int32(element, "status", 0);
        record.ctime = member_int64(element, "ctime", 0);
        record.mtime = member_int64(element, "mtime", 0);
        read_attribute_array(element["attributes"], record.attributes);
        out.push_back(std::move(record));
    }
}

void read_reply_records(const Json::Value& array, std::vector<reply_record>& out)
{
    if (!array.isArray()) {
        return;
    }
    for (const Json::Value& element : array) {
        if (!element.isObject()) {
            continue;
        }
        reply_record record;
        record.replyid = member_int64(element, "replyid", 0);
        record.workid = member_int64(element, "workid", 0);
        record.status = member_int32(element, "status", 0);
        record.ctime = member_int64(element, "ctime", 0);
        record.mtime = member_int64(element, "mtime", 0);
        read_attribute_array(element["attributes"], record.attributes);
        out.push_back(std::move(record));
    }
}

int64_t latest_time(int64_t ctime, int64_t mtime)
{
    // A missing mtime was read as 0, so such a record still counts by its ctime: 500 and 0 give
    // 500.
    return ctime > mtime ? ctime : mtime;
}

} // namespace litework
} // namespace ov
