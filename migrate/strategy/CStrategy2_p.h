#pragma once

#include "migrate/strategy/CStrategy2.h"
#include "migrate/strategy/LedgerStep.h"

// A ledger step of strategy 2.
inline LedgerStep strategyTwoStep(const char* key, const char* label)
{
    return LedgerStep{CStrategy2::kVersion, key, label};
}
