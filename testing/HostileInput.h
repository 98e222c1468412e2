#pragma once

#include <cstddef>
#include <string>

namespace ovtest {

// Texts a hostile peer sends, made in code.

// {"status":0,"list":[0,0,...]}: about `bytes` bytes of JSON, nearly all of
// them values (one per two bytes).
std::string jsonOfManyValues(size_t bytes);
// "[[[...]]]", nested depth deep.
std::string nestedJson(size_t depth);
// The text as one gzip member.
std::string gzipped(const std::string& text);

} // namespace ovtest
