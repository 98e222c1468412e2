#pragma once

#include "core/base/CoreExport.h"

#include <cstdint>
#include <string>

// Text and number conversions with which the IM records write stanzas and read
// them back. Numbers are decimal; readers skip leading white space, stop at the
// first character that cannot continue the number and give 0 when none is read.

// The five XML entities for '"', '&', '\'', '<' and '>'; other bytes unchanged.
ORVANCORE_API std::string XmlEscape(const std::string& text);
// True when the text holds a markup character ('<', '>', '&', '"', '\'').
ORVANCORE_API bool NeedsCData(const std::string& text);
// WrapCData(text) when NeedsCData(text), else the text unchanged.
ORVANCORE_API std::string ToXmlText(const std::string& text);
// The text in CDATA sections, split so that "]]>" inside never ends one early.
ORVANCORE_API std::string WrapCData(const std::string& text);

ORVANCORE_API std::string Int64ToString(int64_t value);
ORVANCORE_API std::string UInt64ToString(uint64_t value);
ORVANCORE_API uint64_t StringToUInt64(const std::string& text);
ORVANCORE_API int64_t StringToInt64(const std::string& text);
// The first white-space separated word; empty for blank text.
ORVANCORE_API std::string FirstToken(const std::string& text);
ORVANCORE_API std::string BoolToText(bool flag);
// True only for exactly "true"; null gives false.
ORVANCORE_API bool TextIsTrue(const char* text);
ORVANCORE_API bool TextIsTrue(const std::string& text);

// The core's 32-bit conversions.
ORVANCORE_API std::string Int2Str(int32_t value);
ORVANCORE_API std::string IntToString(uint32_t value);
ORVANCORE_API int32_t Str2Int(const std::string& text);
ORVANCORE_API uint32_t Str2UInt(const std::string& text);
