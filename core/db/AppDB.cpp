/*
 * Stores accounts and named variables in the installation's SQLite database. The public data
 * operations take the lock, check that the database is open and then run prepared statements; the
 * helpers ending in Unlocked rely on the caller having done both. Passwords pass through the
 * SecretBox on the way in and out, so the table holds them sealed or empty. An upgrade rebuilds
 * the file from the template and copies the rows back from a backup.
 */
#include "core/db/AppDB.h"

#include "common/util/FsPath.h"
#include "common/util/OHelperFile.h"
#include "core/base/ModuleLog.h"
#include "core/base/SQlite3Command.h"
#include "core/base/SQlite3Query.h"
#include "core/base/SQlite3Transaction.h"
#include "core/db/DBCheckLog.h"
#include "core/db/SqlBind_p.h"
#include "core/db/StoreLocks_p.h"

#include <mutex>

namespace {

// The row is read by position in readAccount, so the column order uid, mobile, password, option,
// last_time is part of the contract, as it is for the insert below.
constexpr const char* kSelectAccountByMobile = "select * from account where mobile=?;";
constexpr const char* kSelectAccounts = "select * from account order by last_time desc;";
constexpr const char* kDeleteAccount = "delete from account where mobile=?;";
constexpr const char* kInsertAccount = "insert into account values(?,?,?,?,?);";
constexpr const char* kUpdateOption = "update account set option=? where uid=?;";
constexpr const char* kUpdatePassword = "update account set password=? where mobile=?;";
constexpr const char* kUpdateVariable = "update variable set value=? where name=?;";
constexpr const char* kInsertVariable = "insert into variable values(?,?);";
constexpr const char* kSelectVariable = "select value from variable where name=?;";

// The titles carry a full-width colon in the GBK code page.
constexpr const char* kAppCheckStart = "AppDB::dbUpgradeCheckdb start\xA3\xBA";
constexpr const char* kAppCheckEnd = "AppDB::dbUpgradeCheckdb end\xA3\xBA";
constexpr const char* kUpgradeStart = "AppDB::dbUpgrade start\xA3\xBA";
constexpr const char* kUpgradeEnd = "AppDB::dbUpgrade end\xA3\xBA";
constexpr const char* kBackupFile = "1000_backup.db3";

using StorageSql::BindText;

// Swaps the file name and keeps the folder: "/d/1000.db3" with "orvan.key" gives "/d/orvan.key".
std::string siblingPath(const std::string& path, const std::string& name)
{
    OHelper::fs::path p(path);
    p = p.parent_path();
    p /= name;
    return p.string();
}

} // namespace

// The root's database holds no account data the migration carries; it is
// rebuilt in any format, keeping its version for the migration.
AppDB::AppDB()
{
    keepOlderFormat = false;
}

AppDB::~AppDB()
{
    // Waits for a running operation.
    DBGuard guard(lock);
}

bool AppDB::dbUpgradeCheckdb(const std::string& path)
{
    return MatchesTemplate(path, kTemplateFile, kAppCheckStart, kAppCheckEnd);
}

void AppDB::dbUpgrade(const std::string& path, bool& opened)
{
    DBCheckLog log(path);
    log.Write({kUpgradeStart, DBCheckLog::Now(), "\r\n"});
    const std::string backup = siblingPath(path, kBackupFile);
    const std::string templatePath = TemplatePath(kTemplateFile);
    // An older data format stays on the rebuilt file: the migration program
    // reads it to know that the accounts still wait for it.
    const int version = DataFormatOf(path);
    // Has to be settled, like the version above, while path is still the old file; after the copy
    // it would hold the template's format. Without a template there is nothing to compare with.
    const bool older = OHelper::IsFileExist(templatePath) && olderFormatThan(path, templatePath);
    // Nothing is copied over an open file, and nothing over the only copy of the rows.
    CloseDB();
    // Kept apart from opened: when a copy fails, the file may still open, but its version must not
    // be rewritten.
    bool rebuilt = false;
    if (!ReplaceWithCopy(path, backup))
        ModuleLogError(kLogger, "AppDB upgrade stopped: no backup copy of %s", path.c_str());
    else if (ReplaceWithCopy(templatePath, path)) {
        // The rows come from the backup, because path is now a copy of the template.
        CopyDBData(backup, path);
        rebuilt = true;
    }
    // Runs whether or not the rebuild worked, since the database was closed above; the caller
    // learns the result through opened.
    opened = OpenByName(path);
    // Puts the old version back in place of the template's: if the file had format 3 and the
    // template 5, the rebuilt file says 3 again. Deleting first leaves exactly one row.
    if (opened && rebuilt && older) {
        ExecuteSQL("delete from DataFormat;");
        ExecuteSQL("insert into DataFormat(version) values(" + std::to_string(version) + ");");
    }
    log.Write({kUpgradeEnd, DBCheckLog::Now(), "\r\n"});
}

SecretBox& AppDB::Secrets()
{
    // The key path depends on the database's own path, so it is worked out on use and not in the
    // constructor. A path given through SetKeyFile takes precedence.
    if (!keyFileSet && !FileName().empty())
        secrets.SetKeyFile(siblingPath(FileName(), kKeyFileName));
    return secrets;
}

void AppDB::SetKeyFile(const std::string& path)
{
    secrets.SetKeyFile(path);
    // Stops Secrets() from putting the path beside the database back on its next call.
    keyFileSet = true;
}

Orvan::AccountInfo AppDB::readAccount(const SQlite3Row& row)
{
    Orvan::AccountInfo info;
    info.uid = row.get_uint(0);
    info.mobile = row.get_text(1);
    // A password that cannot be unsealed does not lose the account: the failure is logged and the
    // other columns are still returned.
    if (!Secrets().Open(row.get_text(2), info.password))
        ModuleLogWarn(kLogger, "AppDB: a remembered password could not be read");
    info.option = row.get_int(3);
    // Bound as a signed 64-bit number in SaveAccount, so it is cast back to that type here.
    info.last_time = static_cast<int64_t>(row.get_uint64(4));
    return info;
}

bool AppDB::GetAccountByMobile(const std::string& mobile, Orvan::AccountInfo& info)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    SQlite3Query query(&connection);
    if (query.prepare(kSelectAccountByMobile) != 0)
        return false;
    BindText(query, 1, mobile);
    const SQlite3Row row = query.next_row();
    if (!row.is_valid())
        return false;
    // Reached only with a row in hand; on each false return info is left as the caller passed it.
    info = readAccount(row);
    return true;
}

std::vector<Orvan::AccountInfo> AppDB::GetAccounts()
{
    std::vector<Orvan::AccountInfo> accounts;
    DBGuard guard(lock);
    if (!IsOpen())
        return accounts;
    SQlite3Query query(&connection);
    if (query.prepare(kSelectAccounts) != 0)
        return accounts;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        accounts.push_back(readAccount(row));
    return accounts;
}

bool AppDB::SaveAccount(const Orvan::AccountInfo& info)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    const std::string sealed = Secrets().Seal(info.password);
    // An empty result for a non-empty password means that sealing failed. The account is saved all
    // the same, with an empty password, whereas ReplaceAccountPassword gives up in this case.
    if (sealed.empty() && !info.password.empty())
        ModuleLogWarn(kLogger, "AppDB: no key to seal the password; it is not remembered");
    // The delete and the insert belong together: each early return below leaves before the commit,
    // so a failed insert does not commit the removal of the old row.
    SQlite3Transaction transaction(&connection);
    {
        // Scoped so that the delete statement is gone before the insert is prepared and the
        // transaction commits.
        SQlite3Command remove(&connection);
        if (remove.prepare(kDeleteAccount) != 0)
            return false;
        BindText(remove, 1, info.mobile);
        // Only an error stops the save; removing no row is normal for an account that is new here.
        if (remove.execute() != 0)
            return false;
    }
    SQlite3Command insert(&connection);
    if (insert.prepare(kInsertAccount) != 0)
        return false;
    insert.bind_uint(1, info.uid);
    BindText(insert, 2, info.mobile);
    BindText(insert, 3, sealed);
    insert.bind_int(4, info.option);
    insert.bind_int64(5, info.last_time);
    if (insert.execute() != 0)
        return false;
    // Success needs both the commit and a row actually inserted.
    return transaction.commit() == 0 && insert.changes > 0;
}

bool AppDB::SetAccountOption(unsigned uid, int option)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    SQlite3Command command(&connection);
    if (command.prepare(kUpdateOption) != 0)
        return false;
    command.bind_int(1, option);
    command.bind_uint(2, uid);
    // A statement that matches no row still succeeds in SQL, so the change count is what reports
    // an unknown uid.
    return command.execute() == 0 && command.changes > 0;
}

void AppDB::SetAccountPassword(const std::string& mobile)
{
    DBGuard guard(lock);
    // An empty stored value means no remembered password, so it is written without sealing.
    if (IsOpen())
        setPasswordUnlocked(mobile, std::string());
}

bool AppDB::ReplaceAccountPassword(const std::string& mobile, const std::string& password)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    const std::string sealed = Secrets().Seal(password);
    // Returns before the update, so the row keeps the password it had.
    if (sealed.empty() && !password.empty()) {
        ModuleLogWarn(kLogger, "AppDB: no key to seal the password; it is not remembered");
        return false;
    }
    return setPasswordUnlocked(mobile, sealed);
}

// The caller holds the lock and has checked that the database is open. The value is written as
// given, so it must already be sealed, or empty to forget the password.
bool AppDB::setPasswordUnlocked(const std::string& mobile, const std::string& stored)
{
    SQlite3Command command(&connection);
    if (command.prepare(kUpdatePassword) != 0)
        return false;
    BindText(command, 1, stored);
    BindText(command, 2, mobile);
    return command.execute() == 0 && command.changes > 0;
}

// Updates first and inserts only when no row was changed, so a name already stored keeps its
// single row. The first SetAppVersion on an empty table, for example, inserts "version" and later
// ones update it. The caller holds the lock.
bool AppDB::setVariableUnlocked(const std::string& name, const std::string& value)
{
    {
        SQlite3Command update(&connection);
        if (update.prepare(kUpdateVariable) == 0) {
            BindText(update, 1, value);
            BindText(update, 2, name);
            if (update.execute() == 0 && update.changes > 0)
                return true;
        }
    }
    SQlite3Command insert(&connection);
    if (insert.prepare(kInsertVariable) != 0)
        return false;
    BindText(insert, 1, name);
    BindText(insert, 2, value);
    return insert.execute() == 0 && insert.changes > 0;
}

bool AppDB::SetVariable(const std::string& name, const std::string& value)
{
    DBGuard guard(lock);
    return IsOpen() && setVariableUnlocked(name, value);
}

bool AppDB::GetVariable(const std::string& name, std::string& value)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    SQlite3Query query(&connection);
    if (query.prepare(kSelectVariable) != 0)
        return false;
    BindText(query, 1, name);
    const SQlite3Row row = query.next_row();
    if (!row.is_valid())
        return false;
    // An unknown name returns false above with value untouched, which tells it apart from a
    // variable stored as an empty text.
    value = row.get_text(0);
    return true;
}

bool AppDB::SetAppVersion(const std::string& version, const std::string& url)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    // The address is written only after the version was stored.
    return setVariableUnlocked("version", version) && setVariableUnlocked("upgrade_url", url);
}
