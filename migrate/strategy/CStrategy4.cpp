/*
 * Replaces msg_index in the message database with four indexes over msg, room and room_user,
 * passed to RunOnMsgDb as one ordered list. The exists clauses let the list run again over a
 * partly changed database.
 */
#include "migrate/strategy/CStrategy4.h"

bool CStrategy4::MsgDbWork(const std::string& accountFolder)
{
    return CreateMsgIndexes(accountFolder);
}

bool CStrategy4::CreateMsgIndexes(const std::string& accountFolder)
{
    return RunOnMsgDb(accountFolder, "CREATE INDEX ",
                      {
                          "drop index if exists msg_index;",
                          "CREATE INDEX if not exists idx_t ON msg(time);",
                          "CREATE INDEX if not exists idx_r_t ON msg(room_id ASC,time DESC);",
                          "CREATE INDEX if not exists idx_r_tp ON room(id,type);",
                          "CREATE INDEX if not exists idx_r_u ON room_user(room_id,uid);",
                      });
}
