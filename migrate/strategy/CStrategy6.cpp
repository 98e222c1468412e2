/*
 * Adds error_type to the file table of the message database when it is missing. The column has no
 * default, so files already recorded read NULL there.
 */
#include "migrate/strategy/CStrategy6.h"

#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"

namespace {

const char* const kAddErrorType = "ALTER TABLE file ADD COLUMN error_type INT;";

} // namespace

bool CStrategy6::MsgDbWork(const std::string& accountFolder)
{
    return AltFileTable(accountFolder);
}

bool CStrategy6::AltFileTable(const std::string& accountFolder)
{
    return WorkOnDb(accountFolder, "1002.db3", "AltFileTable ", [](MigSqlDB& db) {
        MigSchema::addMissingColumn(db, "file", "error_type", kAddErrorType);
    });
}
