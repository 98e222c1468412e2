#pragma once

#include "migrate/strategy/CStrategyBase.h"
#include "migrate/strategy/MigrationItem.h"
#include "migrate/strategy/RoomDomains.h"

#include <list>
#include <map>
#include <string>

// Data format 1 to 2: every account's 1002.db3 and 1001.db3, step by step,
// each step recorded in the account's migration_info.
class CStrategy2 : public CStrategyBase {
public:
    static constexpr int kVersion = 2;

    explicit CStrategy2(RoomDomains domains = RoomDomains::service());

    // The account pass; then version 2 in 1000.db3 unless an account failed.
    bool update() override;
    bool UpdateAccount(const std::string& accountFolder) override;

    // Preparation of one account; BackupDb false when a copy is missing.
    void RemoveOldBackup(const std::string& accountFolder);
    bool BackupDb(const std::string& accountFolder);
    bool ClearOrgMember(const std::string& accountFolder);

    // The ledger: the steps' rows, once per account.
    bool InitMigrationTwo(const std::string& accountFolder);
    static void GetMigrationSteps(std::list<MigrationItem>& items);

    // Rooms of the bulletin, my-devices and customer-service kinds get new
    // identifiers, and their messages follow them.
    bool CheckStrategyTwoTable(const std::string& accountFolder);
    bool SaveRoomNeedChanged(const std::string& accountFolder);
    bool Room(const std::string& accountFolder);
    bool Msg(const std::string& accountFolder);
    // Organisation id to root group id, from the account's 1001.db3.
    static bool GetOrgGrp(const std::string& accountFolder, std::map<int, int>& rootGroups);
    std::string MakeNewRoomId(const std::map<int, int>& rootGroups, int roomType,
                              const std::string& oldId) const;

    // The card tables move to the new layout; their icons into <account>/Image.
    bool MoveIconFile(const std::string& accountFolder);
    bool Orgcard(const std::string& accountFolder);
    bool Usercard(const std::string& accountFolder);

private:
    RoomDomains m_domains;
};
