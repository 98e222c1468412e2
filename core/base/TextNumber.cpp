#include "core/base/TextNumber.h"

#include <sstream>

namespace TextNumber {
namespace {

template <typename T> T read(const std::string& text)
{
    if (text.empty())
        return 0;
    std::istringstream in(text);
    T value = 0;
    if (!(in >> value))
        return 0;
    return value;
}

} // namespace

uint32_t ToUInt32(const std::string& text)
{
    return read<uint32_t>(text);
}

int64_t ToInt64(const std::string& text)
{
    return read<int64_t>(text);
}

} // namespace TextNumber
