#include "setup/ovupd/UpdaterMain.h"

#include "setup/dx/dxUser.h"
#include "setup/dx/qt/dxQtDisplay.h"
#include "setup/ovupd/OvupdSkin.h"
#include "setup/ovupd/QtTrayIcon.h"
#include "setup/ovupd/UpgradeApp.h"
#include "setup/platform/InstanceLock.h"

#include <QApplication>

#include <cstdlib>
#include <vector>

int UpdaterMain(int argc, char** argv, IUpgradeEngine& engine, const std::string& lockPath)
{
    InstanceLock lock(lockPath);
    if (!lock.Acquire() && lock.HeldElsewhere())
        return 0;
    // Without a display server the update still runs, with the window unseen.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    dxQtDisplay display;
    dxUser::SetDisplay(&display);
    dxQtDisplay::UsePrimaryScreenWorkArea();
    // The icon is added only where the desktop has a tray.
    UpgradeApp app(engine, OvupdSkin(), [] { return std::make_unique<QtTrayIcon>(); });
    const std::vector<std::string> args(argv, argv + argc);
    const int code = app.Run(args);
    dxUser::SetDisplay(nullptr);
    return code;
}
