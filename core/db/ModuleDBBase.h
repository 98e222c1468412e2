#pragma once

#include "core/db/ModuleDBCore.h"

// Base of every local SQLite database class, one instantiation per class
// (class AppDB : public ModuleDBBase<AppDB>). The work lives in ModuleDBCore.
template <class T> class ModuleDBBase : public ModuleDBCore {
protected:
    ModuleDBBase() = default;
};
