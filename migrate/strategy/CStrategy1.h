#pragma once

#include "migrate/strategy/CStrategyBase.h"

#include <string>

// Data format 0 to 1: the organisation tables of every account's 1001.db3
// gain their new columns; 1002.db3 only receives the version.
class CStrategy1 : public CStrategyBase {
public:
    static constexpr int kVersion = 1;

    // The account pass; then version 1 in 1000.db3 unless an account was left behind.
    bool update() override;
    bool UpdateAccount(const std::string& accountFolder) override;

    // 1001_0.db3 in the backup folder, written unless complete; false when
    // there is none.
    bool BackupDb(const std::string& accountFolder);
    // The column changes; false, with the error printed, when the database refused.
    bool Repair(const std::string& accountFolder);
    // The orggroup part of Repair; lets database errors pass.
    void RepairOrgGroup(const std::string& accountFolder);
};
