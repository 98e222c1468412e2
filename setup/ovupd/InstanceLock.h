#pragma once

#include <string>

// The updater's single-instance lock: an exclusive flock on a file named
// after a fixed GUID in the user's runtime folder, held until destruction.
class InstanceLock {
public:
    static constexpr const char* kName = "{5B0E7C3A-94D1-4F62-A8B3-2E61C07D9F15}";

    // The lock file: $XDG_RUNTIME_DIR, else the temporary folder with the user id.
    static std::string DefaultPath();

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
