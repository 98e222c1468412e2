#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace RichCore {

// Called during a parse: kind, UTF-8 text, its length in bytes, and the
// context that the caller handed to the parse call.
using ParseCallback = void (*)(int kind, const char* text, int length, int64_t context);

enum ParseKind {
    kRebuiltHtml = 1, // the rebuilt HTML of ParseHtml, once after the parse
    kImagePath = 2,   // the local path of a picture that the result shows
};

// (emoticon text, "[text]") or (image id, local path).
using TextPairs = std::vector<std::pair<std::string, std::string>>;

} // namespace RichCore
