#include "common/util/FileLock.h"

#include "common/util/OHelperSystem.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A holder deletes the file as it lets go; a lock taken on the deleted file is
// no lock on the path, so we let it go and try again on the path's new file.
constexpr int kLockAttempts = 3;

bool handleNamesPath(int fd, const std::string& path)
{
    struct stat byHandle {};
    struct stat byName {};
    return ::fstat(fd, &byHandle) == 0 && ::stat(path.c_str(), &byName) == 0 &&
           byHandle.st_dev == byName.st_dev && byHandle.st_ino == byName.st_ino;
}

} // namespace

FileLock::FileLock() = default;

FileLock::~FileLock()
{
    Unlock();
    m_file.close();
}

bool FileLock::Lock(const std::string& path)
{
    if (!m_path.empty())
        return OHelper::fs::path(m_path) == OHelper::fs::path(path);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (!m_file.open(OHelper::fs::path(path), OHelper::fs::file::generic_write, true))
            return false;
        // Lock first, then check that what is locked is still the path's file.
        if (m_file.lock(OHelper::fs::file::lock_exclusive) != 0) {
            m_file.close();
            return false;
        }
        if (handleNamesPath(m_file.native_handle(), path)) {
            const std::string id = std::to_string(OHelper::GetThreadId());
            m_file.seek_to_begin();
            m_file.write(id.data(), id.size());
            m_path = path;
            return true;
        }
        m_file.close();
    }
    return false;
}

bool FileLock::IsHeld(const std::string& path) const
{
    return m_file.is_open() && OHelper::fs::path(m_path) == OHelper::fs::path(path);
}

void FileLock::Unlock()
{
    if (!m_file.is_open())
        return;
    // Delete while still holding the lock, so no other process can take the
    // old file in between.
    ::unlink(m_path.c_str());
    m_file.lock(OHelper::fs::file::lock_unlock);
    m_file.close();
    m_path.clear();
}
