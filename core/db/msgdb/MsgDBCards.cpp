/*
 * Stores and reads back user cards, organisation cards and file records, and hands over the list
 * of receives left from an earlier run. A writer holds the lock exclusively from choosing an id to
 * inserting the row, while the lookups share it. The add calls for cards return the new id, by
 * which the card is read later. A file record can be reached by its own id, by its transfer id, or
 * through a message whose text is the file's id.
 */
#include "core/db/msgdb/MsgDB.h"

#include "core/base/JsonLists.h"
#include "core/base/TextNumber.h"
#include "core/db/msgdb/MsgDB_p.h"

using MsgDBDetail::Exclusive;
using MsgDBDetail::Shared;

namespace {

// Columns 1 to 6, with which both card tables begin.
template <class Card> void readCardHead(const SQlite3Row& row, Card& card)
{
    // Column 0 is not read, so the card gets no id here; the caller searched by that id and has it
    // already.
    card.uid = row.get_uint(1);
    card.name = row.get_text(2);
    card.mobile = row.get_text(3);
    card.sex = static_cast<int32_t>(row.get_int64(4));
    card.signature = row.get_text(5);
    card.photourl = row.get_text(6);
}

// The values are bound in the same order as the columns readFileRow reads, 0 to 10. A new field
// has to go into both, and into the update in SaveFileInfo, where the id comes last.
int insertFile(SQlite3Connection& connection, const Orvan::FileInfo& info)
{
    return MsgStmt::exec(connection, MsgSql::kInsertFile, info.id, info.offline, info.file_name,
                         info.file_md5, info.trans_id, info.server_expires, info.url, info.file_path,
                         info.file_size, info.finished, info.error_type);
}

} // namespace

// One more than the number sql gives: 41 makes the next id 42. Nothing reserves that id, so the
// caller must keep the exclusive lock until its insert is done, or two adds could pick the same
// one.
int MsgDB::nextFreeId(const char* sql)
{
    return static_cast<int>(MsgStmt::queryInt64(connection, sql, 0)) + 1;
}

int MsgDB::AddUserCard(const Orvan::UserCard& card)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return 0;
    const int id = nextFreeId(MsgSql::kMaxUserCardId);
    const int rows = MsgStmt::exec(connection, MsgSql::kInsertUserCard, id, card.uid, card.name, card.mobile,
                                   card.sex, card.signature, card.photourl);
    // 0 tells the caller that no card was stored, the same answer as for a closed store.
    return rows > 0 ? id : 0;
}

bool MsgDB::GetUserCard(int cardId, Orvan::UserCard& card)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    return MsgStmt::firstRow(
        connection, MsgSql::kUserCardRow, [&](const SQlite3Row& row) { readCardHead(row, card); }, cardId);
}

int MsgDB::AddOrgCard(const Orvan::OrgCard& card)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return 0;
    const int id = nextFreeId(MsgSql::kMaxOrgCardId);
    const int rows = MsgStmt::exec(connection, MsgSql::kInsertOrgCard, id, card.uid, card.name, card.mobile,
                                   card.sex, card.signature, card.photourl, card.telephone, card.position,
                                   card.email, card.member_state, card.org_name, card.org_info,
                                   JsonLists::CustomListToJson(card.custom_data));
    return rows > 0 ? id : 0;
}

bool MsgDB::GetOrgCard(int cardId, Orvan::OrgCard& card)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    return MsgStmt::firstRow(
        connection, MsgSql::kOrgCardRow,
        [&](const SQlite3Row& row) {
            readCardHead(row, card);
            card.telephone = row.get_text(7);
            card.position = row.get_text(8);
            card.email = row.get_text(9);
            card.member_state = static_cast<int32_t>(row.get_int64(10));
            card.org_name = row.get_text(11);
            card.org_info = row.get_text(12);
            // The custom list is kept as JSON text in a single column, written by AddOrgCard.
            card.custom_data = JsonLists::ParseCustomList(row.get_text(13));
        },
        cardId);
}

// An id of 0 marks a record not stored yet: it is given a new id, left in info for the caller, and
// inserted. Any other id updates that row. The result is the statement's row count, not the id as
// in AddUserCard.
int MsgDB::SaveFileInfo(Orvan::FileInfo& info)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return 0;
    if (info.id != 0)
        return MsgStmt::exec(connection, MsgSql::kUpdateFile, info.offline, info.file_name, info.file_md5,
                             info.trans_id, info.server_expires, info.url, info.file_path, info.file_size,
                             info.finished, info.error_type, info.id);
    info.id = nextFreeId(MsgSql::kMaxFileId);
    return insertFile(connection, info);
}

// Lookup and insert share one exclusive lock, so two threads bringing the same transfer id cannot
// both insert it. When it is already stored, the result is 0 and info.id stays as it was.
int MsgDB::AddFileInfoIfNew(Orvan::FileInfo& info)
{
    Exclusive guard(lock);
    if (!IsOpen() || !MsgStmt::queryText(connection, MsgSql::kFileTransId, info.trans_id).empty())
        return 0;
    info.id = nextFreeId(MsgSql::kMaxFileId);
    return insertFile(connection, info);
}

namespace {

void readFileRow(const SQlite3Row& row, Orvan::FileInfo& info, bool withId)
{
    if (withId)
        info.id = static_cast<int32_t>(row.get_int64(0));
    info.offline = static_cast<int32_t>(row.get_int64(1));
    info.file_name = row.get_text(2);
    info.file_md5 = row.get_text(3);
    info.trans_id = row.get_text(4);
    info.server_expires = row.get_int64(5);
    info.url = row.get_text(6);
    info.file_path = row.get_text(7);
    info.file_size = row.get_int64(8);
    info.finished = static_cast<int32_t>(row.get_int64(9));
    info.error_type = static_cast<int32_t>(row.get_int64(10));
}

} // namespace

bool MsgDB::GetFileInfo(int fileId, Orvan::FileInfo& info)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    return MsgStmt::firstRow(
        connection, MsgSql::kFileRow,
        [&](const SQlite3Row& row) {
            info.id = fileId;
            readFileRow(row, info, false);
        },
        fileId);
}

bool MsgDB::GetFileInfoByTransId(const std::string& transId, Orvan::FileInfo& info)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    // The caller knows only the transfer id here, so the record's own id is taken from column 0.
    return MsgStmt::firstRow(
        connection, MsgSql::kFileRowByTransId, [&](const SQlite3Row& row) { readFileRow(row, info, true); },
        transId);
}

int MsgDB::GetMsgFileId(const std::string& msgId)
{
    Shared guard(lock);
    if (!IsOpen())
        return 0;
    return static_cast<int>(TextNumber::ToInt64(MsgStmt::queryText(connection, MsgSql::kMsgText, msgId)));
}

void MsgDB::GetFileInfoByMsgId(const std::string& msgId, Orvan::FileInfo& info)
{
    // No lock is taken here: it is not re-entrant, and both calls take it themselves. Another
    // thread may therefore write between the two.
    const int fileId = GetMsgFileId(msgId);
    GetFileInfo(fileId, info);
}

std::vector<std::pair<std::string, std::string>> MsgDB::TakeLeftReceives()
{
    Exclusive guard(lock);
    std::vector<std::pair<std::string, std::string>> left;
    // The swap empties the member, so a second call returns nothing until Open has filled the list
    // again.
    left.swap(leftReceives);
    return left;
}
