#pragma once

#include "core/db/ModuleDBBase.h"

// The work-item outbox database lwswap.db3, opened like LwDB.
class LwSwapDB : public ModuleDBBase<LwSwapDB> {};
