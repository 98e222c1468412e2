#pragma once

#include "sdk/core/sdk_export.h"

#include <json/value.h>

#include <cstddef>

namespace kqwf {

// What a JSON text from outside may hold before it is parsed. The reader
// spends about a hundred bytes on every value whatever its length, so the
// count of values, not the text's size, bounds its memory.
struct JsonLimits {
    std::size_t depth = 64;
    std::size_t values = std::size_t(1) << 18;
};

// One pass over the text, nothing allocated: false when arrays and objects
// nest deeper than the limit or the text holds more values than it allows.
// Strings and comments are skipped where the reader skips them (a "//"
// comment ends at a line feed or a carriage return); values are counted by
// their separators, member names with them.
OVSDK_API bool json_within_limits(const char* begin, const char* end,
                                  const JsonLimits& limits = JsonLimits());

// Parses the text (comments allowed and kept) once it is within the limits;
// false for no JSON or a text beyond them. Never throws. Exported: the core
// reads outside JSON through it too.
OVSDK_API bool parse_json(const char* begin, const char* end, Json::Value& out,
                          const JsonLimits& limits = JsonLimits());

} // namespace kqwf
