#pragma once

#include <string>

// A single-instance lock (the named mutex of the setup programs): an
// exclusive flock on a file named after the mutex in the user's runtime
// folder, held until destruction.
class InstanceLock {
public:
    // The updater's mutex.
    static constexpr const char* kName = "{5B0E7C3A-94D1-4F62-A8B3-2E61C07D9F15}";

    // The lock file of a mutex name: $XDG_RUNTIME_DIR, else the temporary
    // folder with the user id.
    static std::string PathFor(const std::string& name);
    static std::string DefaultPath() { return PathFor(kName); }

    explicit InstanceLock(std::string path = DefaultPath());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the lock or the file cannot be opened.
    bool Acquire();
    // After a failed Acquire: whether another process holds the lock.
    bool HeldElsewhere() const { return m_heldElsewhere; }
    void Release();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_heldElsewhere = false;
};
