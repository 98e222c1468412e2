#include "client/app/ShellWindows.h"

ShellWindows& shellWindows()
{
    // Made on first use: the components fill it in while statics start.
    static ShellWindows windows;
    return windows;
}
