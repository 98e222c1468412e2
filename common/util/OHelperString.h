#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text helpers of the utility library. ASCII rules: bytes of 0x80 and above
// are never letters.
namespace OHelper {

// rand() modulo 2^(n % 32); 0 for n below 1.
uint32_t RandomBits(int n);

// Remove every leading and/or trailing occurrence of ch, in place.
void Trim(std::string& s, char ch);
void TrimLeft(std::string& s, char ch);
void TrimRight(std::string& s, char ch);

std::string ToLower(const std::string& s);
std::string ToUpper(const std::string& s);

// False for a null suffix or one longer than s.
bool EndsWith(const std::string& s, const char* suffix);

bool IsLetter(char c);
// True for the empty text.
bool IsAllLetters(const std::string& s);

// Replaces every occurrence, searching on after the inserted text. An empty
// search text leaves s unchanged.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to);

// The parts of text between any of the separator characters; empty parts and
// "." parts are dropped.
std::vector<std::string> Split(const std::string& text, const std::string& separators);

// Strict decimal texts: an optional leading '-', then digits only; anything
// else (also '+' or a blank) and a null text give 0. The value wraps in the
// width and is negated after a '-', so negative texts give their bit pattern.
uint32_t StrictTextToUInt32(const char* text);
uint64_t StrictTextToUInt64(const char* text);

} // namespace OHelper
