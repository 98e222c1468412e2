#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

// The plain-text log "dbCheckLog.txt" beside a database, opened for appending.
// Each line is its pieces separated by single blanks.
class DBCheckLog {
public:
    // dbPath: the database file; the log lies in its folder.
    explicit DBCheckLog(const std::string& dbPath);
    ~DBCheckLog();
    DBCheckLog(const DBCheckLog&) = delete;
    DBCheckLog& operator=(const DBCheckLog&) = delete;

    bool IsOpen() const { return file != nullptr; }
    void Write(std::initializer_list<std::string> pieces);
    void Close();

    // Local time with milliseconds, "2016-03-08 09:05:07.042".
    static std::string Now();
    // The log's path for a database file.
    static std::string PathFor(const std::string& dbPath);

private:
    std::FILE* file = nullptr;
};
