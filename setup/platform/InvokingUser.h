#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace setup {

// The user a setup program acts for: a root process started through sudo or
// pkexec (SUDO_UID, PKEXEC_UID) acts for that user, any other for itself.
struct InvokingUser {
    bool other = false; // root acting for another user
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::string name;
    std::string home;
};

// False when the invoking user is named but unknown.
bool FindInvokingUser(InvokingUser& user);
// The invoking user's id (the real user's when none is named or it is unknown).
uid_t InvokingUserId();
// Points HOME, USER and LOGNAME at the invoking user and drops the caller's
// XDG_CONFIG_HOME and XDG_DATA_HOME, so that the user's folders are that
// user's (the caches stay the caller's); nothing for a process that acts for
// itself. False when the user is named but unknown.
bool AdoptInvokingUserEnvironment();

// While it lives, files this thread creates or changes are the invoking
// user's and are checked against that user's rights (the file-system ids):
// per-user entries written by root for someone else.
class AsInvokingUser {
public:
    AsInvokingUser();
    ~AsInvokingUser();
    AsInvokingUser(const AsInvokingUser&) = delete;
    AsInvokingUser& operator=(const AsInvokingUser&) = delete;

private:
    bool m_switched = false;
    int m_oldUid = 0;
    int m_oldGid = 0;
};

} // namespace setup
