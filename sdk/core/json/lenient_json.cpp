/*
 * Turns JSON values of whatever type into integers or text without failing on a mismatch. The
 * member functions look a name up and pass what they find to the lenient ones, which switch on the
 * stored type. The fallback therefore covers only an absent member: one that holds null reads as 0
 * or "".
 */
#include "sdk/core/json/lenient_json.h"

#include "base/json/json_limits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ov {
namespace {

int64_t truncate_real(double real)
{
    // NaN compares false with both limits and would otherwise reach the cast.
    if (std::isnan(real)) {
        return 0;
    }
    const double low = static_cast<double>(std::numeric_limits<int64_t>::min());
    const double high = static_cast<double>(std::numeric_limits<int64_t>::max());
    if (real <= low) {
        return std::numeric_limits<int64_t>::min();
    }
    // The largest int64_t has no exact double and rounds up to 2^63, so the test needs >=: a cast
    // of 2^63 itself would be undefined.
    if (real >= high) {
        return std::numeric_limits<int64_t>::max();
    }
    return static_cast<int64_t>(real);
}

// The shortest decimal text that reads back as the same double.
std::string real_text(double real)
{
    char buffer[40];
    // 17 significant digits identify any finite double, so the loop ends with a faithful text; 0.1
    // already stops at precision 1.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, real);
        if (std::strtod(buffer, nullptr) == real) {
            break;
        }
    }
    return buffer;
}

const Json::Value* member(const Json::Value& object, const char* name)
{
    if (!object.isObject()) {
        return nullptr;
    }
    // find gives null for a missing name, which keeps it apart from a member that holds null.
    return object.find(name, name + std::strlen(name));
}

} // namespace

int64_t lenient_int64(const Json::Value& value)
{
    switch (value.type()) {
    case Json::intValue:
        return value.asInt64();
    case Json::uintValue:
        // Values past the int64_t maximum turn negative: 18446744073709551615 reads as -1.
        return static_cast<int64_t>(value.asUInt64());
    case Json::realValue:
        return truncate_real(value.asDouble());
    case Json::booleanValue:
        return value.asBool() ? 1 : 0;
    default:
        return 0;
    }
}

int32_t lenient_int32(const Json::Value& value)
{
    // Keeps the low 32 bits and does not clamp: 4294967297 gives 1.
    return static_cast<int32_t>(lenient_int64(value));
}

std::string lenient_text(const Json::Value& value)
{
    switch (value.type()) {
    case Json::stringValue:
        return value.asString();
    case Json::intValue:
        return std::to_string(value.asInt64());
    case Json::uintValue:
        return std::to_string(value.asUInt64());
    case Json::realValue:
        return real_text(value.asDouble());
    case Json::booleanValue:
        return value.asBool() ? "true" : "false";
    default:
        return std::string();
    }
}

int64_t member_int64(const Json::Value& object, const char* name, int64_t fallback)
{
    const Json::Value* found = member(object, name);
    return found ? lenient_int64(*found) : fallback;
}

int32_t member_int32(const Json::Value& object, const char* name, int32_t fallback)
{
    const Json::Value* found = member(object, name);
    return found ? lenient_int32(*found) : fallback;
}

std::string member_text(const Json::Value& object, const char* name, const std::string& fallback)
{
    const Json::Value* found = member(object, name);
    return found ? lenient_text(*found) : fallback;
}

bool parse_json(const char* begin, const char* end, Json::Value& out)
{
    return kqwf::parse_json(begin, end, out);
}

} // namespace ov
