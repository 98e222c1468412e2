#pragma once

#include "core/db/AccountInfo.h"
#include "core/db/ModuleDBBase.h"
#include "core/db/SecretBox.h"

#include <string>
#include <vector>

class SQlite3Row;

// The installation's account database, 1000.db3 in the data folder: the
// accounts that logged in here and a name/value table of installation
// variables. Every operation holds the lock exclusively.
class ORVANCORE_API AppDB : public ModuleDBBase<AppDB> {
public:
    AppDB();
    ~AppDB() override;

    bool dbUpgradeCheckdb(const std::string& path) override;
    void dbUpgrade(const std::string& path, bool& opened) override;

    bool GetAccountByMobile(const std::string& mobile, Orvan::AccountInfo& info);
    // Latest login first.
    std::vector<Orvan::AccountInfo> GetAccounts();
    // Replaces the row of the mobile number, in one transaction.
    bool SaveAccount(const Orvan::AccountInfo& info);
    bool SetAccountOption(unsigned uid, int option);
    // Forgets the remembered password of the account (its mobile number).
    void SetAccountPassword(const std::string& mobile);
    // Remembers a new password for the account's row, sealed; false when the
    // row is missing or the password cannot be sealed.
    bool ReplaceAccountPassword(const std::string& mobile, const std::string& password);

    bool SetVariable(const std::string& name, const std::string& value);
    bool GetVariable(const std::string& name, std::string& value);
    bool SetAppVersion(const std::string& version, const std::string& url);

    // Seals the stored passwords; its key file lies beside the database
    // unless set.
    SecretBox& Secrets();
    void SetKeyFile(const std::string& path);

    static constexpr const char* kTemplateFile = "1000.db3";
    static constexpr const char* kKeyFileName = "orvan.key";

private:
    Orvan::AccountInfo readAccount(const SQlite3Row& row);
    bool setVariableUnlocked(const std::string& name, const std::string& value);
    bool setPasswordUnlocked(const std::string& mobile, const std::string& stored);

    SecretBox secrets;
    bool keyFileSet = false;
};
