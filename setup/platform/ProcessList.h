#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace setup {

// The running processes (zombies aside) whose program file is called
// programName, compared without letter case; from /proc/<pid>/exe, or the
// process's "comm" when the program file cannot be read.
void FindProcessesByName(const std::string& programName, std::vector<int>& pids);
// The running processes (zombies aside) of user uid whose program file is
// exactly one of programPaths; other users' processes are never looked at.
void FindUserProcessesByPath(uid_t uid, const std::vector<std::string>& programPaths, std::vector<int>& pids);
// The process's program file; false when it cannot be read.
bool GetProcessImagePath(int pid, std::string& path);
// SIGTERM, then SIGKILL when the process is still there after graceMs; true
// once it has ended.
bool EndProcess(int pid, int graceMs);
// Ending processes of one's own user needs no privilege here: true for an
// existing process.
bool EnableDebugPrivilege(int pid);

} // namespace setup
