/*
 * Drops msg_index if it is still there and indexes msg by id, with statements that can be repeated
 * without an error.
 */
#include "migrate/strategy/CStrategy5.h"

bool CStrategy5::MsgDbWork(const std::string& accountFolder)
{
    return CreateMsgIdIndex(accountFolder);
}

bool CStrategy5::CreateMsgIdIndex(const std::string& accountFolder)
{
    return RunOnMsgDb(accountFolder, "CREATE INDEX ",
                      {
                          "drop index if exists msg_index;",
                          "CREATE INDEX if not exists idx_id ON msg(id);",
                      });
}
