// Strategy 2: new identifiers for bulletin, my-devices and customer-service
// rooms, the room table rebuilt with them, and the messages moved along.
#include "migrate/strategy/CStrategy2_p.h"

#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/sql/MigSqlException.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/strategy/MigFiles.h"
#include "migrate/strategy/MigOutput.h"
#include "migrate/strategy/MigrationInfo.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// These are the values stored in room.type. kSelectChangingRooms spells the same three numbers out
// in its SQL, so a type added here without changing that query would never reach strategy_two.
enum RoomType { kBulletin = 3, kMyDevice = 4, kCustomerService = 6 };

// The work list of the whole move, with one row for each room whose identifier changes. A result
// of 0 means the room's messages still carry old_room_id, and 1 means they were moved to
// new_room_id.
const char* const kCreateStrategyTwo = "CREATE TABLE [strategy_two] ([room_type] INT, [old_room_id] VARCHAR, "
                                       "[new_room_id] VARCHAR,[result] INT DEFAULT 0);";
const char* const kSelectOrgGroups = "select id,root_grpid from organization;";
const char* const kSelectChangingRooms = "select type,id from room where type in(3,4,6);";
const char* const kInsertStrategyTwo =
    "insert into strategy_two(room_type,old_room_id,new_room_id,result) values(?,?,?,?);";
const char* const kRenameRoom = "alter table room rename to room_2;";
const char* const kCreateRoom =
    "CREATE TABLE [room] ([id] VARCHAR(32),[name] VARCHAR,[type] INT,[active] INT,[topmost] INT,[subject] "
    "VARCHAR,[description] VARCHAR,[mode] VARCHAR,[level] VARCHAR,[create_time] INT64,[alert] INT, "
    "CONSTRAINT "
    "[sqlite_autoindex_room_1] PRIMARY KEY ([id]));";
// Only these five columns are carried over from the old table. The other six columns of the new
// room table get fixed values when the rows are inserted.
const char* const kSelectOldRooms = "select id,name,type,active,topmost from room_2;";
// Rooms that meet on one new id merge into the first of them.
const char* const kInsertRoom =
    "insert or ignore into room(id,name,type,active,topmost,subject,description,mode,level,"
    "create_time,alert) values(?,?,?,?,?,?,?,?,?,?,?);";
const char* const kDropOldRooms = "drop table room_2;";
const char* const kAddAtList = "ALTER TABLE msg ADD COLUMN at_list VARCHAR DEFAULT '';";
const char* const kAddUrl = "ALTER TABLE msg ADD COLUMN url VARCHAR DEFAULT '';";
const char* const kSelectUntreated =
    "select room_type,old_room_id,new_room_id,result from strategy_two where result = 0;";
// Rows are matched by the old identifier alone, so every row with that identifier is marked,
// whatever its room type.
const char* const kMarkTreated = "update strategy_two set result = 1 where old_room_id = ?;";
const char* const kMoveMessages = "update msg set room_id = ? where room_id = ?;";
// Each room's move finds its messages through this index, made for the move only.
const char* const kCreateMoveIndex = "CREATE INDEX IF NOT EXISTS mig_msg_room_id ON msg(room_id);";
const char* const kDropMoveIndex = "DROP INDEX IF EXISTS mig_msg_room_id;";

struct StrategyTwoRow {
    int roomType = 0;
    std::string oldRoomId;
    std::string newRoomId;
    int result = 0;
};

// Reads the whole list into memory, so the query on strategy_two is finished before the caller
// starts marking rows in that same table.
std::vector<StrategyTwoRow> GetRoomIdNoTreatment(MigSqlDB& db)
{
    std::vector<StrategyTwoRow> rows;
    for (MigSqlQuery q = db.execQuery(kSelectUntreated); !q.eof(); q.nextRow())
        rows.push_back(
            {q.getIntField(0, 0), q.getStringField(1, ""), q.getStringField(2, ""), q.getIntField(3, 0)});
    return rows;
}

// The new identifier is bound first because SET precedes WHERE in the statement; swapping the two
// would look for messages under the new identifier. A room without messages matches no rows, which
// is a normal outcome.
void UpdateMsgRoomId(MigSqlDB& db, const std::string& oldId, const std::string& newId)
{
    MigSqlStatement statement = db.compileStatement(kMoveMessages);
    statement.bind(1, newId.c_str());
    statement.bind(2, oldId.c_str());
    statement.execDML();
    statement.finalize();
}

void SetRoomTreatmentOk(MigSqlDB& db, const std::string& oldId)
{
    MigSqlStatement statement = db.compileStatement(kMarkTreated);
    statement.bind(1, oldId.c_str());
    statement.execDML();
    statement.finalize();
}

} // namespace

// The table has to be there before SaveRoomNeedChanged inserts into it and before Msg reads its
// untreated rows.
bool CStrategy2::CheckStrategyTwoTable(const std::string& accountFolder)
{
    return EnsureLedgerTable(accountFolder, "strategy_two", kCreateStrategyTwo, "CheckStrategyTwoTable ");
}

// Maps each organisation id to its root group id for MakeNewRoomId. True with an empty map means
// there was nothing to look up; false means the database raised an error, and the map may then
// hold only the rows read before it.
bool CStrategy2::GetOrgGrp(const std::string& accountFolder, std::map<int, int>& rootGroups)
{
    rootGroups.clear();
    // An account without a user database has no organisations.
    if (!MigFiles::isRegularFile(MigFiles::join(accountFolder, "1001.db3")))
        return true;
    try {
        MigSqlDB db;
        db.open(MigFiles::join(accountFolder, "1001.db3").c_str());
        // emplace keeps the first pair, so a second row with the same organisation id does not
        // replace the group already found.
        for (MigSqlQuery q = db.execQuery(kSelectOrgGroups); !q.eof(); q.nextRow())
            rootGroups.emplace(q.getIntField(0, 0), q.getIntField(1, 0));
        return true;
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError("GetOrgGrp ", e, accountFolder);
        return false;
    }
}

// The result depends only on the arguments and the configured domains. SaveRoomNeedChanged uses it
// for the identifiers the messages move to and Room uses it for the room rows, so both must go
// through this method or messages would point at rooms that do not exist.
std::string CStrategy2::MakeNewRoomId(const std::map<int, int>& rootGroups, int roomType,
                                      const std::string& oldId) const
{
    switch (roomType) {
    case kBulletin: {
        // Whatever follows the first plus sign is taken as it is, without a lookup: "12+345"
        // becomes "345@" and the bulletin domain.
        const auto plus = oldId.find('+');
        if (plus != std::string::npos)
            return oldId.substr(plus + 1) + "@" + m_domains.bulletin;
        // Without a plus sign the identifier is read as an organisation id. With 12 mapped to 70,
        // "12" becomes "70@" and the domain; with no entry for 12 it stays "12@" and the domain.
        // atoi yields 0 for text that does not begin with a number, so such an identifier can only
        // match an organisation 0.
        const auto found = rootGroups.find(std::atoi(oldId.c_str()));
        if (found != rootGroups.end())
            return std::to_string(found->second) + "@" + m_domains.bulletin;
        return oldId + "@" + m_domains.bulletin;
    }
    // The old identifier plays no part here or in the customer-service case, so all rooms of one
    // such type end up on a single identifier.
    case kMyDevice:
        return m_domains.device;
    case kCustomerService:
        return m_domains.feedback;
    default:
        return oldId;
    }
}

// Must run while room still holds the old identifiers. After the rebuild a bulletin room
// "345@domain" would be read as an old identifier and could get the domain appended a second time.
bool CStrategy2::SaveRoomNeedChanged(const std::string& accountFolder)
{
    const LedgerStep ledgerStep = strategyTwoStep("strategy_init", "SaveRoomNeedChanged ");
    return RunRecordedStep(accountFolder, ledgerStep, [&](MigSqlDB& db) {
        std::map<int, int> rootGroups;
        if (!GetOrgGrp(accountFolder, rootGroups)) {
            MigOutput::print("SaveRoomNeedChanged-GetOrgGrp fail!");
            return false;
        }
        // The rooms are collected first, so the query on room is over before the inserts begin.
        std::vector<std::pair<int, std::string>> rooms;
        for (MigSqlQuery q = db.execQuery(kSelectChangingRooms); !q.eof(); q.nextRow())
            rooms.emplace_back(q.getIntField(0, 0), q.getStringField(1, ""));
        MigSqlStatement insert = db.compileStatement(kInsertStrategyTwo);
        for (const auto& [type, id] : rooms) {
            insert.bind(1, type);
            insert.bind(2, id.c_str());
            insert.bind(3, MakeNewRoomId(rootGroups, type, id).c_str());
            // Zero marks the row as untreated, which is what the message move selects on.
            insert.bind(4, 0);
            insert.execDML();
        }
        insert.finalize();
        return true;
    });
}

// Rebuilds the table in a fixed order: room becomes room_2, an empty room is created, the rows are
// copied with new identifiers, and room_2 is dropped. The copy needs both tables, and the drop has
// to stay behind it because until then room_2 holds the only full set of old rows.
bool CStrategy2::Room(const std::string& accountFolder)
{
    const std::string& account = accountFolder;
    auto roomTrans = [&](MigSqlDB& db) {
        struct OldRoom {
            std::string id, name;
            int type, active, topmost;
        };
        std::vector<OldRoom> rooms;
        if (!RunPhase(account, "RoomTrans get old data ", nullptr, nullptr, [&] {
                for (MigSqlQuery q = db.execQuery(kSelectOldRooms); !q.eof(); q.nextRow())
                    rooms.push_back({q.getStringField(0, ""), q.getStringField(1, ""), q.getIntField(2, 0),
                                     q.getIntField(3, 0), q.getIntField(4, 0)});
            }))
            return false;
        std::map<int, int> rootGroups;
        GetOrgGrp(account, rootGroups); // an unreadable table leaves bulletins by their old number
        return RunPhase(account, "RoomTrans insert data ", nullptr, nullptr, [&] {
            MigSqlStatement insert = db.compileStatement(kInsertRoom);
            for (const OldRoom& room : rooms) {
                // Types other than the three changing ones come back with their identifier
                // unchanged, so every old room can pass through the same call.
                insert.bind(1, MakeNewRoomId(rootGroups, room.type, room.id).c_str());
                insert.bind(2, room.name.c_str());
                insert.bind(3, room.type);
                insert.bind(4, room.active);
                insert.bind(5, room.topmost);
                // Parameters 6 to 9 are subject, description, mode and level, which start empty.
                // The two binds after the loop set create_time to 0 and alert to 1.
                for (int param = 6; param <= 9; ++param)
                    insert.bind(param, "");
                insert.bind(10, 0);
                insert.bind(11, 1);
                // Two rooms of type 4 both arrive with m_domains.device. The first insert creates
                // the row; the second is ignored without an error, so its name, active and topmost
                // values are not kept.
                insert.execDML();
            }
            insert.finalize();
        });
    };
    return RunGroupStep(
        account, strategyTwoStep("room_done", "Room "),
        {
            [&] {
                return RunStatementStep(account, strategyTwoStep("room_rename", "RoomRename "), kRenameRoom);
            },
            [&] {
                return RunStatementStep(account, strategyTwoStep("room_create", "RoomCreate "), kCreateRoom);
            },
            [&] { return RunRecordedStep(account, strategyTwoStep("room_trans", "RoomTrans "), roomTrans); },
            [&] { return RunStatementStep(account, strategyTwoStep("room_del", "RoomDel "), kDropOldRooms); },
            [&] { return RunDoneStep(account, strategyTwoStep("room_done", "RoomDone ")); },
        });
}

// Adds the message columns, then moves the messages listed in strategy_two to their new rooms. It
// relies on the rows SaveRoomNeedChanged stored, not on the room table.
bool CStrategy2::Msg(const std::string& accountFolder)
{
    const std::string& account = accountFolder;
    // Columns by exact name: a column an earlier run added is never added twice.
    auto msgAddColumn = [](MigSqlDB& db) {
        // Without a msg table there is nothing to alter, and the step counts as successful.
        if (!MigSchema::hasTable(db, "msg"))
            return true;
        if (!MigSchema::hasColumn(db, "msg", "at_list"))
            db.execDML(kAddAtList);
        // Each column is tested separately, so a table that already has at_list but lacks url
        // still gets url.
        if (!MigSchema::hasColumn(db, "msg", "url"))
            db.execDML(kAddUrl);
        return true;
    };
    // Each room's messages move before its row is marked, and all of it
    // commits with the step's key.
    auto msgUpdate = [&](MigSqlDB& db) {
        std::vector<StrategyTwoRow> rows;
        if (!RunPhase(account, "GetRoomIdNoTreatment ", "MsgUpdate ", "GetRoomIdNoTreatment faile!",
                      [&] { rows = GetRoomIdNoTreatment(db); }))
            return false;
        // Leaving before the index is created means there is none to drop on this path.
        if (rows.empty())
            return true;
        if (!RunPhase(account, "UpdateMsgRoomId ", "MsgUpdate ", "UpdateMsgRoomId faile!",
                      [&] { db.execDML(kCreateMoveIndex); }))
            return false;
        // The first failing room ends the step, and the rooms after it are not attempted.
        for (const StrategyTwoRow& row : rows) {
            if (!RunPhase(account, "UpdateMsgRoomId ", "MsgUpdate ", "UpdateMsgRoomId faile!",
                          [&] { UpdateMsgRoomId(db, row.oldRoomId, row.newRoomId); }))
                return false;
            // This point lies between the move and the mark: the messages already carry the new
            // identifier while the row's result is still 0.
            ReachLedgerFaultPoint("msg_update_room");
            if (!RunPhase(account, "SetRoomTreatmentOk ", "MsgUpdate ", "SetRoomTreatmentOk faile!",
                          [&] { SetRoomTreatmentOk(db, row.oldRoomId); }))
                return false;
        }
        return RunPhase(account, "UpdateMsgRoomId ", "MsgUpdate ", "UpdateMsgRoomId faile!",
                        [&] { db.execDML(kDropMoveIndex); });
    };
    return RunGroupStep(
        account, strategyTwoStep("msg_done", "Msg "),
        {
            [&] {
                return RunRecordedStep(account, strategyTwoStep("msg_add_column", "MsgAddColumn "),
                                       msgAddColumn);
            },
            [&] { return RunRecordedStep(account, strategyTwoStep("msg_update", "MsgUpdate "), msgUpdate); },
            [&] { return RunDoneStep(account, strategyTwoStep("msg_done", "MsgDone ")); },
        });
}
