/*
 * Has the setup code look for a cut-off update in the program folder and acts on its answer. After
 * files were put back, the process replaces itself with the program on disk. In the other cases,
 * or when that restart fails, the function returns and start-up goes on.
 */
#include "client/app/UpdateRecovery.h"

#include "setup/platform/InstallTransaction.h"
#include "setup/platform/SetupFiles.h"

#include <cstdio>
#include <unistd.h>

void repairInterruptedUpdate(char** argv)
{
    std::string program;
    std::string folder;
    // The folder is needed for the repair and the program path for the restart; without both,
    // neither is tried.
    if (!setup::GetModulePath(program) || !setup::GetModuleFolder(folder))
        return;
    using Recovery = setup::InstallTransaction::Recovery;
    switch (setup::InstallTransaction::Recover(folder)) {
    case Recovery::kRestored:
        // This process may be a file of the undone version, or load some.
        std::fprintf(stderr, "Orvan: an interrupted update was undone in %s; starting again\n",
                     folder.c_str());
        ::execv(program.c_str(), argv);
        // Reached only when execv failed, as it does not return on success.
        std::fprintf(stderr, "Orvan: cannot start %s again\n", program.c_str());
        break;
    case Recovery::kIncomplete:
        std::fprintf(
            stderr,
            "Orvan: an interrupted update could not be undone; its old files stay in %s.ovupd-aside\n",
            folder.c_str());
        break;
    default:
        break;
    }
}
