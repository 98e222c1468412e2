#include "setup/platform/InstallTransaction.h"

#include "setup/platform/SetupFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace setup {
namespace {

bool exists(const std::string& path, bool* folder = nullptr)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    if (folder)
        *folder = S_ISDIR(st.st_mode);
    return true;
}

} // namespace

InstallTransaction::InstallTransaction(std::string folder) : m_folder(std::move(folder)) {}

InstallTransaction::~InstallTransaction()
{
    if (m_open)
        Rollback();
}

bool InstallTransaction::Begin()
{
    std::string work = m_folder + ".orvan-install-XXXXXX";
    if (m_folder.empty() || m_folder.back() != '/' || !::mkdtemp(&work[0]))
        return false;
    m_work = work + "/";
    m_open = true;
    return true;
}

bool InstallTransaction::Stage(const std::string& path, const void* data, size_t size, unsigned mode)
{
    const std::string staged = m_work + "new/" + path;
    if (!m_open || !MakeDirs(staged) || !ReplaceFile(staged, data, size, mode))
        return false;
    m_staged.push_back(path);
    return true;
}

void InstallTransaction::MakeParents(const std::string& path)
{
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = m_folder + path.substr(0, slash);
        if (!exists(folder) && ::mkdir(folder.c_str(), 0755) == 0)
            m_madeFolders.push_back(folder);
    }
}

bool InstallTransaction::SwapOne(const std::string& path)
{
    const std::string target = m_folder + path;
    const std::string aside = m_work + "old/" + path;
    bool folder = false;
    Swapped step{path, exists(target, &folder)};
    // A folder where the file goes is not the installation's to move.
    if (step.replaced && folder)
        return false;
    MakeParents(path);
    if (step.replaced && (!MakeDirs(aside) || std::rename(target.c_str(), aside.c_str()) != 0))
        return false;
    if (std::rename((m_work + "new/" + path).c_str(), target.c_str()) != 0) {
        if (step.replaced)
            std::rename(aside.c_str(), target.c_str());
        return false;
    }
    m_swapped.push_back(step);
    return true;
}

bool InstallTransaction::SwapIn()
{
    if (!m_open)
        return false;
    for (const std::string& path : m_staged) {
        if (!SwapOne(path)) {
            Rollback();
            return false;
        }
    }
    return true;
}

void InstallTransaction::Rollback()
{
    if (!m_open)
        return;
    for (auto it = m_swapped.rbegin(); it != m_swapped.rend(); ++it) {
        const std::string target = m_folder + it->path;
        if (it->replaced)
            std::rename((m_work + "old/" + it->path).c_str(), target.c_str());
        else
            ::unlink(target.c_str());
    }
    m_swapped.clear();
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
        ::rmdir(it->c_str());
    m_madeFolders.clear();
    RemoveWorkFolder();
}

void InstallTransaction::Commit()
{
    if (!m_open)
        return;
    m_swapped.clear();
    m_madeFolders.clear();
    RemoveWorkFolder();
}

void InstallTransaction::RemoveWorkFolder()
{
    RemoveTree(m_work);
    m_staged.clear();
    m_open = false;
}

} // namespace setup
