#pragma once

#include "migrate/strategy/CStrategyBase.h"

#include <initializer_list>
#include <string>

// A strategy of one version step with two passes: the message databases
// (1002.db3) first, then the user databases (1001.db3). Each database receives
// the version right after its work succeeded.
class CStrategyTwoPass : public CStrategyBase {
public:
    int Version() const { return m_version; }

    // Both passes; then the version in 1000.db3 unless an account was left behind.
    bool update() override;
    bool updateMsgDb();
    bool updateUserDb();
    bool UpdateAccount(const std::string& accountFolder) override;

protected:
    explicit CStrategyTwoPass(int version);

    // The work on the account's 1002.db3 (after its backup); false when it failed.
    virtual bool MsgDbWork(const std::string& accountFolder) = 0;
    // The work on the account's 1001.db3; none unless overridden.
    virtual bool UserDbWork(const std::string& accountFolder);

    // 1002_<version - 1>.db3 and 1001_<version - 1>.db3, written unless
    // complete; false when there is none.
    bool BackupMsgDb(const std::string& accountFolder);
    bool BackupUserDb(const std::string& accountFolder);
    // The statements in order on the account's 1002.db3; the first database
    // error ends them, printed under label.
    static bool RunOnMsgDb(const std::string& accountFolder, const char* label,
                           std::initializer_list<const char*> statements);

private:
    bool UpdateMsgAccount(const std::string& accountFolder);
    bool UpdateUserAccount(const std::string& accountFolder);

    int m_version;
};
