/*
 * Handles strings byte by byte under fixed ASCII rules, independent of the locale. The trim
 * functions and ReplaceAll change their argument in place, while the others return a new value.
 * Both strict number parsers share parseStrict, which calculates in the unsigned result type. The
 * only state involved is that of rand(), which RandomBits draws from.
 */
#include "common/util/OHelperString.h"

#include <cstdlib>

namespace OHelper {
namespace {

template <typename Unsigned> Unsigned parseStrict(const char* text)
{
    if (!text)
        return 0;
    const bool negative = *text == '-';
    if (negative)
        ++text;
    Unsigned value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return 0;
        value = value * 10u + static_cast<Unsigned>(*text - '0');
    }
    // Unsigned arithmetic wraps by definition: in 32 bits "-1" gives 4294967295 and "4294967297"
    // gives 1. A lone "-" gives 0.
    return negative ? static_cast<Unsigned>(0u - value) : value;
}

} // namespace

uint32_t StrictTextToUInt32(const char* text)
{
    return parseStrict<uint32_t>(text);
}

uint64_t StrictTextToUInt64(const char* text)
{
    return parseStrict<uint64_t>(text);
}

uint32_t RandomBits(int n)
{
    if (n < 1)
        return 0;
    // The test above keeps the shift count from going negative. For n = 3 the modulus is 8 and the
    // result 0 to 7.
    const uint64_t modulus = uint64_t(1) << (n % 32);
    return static_cast<uint32_t>(static_cast<uint64_t>(std::rand()) % modulus);
}

void TrimLeft(std::string& s, char ch)
{
    const auto first = s.find_first_not_of(ch);
    s.erase(0, first == std::string::npos ? s.size() : first);
}

void TrimRight(std::string& s, char ch)
{
    const auto last = s.find_last_not_of(ch);
    // In "ab--" last is 1, so erasing starts at 2; a text of nothing but ch is emptied.
    s.erase(last == std::string::npos ? 0 : last + 1);
}

void Trim(std::string& s, char ch)
{
    // Right end first, so that TrimLeft has fewer bytes to move.
    TrimRight(s, ch);
    TrimLeft(s, ch);
}

std::string ToLower(const std::string& s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string ToUpper(const std::string& s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    if (!suffix)
        return false;
    const std::string tail(suffix);
    if (tail.size() > s.size())
        return false;
    // The size test above keeps this subtraction from wrapping.
    return s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAllLetters(const std::string& s)
{
    for (char c : s) {
        if (!IsLetter(c))
            return false;
    }
    return true;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // An empty from would match again and again without moving done forward.
    std::string::size_type pos = from.empty() ? std::string::npos : s.find(from);
    if (pos == std::string::npos)
        return;
    // Built anew in one pass: replacing in place moves the rest at every match.
    std::string out;
    out.reserve(s.size());
    std::string::size_type done = 0;
    for (; pos != std::string::npos; pos = s.find(from, done)) {
        out.append(s, done, pos - done);
        out += to;
        done = pos + from.size();
    }
    out.append(s, done, std::string::npos);
    s.swap(out);
}

std::vector<std::string> Split(const std::string& text, const std::string& separators)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        auto end = text.find_first_of(separators, start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        // After the last part end is text.size(), so start goes past it and the loop stops.
        // "a/./b" split at "/" gives "a" and "b".
        start = end + 1;
    }
    return parts;
}

} // namespace OHelper
