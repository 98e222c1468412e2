/*
 * Appends text to a log file beside a database, using one stdio handle opened by the constructor
 * and released by Close or the destructor. If the open fails the handle stays null, and Write and
 * Close do nothing.
 */
#include "core/db/DBCheckLog.h"

#include "common/util/FsPath.h"
#include "common/util/OHelperTime.h"

DBCheckLog::DBCheckLog(const std::string& dbPath)
{
    file = std::fopen(PathFor(dbPath).c_str(), "a");
}

DBCheckLog::~DBCheckLog()
{
    Close();
}

void DBCheckLog::Write(std::initializer_list<std::string> pieces)
{
    if (!file)
        return;
    std::string line;
    for (const std::string& piece : pieces) {
        if (!line.empty())
            line += ' ';
        line += piece;
    }
    std::fputs(line.c_str(), file);
    // Flushed at each write, so the text has left the stdio buffer if the process dies later.
    std::fflush(file);
}

void DBCheckLog::Close()
{
    if (file)
        std::fclose(file);
    // Null again, so the destructor's Close after an explicit one does not close the handle twice.
    file = nullptr;
}

std::string DBCheckLog::Now()
{
    return OHelper::FormatTimeMs(OHelper::GetTimeMs(), true);
}

std::string DBCheckLog::PathFor(const std::string& dbPath)
{
    OHelper::fs::path log(dbPath);
    log = log.parent_path();
    log /= "dbCheckLog.txt";
    return log.string();
}
