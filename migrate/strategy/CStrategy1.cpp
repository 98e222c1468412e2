#include "migrate/strategy/CStrategy1.h"

#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/strategy/MigFiles.h"

namespace {

const char* const kUserDb = "1001.db3";
const char* const kMsgDb = "1002.db3";
const char* const kAddTopmost = "ALTER TABLE orggroup ADD COLUMN topmost INT;";
const char* const kAddLimitViewMember = "ALTER TABLE organization ADD COLUMN limit_view_member INT;";
const char* const kResetOrgVersions = "update organization set version = 0;";

} // namespace

bool CStrategy1::update()
{
    AccountPass(kUserDb, kVersion, [this](const std::string& account) { return UpdateAccount(account); });
    // An account without a user database: its message database only takes the version.
    AccountPass(kMsgDb, kVersion, [this](const std::string& account) {
        return MigFiles::isRegularFile(MigFiles::join(account, kUserDb)) || Set1002(account, kVersion);
    });
    // A marked root would keep the next run away from the accounts left behind.
    if (!AccountLeftBehind())
        Set1000(kVersion);
    return true;
}

bool CStrategy1::UpdateAccount(const std::string& accountFolder)
{
    if (!BackupDb(accountFolder) || !Repair(accountFolder))
        return false;
    ReachLedgerFaultPoint(kUserDb);
    const bool userStamped = Set1001(accountFolder, kVersion);
    const bool msgStamped = Set1002(accountFolder, kVersion);
    return userStamped && msgStamped;
}

bool CStrategy1::BackupDb(const std::string& accountFolder)
{
    return BackUpOnce(accountFolder, kUserDb, "1001_0.db3");
}

bool CStrategy1::Repair(const std::string& accountFolder)
{
    return RunPhase(accountFolder, "Repair ", nullptr, nullptr, [&] {
        RepairOrgGroup(accountFolder);
        MigSqlDB db;
        db.open(MigFiles::join(accountFolder, kUserDb).c_str());
        // The column and the reset of the versions commit together: a stop
        // between them would leave the organisations never fetched again.
        db.execDML("begin transaction");
        if (MigSchema::addMissingColumn(db, "organization", "limit_view_member", kAddLimitViewMember))
            db.execDML(kResetOrgVersions);
        db.execDML("commit transaction");
        db.close();
    });
}

void CStrategy1::RepairOrgGroup(const std::string& accountFolder)
{
    MigSqlDB db;
    db.open(MigFiles::join(accountFolder, kUserDb).c_str());
    MigSchema::addMissingColumn(db, "orggroup", "topmost", kAddTopmost);
    db.close();
}
