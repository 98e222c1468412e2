/*
 * Finds the account folders under the data root, compares each account's stored version with the
 * one a strategy produces, and runs the strategy's work where it is due. AccountPass drives this:
 * it refreshes the folder list, reads the version, takes the account's lock and calls the work. It
 * writes no version itself; that is left to the Set methods. SetFolderName has to come first,
 * because every path starts from that name. Database errors are printed and returned as false, so
 * one account's trouble does not stop the others.
 */
#include "migrate/strategy/CStrategyBase.h"

#include "common/util/CSMd5.h"
#include "common/util/FileLock.h"
#include "common/util/FsOperations.h"
#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/sql/MigSqlException.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/strategy/MigBackup.h"
#include "migrate/strategy/MigFiles.h"
#include "migrate/strategy/MigOutput.h"
#include "migrate/strategy/MigProgress.h"

#include <dirent.h>

#include <climits>

#include <string>

namespace {

const char* const kCreateDataFormat = "CREATE TABLE DataFormat (version INT);";
const char* const kClearDataFormat = "delete from DataFormat;";
// Only the length and the first character are tested, so "1abcdefghij" passes as well as eleven
// digits.
bool isAccountFolderName(const std::string& name)
{
    return name.size() == 11 && name[0] == '1';
}

// The first of the account's databases that is there but no regular file (a
// link, a folder...); "" when there is none.
std::string nonRegularDatabase(const std::string& account)
{
    // A missing database is not odd and is passed over. When both are odd, only 1001.db3 is named.
    for (const char* database : {"1001.db3", "1002.db3"}) {
        const std::string path = MigFiles::join(account, database);
        if (MigFiles::exists(path) && !MigFiles::isRegularFile(path))
            return database;
    }
    return std::string();
}

} // namespace

CStrategyBase::CStrategyBase() = default;

CStrategyBase::~CStrategyBase()
{
    m_accountFolders.clear();
    m_folderName.clear();
}

void CStrategyBase::SetFolderName(const std::string& folderName)
{
    m_folderName = folderName;
}

void CStrategyBase::SetDataVer(int latestVersion, int localVersion)
{
    m_latestDataVer = latestVersion;
    m_localDataVer = localVersion;
}

std::string CStrategyBase::DataRoot() const
{
    return MigFiles::join(MigFiles::documentsFolder(), m_folderName);
}

void CStrategyBase::GetDirs()
{
    // Cleared first, so repeated calls do not list an account twice. If the root cannot be opened,
    // the list stays empty.
    m_accountFolders.clear();
    const std::string root = DataRoot();
    MigOutput::print("CStrategyBase::GetDirs", " ", root);
    DIR* dir = ::opendir(root.c_str());
    if (!dir) {
        MigOutput::print("CStrategyBase::GetDirs", " ", root, "  invalid_handle_value");
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string full = MigFiles::join(root, name);
        if (MigFiles::isHidden(name) || !isAccountFolderName(name) || !MigFiles::isRealDirectory(full))
            continue;
        MigOutput::print("CStrategyBase::GetDirs", " ", full);
        m_accountFolders.push_back(full);
    }
    ::closedir(dir);
}

// Unlike the two account databases, 1000.db3 is not tested for existence before it is opened.
bool CStrategyBase::Set1000(int version)
{
    return SetVersion("Set1000 ", MigFiles::join(DataRoot(), "1000.db3"), version);
}

bool CStrategyBase::Set1001(const std::string& accountFolder, int version)
{
    const std::string path = MigFiles::join(accountFolder, "1001.db3");
    // True also covers a file that is absent or not regular, so it does not prove that a version
    // was written.
    return !MigFiles::isRegularFile(path) || SetVersion("Set1001 ", path, version);
}

bool CStrategyBase::Set1002(const std::string& accountFolder, int version)
{
    const std::string path = MigFiles::join(accountFolder, "1002.db3");
    return !MigFiles::isRegularFile(path) || SetVersion("Set1002 ", path, version);
}

bool CStrategyBase::SetVersion(const char* label, const std::string& databasePath, int version)
{
    try {
        MigSqlDB db;
        db.open(databasePath.c_str());
        // The old row goes and the new one comes in one transaction: a stop in
        // between never leaves the database without a version.
        db.execDML("begin transaction");
        // Either branch leaves the table empty, so exactly one row remains after the insert: a
        // table holding 2 and 3 ends up with only the new version.
        if (MigSchema::hasTable(db, "DataFormat"))
            db.execDML(kClearDataFormat);
        else
            db.execDML(kCreateDataFormat);
        db.execDML(("insert into DataFormat(version) values(" + std::to_string(version) + ");").c_str());
        db.execDML("commit transaction");
        db.close();
        return true;
    } catch (const MigSqlException& e) {
        // One database's error leaves the latest version alone: later accounts
        // are still compared with the true one.
        MigOutput::print(label, e.errorMessage());
        return false;
    }
}

// Compares with the latest version given to SetDataVer, which therefore has to be called first.
bool CStrategyBase::DataFormatOk(const std::string& databasePath, int& version)
{
    try {
        MigSqlDB db;
        db.open(databasePath.c_str());
        return MigSchema::readDataFormat(db, version) && version >= m_latestDataVer;
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError("DataFormatOk ", e, databasePath);
        return false;
    }
}

bool CStrategyBase::ReadDataFormat(const std::string& databasePath, int& version)
{
    try {
        MigSqlDB db;
        db.open(databasePath.c_str());
        version = 0;
        // The second query tells a table without rows from one that stores 0. INT_MAX then
        // satisfies any version test in AccountPass, so such an account is skipped as current.
        if (MigSchema::readDataFormat(db, version) && db.execQuery("select version from DataFormat;").eof())
            version = INT_MAX;
        db.close();
        return true;
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError("DataFormatOk ", e, databasePath);
        return false;
    }
}

// For version 5, an account at 5 or above is skipped, one at 4 is worked on, and one at 3, or at 0
// for lack of a DataFormat table, is left behind. With no accounts the result is true.
bool CStrategyBase::AccountPass(const char* testedFile, int version,
                                const std::function<bool(const std::string&)>& work)
{
    GetDirs();
    const std::string strategy = "CStrategy" + std::to_string(version);
    bool allDone = true;
    for (const std::string& account : m_accountFolders) {
        const std::string tested = MigFiles::join(account, testedFile);
        // Both databases are examined, not just the tested one, so an odd 1001.db3 also holds back
        // a pass over 1002.db3.
        const std::string odd = nonRegularDatabase(account);
        // An account without the tested file has nothing to upgrade in this pass and does not
        // count as left behind.
        if (!MigFiles::exists(tested))
            continue;
        int current = 0;
        // The odd test comes first so that ReadDataFormat never opens a database in such an
        // account.
        const bool readable = odd.empty() && ReadDataFormat(tested, current);
        if (readable && current >= version)
            continue;
        MigProgress::EnterAccount(account, strategy);
        bool done = false;
        if (!odd.empty()) {
            // Never read or written through: the whole account waits, named.
            MigOutput::print(strategy, " no regular file, left behind ", MigFiles::join(account, odd));
            MigProgress::LeaveBehind(account, odd + " is no regular file");
        } else if (!readable) {
            MigProgress::LeaveBehind(account, strategy + " " + testedFile);
        } else if (current < version - 1) {
            MigOutput::print(strategy, " waits for the earlier steps ", tested);
            MigProgress::LeaveBehind(account);
        } else {
            // Declared in this branch so that the lock object outlives the call to work.
            FileLock inUse;
            // The lock file lies in the data root, beside the account folders, and is named by the
            // hash of the folder's base name. Any other holder must derive the same name for the
            // lock to have effect.
            const std::string lockFile = MigFiles::join(
                DataRoot(), "orvan-" + OHelper::Md5Lower(MigFiles::baseName(account)) + ".lock");
            if (!inUse.Lock(lockFile)) {
                MigOutput::print(strategy, " in use by Orvan, left for the next run ", account);
                MigProgress::LeaveBehind(account, "in use by Orvan");
            } else {
                done = work(account);
                if (!done)
                    MigProgress::LeaveBehind(account);
            }
        }
        // Reached only by accounts that were due. A failure is remembered, but the loop goes on to
        // the next account.
        allDone = allDone && done;
    }
    // Set here and not cleared by a later successful pass, so AccountLeftBehind answers for all
    // passes of this object, while the return value covers this one alone.
    if (!allDone)
        m_accountLeftBehind = true;
    return allDone;
}

bool CStrategyBase::BackUpOnce(const std::string& accountFolder, const std::string& file,
                               const std::string& backupName)
{
    MigProgress::EnterStep("BackupDb " + backupName);
    if (MigBackup::Make(accountFolder, file, backupName))
        return true;
    MigOutput::print("BackupDb faile! ", backupName, " ", accountFolder);
    return false;
}

bool CStrategyBase::WorkOnDb(const std::string& accountFolder, const char* file, const char* label,
                             const std::function<void(MigSqlDB&)>& work)
{
    // Opening and closing belong to the phase, so an error there is handled like one in the work.
    // No transaction is started here; work whose statements must land together has to begin its
    // own.
    return RunPhase(accountFolder, label, nullptr, nullptr, [&] {
        MigSqlDB db;
        db.open(MigFiles::join(accountFolder, file).c_str());
        work(db);
        db.close();
    });
}
