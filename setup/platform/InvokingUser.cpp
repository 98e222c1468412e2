/*
 * Works out which user a root process acts for and applies the answer in two ways:
 * AdoptInvokingUserEnvironment changes the environment of the whole process, while AsInvokingUser
 * switches the file-system ids for one scope. Both rely on FindInvokingUser and change nothing
 * unless it sets the other flag.
 */
#include "setup/platform/InvokingUser.h"

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace setup {
namespace {

// Accepts a whole decimal number from 1 to 0x7fffffff: "1000" passes, "1000x" stops at the x and
// fails. Root's 0 is refused, so SUDO_UID=0 counts as no user named.
bool readUid(const char* variable, uid_t& uid)
{
    const char* text = std::getenv(variable);
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || value == 0 || value > 0x7fffffffUL)
        return false;
    uid = static_cast<uid_t>(value);
    return true;
}

} // namespace

bool FindInvokingUser(InvokingUser& user)
{
    user = InvokingUser();
    user.uid = ::getuid();
    user.gid = ::getgid();
    if (::geteuid() != 0)
        return true;
    uid_t uid = 0;
    if (!readUid("PKEXEC_UID", uid) && !readUid("SUDO_UID", uid))
        return true;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The strings of the entry point into buffer, so they are copied into user before it goes
    // away.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    user.other = true;
    user.uid = uid;
    user.gid = found->pw_gid;
    user.name = found->pw_name;
    user.home = found->pw_dir;
    int count = 64;
    user.groups.resize(static_cast<size_t>(count));
    // When 64 entries are too few, the call fails and sets count to the number needed; the second
    // call then has room.
    if (::getgrouplist(found->pw_name, found->pw_gid, user.groups.data(), &count) < 0) {
        user.groups.resize(static_cast<size_t>(count));
        ::getgrouplist(found->pw_name, found->pw_gid, user.groups.data(), &count);
    }
    user.groups.resize(static_cast<size_t>(count));
    return true;
}

uid_t InvokingUserId()
{
    InvokingUser user;
    return FindInvokingUser(user) ? user.uid : ::getuid();
}

bool AdoptInvokingUserEnvironment()
{
    InvokingUser user;
    if (!FindInvokingUser(user))
        return false;
    if (!user.other)
        return true;
    // Caches (fonts and the like) stay the caller's own.
    const char* home = std::getenv("HOME");
    // Must come before HOME is replaced below, as the cache folder is derived from the caller's
    // own HOME.
    if (!std::getenv("XDG_CACHE_HOME") && home && *home)
        ::setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
    ::setenv("HOME", user.home.c_str(), 1);
    ::setenv("USER", user.name.c_str(), 1);
    ::setenv("LOGNAME", user.name.c_str(), 1);
    for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        ::unsetenv(xdg);
    return true;
}

AsInvokingUser::AsInvokingUser()
{
    InvokingUser user;
    if (!FindInvokingUser(user) || !user.other)
        return;
    // setfsgid first: once the fsuid is no longer root it could not be changed.
    m_oldGid = ::setfsgid(user.gid);
    // Both calls return the previous id, which the destructor puts back.
    m_oldUid = ::setfsuid(user.uid);
    m_switched = true;
}

AsInvokingUser::~AsInvokingUser()
{
    if (!m_switched)
        return;
    // Back to what it was, so that one inside another ends as the outer one.
    ::setfsuid(m_oldUid);
    ::setfsgid(m_oldGid);
}

} // namespace setup
