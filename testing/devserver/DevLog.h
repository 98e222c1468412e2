#pragma once

#include <string>

namespace devserver {

// One line on the console, prefixed with the program's name. Never passwords,
// digests, tokens or codes.
void Log(const std::string& line);

} // namespace devserver
