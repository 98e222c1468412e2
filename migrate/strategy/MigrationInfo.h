#pragma once

#include "migrate/strategy/MigrationItem.h"

#include <list>
#include <string>

class MigSqlDB;

// The step table migration_info in an account's 1002.db3. Each operation opens
// its own connection; a database error is printed ("<operation> <message>
// <account>") and answers false.
bool CheckMigrationTable(const std::string& accountFolder);
// True when the row exists; item.result then holds its state.
bool GetMigrationItem(const std::string& accountFolder, MigrationItem& item);
// All rows in one transaction, or none.
bool InsertMigration(const std::string& accountFolder, std::list<MigrationItem>& items);
bool IsOkMigration(const std::string& accountFolder, const MigrationItem& item);
// True when the statement ran, whether or not a row matched.
bool UpdateMigration(const std::string& accountFolder, const MigrationItem& item);

// The same on a connection the caller holds (for work that records its step in
// its own transaction). Throw MigSqlException.
namespace MigrationTable {

std::string ledgerPath(const std::string& accountFolder);
void create(MigSqlDB& db);
void insert(MigSqlDB& db, const std::list<MigrationItem>& items);
void update(MigSqlDB& db, const MigrationItem& item);

} // namespace MigrationTable
