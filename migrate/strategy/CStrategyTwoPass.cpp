/*
 * Runs one version step over two databases per account. Each pass hands AccountPass a callback
 * that does the work on one account's database and then stamps its version. A failed backup or
 * failed work returns before the stamp, so the version is not raised over unfinished work. The
 * root version follows after both passes.
 */
#include "migrate/strategy/CStrategyTwoPass.h"

#include "common/util/FsOperations.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/strategy/MigFiles.h"
#include "migrate/strategy/MigProgress.h"

namespace {

const char* const kMsgDb = "1002.db3";
const char* const kUserDb = "1001.db3";

// Takes the first four characters of the file name: "1002.db3" with version 2 gives "1002_2.db3".
std::string backupName(const char* database, int version)
{
    return std::string(database, 4) + "_" + std::to_string(version) + ".db3";
}

} // namespace

CStrategyTwoPass::CStrategyTwoPass(int version) : m_version(version) {}

bool CStrategyTwoPass::update()
{
    // The user pass runs whatever the message pass answered; failures count through
    // AccountLeftBehind() below.
    updateMsgDb();
    updateUserDb();
    // A marked root would keep the next run away from the accounts left behind.
    if (!AccountLeftBehind())
        Set1000(m_version);
    return true;
}

bool CStrategyTwoPass::updateMsgDb()
{
    return AccountPass(kMsgDb, m_version,
                       [this](const std::string& account) { return UpdateMsgAccount(account); });
}

bool CStrategyTwoPass::updateUserDb()
{
    return AccountPass(kUserDb, m_version,
                       [this](const std::string& account) { return UpdateUserAccount(account); });
}

bool CStrategyTwoPass::UpdateAccount(const std::string& accountFolder)
{
    // A database that does not exist counts as done, so an account with neither file answers true.
    bool done = true;
    if (OHelper::fs::exists_file(MigFiles::join(accountFolder, kMsgDb)))
        done = UpdateMsgAccount(accountFolder);
    // The call stands left of &&, so the user database is worked on even when the message database
    // failed.
    if (OHelper::fs::exists_file(MigFiles::join(accountFolder, kUserDb)))
        done = UpdateUserAccount(accountFolder) && done;
    return done;
}

bool CStrategyTwoPass::UserDbWork(const std::string&)
{
    return true;
}

bool CStrategyTwoPass::BackupMsgDb(const std::string& accountFolder)
{
    return BackUpOnce(accountFolder, kMsgDb, backupName(kMsgDb, m_version - 1));
}

bool CStrategyTwoPass::BackupUserDb(const std::string& accountFolder)
{
    return BackUpOnce(accountFolder, kUserDb, backupName(kUserDb, m_version - 1));
}

bool CStrategyTwoPass::RunOnMsgDb(const std::string& accountFolder, const char* label,
                                  std::initializer_list<const char*> statements)
{
    // The capture copies a view of the caller's array, not its elements, so the callable must not
    // outlive this call.
    return WorkOnDb(accountFolder, kMsgDb, label, [statements](MigSqlDB& db) {
        for (const char* sql : statements)
            db.execDML(sql);
    });
}

bool CStrategyTwoPass::UpdateMsgAccount(const std::string& accountFolder)
{
    if (!BackupMsgDb(accountFolder))
        return false;
    MigProgress::EnterStep(kMsgDb);
    if (!MsgDbWork(accountFolder))
        return false;
    ReachLedgerFaultPoint(kMsgDb);
    return Set1002(accountFolder, m_version);
}

bool CStrategyTwoPass::UpdateUserAccount(const std::string& accountFolder)
{
    // No backup is taken on this path; an override of UserDbWork that needs one has to call
    // BackupUserDb itself.
    MigProgress::EnterStep(kUserDb);
    if (!UserDbWork(accountFolder))
        return false;
    ReachLedgerFaultPoint(kUserDb);
    return Set1001(accountFolder, m_version);
}
