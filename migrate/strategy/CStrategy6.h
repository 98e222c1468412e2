#pragma once

#include "migrate/strategy/CStrategyTwoPass.h"

#include <string>

// Data format 5 to 6: the file table gains its error type.
class CStrategy6 : public CStrategyTwoPass {
public:
    static constexpr int kVersion = 6;

    CStrategy6() : CStrategyTwoPass(kVersion) {}

    bool AltFileTable(const std::string& accountFolder);

protected:
    bool MsgDbWork(const std::string& accountFolder) override;
};
