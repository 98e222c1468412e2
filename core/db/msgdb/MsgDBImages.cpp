// The picture messages around a place, for the picture viewer: by time, then
// row number, so that pictures of one millisecond are each reached once.
#include "core/db/msgdb/MsgDB.h"

#include "core/db/msgdb/MsgDB_p.h"

using MsgDBDetail::kImageType;
using MsgDBDetail::kMassRoomType;
using MsgDBDetail::Shared;

// Runs under the caller's lock. The four callers pass their own upper or lower as bound too, so
// bound changes as soon as read handles the first row; only its value at entry limits the query.
std::vector<std::string> MsgDB::images(const char* sql, const std::string* id, const Orvan::MsgPlace& bound, int n,
                                       bool ascending, Orvan::MsgPlace& lower, Orvan::MsgPlace& upper)
{
    std::vector<std::string> texts;
    if (!IsOpen())
        return texts;
    const auto read = [&](const SQlite3Row& row) {
        const Orvan::MsgPlace place{row.get_int64(0), row.get_int64(1)};
        // Ascending rows at times 10, 20 and 30 set both ends to 10, then move upper to 30.
        // Descending, 30, 20 and 10 leave upper at 30 and lower at 10.
        if (texts.empty())
            lower = upper = place;
        else if (ascending)
            upper = place;
        else
            lower = place;
        texts.push_back(row.get_text(2));
    };
    // Both kinds of statement take their parameters in one order; only the first differs, a room's
    // id or the mass-message room type.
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
    // upper ends at the last picture found, so a repeated call with the same two places goes on
    // from there.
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
