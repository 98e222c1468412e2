#pragma once

#include "sdk/litework/attribute.h"

#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

// A work item as a pull parses it; holds one reference on each attribute.
struct work_record {
    int32_t type = 0;
    int64_t workid = 0;
    int32_t status = 0;
    int64_t ctime = 0;
    int64_t mtime = 0;
    std::vector<AttributePtr> attributes;
};

// A reply as a pull parses it; holds one reference on each attribute.
struct reply_record {
    int64_t workid = 0;
    int64_t replyid = 0;
    int32_t status = 0;
    int64_t ctime = 0;
    int64_t mtime = 0;
    std::vector<AttributePtr> attributes;
};

} // namespace litework
} // namespace ov
