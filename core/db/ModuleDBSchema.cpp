// Template schema comparison and copy steps of ModuleDBCore.
#include "core/db/ModuleDBCore.h"

#include "common/util/FsPath.h"
#include "common/util/OHelperFile.h"
#include "core/base/ModuleLog.h"
#include "core/base/SQlite3Command.h"
#include "core/base/SQlite3Query.h"
#include "core/db/DBCheckLog.h"
#include "core/db/ModuleDBSql_p.h"
#include "core/db/SqlBind_p.h"

#include <sqlite3.h>

#include <algorithm>

using ModuleDBSql::CopyRowsFromSource;
using ModuleDBSql::kAttachSource;
using ModuleDBSql::kDataFormatVersion;
using ModuleDBSql::kDetachSource;
using ModuleDBSql::kTableColumns;
using ModuleDBSql::kTableNames;
using ModuleDBSql::Quoted;
using ModuleDBSql::TableInfo;

namespace {

using Schema = ModuleDBCore::Schema;

// A null column still creates the table's entry, so a table without columns counts when
// matchesSchema compares the number of tables. A null table name is filed under the empty string.
void addColumn(Schema& schema, const char* table, const char* column)
{
    std::set<std::string>& columns = schema[table ? table : ""];
    if (column)
        columns.insert(column);
}

// The installed template through a read-only connection of its own: it is
// never written, and no copy of it is made. False when it cannot be read.
bool readTemplateSchema(const std::string& path, Schema& schema)
{
    // SQLite can hand out a connection even when the open fails, so finalize and close run on
    // every path; both accept null.
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(db, kTableColumns, -1, &query, nullptr);
    // SQLITE_ROW is turned back into SQLITE_OK after each row to keep the loop going. It ends with
    // SQLITE_DONE after the last row or with an error code, so a template read only in part is
    // reported as false.
    while (code == SQLITE_OK && (code = sqlite3_step(query)) == SQLITE_ROW) {
        addColumn(schema, reinterpret_cast<const char*>(sqlite3_column_text(query, 0)),
                  reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
        code = SQLITE_OK;
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return code == SQLITE_DONE;
}

} // namespace

// Moves this object's connection to path and leaves it there. An empty list can mean a file
// without tables as well as a failed open or prepare.
std::vector<std::string> ModuleDBCore::GetTableNames(const std::string& path)
{
    std::vector<std::string> names;
    if (!OpenByName(path))
        return names;
    SQlite3Query query(&connection);
    if (query.prepare(kTableNames) != SQLITE_OK)
        return names;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        names.push_back(row.get_text(0));
    return names;
}

// In a table_info row, field 1 is the column's name and field 2 its declared type. The map orders
// the columns by name, not by their position in the table. Empty when the file cannot be opened or
// the query not prepared.
ModuleDBCore::ColumnMap ModuleDBCore::GetTableColumns(const std::string& path, const std::string& table)
{
    ColumnMap columns;
    if (!OpenByName(path))
        return columns;
    SQlite3Query query(&connection);
    if (query.prepare(TableInfo(table)) != SQLITE_OK)
        return columns;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        columns[row.get_text(1)] = row.get_text(2);
    return columns;
}

// Appends to tables without clearing it, in the source's order. The two files are read one after
// the other on the same connection, and names are compared exactly, case included.
void ModuleDBCore::GetCommonTables(const std::string& source, const std::string& target,
                                   std::vector<std::string>& tables)
{
    const std::vector<std::string> sourceTables = GetTableNames(source);
    const std::vector<std::string> targetTables = GetTableNames(target);
    for (const std::string& name : sourceTables) {
        if (std::find(targetTables.begin(), targetTables.end(), name) != targetTables.end())
            tables.push_back(name);
    }
}

// Source columns {id, name, old} and target columns {id, extra, name} give {id, name}. A table
// with nothing in common still gets an entry, an empty one, which CopyTableData skips.
void ModuleDBCore::GetCommonColumns(const std::string& source, const std::string& target,
                                    const std::vector<std::string>& tables, TableColumns& columns)
{
    for (const std::string& table : tables) {
        const ColumnMap sourceColumns = GetTableColumns(source, table);
        const ColumnMap targetColumns = GetTableColumns(target, table);
        std::vector<std::string>& common = columns[table];
        for (const auto& column : targetColumns) {
            if (sourceColumns.count(column.first))
                common.push_back(column.first);
        }
    }
}

// The target is the main database of the connection and the source is attached as db_src, so each
// table is copied by one statement inside SQLite. Rows are added to what the target already holds;
// nothing is deleted first.
void ModuleDBCore::CopyTableData(const std::string& source, const std::string& target,
                                 const std::vector<std::string>& tables, const TableColumns& columns)
{
    if (!OpenByName(target))
        return;
    {
        // The path is bound, so any character in it is harmless.
        SQlite3Command attach(&connection);
        if (attach.prepare(kAttachSource) != SQLITE_OK)
            return;
        StorageSql::BindText(attach, 1, source);
        if (attach.execute() != 0)
            return;
    }
    for (const std::string& table : tables) {
        const auto found = columns.find(table);
        if (found == columns.end() || found->second.empty())
            continue;
        // The same list names the columns on both sides of the statement, so values land by name
        // even where the two tables order them differently. For id and name it becomes
        // "id","name", once the last comma is dropped; the check for an empty list above keeps
        // pop_back valid.
        std::string list;
        for (const std::string& column : found->second)
            list += Quoted(column) + ",";
        list.pop_back();
        const std::string sql = CopyRowsFromSource(table, list);
        // Written and closed before the statement runs, so the log names the table being copied
        // even if ExecuteSQL throws on a damaged file.
        DBCheckLog log(source);
        log.Write({sql, "\r\n"});
        log.Close();
        ExecuteSQL(sql);
    }
    ExecuteSQL(kDetachSource);
}

// Tables must be found before their columns, and both before the copy, since each step works on
// the result of the one before. Tables or columns found in one file only are left out.
void ModuleDBCore::CopyDBData(const std::string& source, const std::string& target)
{
    std::vector<std::string> tables;
    TableColumns columns;
    GetCommonTables(source, target, tables);
    GetCommonColumns(source, target, tables, columns);
    CopyTableData(source, target, tables, columns);
}

// A template that is missing or cannot be read counts as a match, so a file is never judged
// against a schema that is not known. The data format is compared only after the schema has failed
// to match.
bool ModuleDBCore::MatchesTemplate(const std::string& path, const std::string& templateFile,
                                   const std::string& startTitle, const std::string& endTitle)
{
    DBCheckLog log(path);
    log.Write({startTitle, DBCheckLog::Now(), "\r\n"});
    bool result = true;
    const std::string templatePath = TemplatePath(templateFile);
    if (!templatePath.empty() && OHelper::IsFileExist(templatePath)) {
        Schema templateSchema;
        if (readTemplateSchema(templatePath, templateSchema)) {
            result = matchesSchema(path, templateSchema);
            // The migration program brings an older format up, carrying
            // what a rebuild from the template would drop; it resumes such
            // a file on the next start.
            if (!result && keepOlderFormat && olderFormatThan(path, templatePath)) {
                ModuleLogWarn(kLogger, "older data format kept for the migration: %s", path.c_str());
                log.Write({"older data format, kept for the migration", "\r\n"});
                result = true;
            }
        } else {
            ModuleLogWarn(kLogger, "could not read template %s", templatePath.c_str());
        }
    }
    // Without a readable template nothing above has opened the file, so it is opened here. After a
    // mismatch the connection stays as matchesSchema and olderFormatThan left it.
    if (result && (!IsOpen() || FileName() != path))
        OpenByName(path);
    log.Write({endTitle, DBCheckLog::Now(), result ? "true" : "false", "\r\n"});
    return result;
}

// Static and independent of the object's connection, so it can read the template while that
// connection stays open on the account's file. Only the first row counts.
int ModuleDBCore::DataFormatOf(const std::string& path)
{
    // A connection of its own, read-only: an installed template is never written.
    sqlite3* db = nullptr;
    int version = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        // A file without the table already fails in prepare, which leaves version at 0 and query
        // null; finalize accepts that.
        if (sqlite3_prepare_v2(db, kDataFormatVersion, -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW)
            version = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return version;
}

// A file with tables but no version reads as 0, so against a template of version 3 it is older (0
// < 3). When neither has a version, 0 < 0 is false and the file is not kept on this ground.
bool ModuleDBCore::olderFormatThan(const std::string& path, const std::string& templatePath)
{
    // A file without tables holds nothing to keep.
    return !GetTableNames(path).empty() && DataFormatOf(path) < DataFormatOf(templatePath);
}

// Columns are compared one way only: a file with {id, name, extra} matches a template with {id,
// name}, but not the reverse. Declared types and column order play no part.
bool ModuleDBCore::matchesSchema(const std::string& path, const Schema& templateSchema)
{
    // The file is read on the connection already open on it, if it is.
    if ((!IsOpen() || FileName() != path) && !OpenByName(path))
        return false;
    Schema schema;
    SQlite3Query query(&connection);
    if (query.prepare(kTableColumns) != SQLITE_OK)
        return false;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        addColumn(schema, row.get_text(0, nullptr), row.get_text(1, nullptr));
    // With equal counts and every template table found below, the file cannot hold an extra table.
    if (schema.size() != templateSchema.size())
        return false;
    for (const auto& [table, templateColumns] : templateSchema) {
        const auto found = schema.find(table);
        if (found == schema.end())
            return false;
        for (const std::string& column : templateColumns) {
            if (!found->second.count(column))
                return false;
        }
    }
    return true;
}
