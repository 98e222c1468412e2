#pragma once

// A unit of work for ThreadPoolV2: run once on a pool thread, then released.
class ThreadTask {
public:
    virtual ~ThreadTask() = default;
    // The task's work; the pool ignores the result.
    virtual bool Run() = 0;
    // Destroys the task; implementations delete themselves.
    virtual void Release() = 0;
};
