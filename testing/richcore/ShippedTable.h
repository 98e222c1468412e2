#pragma once

#include <string>

namespace ovtest {

// The emoticon table that the resource pack ships, in the source tree.
std::string shippedEmoticonTable();

} // namespace ovtest
