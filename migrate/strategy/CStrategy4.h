#pragma once

#include "migrate/strategy/CStrategyTwoPass.h"

#include <string>

// Data format 3 to 4: the old message index gives way to four indexes.
class CStrategy4 : public CStrategyTwoPass {
public:
    static constexpr int kVersion = 4;

    CStrategy4() : CStrategyTwoPass(kVersion) {}

    bool CreateMsgIndexes(const std::string& accountFolder);

protected:
    bool MsgDbWork(const std::string& accountFolder) override;
};
