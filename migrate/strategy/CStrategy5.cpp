#include "migrate/strategy/CStrategy5.h"

#include "migrate/sql/MigSqlDB.h"

namespace {

const char* const kStatements[] = {
    "drop index if exists msg_index;",
    "CREATE INDEX if not exists idx_id ON msg(id);",
};

} // namespace

bool CStrategy5::MsgDbWork(const std::string& accountFolder)
{
    return CreateMsgIdIndex(accountFolder);
}

bool CStrategy5::CreateMsgIdIndex(const std::string& accountFolder)
{
    return WorkOnDb(accountFolder, "1002.db3", "CREATE INDEX ", [](MigSqlDB& db) {
        for (const char* sql : kStatements)
            db.execDML(sql);
    });
}
