// The SDK's JSON reader under arbitrary bytes: a text the one-pass scan lets
// through parses exactly as jsoncpp alone parses it, one it refuses is never
// read, and what it accepts holds no more values and nests no deeper than the
// limits (so the scan skipped nothing that jsoncpp reads); what was read is
// then read by the SDK's member readers (dotted paths) and the work module's
// lenient ones, as the file-server and work replies are.

#include "base/json/json_limits.h"
#include "sdk/core/json/json_read.h"
#include "sdk/core/json/lenient_json.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Counts the values of what was read and the deepest nesting of its arrays
// and objects; enclosing is the number of those around the value.
void measure(const Json::Value& value, size_t enclosing, size_t& values, size_t& deepest)
{
    ++values;
    const bool container = value.isArray() || value.isObject();
    const size_t here = enclosing + (container ? 1 : 0);
    deepest = here > deepest ? here : deepest;
    if (container) {
        for (const Json::Value& item : value)
            measure(item, here, values, deepest);
    }
}

void readMembers(const Json::Value& value)
{
    for (const char* path : {"status", "result.code", "rawdata.workid", "resource", "a.b.c"}) {
        ov::json_int(value, path, 0);
        ov::json_uint(value, path, 0);
        ov::json_text(value, path, "");
        ov::json_member(value, path);
    }
    if (!value.isObject())
        return;
    for (const std::string& name : value.getMemberNames()) {
        ov::member_int64(value, name.c_str(), 0);
        ov::member_int32(value, name.c_str(), 0);
        ov::member_text(value, name.c_str(), "");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    kqwf::JsonLimits limits;
    limits.depth = 16;
    limits.values = 256;
    const bool within = kqwf::json_within_limits(begin, end, limits);
    Json::Value limited;
    const bool read = kqwf::parse_json(begin, end, limited, limits);
    // With limits no text reaches, the scan lets all through: jsoncpp alone.
    const kqwf::JsonLimits none{SIZE_MAX, SIZE_MAX};
    Json::Value plain;
    const bool plainRead = within && kqwf::parse_json(begin, end, plain, none);
    if (read != plainRead || (read && !(limited == plain)))
        __builtin_trap();
    if (read) {
        size_t values = 0;
        size_t deepest = 0;
        measure(limited, 0, values, deepest);
        if (values > limits.values || deepest > limits.depth)
            __builtin_trap();
        readMembers(limited);
    }
    return 0;
}
