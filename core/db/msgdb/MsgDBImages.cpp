// The picture messages around a place, for the picture viewer: by time, then
// row number, so that pictures of one millisecond are each reached once.
#include "core/db/msgdb/MsgDB.h"

#include "core/db/msgdb/MsgDB_p.h"

#include <limits>

using MsgDBDetail::kImageType;
using MsgDBDetail::kMassRoomType;
using MsgDBDetail::Shared;

namespace {

// By time alone, a lower end is before every row of its millisecond and an
// upper end after every one.
template <class Read>
std::vector<std::string> byTime(int64_t& lower, int64_t& upper, Read read)
{
    Orvan::MsgPlace low{lower, std::numeric_limits<int64_t>::min()};
    Orvan::MsgPlace high{upper, std::numeric_limits<int64_t>::max()};
    std::vector<std::string> texts = read(low, high);
    lower = low.time;
    upper = high.time;
    return texts;
}

} // namespace

std::vector<std::string> MsgDB::images(const char* sql, const std::string* id, const Orvan::MsgPlace& bound, int n,
                                       bool ascending, Orvan::MsgPlace& lower, Orvan::MsgPlace& upper)
{
    std::vector<std::string> texts;
    if (!IsOpen())
        return texts;
    const auto read = [&](const SQlite3Row& row) {
        const Orvan::MsgPlace place{row.get_int64(0), row.get_int64(1)};
        if (texts.empty())
            lower = upper = place;
        else if (ascending)
            upper = place;
        else
            lower = place;
        texts.push_back(row.get_text(2));
    };
    if (id)
        MsgStmt::forEachRow(connection, sql, read, *id, kImageType, bound.time, bound.row, n);
    else
        MsgStmt::forEachRow(connection, sql, read, kMassRoomType, kImageType, bound.time, bound.row, n);
    return texts;
}

std::vector<std::string> MsgDB::GetNextImages(const std::string& id, Orvan::MsgPlace& lower,
                                              Orvan::MsgPlace& upper, int n)
{
    Shared guard(lock);
    return images(MsgSql::kNextImages, &id, upper, n, true, lower, upper);
}

std::vector<std::string> MsgDB::GetLastImages(const std::string& id, Orvan::MsgPlace& lower,
                                              Orvan::MsgPlace& upper, int n)
{
    Shared guard(lock);
    return images(MsgSql::kLastImages, &id, lower, n, false, lower, upper);
}

std::vector<std::string> MsgDB::GetNextImagesByRoomType(Orvan::MsgPlace& lower, Orvan::MsgPlace& upper, int n)
{
    Shared guard(lock);
    return images(MsgSql::kNextImagesByRoomType, nullptr, upper, n, true, lower, upper);
}

std::vector<std::string> MsgDB::GetLastImagesByRoomType(Orvan::MsgPlace& lower, Orvan::MsgPlace& upper, int n)
{
    Shared guard(lock);
    return images(MsgSql::kLastImagesByRoomType, nullptr, lower, n, false, lower, upper);
}

std::vector<std::string> MsgDB::GetNextImages(const std::string& id, int64_t& lower, int64_t& upper, int n)
{
    return byTime(lower, upper, [&](auto& low, auto& high) { return GetNextImages(id, low, high, n); });
}

std::vector<std::string> MsgDB::GetLastImages(const std::string& id, int64_t& lower, int64_t& upper, int n)
{
    return byTime(lower, upper, [&](auto& low, auto& high) { return GetLastImages(id, low, high, n); });
}

std::vector<std::string> MsgDB::GetNextImagesByRoomType(int64_t& lower, int64_t& upper, int n)
{
    return byTime(lower, upper, [&](auto& low, auto& high) { return GetNextImagesByRoomType(low, high, n); });
}

std::vector<std::string> MsgDB::GetLastImagesByRoomType(int64_t& lower, int64_t& upper, int n)
{
    return byTime(lower, upper, [&](auto& low, auto& high) { return GetLastImagesByRoomType(low, high, n); });
}
