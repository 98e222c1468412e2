#pragma once

#include "core/base/CoreExport.h"

#include <memory>
#include <string>

namespace Json {
class CharReader;
class Value;
} // namespace Json

// Reading JSON text that comes from outside, with the SDK reader's limits of
// nesting and values (checked before anything is parsed): every failure, a
// text beyond them included, is a plain false, never a throw.
namespace JsonText {

ORVANCORE_API bool Parse(const char* begin, const char* end, Json::Value& root);
ORVANCORE_API bool Parse(const std::string& text, Json::Value& root);

// The same reading with one reader kept for many texts.
class ORVANCORE_API Reader {
public:
    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool Parse(const char* begin, const char* end, Json::Value& root);

private:
    std::unique_ptr<Json::CharReader> m_reader;
};

} // namespace JsonText
