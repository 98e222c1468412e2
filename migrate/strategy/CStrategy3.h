#pragma once

#include "migrate/strategy/CStrategyTwoPass.h"

#include <string>

// Data format 2 to 3: read positions in room_user, the version of
// messages and the location of group members.
class CStrategy3 : public CStrategyTwoPass {
public:
    static constexpr int kVersion = 3;

    CStrategy3() : CStrategyTwoPass(kVersion) {}

    // 1002.db3: room_user and msg gain their columns.
    bool AltTable(const std::string& accountFolder);
    // 1001.db3: group_member gains its column.
    bool AltUserTable(const std::string& accountFolder);

protected:
    bool MsgDbWork(const std::string& accountFolder) override;
    bool UserDbWork(const std::string& accountFolder) override;
};
