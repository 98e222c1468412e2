#pragma once

#include <string>

// The id of a picture: the MD5 of its source text, 32 lower-case hex digits.
std::string imageId(const std::string& source);
