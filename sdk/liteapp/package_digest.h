#pragma once

#include <string>

namespace ov {
namespace liteapp {

// Whether the file's SHA-256 digest is the hexadecimal text expected (either
// case); false when the file cannot be read.
bool sha256_matches(const std::string& path, const std::string& expected);

} // namespace liteapp
} // namespace ov
