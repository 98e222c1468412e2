#pragma once

#include "sdk/litework/cache/lw_records.h"

#include <json/value.h>

#include <vector>

namespace ov {
namespace litework {

// Appends one record per object of a "works" array ("type", "workid",
// "status", "ctime", "mtime", "attributes"; missing numbers read 0).
// Elements that are no object are skipped; a value that is no array adds nothing.
void read_work_records(const Json::Value& array, std::vector<work_record>& out);

// The same for a "replys" array ("replyid", "workid", "status", "ctime",
// "mtime", "attributes").
void read_reply_records(const Json::Value& array, std::vector<reply_record>& out);

// The latest of a record's, or an attribute's, two times.
int64_t latest_time(int64_t ctime, int64_t mtime);
// The latest time of the record and each of its attributes.
template <class Record> int64_t latest_record_time(const Record& record)
{
    int64_t latest = latest_time(record.ctime, record.mtime);
    for (const AttributePtr& attribute : record.attributes) {
        const int64_t time = latest_time(attribute->ctime(), attribute->mtime());
        latest = time > latest ? time : latest;
    }
    return latest;
}

} // namespace litework
} // namespace ov
