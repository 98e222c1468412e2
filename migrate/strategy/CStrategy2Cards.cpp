// Strategy 2: the card tables in their new layout, and the card icons copied
// into the account's image folder.
#include "migrate/strategy/CStrategy2_p.h"

#include "common/util/FsOperations.h"
#include "common/util/FsPath.h"
#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/sql/MigSqlException.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/strategy/MigFiles.h"
#include "migrate/strategy/MigOutput.h"
#include "migrate/strategy/MigrationInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

namespace {

// Written to the type column of MoveCardIcon. CopyIconFile reads only the paths and treats both
// kinds alike.
enum IconType { kFriendPhoto = 3, kOrgIcon = 4 };

const char* const kCreateMoveCardIcon =
    "CREATE TABLE [MoveCardIcon] ([type] INT, [path] VARCHAR,[result] INT DEFAULT 0);";
const char* const kClearMoveCardIcon = "delete from MoveCardIcon;";
const char* const kSelectOrgIcons = "select icon_path from orgcard;";
const char* const kSelectFriendPhotos = "select path from friendcard;";
const char* const kInsertCardIcon = "insert into MoveCardIcon(type,path,result) values(?,?,?);";
const char* const kSelectIcons = "select path from MoveCardIcon;";
// Frees the name orgcard for the new table; the old rows wait in orgcard_2 until OrgcardTrans has
// copied them.
const char* const kRenameOrgcard = "alter table orgcard rename to orgcard_2;";
const char* const kCreateOrgcard =
    "CREATE TABLE [orgcard] ([id] INT,[uid] INT,[name] VARCHAR,[mobile] VARCHAR(16),[sex] INT,[signature] "
    "VARCHAR,[photourl] VARCHAR,[telephone] VARCHAR(16),[position] VARCHAR,[email] VARCHAR,[member_state] "
    "INT,[org_name] VARCHAR,[org_info] VARCHAR,[custom_data] VARCHAR);";
const char* const kSelectOldOrgcards =
    "select id,uid,name,mobile,telephone,position,email,department from orgcard_2;";
// OrgcardTrans binds the fourteen values by position, so a change in the column order here must be
// repeated there.
const char* const kInsertOrgcard =
    "insert into orgcard(id,uid,name,mobile,sex,signature,photourl,telephone,position,email,member_state,"
    "org_name,org_info,custom_data) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
const char* const kDropOldOrgcards = "drop table if exists orgcard_2;";
const char* const kCreateUsercard =
    "CREATE TABLE [usercard] ([id] INT,[uid] INT,[name] VARCHAR(128),[mobile] "
    "VARCHAR(24),[sex] INT,[signature] VARCHAR,[photourl] VARCHAR);";
const char* const kSelectFriendcards = "select id,uid,name from friendcard;";
const char* const kInsertUsercard =
    "insert into usercard(id,uid,name,mobile,sex,signature,photourl) values(?,?,?,?,?,?,?);";
const char* const kDropFriendcards = "drop table if exists friendcard;";
// A card icon larger than this is no icon.
constexpr off_t kMaxIconBytes = 10 * 1024 * 1024;

std::list<std::string> readTexts(MigSqlDB& db, const char* sql)
{
    std::list<std::string> texts;
    // The text pointer is valid only until nextRow(), so each value is copied into a std::string
    // first. NULL becomes an empty string.
    for (MigSqlQuery q = db.execQuery(sql); !q.eof(); q.nextRow())
        texts.push_back(q.getStringField(0, ""));
    return texts;
}

// An old card table that is missing counts as empty.
std::list<std::string> readTextsOf(MigSqlDB& db, const char* table, const char* sql)
{
    return MigSchema::hasTable(db, table) ? readTexts(db, sql) : std::list<std::string>();
}

// Resolves links and dot segments to an absolute path. Returns an empty string when that fails,
// for example because the file does not exist.
std::string realPath(const std::string& path)
{
    // With a null buffer realpath allocates the result itself, hence the free below.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string text = resolved;
    std::free(resolved);
    return text;
}

bool isPicture(const std::string& head)
{
    // The entries with an explicit length need it. The last one begins with a zero byte, so
    // without the length it would become an empty string, and an empty signature matches every
    // file.
    static const std::string kSignatures[] = {
        std::string("\x89PNG\r\n\x1a\n", 8), "\xFF\xD8\xFF", "GIF87a", "GIF89a", "BM",
        std::string("\0\0\1\0", 4),
    };
    // A head shorter than the signature compares unequal, so short files need no length check
    // here.
    for (const std::string& signature : kSignatures) {
        if (head.compare(0, signature.size(), signature) == 0)
            return true;
    }
    // Bytes 4 to 7 hold the length of the RIFF container and are skipped. The size test must come
    // first, because compare(8, ...) throws on a head shorter than 8 bytes.
    return head.size() >= 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WEBP") == 0;
}

// The icon file's content when it is a regular picture file of sane size
// inside the data root, never reached through a link.
bool readIcon(const std::string& dataRoot, const std::string& path, std::string& content)
{
    const std::string resolved = realPath(path);
    // The slash keeps out sibling folders: with the root /data/Orvan, /data/Orvan/7/a.png passes
    // and /data/Orvan2/a.png does not. An unresolved path is empty and fails the comparison. An
    // empty root is refused separately, since its prefix would be "/" and match every absolute
    // path.
    if (dataRoot.empty() || resolved.compare(0, dataRoot.size() + 1, dataRoot + "/") != 0)
        return false;
    // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open from
    // waiting on a named pipe. The type and size are then taken from the open descriptor, so they
    // describe the very file that is read.
    const MigFiles::Fd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        st.st_size > kMaxIconBytes)
        return false;
    // The size lies between 1 and 10485760 bytes here, which bounds the allocation.
    content.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < content.size()) {
        // One read may return less than asked for, so the loop continues at the offset reached. An
        // interrupted call is repeated.
        const ssize_t n = ::read(in.get(), &content[done], content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the size fstat gave; a partial icon is rejected like a
        // read error.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    // Twelve bytes cover the longest test, which ends with four bytes at offset 8.
    return isPicture(content.substr(0, 12));
}

void InsertCardIcon(MigSqlDB& db, const std::list<std::string>& paths, int type)
{
    // Compiled once and run for each path, as execDML resets the statement after every row. An
    // empty list inserts nothing.
    MigSqlStatement insert = db.compileStatement(kInsertCardIcon);
    for (const std::string& path : paths) {
        insert.bind(1, type);
        insert.bind(2, path.c_str());
        insert.bind(3, 0);
        insert.execDML();
    }
    insert.finalize();
}

bool CheckMoveCardIconTable(const std::string& account)
{
    return EnsureLedgerTable(account, "MoveCardIcon", kCreateMoveCardIcon, "CheckMoveCardIconTable ");
}

// Emptied first, so a repeated run starts from a clean list.
bool InitMoveCardIcon(const std::string& account)
{
    const char* const label = "InitMoveCardIcon ";
    return RunRecordedStep(account, strategyTwoStep("movecardicon_init", label), [&](MigSqlDB& db) {
        // The read phases fill these lists and the insert phases consume them. The phases are
        // joined by &&, so the first failure skips the rest and fails the step.
        std::list<std::string> orgIcons, friendPhotos;
        return RunPhase(account, "ClearMoveCardIcon ", label, "ClearMoveCardIcon faile!",
                        [&] { db.execDML(kClearMoveCardIcon); }) &&
               RunPhase(account, "GetOrgCard ", label, "GetOrgCard fail!",
                        [&] { orgIcons = readTextsOf(db, "orgcard", kSelectOrgIcons); }) &&
               RunPhase(account, "GetUserCard ", label, "GetUserCard fail!",
                        [&] { friendPhotos = readTextsOf(db, "friendcard", kSelectFriendPhotos); }) &&
               RunPhase(account, "InsertCardIcon ", label, "InsertCardIcon-user fail!",
                        [&] { InsertCardIcon(db, friendPhotos, kFriendPhoto); }) &&
               RunPhase(account, "InsertCardIcon ", label, "InsertCardIcon-org fail!",
                        [&] { InsertCardIcon(db, orgIcons, kOrgIcon); });
    });
}

// Each listed icon that is a picture inside the data root lands in
// <account>/Image under its own name; a later file of the same name replaces an
// earlier one. Links are never followed, neither at Image nor at its entries.
bool CopyIconFile(const std::string& account)
{
    return RunRecordedStep(account, strategyTwoStep("movecardicon_done", "CopyIconFile "), [&](MigSqlDB& db) {
        const MigFiles::Fd image = MigFiles::openSubfolder(MigFiles::openFolder(account), "Image", true);
        // The data root is the parent of the account folder, so an icon stored under another
        // account's folder is accepted too.
        const std::string dataRoot = realPath(MigFiles::parentOf(account));
        for (const std::string& path : readTexts(db, kSelectIcons)) {
            // Only the last part of the path is kept: /data/Orvan/7/icons/a.png lands in Image as
            // a.png.
            const std::string name = OHelper::fs::path(path).filename().string();
            std::string content;
            // An icon that is missing, unsuitable or without a usable name is skipped, and the
            // loop goes on with the next one.
            if (!image.valid() || name.empty() || name == "." || name == ".." ||
                !readIcon(dataRoot, path, content))
                continue;
            MigFiles::writeFileAtomically(image, name, content);
        }
        // The step succeeds whatever became of the single icons, so a lost picture does not hold
        // up the account's migration.
        return true;
    });
}

// Copies the rows of orgcard_2 into the new orgcard, reading all of them into memory before the
// first insert. Columns the old table did not have receive 0 or empty text.
bool OrgcardTrans(const std::string& account)
{
    return RunRecordedStep(account, strategyTwoStep("orgcard_trans", "OrgcardTrans "), [&](MigSqlDB& db) {
        struct OldCard {
            int id, uid;
            std::string name, mobile, telephone, position, email, department;
        };
        std::vector<OldCard> cards;
        if (!RunPhase(account, "OrgcardTrans get old data ", nullptr, nullptr, [&] {
                // orgcard_2 is missing when the account had no orgcard to rename. The list then
                // stays empty, the insert phase adds no rows and the step still succeeds.
                if (!MigSchema::hasTable(db, "orgcard_2"))
                    return;
                // The field numbers follow the column order of kSelectOldOrgcards, and the values
                // fill OldCard in its declaration order. NULL becomes 0 or an empty string.
                for (MigSqlQuery q = db.execQuery(kSelectOldOrgcards); !q.eof(); q.nextRow())
                    cards.push_back({q.getIntField(0, 0), q.getIntField(1, 0), q.getStringField(2, ""),
                                     q.getStringField(3, ""), q.getStringField(4, ""),
                                     q.getStringField(5, ""), q.getStringField(6, ""),
                                     q.getStringField(7, "")});
            }))
            return false;
        return RunPhase(account, "OrgcardTrans insert data ", nullptr, nullptr, [&] {
            MigSqlStatement insert = db.compileStatement(kInsertOrgcard);
            for (const OldCard& card : cards) {
                insert.bind(1, card.id);
                insert.bind(2, card.uid);
                insert.bind(3, card.name.c_str());
                insert.bind(4, card.mobile.c_str());
                insert.bind(5, 0);
                insert.bind(6, "");
                insert.bind(7, "");
                insert.bind(8, card.telephone.c_str());
                insert.bind(9, card.position.c_str());
                insert.bind(10, card.email.c_str());
                insert.bind(11, 0);
                insert.bind(12, "");
                // The old department, field 7 of the select, becomes org_info, while org_name
                // stays empty.
                insert.bind(13, card.department.c_str());
                insert.bind(14, "");
                insert.execDML();
            }
            insert.finalize();
        });
    });
}

// Carries id, uid and name from friendcard to usercard; the other columns receive 0 or empty text.
// It must run before friendcard is dropped.
bool UsercardTrans(const std::string& account)
{
    return RunRecordedStep(account, strategyTwoStep("usercard_trans", "UsercardTrans "), [&](MigSqlDB& db) {
        struct OldCard {
            int id, uid;
            std::string name;
        };
        std::vector<OldCard> cards;
        if (!RunPhase(account, "UsercardTrans get old data ", nullptr, nullptr, [&] {
                // An account without a friendcard table gets an empty usercard.
                if (!MigSchema::hasTable(db, "friendcard"))
                    return;
                for (MigSqlQuery q = db.execQuery(kSelectFriendcards); !q.eof(); q.nextRow())
                    cards.push_back({q.getIntField(0, 0), q.getIntField(1, 0), q.getStringField(2, "")});
            }))
            return false;
        return RunPhase(account, "UsercardTrans insert data ", nullptr, nullptr, [&] {
            MigSqlStatement insert = db.compileStatement(kInsertUsercard);
            for (const OldCard& card : cards) {
                insert.bind(1, card.id);
                insert.bind(2, card.uid);
                insert.bind(3, card.name.c_str());
                insert.bind(4, "");
                insert.bind(5, 0);
                insert.bind(6, "");
                // photourl stays empty; the old picture path is not carried over, though
                // MoveIconFile has already copied the listed pictures.
                insert.bind(7, "");
                insert.execDML();
            }
            insert.finalize();
        });
    });
}

} // namespace

bool CStrategy2::MoveIconFile(const std::string& accountFolder)
{
    const char* const label = "MoveIconFile ";
    const LedgerKeyState state = ReadLedgerKey(accountFolder, strategyTwoStep("movecardicon_done", label));
    // Done returns true at once and Open goes on to the work. Any other state returns false, so
    // the chain stops here and the account stays unstamped.
    if (state != LedgerKeyState::Open)
        return state == LedgerKeyState::Done;
    // The order is fixed: the table must exist before InitMoveCardIcon fills it, and CopyIconFile
    // works from the rows found there.
    if (!CheckMoveCardIconTable(accountFolder)) {
        MigOutput::print(label, "CheckMoveCardIconTable faile!");
        return false;
    }
    if (!InitMoveCardIcon(accountFolder)) {
        MigOutput::print(label, "InitMoveCardIcon faile!");
        return false;
    }
    if (!CopyIconFile(accountFolder)) {
        MigOutput::print(label, "CopyIconFile faile!");
        return false;
    }
    return true;
}

// Replaces orgcard in five steps: rename the old table, create the new one, copy the rows, drop
// the old table, mark the group done. Each step has its own ledger key. The drop must stay behind
// the copy, since orgcard_2 is then the table that holds the old rows.
bool CStrategy2::Orgcard(const std::string& accountFolder)
{
    const std::string& account = accountFolder;
    return RunGroupStep(
        account, strategyTwoStep("orgcard_done", "Orgcard "),
        {
            [&] {
                return RunRecordedStep(account, strategyTwoStep("orgcard_rename", "OrgcardRename "),
                                       [&](MigSqlDB& db) {
                                           return RunPhase(account, "OrgcardRename ", nullptr, nullptr, [&] {
                                               // Renaming a table that does not exist would be an
                                               // SQL error, so an account without orgcard passes
                                               // with nothing renamed.
                                               if (MigSchema::hasTable(db, "orgcard"))
                                                   db.execDML(kRenameOrgcard);
                                           });
                                       });
            },
            [&] {
                return RunStatementStep(account, strategyTwoStep("orgcard_create", "OrgcardCreate "),
                                        kCreateOrgcard);
            },
            [&] { return OrgcardTrans(account); },
            [&] {
                // The statement says "if exists", so it also succeeds for an account that never
                // had an old table.
                return RunStatementStep(account, strategyTwoStep("orgcard_del", "OrgDelFormer "),
                                        kDropOldOrgcards, "OrgcardDelFormer ");
            },
            [&] { return RunDoneStep(account, strategyTwoStep("orgcard_done", "OrgcardDone ")); },
        });
}

// Works like Orgcard but needs no rename, because the old table is called friendcard and does not
// clash with the new usercard.
bool CStrategy2::Usercard(const std::string& accountFolder)
{
    const std::string& account = accountFolder;
    return RunGroupStep(
        account, strategyTwoStep("usercard_done", "Usercard "),
        {
            [&] {
                return RunStatementStep(account, strategyTwoStep("usercard_create", "UsercardCreate "),
                                        kCreateUsercard);
            },
            [&] { return UsercardTrans(account); },
            [&] {
                // friendcard is the source of both UsercardTrans and the icon list, so it is
                // dropped only after both have read it.
                return RunStatementStep(account, strategyTwoStep("friendcard_del", "FriendcardDel "),
                                        kDropFriendcards);
            },
            [&] { return RunDoneStep(account, strategyTwoStep("usercard_done", "UsercardDone ")); },
        });
}
