/*
 * Keeps a running byte position from the package installer's progress records and reports it as a
 * percentage of total. InstallProgressHandler picks out the progress messages and passes them to
 * OnRecord on the InstallProgress given as context.
 */
#include "setup/installer/InstallProgress.h"

#include "setup/platform/IPackageInstaller.h"
#include "setup/platform/MsiInstaller.h"

void InstallProgress::OnRecord(const char* text)
{
    int64_t fields[4] = {0, 0, 0, 0};
    setup::ReadProgressFields(text, fields);
    switch (fields[0]) {
    case 0: // reset
        if (fields[1] == 0)
            break;
        enabled = true;
        forward = fields[2] == 0;
        // A backward run counts down from the full size, since the later records subtract.
        if (!forward)
            position = total;
        break;
    case 1: // action information
        if (enabled && fields[2] != 0)
            position += forward ? fields[1] : -fields[1];
        break;
    case 2: // progress report
        if (enabled)
            position += forward ? fields[1] : -fields[1];
        break;
    default:
        break;
    }
    // With position 50 and total 200 this reports 25. A total of 0 reports nothing, which avoids a
    // division by zero.
    if (enabled && total != 0 && onPercent)
        onPercent(static_cast<int>(position * 100 / total));
}

int InstallProgressHandler(void* context, uint32_t messageType, const char* message)
{
    if ((messageType & 0xFF000000u) == setup::msi::kMessageProgress && message && *message && context)
        static_cast<InstallProgress*>(context)->OnRecord(message);
    return setup::msi::kIdOk;
}
