#pragma once

// The locks the stores take: the database's own and those of their caches.
#include "core/db/ModuleDBCore.h"

#include <mutex>
#include <shared_mutex>

using DBGuard = ModuleDBCore::ExclusiveLock;
using DBReadGuard = ModuleDBCore::SharedLock;
using Guard = std::unique_lock<std::shared_mutex>;
using ReadGuard = std::shared_lock<std::shared_mutex>;
