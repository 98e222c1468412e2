#pragma once

// Every statement of the message database, by name. Parameters are bound by
// 1-based position.
namespace MsgSql {

// Open and the room cache.
inline constexpr const char* kCreateRoomStat =
    "CREATE TABLE [roomstat] ([id] VARCHAR,[last_time] INT64,[recv_last_time] INT64,"
    "[recv_last_id] VARCHAR,[last_recved_read] INT64,[unread_count] INT);";
inline constexpr const char* kTablesAndIndexes =
    "select name from sqlite_master where type in ('table', 'index');";
// Every stored message updates its room's row: found through this index, not
// by reading every room's row.
inline constexpr const char* kCreateRoomStatIndex =
    "CREATE INDEX IF NOT EXISTS [idx_roomstat] ON [roomstat] ([id]);";
inline constexpr const char* kCachedRooms = "select id, type, active, sync_time from room where type<>?;";
inline constexpr const char* kRoomStatRow = "select * from roomstat where id=?";
inline constexpr const char* kRoomStatCount = "select count(*) from roomstat where id=?;";
inline constexpr const char* kInsertRoomStat = "insert into roomstat values(?,?,?,?,?,?);";
inline constexpr const char* kInsertEmptyRoomStat = "insert into roomstat values(?,0,'',0,0,0);";
inline constexpr const char* kRoomLastTime = "select max(time) from msg where room_id=?;";
inline constexpr const char* kRoomFirstTime = "select min(time) from msg where room_id=?;";
inline constexpr const char* kRoomRecvLastTime = "select max(time) from msg where room_id=? and from_uid<>0;";
// Within the room: another room's message of the same time must not be taken.
inline constexpr const char* kRoomRecvIdAtTime =
    "select id from msg where room_id=? and time=? and from_uid<>0;";
inline constexpr const char* kRoomLastRecvedRead =
    "select max(time) from msg where room_id=? and from_uid<>0 and read=1;";
inline constexpr const char* kRoomUnreadCount =
    "select count(*) from msg where room_id=? and from_uid<>0 and read=0;";

// Rooms.
#define MSGSQL_ROOM_COLUMNS                                                                                  \
    "room.id, room.name, room.type, room.active, room.topmost,room.subject, room.description, "              \
    "room.mode, room.level, room.create_time,room.alert "
#define MSGSQL_ROOM_COLUMNS_A                                                                                \
    "a.id, a.name, a.type, a.active, a.topmost, a.subject, a.description, a.mode, a.level, "                 \
    "a.create_time, a.alert "
inline constexpr const char* kRoomList =
    "select " MSGSQL_ROOM_COLUMNS "from room, roomstat where roomstat.id=room.id and room.type<>? "
    "group by room.id order by topmost desc,max(roomstat.last_time) desc;";
inline constexpr const char* kGroupChatsByName =
    "select " MSGSQL_ROOM_COLUMNS "from room, roomstat where roomstat.id=room.id and room.type=? "
    "and room.name like ? group by room.id order by topmost desc,max(roomstat.last_time) desc;";
inline constexpr const char* kUserInGrpRooms =
    "select " MSGSQL_ROOM_COLUMNS_A "from room a, room_user b, roomstat c "
    "where a.id = b.room_id and a.id = c.id and a.type = ? and b.uid = ? "
    "group by a.id order by a.topmost desc, max(c.last_time) desc;";
#undef MSGSQL_ROOM_COLUMNS
#undef MSGSQL_ROOM_COLUMNS_A
inline constexpr const char* kLatestContacts =
    "select room.id from room, roomstat where room.type=? and roomstat.id=room.id "
    "group by room.id order by roomstat.last_time desc;";
inline constexpr const char* kRoomCount = "select count(*) from room where id=?;";
inline constexpr const char* kRoomRow = "select * from room where id=?;";
inline constexpr const char* kRoomType = "select type from room where id=?;";
inline constexpr const char* kUpdateRoom =
    "update room set name=?,active=?,subject=?,description=?,mode=?,level=?,create_time=? where id=?;";
inline constexpr const char* kInsertRoom = "insert into room values(?,?,?,?,0,?,?,?,?,?,?,0);";
inline constexpr const char* kSetRoomName = "update room set name=? where id=?;";
inline constexpr const char* kMaxTopmost = "select max(topmost) from room where type<>?;";
inline constexpr const char* kSetTopmost = "update room set topmost=? where id=?;";
inline constexpr const char* kRoomAlert = "select alert from room where id=?;";
inline constexpr const char* kSetRoomAlert = "update room set alert=? where id=?;";
inline constexpr const char* kSetRoomActive = "update room set active=? where id=?;";
inline constexpr const char* kMsgVersion = "select version from msg where id=?;";

// Members.
inline constexpr const char* kIsUserInRoom = "select uid from room_user where room_id=? and uid=?;";
inline constexpr const char* kRoomUsers = "select uid from room_user where room_id=?;";
inline constexpr const char* kAddRoomUser = "insert into room_user values(?,?,0,0,0);";
inline constexpr const char* kRemoveRoomUser = "delete from room_user where room_id=? and uid=?;";
inline constexpr const char* kSetRoomUserAdmin = "update room_user set is_admin=? where room_id=? and uid=?;";
inline constexpr const char* kMemberMarks =
    "select latest_read, latest_read_others from room_user where room_id=? and uid=?;";
inline constexpr const char* kDeleteRoomUsers = "delete from room_user where room_id=?;";
inline constexpr const char* kInsertMember = "insert into room_user values(?,?,0,?,?);";
inline constexpr const char* kInsertMemberAdmin = "insert into room_user values(?,?,?,?,?);";

// Messages.
inline constexpr const char* kRoomMsgCount = "select count(*) from msg where room_id=?;";
inline constexpr const char* kRoomNewestOldest = "select max(time),min(time) from msg where room_id=?;";
inline constexpr const char* kShiftForward =
    "select time from msg where room_id=? and time>=? order by time asc limit ?,1;";
inline constexpr const char* kShiftBackward =
    "select time from msg where room_id=? and time<=? order by time desc limit ?,1;";
inline constexpr const char* kRoomPeriodCount =
    "select count(*) from msg where room_id=? and time>=? and time<=?;";
inline constexpr const char* kMultiSendCount =
    "select count(*) from msg where room_id in (select id from room where type=?);";
inline constexpr const char* kInsertMsg = "insert into msg values(?,?,?,?,?,?,?,?,?,?,?);";
inline constexpr const char* kMsgCount = "select count(*) from msg where id=?;";
inline constexpr const char* kMsgType = "select type from msg where id=?;";
inline constexpr const char* kMsgRow = "select * from msg where id=?;";
inline constexpr const char* kMsgRoomId = "select msg.room_id from msg where id=?;";
inline constexpr const char* kSetMsgUrl = "update msg set url=? where id=?;";
// Within the room: the cached time alone could name another room's message.
inline constexpr const char* kMsgAtRoomTime = "select * from msg where room_id=? and time=?;";
inline constexpr const char* kLatestRoomMsg = "select * from msg where room_id=? order by time desc limit 1;";
inline constexpr const char* kLastMultiSendMsg =
    "select * from msg where room_id in (select id from room where type=?) order by time desc limit 1;";
inline constexpr const char* kDeleteMsg = "delete from msg where id=?;";
inline constexpr const char* kMsgRoomAndRead = "select room_id, read, from_uid from msg where id=?;";
inline constexpr const char* kSetUnreadCount = "update roomstat set unread_count=? where id=?;";
inline constexpr const char* kSetMsgReadValue = "update msg set read=? where id=?;";
inline constexpr const char* kSetMsgReadUnlessRecalled =
    "update msg set read=? where id=? and read is not 2;";
// The same change for an acknowledged message: its rows are looked up, and each
// is changed by its row number, unless recalled (read 2). A change by id could
// touch several rows, so within a transaction each would first open a
// statement journal, which costs many times the change itself.
inline constexpr const char* kMsgRowsOfId = "select rowid, version, read from msg where id=?;";
inline constexpr const char* kSetMsgReadAtRow = "update msg set read=? where rowid=?;";
// An own message still sending, at the row number it was stored at: no lookup
// by id. Changes nothing when that row no longer holds it, in sending, as
// stored by this version.
inline constexpr const char* kSetSendingMsgRead =
    "update msg set read=? where rowid=? and id=? and read=-2 and version>=?;";
// Each commit appends its pages to the "-wal" file beside the store instead
// of making and deleting a rollback journal, and reads need no check of the
// file: sending a message and taking its acknowledgement make no files. The
// file keeps the mode once set.
inline constexpr const char* kWriteAheadLog = "PRAGMA journal_mode=WAL;";
// Writes every page of "-wal" back into the file and empties it; the first
// column is 1 when a reader kept it from completing.
inline constexpr const char* kWriteBackLog = "PRAGMA wal_checkpoint(TRUNCATE);";
// Own messages an earlier run left sending: nothing can answer them any more.
// Found through the index of messages in sending, not by reading every message.
inline constexpr const char* kAnyLeftSending =
    "select exists(select 1 from msg where from_uid=0 and read=-2);";
inline constexpr const char* kFailLeftSending = "update msg set read=-1 where from_uid=0 and read=-2;";
// Direct transfers that were under way when the program ended: sending (10,
// 11) or receiving (21) become failed (12, 22) as a broken connection (-103).
inline constexpr const char* kAnyLeftDirectFiles =
    "select exists(select 1 from file where offline=0 and finished in (10,11,21));";
// Of those, the receives: their local path and transfer id.
inline constexpr const char* kLeftReceives =
    "select file_path, trans_id from file where offline=0 and finished=21;";
inline constexpr const char* kFailLeftDirectFiles =
    "update file set finished=case finished when 21 then 22 else 12 end, error_type=-103 "
    "where offline=0 and finished in (10,11,21);";
inline constexpr const char* kCreateSendingIndex =
    "CREATE INDEX IF NOT EXISTS [idx_sending] ON [msg] ([from_uid]) WHERE [read]=-2;";
// Own messages of a room by time: their read state and the newest of them are
// found among the room's own messages, not by reading all of the room's.
inline constexpr const char* kCreateOwnIndex =
    "CREATE INDEX IF NOT EXISTS [idx_own] ON [msg] ([room_id], [time]) WHERE [from_uid]=0;";
inline constexpr const char* kBlankMsg = "update msg set type=?, text='', url='' where id=?;";
inline constexpr const char* kSameUserCardCount = "select count(*) from msg where type=3 and text=?;";
inline constexpr const char* kSameOrgCardCount = "select count(*) from msg where type=4 and text=?;";
inline constexpr const char* kSameFileCount = "select count(*) from msg where type=5 and text=?;";
inline constexpr const char* kSameImageCount = "select count(*) from msg where type=6 and text=?;";
inline constexpr const char* kSameAudioCount = "select count(*) from msg where type=7 and text=?;";
inline constexpr const char* kDeleteUserCard = "delete from usercard where id=?;";
inline constexpr const char* kDeleteOrgCard = "delete from orgcard where id=?;";
inline constexpr const char* kDeleteFile = "delete from file where id=?;";

// Pages. Messages of one millisecond are ordered by their row number, so a
// page can end between them and the next one starts right after: the older
// pages take the row number as column 11 and page below a (time, row) place.
inline constexpr const char* kOlderPage =
    "select *, rowid from msg where room_id=? and (time, rowid) < (?, ?) "
    "order by time desc, rowid desc limit ?;";
inline constexpr const char* kNewerPage =
    "select * from msg where room_id=? and time>? order by time asc, rowid asc limit ?;";
inline constexpr const char* kPeriodPage =
    "select * from msg where room_id=? and time>=? and time<=? order by time asc, rowid asc;";
inline constexpr const char* kMultiSendOlderPage =
    "select *, rowid from msg where room_id in (select id from room where type=?) "
    "and (time, rowid) < (?, ?) order by time desc, rowid desc limit ?;";

// Places: (time, row number) of a message, the ends of a room, the n-th
// message from a place on, and the closed range between two places.
inline constexpr const char* kMsgPlace =
    "select time, rowid from msg where room_id=? and id=? order by rowid limit 1;";
inline constexpr const char* kMultiSendMsgPlace =
    "select time, rowid from msg where room_id in (select id from room where type=?) and id=? "
    "order by rowid limit 1;";
// Counted up to a limit: the index stops at it, however long the history.
inline constexpr const char* kRoomOlderCount =
    "select count(*) from (select 1 from msg where room_id=? and (time, rowid) < (?, ?) limit ?);";
inline constexpr const char* kRoomPlaceCountUpTo =
    "select count(*) from (select 1 from msg where room_id=? and (time, rowid) >= (?, ?) "
    "and (time, rowid) <= (?, ?) limit ?);";
inline constexpr const char* kRoomFirstPlace =
    "select time, rowid from msg where room_id=? order by time asc, rowid asc limit 1;";
inline constexpr const char* kRoomLastPlace =
    "select time, rowid from msg where room_id=? order by time desc, rowid desc limit 1;";
inline constexpr const char* kShiftForwardPlace =
    "select time, rowid from msg where room_id=? and (time, rowid) >= (?, ?) "
    "order by time asc, rowid asc limit ?,1;";
inline constexpr const char* kShiftBackwardPlace =
    "select time, rowid from msg where room_id=? and (time, rowid) <= (?, ?) "
    "order by time desc, rowid desc limit ?,1;";
inline constexpr const char* kRoomPlaceCount =
    "select count(*) from msg where room_id=? and (time, rowid) >= (?, ?) and (time, rowid) <= (?, ?);";
inline constexpr const char* kPlacePeriodPage =
    "select * from msg where room_id=? and (time, rowid) >= (?, ?) and (time, rowid) <= (?, ?) "
    "order by time asc, rowid asc;";
// Picture messages after or before a place, a room's or every mass room's.
inline constexpr const char* kNextImages =
    "select time, rowid, text from msg where room_id=? and type=? and (time, rowid) > (?, ?) "
    "order by time asc, rowid asc limit ?;";
inline constexpr const char* kLastImages =
    "select time, rowid, text from msg where room_id=? and type=? and (time, rowid) < (?, ?) "
    "order by time desc, rowid desc limit ?;";
inline constexpr const char* kNextImagesByRoomType =
    "select time, rowid, text from msg where room_id in (select id from room where type=?) and type=? "
    "and (time, rowid) > (?, ?) order by time asc, rowid asc limit ?;";
inline constexpr const char* kLastImagesByRoomType =
    "select time, rowid, text from msg where room_id in (select id from room where type=?) and type=? "
    "and (time, rowid) < (?, ?) order by time desc, rowid desc limit ?;";

// Read state and statistics.
inline constexpr const char* kMsgTime = "select time from msg where id=?;";
inline constexpr const char* kSetLastRecvedRead = "update roomstat set last_recved_read=? where id=?;";
// From the room's last read mark on: a received message older than it is
// stored read, so a long history is not walked again at each marking.
inline constexpr const char* kReadReceivedUpTo =
    "update msg set read=1 where room_id=? and read=0 and from_uid<>0 and time>=? and time<=?;";
inline constexpr const char* kSetSyncTime = "update room set sync_time=? where id=?;";
// Only sent messages: one still sending or failed never reached the peer.
inline constexpr const char* kOwnReadByPeer =
    "update msg set read=1 where room_id=? and read=0 and from_uid=0 and time<=?;";
inline constexpr const char* kMemberLatestRead =
    "select latest_read            from room_user             where room_id = ?             and uid = ?;";
inline constexpr const char* kSetMemberLatestRead =
    "update room_user set latest_read = ? where room_id = ? and uid = ?;";
inline constexpr const char* kOwnLastTime = "select max(time) from msg where room_id=? and from_uid=0;";
inline constexpr const char* kOwnMsgIds = "select id from msg where msg.room_id = ? and msg.from_uid = 0;";
inline constexpr const char* kOwnMsgMemberReads =
    "select a.time, b.uid, b.latest_read         from msg a, room_user b         where a.room_id = "
    "b.room_id         and a.id = ?         and b.uid <> ?         and a.version > 249         and a.read >= "
    "0;";
inline constexpr const char* kOtherMemberReads =
    "select uid,latest_read from room_user where room_id = ? and uid<>?;";
// Senders of messages from the room's last read mark on: the older ones were
// reported when the mark was set.
inline constexpr const char* kNewestPerSender =
    "select from_uid, id, max(time)         from msg         where room_id = ?         and from_uid "
    "<> 0         and version > 249         and time >= ?         group by from_uid;";
inline constexpr const char* kLatestReadOthers =
    "select latest_read_others             from room_user             where room_id = ? and uid=?;";
inline constexpr const char* kSetLatestReadOthers =
    "update room_user set latest_read_others=?                     where room_id=? and uid=?;";
inline constexpr const char* kStatAtAdd =
    "update roomstat set last_time=?, recv_last_time=?, recv_last_id=?, unread_count=? where id=?;";
inline constexpr const char* kSetStatLastTime = "update roomstat set last_time=? where id=?;";
inline constexpr const char* kSetStatRecvLastTime = "update roomstat set recv_last_time=? where id=?;";
inline constexpr const char* kSetStatRecvLastId = "update roomstat set recv_last_id=? where id=?;";

// Search: ov_holds (TextMatch_p.h) matches the key as typed, as LIKE would
// with the key's own '%', '_' and backslash escaped.
// A search of every room over a time window has two plans with the same rows:
// through the time index, and one pass over the table ('+time' keeps the
// index out). When the window holds the whole history the index only adds a
// lookup per message, so the pass is taken.
struct WindowSql {
    const char* indexed;
    const char* scanned;
};
inline constexpr const char* kOldestTime = "select min(time) from msg;";
inline constexpr const char* kNewestTime = "select max(time) from msg;";
// clang-format off
#define MSGSQL_LIKE "ov_holds(text, ?)"
#define MSGSQL_IN(t) " and " t ">=? and " t "<=?"
#define MSGSQL_COUNT(t) "select count(*) from msg where " MSGSQL_LIKE MSGSQL_IN(t) ";"
#define MSGSQL_PERIOD(t) "select id,time,room_id,from_uid,type,text from msg where " MSGSQL_LIKE MSGSQL_IN(t)
#define MSGSQL_CNT_ON(t)                                                                      \
    "select count(*), min(rowid), time from msg where " MSGSQL_LIKE MSGSQL_IN(t) " and type<>0 " \
    "union all select count(*), max(rowid), time from msg where " MSGSQL_LIKE MSGSQL_IN(t) " and type<>0;"
inline constexpr WindowSql kSrchCount = {MSGSQL_COUNT("time"), MSGSQL_COUNT("+time")};
// The pass orders its hits as the index does: by time, then as stored.
inline constexpr WindowSql kSrchPeriod = {MSGSQL_PERIOD("time") " order by time asc;",
                                          MSGSQL_PERIOD("+time") " order by +time asc, rowid asc;"};
inline constexpr WindowSql kSrchCntON = {MSGSQL_CNT_ON("time"), MSGSQL_CNT_ON("+time")};
#undef MSGSQL_CNT_ON
#undef MSGSQL_PERIOD
#undef MSGSQL_COUNT
#undef MSGSQL_IN
// clang-format on
inline constexpr const char* kSrchCountByRoom =
    "select count(*) from msg where " MSGSQL_LIKE " and time>=? and time<=? and room_id=?;";
inline constexpr const char* kSrchPeriodByRoom =
    "select id,time,room_id,from_uid,type,text from msg where " MSGSQL_LIKE
    " and time>=? and time<=? and room_id=? order by time asc;";
// Stays on the time index: the order of the rooms comes from the last row each
// group reads.
inline constexpr const char* kSrchBrief =
    "select count(text),room_id from msg where " MSGSQL_LIKE
    " and time>=? and time<=? and type<>0 group by room_id order by time asc;";
inline constexpr const char* kSrchShiftForward =
    "select time from msg where " MSGSQL_LIKE " and time>=? and time<=? order by time asc limit ?,1;";
inline constexpr const char* kSrchShiftBackward =
    "select time from msg where " MSGSQL_LIKE " and  time<=? and time>=? order by time desc limit ?,1;";
inline constexpr const char* kSrchShiftForwardByRoom =
    "select time from msg where " MSGSQL_LIKE
    " and time>=? and time<=? and room_id=? order by time asc limit ?,1;";
inline constexpr const char* kSrchShiftBackwardByRoom =
    "select time from msg where " MSGSQL_LIKE
    " and  time<=? and time>=? and room_id=? order by time desc limit ?,1;";
inline constexpr const char* kSrchCntONByRoom =
    "select count(*), min(rowid), time from msg where " MSGSQL_LIKE " and time>=? and time<=? and room_id=? "
    "union all select count(*), max(rowid), time from msg where " MSGSQL_LIKE
    " and time>=? and time<=? and room_id=?;";
#undef MSGSQL_LIKE

// Cards and file records.
inline constexpr const char* kMaxUserCardId = "select max(id) from usercard where id>?;";
inline constexpr const char* kMaxOrgCardId = "select max(id) from orgcard where id>?;";
inline constexpr const char* kMaxFileId = "select max(id) from file where id>?;";
inline constexpr const char* kInsertUserCard = "insert into usercard values(?,?,?,?,?,?,?);";
inline constexpr const char* kUserCardRow = "select * from usercard where id=?;";
inline constexpr const char* kInsertOrgCard = "insert into orgcard values(?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
inline constexpr const char* kOrgCardRow = "select * from orgcard where id=?;";
inline constexpr const char* kUpdateFile =
    "update file set offline=?,file_name=?,file_md5=?,trans_id=?,server_expires=?,url=?,file_path=?,"
    "file_size=?,finished=?,error_type=? where id=?;";
inline constexpr const char* kInsertFile = "insert into file values(?,?,?,?,?,?,?,?,?,?,?);";
inline constexpr const char* kFileTransId = "select trans_id from file where trans_id=?;";
inline constexpr const char* kFileRow = "select * from file where id=?;";
inline constexpr const char* kFileRowByTransId = "select * from file where trans_id=?;";
inline constexpr const char* kMsgText = "select text from msg where id=?;";

} // namespace MsgSql
