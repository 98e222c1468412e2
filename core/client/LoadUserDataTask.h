#pragma once

#include "core/base/ThreadTask.h"

class UserDB;

// Loads the account's friends into the user database's memory at login.
class LoadUserDataTask : public ThreadTask {
public:
    explicit LoadUserDataTask(UserDB* db);
    ~LoadUserDataTask() override;
    bool Run() override;
    void Release() override;

private:
    UserDB* m_db;
};
