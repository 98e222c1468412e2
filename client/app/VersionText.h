#pragma once

#include <string>
#include <vector>

// The pieces of text between the separators; with trim each piece loses its
// leading and trailing blanks, tabs and line ends; empty pieces are dropped. An
// empty text or separator gives none. "2.7.2" gives three pieces, "2..7" two.
std::vector<std::string> splitText(const std::string& text, const std::string& separator, bool trim);

// True when version a ("%d.%d.%d", missing parts 0) is newer than b.
bool compareVersions(const std::string& a, const std::string& b);
