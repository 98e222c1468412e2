#pragma once

#include <cstddef>

struct sqlite3;

// The history search's match, done without LIKE: whether text holds key,
// ASCII letters matched without regard to case and every other byte as it
// is, each string up to its first NUL. The same rows as
// "text like '%' || key || '%' escape '\'" with key's own '%', '_' and '\'
// escaped, without matching a pattern at every byte of every message.
bool textHolds(const char* text, std::size_t textLength, const char* key, std::size_t keyLength);

// Adds "ov_holds(text, key)" to the connection: 1 or 0, NULL when either is
// NULL.
bool addTextMatch(sqlite3* db);
