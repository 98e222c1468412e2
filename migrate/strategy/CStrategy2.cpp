/*
 * Drives the upgrade of the account databases to data format 2. update() makes two passes, one for
 * accounts with a 1002.db3 and one for those with only a 1001.db3, and stamps 1000.db3 once both
 * succeed. UpdateAccount backs up the databases, clears the cached members, walks kChain and
 * stamps the account's databases last. InitMigrationTwo fills the ledger whose keys the later
 * steps consult, which lets an interrupted account resume.
 */
#include "migrate/strategy/CStrategy2.h"

#include "common/util/FsOperations.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/sql/MigSqlException.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/strategy/MigFiles.h"
#include "migrate/strategy/MigOutput.h"
#include "migrate/strategy/MigProgress.h"
#include "migrate/strategy/MigrationInfo.h"

#include <unistd.h>

#include <utility>

namespace {

// The ledger keys in the order the account's steps set them.
const char* const kStepKeys[] = {
    "movecardicon_init",  "movecardicon_done", "orgcard_rename",  "orgcard_create", "orgcard_trans",
    "orgcard_del",        "orgcard_done",      "usercard_create", "usercard_trans", "friendcard_del",
    "usercard_done",      "strategy_init",     "room_rename",     "room_create",    "room_trans",
    "room_del",           "room_done",         "msg_add_column",  "msg_update",     "msg_done",
    "migration_two_done",
};

// Set as soon as the ledger rows are inserted, so it marks a filled ledger and not the end of the
// chain.
const char* const kLedgerDoneKey = "migration_two_done";
const char* const kBackupFolder = "databasebackup";

struct ChainStep {
    const char* name;
    bool (CStrategy2::*run)(const std::string& accountFolder);
};

// The order matters. InitMigrationTwo has to fill the ledger before the card steps look up their
// keys. MoveIconFile reads the icon paths from orgcard and friendcard, so it must run before
// Orgcard and Usercard replace and drop those tables.
const ChainStep kChain[] = {
    {"CheckStrategyTwoTable", &CStrategy2::CheckStrategyTwoTable},
    {"InitMigrationTwo", &CStrategy2::InitMigrationTwo},
    {"SaveRoomNeedChanged", &CStrategy2::SaveRoomNeedChanged},
    {"MoveIconFile", &CStrategy2::MoveIconFile},
    {"Orgcard", &CStrategy2::Orgcard},
    {"Usercard", &CStrategy2::Usercard},
    {"Room", &CStrategy2::Room},
    {"Msg", &CStrategy2::Msg},
};

} // namespace

CStrategy2::CStrategy2(RoomDomains domains) : m_domains(std::move(domains)) {}

bool CStrategy2::update()
{
    bool allDone = AccountPass("1002.db3", kVersion,
                               [this](const std::string& account) { return UpdateAccount(account); });
    // An account without a message database: its user database loses the
    // cached members and takes the version.
    allDone = AccountPass("1001.db3", kVersion,
                          [this](const std::string& account) {
                              // Accounts with a 1002.db3 belong to the first pass, so they count
                              // as successful here; a failure there is already held in allDone.
                              return MigFiles::isRegularFile(MigFiles::join(account, "1002.db3")) ||
                                     (ClearOrgMember(account) && Set1001(account, kVersion));
                          }) &&
              allDone;
    // An account that failed is retried by the next run, which a version
    // stamped now would prevent.
    if (!allDone)
        return true;
    Set1000(kVersion);
    return true;
}

// Returns true only when the backup, the whole chain and both version stamps succeed.
bool CStrategy2::UpdateAccount(const std::string& accountFolder)
{
    RemoveOldBackup(accountFolder);
    if (!BackupDb(accountFolder))
        return false;
    // Runs after the backup, so the copies are made before this deletion. A failure here does not
    // stop the account, whereas in the second pass of update() it holds back the version.
    ClearOrgMember(accountFolder);
    // A failing step leaves the account's databases where the client opens
    // them, unstamped: the next run resumes at that step.
    for (const ChainStep& step : kChain) {
        MigProgress::EnterStep(step.name);
        if (!(this->*step.run)(accountFolder)) {
            MigOutput::print(std::string("CStrategy2-update-") + step.name + "-fail ", accountFolder);
            return false;
        }
    }
    // Both stamps are attempted before the results are combined; a failure of the first does not
    // skip the second.
    const bool userStamped = Set1001(accountFolder, kVersion);
    const bool msgStamped = Set1002(accountFolder, kVersion);
    return userStamped && msgStamped;
}

void CStrategy2::RemoveOldBackup(const std::string& accountFolder)
{
    const MigFiles::Fd folder =
        MigFiles::openSubfolder(MigFiles::openFolder(accountFolder), kBackupFolder, true);
    const std::string oldCopy = MigFiles::join(MigFiles::join(accountFolder, kBackupFolder), "1001_0.db3");
    // This is the copy CStrategy1 makes. The result of the deletion is ignored, so a copy that
    // stays behind does not stop the account.
    if (folder.valid() && MigFiles::isRegularFile(oldCopy))
        ::unlinkat(folder.get(), "1001_0.db3", 0);
}

bool CStrategy2::BackupDb(const std::string& accountFolder)
{
    // The copy of 1002.db3 is required. 1001.db3 is copied only if the account has one, and its
    // absence counts as success.
    return BackUpOnce(accountFolder, "1002.db3", "1002_1.db3") &&
           (!MigFiles::isRegularFile(MigFiles::join(accountFolder, "1001.db3")) ||
            BackUpOnce(accountFolder, "1001.db3", "1001_1.db3"));
}

bool CStrategy2::ClearOrgMember(const std::string& accountFolder)
{
    // Without a user database there is nothing to clear, which is a success.
    if (!MigFiles::isRegularFile(MigFiles::join(accountFolder, "1001.db3")))
        return true;
    const bool cleared = WorkOnDb(accountFolder, "1001.db3", "ClearOrgMember ",
                                  [](MigSqlDB& db) { db.execDML("delete from orgmember;"); });
    if (cleared)
        MigOutput::print("ClearOrgMember-suc!");
    return cleared;
}

void CStrategy2::GetMigrationSteps(std::list<MigrationItem>& items)
{
    for (const char* key : kStepKeys) {
        MigrationItem item;
        item.data_ver = kVersion;
        item.opr_table_name = key;
        // 0 marks a step as not yet done; InitMigrationTwo sets the done mark to 1.
        item.result = 0;
        items.push_back(item);
    }
}

bool CStrategy2::InitMigrationTwo(const std::string& accountFolder)
{
    const char* const label = "InitMigrationTwo ";
    if (!CheckMigrationTable(accountFolder)) {
        MigOutput::print(label, "CheckMigrationTable faile!");
        return false;
    }
    MigrationItem ledgerDone;
    ledgerDone.data_ver = kVersion;
    ledgerDone.opr_table_name = kLedgerDoneKey;
    // A ledger that is already filled is left alone, so a resumed run keeps the results of its
    // finished steps.
    if (IsOkMigration(accountFolder, ledgerDone))
        return true;

    // The rows and their mark commit together, so a stop never leaves a ledger
    // without its mark (which the next run would insert a second time).
    std::list<MigrationItem> steps;
    GetMigrationSteps(steps);
    MigSqlDB db;
    try {
        db.open(MigrationTable::ledgerPath(accountFolder).c_str());
        db.execDML("begin transaction");
        MigrationTable::insert(db, steps);
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError("InsertMigration ", e, accountFolder);
        MigOutput::print(label, "InsertMigration faile!");
        // Returning here leaves the transaction uncommitted, so no partial set of rows remains.
        return false;
    }
    ReachLedgerFaultPoint(kLedgerDoneKey);
    try {
        // The row to update exists because kLedgerDoneKey is also the last of kStepKeys, inserted
        // just above with result 0.
        ledgerDone.result = 1;
        MigrationTable::update(db, ledgerDone);
        db.execDML("commit transaction");
        db.close();
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError("UpdateMigration ", e, accountFolder);
        MigOutput::print(label, "UpdateMigration faile!");
        return false;
    }
    return true;
}
