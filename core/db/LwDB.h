#pragma once

#include "core/db/ModuleDBBase.h"

// The work-item database lw.db3; its tables are made by the work-item side.
// The data model opens, checks and closes it; no template check of its own.
class LwDB : public ModuleDBBase<LwDB> {};
