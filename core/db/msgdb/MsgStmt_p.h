#pragma once

#include "core/base/SQlite3Command.h"
#include "core/base/SQlite3Connection.h"
#include "core/base/SQlite3Query.h"
#include "core/base/SQlite3Row.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Prepare, bind by position, step: the statement routines of the message
// database and the work-item databases. A statement that fails to prepare is
// not run (the failure has been reported); it gives no row and no change. The
// Cached forms use the connection's statement kept prepared across calls.
namespace MsgStmt {

enum class Prepared { Fresh, Cached };

inline void bindOne(SQlite3Statement& s, int i, int32_t v)
{
    s.bind_int(i, v);
}
inline void bindOne(SQlite3Statement& s, int i, uint32_t v)
{
    s.bind_uint(i, v);
}
inline void bindOne(SQlite3Statement& s, int i, int64_t v)
{
    s.bind_int64(i, v);
}
inline void bindOne(SQlite3Statement& s, int i, const std::string& v)
{
    s.bind_text(i, v.c_str(), static_cast<int>(v.size()));
}

template <class S, class... A> bool prepare(S& s, Prepared how, const char* sql, const A&... args)
{
    if ((how == Prepared::Cached ? s.prepare_cached(sql) : s.prepare(sql)) != 0)
        return false;
    int i = 0;
    (bindOne(s, ++i, args), ...);
    return true;
}

// Rows changed; 0 when the statement failed.
template <class... A> int exec(SQlite3Connection& c, Prepared how, const char* sql, const A&... args)
{
    SQlite3Command command(&c);
    if (!prepare(command, how, sql, args...))
        return 0;
    return command.execute() == 0 ? command.changes : 0;
}

template <class... A> int exec(SQlite3Connection& c, const char* sql, const A&... args)
{
    return exec(c, Prepared::Fresh, sql, args...);
}

// Calls f(row) for every row.
template <class F, class... A>
void forEachRow(SQlite3Connection& c, Prepared how, const char* sql, F&& f, const A&... args)
{
    SQlite3Query query(&c);
    if (!prepare(query, how, sql, args...))
        return;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        f(row);
}

template <class F, class... A> void forEachRow(SQlite3Connection& c, const char* sql, F&& f, const A&... args)
{
    forEachRow(c, Prepared::Fresh, sql, std::forward<F>(f), args...);
}

// Every row turned into a value by read(row), in row order.
template <class T, class F, class... A>
std::vector<T> collect(SQlite3Connection& c, Prepared how, const char* sql, F&& read, const A&... args)
{
    std::vector<T> values;
    forEachRow(
        c, how, sql, [&](const SQlite3Row& row) { values.push_back(read(row)); }, args...);
    return values;
}

template <class T, class F, class... A>
std::vector<T> collect(SQlite3Connection& c, const char* sql, F&& read, const A&... args)
{
    return collect<T>(c, Prepared::Fresh, sql, std::forward<F>(read), args...);
}

// Calls f(row) for the first row; false when there is none.
template <class F, class... A>
bool firstRow(SQlite3Connection& c, Prepared how, const char* sql, F&& f, const A&... args)
{
    SQlite3Query query(&c);
    if (!prepare(query, how, sql, args...))
        return false;
    const SQlite3Row row = query.next_row();
    if (!row.is_valid())
        return false;
    f(row);
    return true;
}

template <class F, class... A> bool firstRow(SQlite3Connection& c, const char* sql, F&& f, const A&... args)
{
    return firstRow(c, Prepared::Fresh, sql, std::forward<F>(f), args...);
}

// Column 0 of the first row as a 64-bit number; 0 without a row or for NULL.
template <class... A>
int64_t queryInt64(SQlite3Connection& c, Prepared how, const char* sql, const A&... args)
{
    int64_t value = 0;
    firstRow(
        c, how, sql, [&](const SQlite3Row& row) { value = row.get_int64(0); }, args...);
    return value;
}

template <class... A> int64_t queryInt64(SQlite3Connection& c, const char* sql, const A&... args)
{
    return queryInt64(c, Prepared::Fresh, sql, args...);
}

// Column 0 of the first row as text; empty without a row or for NULL.
template <class... A> std::string queryText(SQlite3Connection& c, const char* sql, const A&... args)
{
    std::string value;
    firstRow(
        c, sql, [&](const SQlite3Row& row) { value = row.get_text(0); }, args...);
    return value;
}

} // namespace MsgStmt
