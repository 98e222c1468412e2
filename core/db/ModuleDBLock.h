#pragma once

#include "core/base/CoreExport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <shared_mutex>
#include <thread>

// The reader/writer lock of a database object. It knows which thread holds it
// exclusively, and runs a repair asked for by a thread that could not take it
// exclusively (a reader) as soon as no call is inside: by the last holder on
// its way out or by the next one coming in; readers arriving meanwhile wait
// for it. A repair never runs while another thread is in the middle of a call.
class ORVANCORE_API ModuleDBLock {
public:
    explicit ModuleDBLock(std::function<void()> repair);
    ModuleDBLock(const ModuleDBLock&) = delete;
    ModuleDBLock& operator=(const ModuleDBLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

    bool HeldByThisThread() const { return owner.load() == std::this_thread::get_id(); }
    // Runs the repair at once when the lock is free, otherwise later as above.
    void RequestRepair();

private:
    // The exclusive lock within wait, tried in short steps.
    bool tryLockFor(std::chrono::milliseconds wait);
    void repairIfFree();
    // Under the exclusive lock.
    void runRequestedRepair();

    // How long a reader queues for a wanted repair before it goes in anyway.
    static constexpr std::chrono::milliseconds kRepairWait{200};

    std::shared_mutex mutex;
    std::atomic<std::thread::id> owner{};
    std::atomic<bool> repairWanted{false};
    std::function<void()> repair;
};
