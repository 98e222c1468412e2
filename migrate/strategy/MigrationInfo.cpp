/*
 * Reads and writes the ledger rows that say which migration steps an account has finished. The
 * functions in MigrationTable work on a connection the caller already holds, so they can join its
 * transaction, and let database errors through as exceptions. The free functions open the
 * account's ledger themselves through onLedger, which turns such errors into a printed line and
 * false. The table has to be created before rows are read or written.
 */
#include "migrate/strategy/MigrationInfo.h"

#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/sql/MigSqlException.h"
#include "migrate/strategy/MigFiles.h"
#include "migrate/strategy/MigOutput.h"

namespace {

// The table has no unique key, so inserting the same version and name twice gives two rows;
// kUpdate then changes both.
const char* const kCreateTable = "CREATE TABLE [migration_info] ([data_ver] INT DEFAULT 0, "
                                 "[opr_table_name] VARCHAR, [result] INT DEFAULT 0);";
const char* const kSelectResult =
    "select result from migration_info where data_ver = ? and opr_table_name = ?;";
const char* const kInsert = "insert into migration_info(data_ver,opr_table_name,result) values(?,?,?);";
const char* const kSelectDone =
    "select result from migration_info where data_ver = ? and opr_table_name = ? and result = 1;";
const char* const kUpdate = "update migration_info set result = ? where data_ver = ? and opr_table_name = ?;";

// Runs op on the account's ledger; a database error is printed under name.
template <class Op> bool onLedger(const char* name, const std::string& accountFolder, Op op)
{
    try {
        MigSqlDB db;
        db.open(MigrationTable::ledgerPath(accountFolder).c_str());
        // The answer is kept until the connection is closed; an exception from op or from close
        // turns it into false.
        const bool answer = op(db);
        db.close();
        return answer;
    } catch (const MigSqlException& e) {
        MigOutput::printSqlError(std::string(name) + " ", e, accountFolder);
        return false;
    }
}

// The first row of the item's version and name; true when one exists.
bool selectResult(MigSqlDB& db, const char* sql, MigrationItem& item)
{
    // With several matching rows only the first one delivered counts. When there is none,
    // item.result keeps the caller's value.
    MigSqlStatement statement = db.compileStatement(sql);
    statement.bind(1, item.data_ver);
    statement.bind(2, item.opr_table_name.c_str());
    MigSqlQuery rows = statement.execQuery();
    if (rows.eof())
        return false;
    item.result = rows.getIntField(0, 0);
    return true;
}

} // namespace

namespace MigrationTable {

std::string ledgerPath(const std::string& accountFolder)
{
    return MigFiles::join(accountFolder, "1002.db3");
}

void create(MigSqlDB& db)
{
    if (!MigSchema::hasTable(db, "migration_info"))
        db.execQuery(kCreateTable);
}

void insert(MigSqlDB& db, const std::list<MigrationItem>& items)
{
    // Compiled once and bound anew for each item; an empty list writes nothing. The transaction,
    // if one is wanted, is the caller's.
    MigSqlStatement statement = db.compileStatement(kInsert);
    for (const MigrationItem& item : items) {
        statement.bind(1, item.data_ver);
        statement.bind(2, item.opr_table_name.c_str());
        statement.bind(3, item.result);
        statement.execDML();
    }
    statement.finalize();
}

void update(MigSqlDB& db, const MigrationItem& item)
{
    MigSqlStatement statement = db.compileStatement(kUpdate);
    // The parameters follow the order in kUpdate, where the result comes first, unlike in kInsert.
    statement.bind(1, item.result);
    statement.bind(2, item.data_ver);
    statement.bind(3, item.opr_table_name.c_str());
    statement.execDML();
    statement.finalize();
}

} // namespace MigrationTable

bool CheckMigrationTable(const std::string& accountFolder)
{
    return onLedger("CheckMigrationTable", accountFolder, [](MigSqlDB& db) {
        MigrationTable::create(db);
        return true;
    });
}

// False means either that no row matches or that the database failed; only the second prints an
// error here. A true answer says that the row exists, not that its step is done.
bool GetMigrationItem(const std::string& accountFolder, MigrationItem& item)
{
    return onLedger("GetMigrationItem", accountFolder,
                    [&item](MigSqlDB& db) { return selectResult(db, kSelectResult, item); });
}

bool InsertMigration(const std::string& accountFolder, std::list<MigrationItem>& items)
{
    return onLedger("InsertMigration", accountFolder, [&items](MigSqlDB& db) {
        // One transaction covers the whole list, so a stop midway cannot leave a ledger with only
        // some of its keys.
        db.beginTransaction();
        MigrationTable::insert(db, items);
        // A failure before here closes the connection without a commit: none stay.
        if (const int rc = db.commitTransaction(); rc != 0)
            throw MigSqlException(rc, "commit transaction failed");
        return true;
    });
}

bool IsOkMigration(const std::string& accountFolder, const MigrationItem& item)
{
    // selectResult writes into its item, so a copy protects the caller's constant one.
    MigrationItem row = item;
    return onLedger("IsOkMigration", accountFolder,
                    [&row](MigSqlDB& db) { return selectResult(db, kSelectDone, row); });
}

bool UpdateMigration(const std::string& accountFolder, const MigrationItem& item)
{
    // True says that the statement ran; it does not tell whether a row matched.
    return onLedger("UpdateMigration", accountFolder, [&item](MigSqlDB& db) {
        MigrationTable::update(db, item);
        return true;
    });
}
