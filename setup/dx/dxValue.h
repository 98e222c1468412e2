#pragma once

#include "setup/dx/dxTypes.h"

#include <string>

// Attribute values of layouts and styles.
namespace dxValue {

// A decimal integer as atoi reads it: leading blanks, a sign, digits; 0 when
// there are none; clamped to the int range.
int Int(const char* text);

// Up to count numbers with one separator character after each; numbers that
// are missing stay 0. Returns how many were read.
int List(const char* text, int* out, int count);

// "#" and hex digits, taken as 0x00BBGGRR; false (out untouched) without "#".
bool Color(const char* text, dxColor& out);

// UTF-8 to the toolkit's wide text.
std::wstring Text(const char* utf8);

} // namespace dxValue
