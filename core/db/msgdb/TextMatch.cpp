/*
 * Searches raw bytes for a key with ASCII case folding and offers that search to SQL as a
 * two-argument function. SQLite calls holdsFunction, which settles NULLs and lengths and passes
 * plain pointers to textHolds. That answers empty and overlong keys at once, then picks an exact
 * byte search or holdsFolded, whose candidates come from FirstByteFinder.
 */
#include "core/db/msgdb/TextMatch_p.h"

#include <sqlite3.h>

#include <cstring>

namespace {

inline unsigned char lowerAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool isAsciiLetter(unsigned char c)
{
    return lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z';
}

bool hasAsciiLetter(const unsigned char* s, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (isAsciiLetter(s[i]))
            return true;
    }
    return false;
}

// The next place at or after from where c stands, in either case; end when
// none. Both cases are looked for with memchr and the nearer one is taken.
class FirstByteFinder {
public:
    FirstByteFinder(const unsigned char* text, const unsigned char* end, unsigned char c)
        : m_end(end), m_lower(lowerAscii(c)), m_upper(isAsciiLetter(c) ? static_cast<unsigned char>(m_lower - ('a' - 'A')) : m_lower),
          m_nextLower(find(text, m_lower)), m_nextUpper(m_upper == m_lower ? end : find(text, m_upper))
    {
    }

    // Each position found is kept until from has passed it, so the farther case is not searched
    // for again at every step. This needs from to grow from call to call and to stay at or before
    // m_end, where the search covers zero bytes.
    const unsigned char* next(const unsigned char* from)
    {
        if (m_nextLower < from)
            m_nextLower = find(from, m_lower);
        if (m_nextUpper < from && m_upper != m_lower)
            m_nextUpper = find(from, m_upper);
        return m_nextLower < m_nextUpper ? m_nextLower : m_nextUpper;
    }

private:
    const unsigned char* find(const unsigned char* from, unsigned char c) const
    {
        const void* at = std::memchr(from, c, static_cast<std::size_t>(m_end - from));
        return at ? static_cast<const unsigned char*>(at) : m_end;
    }

    // Declared first because find reads it while the later members are being initialised; m_upper
    // is likewise computed from m_lower.
    const unsigned char* m_end;
    unsigned char m_lower;
    unsigned char m_upper;
    const unsigned char* m_nextLower;
    const unsigned char* m_nextUpper;
};

// Needs 1 <= m <= n, which textHolds has checked. With text "xxAb" and key "aB", last is offset 2,
// the finder goes straight there, and the comparison from j = 1 reaches m. Without a candidate the
// finder gives text + n, which lies past last and ends the loop.
bool holdsFolded(const unsigned char* text, std::size_t n, const unsigned char* key, std::size_t m)
{
    // The last place the key can start; candidates are found by its first byte.
    const unsigned char* last = text + (n - m);
    FirstByteFinder finder(text, text + n, key[0]);
    for (const unsigned char* at = finder.next(text); at <= last; at = finder.next(at + 1)) {
        std::size_t j = 1;
        while (j < m && lowerAscii(at[j]) == lowerAscii(key[j]))
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

void holdsFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL)
        return; // NULL
    // The text is fetched before its byte count, since a conversion to UTF-8 can change the
    // length.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const auto* key = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    // Neither value is NULL here, so a null pointer means that memory ran out.
    if (!text || !key) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // As LIKE reads them: up to the first NUL.
    const std::size_t textLength = strnlen(text, static_cast<std::size_t>(sqlite3_value_bytes(args[0])));
    const std::size_t keyLength = strnlen(key, static_cast<std::size_t>(sqlite3_value_bytes(args[1])));
    sqlite3_result_int(context, textHolds(text, textLength, key, keyLength) ? 1 : 0);
}

} // namespace

bool textHolds(const char* text, std::size_t textLength, const char* key, std::size_t keyLength)
{
    if (keyLength == 0)
        return true;
    // Also keeps n - m in holdsFolded from wrapping round.
    if (keyLength > textLength)
        return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* k = reinterpret_cast<const unsigned char*>(key);
    // Without letters in the key only equal bytes match: a plain byte search.
    if (!hasAsciiLetter(k, keyLength))
        return memmem(t, textLength, k, keyLength) != nullptr;
    return holdsFolded(t, textLength, k, keyLength);
}

bool addTextMatch(sqlite3* db)
{
    return sqlite3_create_function_v2(db, "ov_holds", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, holdsFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}
