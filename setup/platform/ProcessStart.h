#pragma once

#include <string>
#include <vector>

namespace setup {

// Integrity levels of StartProcessAtIntegrity.
enum IntegrityLevel { kIntegrityLow = 0, kIntegrityMedium = 1, kIntegrityHigh = 2 };

// Starts application with args (argv[1]...) directly, never through a shell,
// in a session of its own. Low and medium run as the invoking user: a root
// process started through sudo or pkexec (SUDO_UID, PKEXEC_UID) hands the
// child back to that user; high keeps the caller's user. Any other level
// starts nothing. With wait, blocks until the child ends; the result is then
// whether the wait succeeded.
bool StartProcessAtIntegrity(int level, const std::string& application, const std::vector<std::string>& args,
                             bool wait);

// Starts a downloaded program file as the invoking user, after making it
// executable by its owner; no wait.
bool ShellRun(const std::string& file, const std::vector<std::string>& args);

} // namespace setup
