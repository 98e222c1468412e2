/*
 * Answers schema questions from SQLite's own catalogue, with names passed as bound values, and
 * builds the conditional column upgrade on those answers. The table is looked up before its
 * columns are altered or its version is read, so an absent table gives false instead of a failed
 * statement. Nothing is caught here: a MigSqlException passes to the caller.
 */
#include "migrate/sql/MigSchema.h"

#include "migrate/sql/MigSqlDB.h"

namespace MigSchema {

bool hasTable(MigSqlDB& db, const std::string& table)
{
    MigSqlStatement statement =
        db.compileStatement("select tbl_name from sqlite_master where type = 'table' and tbl_name = ?;");
    statement.bind(1, table.c_str());
    MigSqlQuery rows = statement.execQuery();
    return !rows.eof();
}

bool hasColumn(MigSqlDB& db, const std::string& table, const std::string& column)
{
    // A table name cannot be bound; the pragma's table-valued form takes it as a value.
    MigSqlStatement statement = db.compileStatement("select name from pragma_table_info(?);");
    statement.bind(1, table.c_str());
    for (MigSqlQuery rows = statement.execQuery(); !rows.eof(); rows.nextRow()) {
        if (column == rows.getStringField(0))
            return true;
    }
    return false;
}

bool addMissingColumn(MigSqlDB& db, const std::string& table, const std::string& column, const char* alterSql)
{
    // For an unknown table hasColumn is false too, so without the hasTable test the alter
    // statement would run and fail.
    if (!hasTable(db, table) || hasColumn(db, table, column))
        return false;
    db.execDML(alterSql);
    return true;
}

bool readDataFormat(MigSqlDB& db, int& version)
{
    version = 0;
    if (!hasTable(db, "DataFormat"))
        return false;
    MigSqlQuery rows = db.execQuery("select version from DataFormat;");
    if (!rows.eof())
        version = rows.getIntField(0, 0);
    return true;
}

} // namespace MigSchema
