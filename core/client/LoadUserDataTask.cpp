/*
 * Fills the friend list through a database pointer the task does not own; Release deletes the task
 * itself, so it must be created with new and not touched afterwards.
 */
#include "core/client/LoadUserDataTask.h"

#include "core/db/UserDB.h"

LoadUserDataTask::LoadUserDataTask(UserDB* db) : m_db(db) {}

LoadUserDataTask::~LoadUserDataTask() = default;

bool LoadUserDataTask::Run()
{
    if (!m_db)
        return false;
    m_db->LoadFriendList();
    return true;
}

void LoadUserDataTask::Release()
{
    delete this;
}
