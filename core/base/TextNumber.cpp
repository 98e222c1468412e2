/*
 * Reads decimal numbers out of text through one stream-based template that the four exported
 * readers instantiate for their own width and sign, so the rules for white space and failures are
 * the same in all of them.
 */
#include "core/base/TextNumber.h"

#include <sstream>
#include <type_traits>

namespace TextNumber {
namespace {

template <typename T> T read(const std::string& text)
{
    if constexpr (std::is_unsigned_v<T>) {
        // A stream wraps "-1" into an unsigned value; a sign means no number.
        const size_t first = text.find_first_not_of(" \t\r\n\f\v");
        if (first == std::string::npos || text[first] == '-')
            return 0;
    }
    if (text.empty())
        return 0;
    std::istringstream in(text);
    T value = 0;
    // On overflow the stream stores the type's limit in value and sets its fail bit, so the stream
    // state decides and not value: "4294967296" read as uint32_t gives 0.
    if (!(in >> value))
        return 0;
    return value;
}

} // namespace

uint32_t ToUInt32(const std::string& text)
{
    return read<uint32_t>(text);
}

uint64_t ToUInt64(const std::string& text)
{
    return read<uint64_t>(text);
}

int32_t ToInt32(const std::string& text)
{
    return read<int32_t>(text);
}

int64_t ToInt64(const std::string& text)
{
    return read<int64_t>(text);
}

} // namespace TextNumber
