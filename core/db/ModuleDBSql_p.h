#pragma once

// Every SQL statement of ModuleDBCore: opening, integrity check and the
// template schema comparison and copy.

#include <sqlite3.h>

#include <string>

namespace ModuleDBSql {

constexpr const char* kSynchronousOff = "PRAGMA synchronous=OFF;";
constexpr const char* kSynchronousFull = "PRAGMA synchronous=FULL;";
// Back to a single file: the copy of a store kept in write-ahead mode.
constexpr const char* kRollbackJournal = "PRAGMA journal_mode=DELETE;";
constexpr const char* kIntegrityCheck = "PRAGMA integrity_check;";
constexpr const char* kIntegrityOk = "ok";
constexpr const char* kDataVersion = "PRAGMA data_version;";
constexpr const char* kTableNames = "select name from sqlite_master where type = 'table' order by name;";
// Each table's columns, table by table.
constexpr const char* kTableColumns =
    "select m.name, c.name from sqlite_master m, pragma_table_info(m.name) c where m.type = 'table';";
constexpr const char* kDataFormatVersion = "select version from DataFormat;";
constexpr const char* kAttachSource = "attach database ? as db_src;";
constexpr const char* kDetachSource = "detach database db_src;";

// Only these codes mean the file itself is damaged.
inline bool IsCorruption(int code)
{
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Table and column names come from files; they are always quoted.
inline std::string Quoted(const std::string& identifier)
{
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

inline std::string TableInfo(const std::string& table)
{
    return "PRAGMA  table_info(" + Quoted(table) + ")";
}

// columns: the quoted column names joined with ",".
inline std::string CopyRowsFromSource(const std::string& table, const std::string& columns)
{
    return "insert into " + Quoted(table) + " (" + columns + ") select " + columns + " from db_src." +
           Quoted(table) + ";";
}

} // namespace ModuleDBSql
