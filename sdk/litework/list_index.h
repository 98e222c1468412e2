#pragma once

#include <cstddef>
#include <vector>

namespace ov {
namespace litework {

// Whether index names an element of list (callers hold indexes as int).
template <class T> bool in_range(const std::vector<T>& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

} // namespace litework
} // namespace ov
