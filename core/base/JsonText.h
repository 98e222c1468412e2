#pragma once

#include "core/base/CoreExport.h"

#include <string>

namespace Json {
class Value;
}

// Reading JSON text that comes from outside: every failure, nesting beyond
// the reader's depth limit included, is a plain false, never a throw.
namespace JsonText {

ORVANCORE_API bool Parse(const char* begin, const char* end, Json::Value& root);
ORVANCORE_API bool Parse(const std::string& text, Json::Value& root);

} // namespace JsonText
