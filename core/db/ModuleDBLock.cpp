#include "core/db/ModuleDBLock.h"

#include "core/base/ModuleLog.h"
#include "core/db/ModuleDBCore.h"

#include <exception>
#include <utility>

ModuleDBLock::ModuleDBLock(std::function<void()> repair) : repair(std::move(repair)) {}

void ModuleDBLock::lock()
{
    mutex.lock();
    owner.store(std::this_thread::get_id());
    runRequestedRepair();
}

bool ModuleDBLock::try_lock()
{
    if (!mutex.try_lock())
        return false;
    owner.store(std::this_thread::get_id());
    runRequestedRepair();
    return true;
}

void ModuleDBLock::unlock()
{
    owner.store(std::thread::id());
    mutex.unlock();
    // Asked for by a thread without the lock while this one held it.
    if (repairWanted.load())
        repairIfFree();
}

void ModuleDBLock::lock_shared()
{
    // Readers coming in one after another would keep the lock from ever being
    // free: while a repair is wanted they queue for it. A bounded wait, since
    // this thread may be inside a call itself.
    if (repairWanted.load() && tryLockFor(kRepairWait)) {
        owner.store(std::this_thread::get_id());
        runRequestedRepair();
        owner.store(std::thread::id());
        mutex.unlock();
    }
    mutex.lock_shared();
}

// Not the timed lock of a shared_timed_mutex: it goes through
// pthread_rwlock_clockwrlock, which ThreadSanitizer does not see, so every
// repair run after it looked like a race with the readers before it.
bool ModuleDBLock::tryLockFor(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool ModuleDBLock::try_lock_shared()
{
    return mutex.try_lock_shared();
}

void ModuleDBLock::unlock_shared()
{
    mutex.unlock_shared();
    if (repairWanted.load())
        repairIfFree();
}

void ModuleDBLock::RequestRepair()
{
    repairWanted.store(true);
    if (!HeldByThisThread())
        repairIfFree();
}

// Never waits: a thread that still holds the lock shared (or another thread
// inside) leaves the repair to the last one out.
void ModuleDBLock::repairIfFree()
{
    if (!mutex.try_lock())
        return;
    owner.store(std::this_thread::get_id());
    runRequestedRepair();
    owner.store(std::thread::id());
    mutex.unlock();
}

void ModuleDBLock::runRequestedRepair()
{
    if (!repairWanted.exchange(false) || !repair)
        return;
    // Runs on the way out of a call too, where nothing may escape.
    try {
        repair();
    } catch (const std::exception& error) {
        ModuleLogError(ModuleDBCore::kLogger, "repair of a damaged db failed: %s", error.what());
    } catch (...) {
        ModuleLogError(ModuleDBCore::kLogger, "repair of a damaged db failed");
    }
}
