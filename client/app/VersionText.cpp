/*
 * Splits text at a separator, and orders dotted version numbers by the value of their parts.
 */
#include "client/app/VersionText.h"

#include <cstdio>
#include <tuple>

namespace {

const char kBlanks[] = " \r\n\t";

void addPiece(std::string piece, bool trim, std::vector<std::string>& pieces)
{
    if (trim) {
        const size_t first = piece.find_first_not_of(kBlanks);
        // A piece of blanks only becomes empty and is dropped below. For " 7 " both searches give
        // 1, so the length is 1 and "7" remains.
        piece = first == std::string::npos ? std::string()
                                           : piece.substr(first, piece.find_last_not_of(kBlanks) - first + 1);
    }
    if (!piece.empty())
        pieces.push_back(piece);
}

std::tuple<int, int, int> versionTriple(const std::string& text)
{
    int major = 0, minor = 0, patch = 0;
    // Reading stops at the first part that does not match, and the rest stay 0: "2.7" gives {2, 7,
    // 0}.
    std::sscanf(text.c_str(), "%d.%d.%d", &major, &minor, &patch);
    return {major, minor, patch};
}

} // namespace

std::vector<std::string> splitText(const std::string& text, const std::string& separator, bool trim)
{
    std::vector<std::string> pieces;
    if (text.empty() || separator.empty())
        return pieces;
    size_t start = 0;
    for (size_t found; (found = text.find(separator, start)) != std::string::npos;
         start = found + separator.size())
        addPiece(text.substr(start, found - start), trim, pieces);
    addPiece(text.substr(start), trim, pieces);
    return pieces;
}

bool compareVersions(const std::string& a, const std::string& b)
{
    // Tuples compare part by part as numbers, so "2.10.0" is newer than "2.9.9". Equal versions
    // give false.
    return versionTriple(a) > versionTriple(b);
}
