/*
 * Returns the override while one is set, else the parent path of the module folder; the mutex lets
 * threads read and replace the override safely.
 */
#include "core/client/ProgramDir.h"

#include "common/util/OHelperFile.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_override;

} // namespace

std::string ProgramDir()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_override.empty())
            return g_override;
    }
    return OHelper::GetParentPath(OHelper::GetModuleDir());
}

void SetProgramDir(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = dir;
}
