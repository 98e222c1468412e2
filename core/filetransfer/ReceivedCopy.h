#pragma once

#include <string>

// Puts the content of a received file that the transfer module holds under
// another name (a file of the same content on record) at the requested path,
// without overwriting what the user has there: the requested path when it is
// free, or asked to be replaced; the requested path as it is when it already
// holds the same bytes; else a time-stamped name beside it. Returns the path
// that holds the content afterwards: held when no copy could be made.
std::string placeReceivedCopy(const std::string& held, const std::string& requested, bool replace);

// Whether the two files hold the same bytes.
bool sameFileContent(const std::string& a, const std::string& b);
