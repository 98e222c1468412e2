#pragma once

// What the kernel tells of a thread of this process: for tests that must know
// a thread has gone as far as a wait before they check that nothing happened.

#include <sys/types.h>

namespace ovtest {

// The calling thread's id in the kernel.
pid_t currentThreadId();

// Times the thread gave the processor up of its own accord (a sleep, a wait);
// -1 once it has ended.
long voluntarySwitches(pid_t tid);

// True while the thread waits on a lock or a condition (a futex wait).
bool waitsOnLock(pid_t tid);

} // namespace ovtest
