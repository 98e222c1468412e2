#pragma once

#include "migrate/strategy/CStrategyTwoPass.h"

#include <string>

// Data format 4 to 5: an index on the message id.
class CStrategy5 : public CStrategyTwoPass {
public:
    static constexpr int kVersion = 5;

    CStrategy5() : CStrategyTwoPass(kVersion) {}

    bool CreateMsgIdIndex(const std::string& accountFolder);

protected:
    bool MsgDbWork(const std::string& accountFolder) override;
};
