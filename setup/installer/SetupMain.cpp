// OrvanSetup: installs the client from the package it carries.
#include "setup/dx/dxUser.h"
#include "setup/dx/qt/dxQtDisplay.h"
#include "setup/installer/InstallerApp.h"
#include "setup/installer/InstallerNames.h"
#include "setup/installer/InstallerPackage.h"
#include "setup/installer/InstallerSkin.h"
#include "setup/platform/InstanceLock.h"
#include "setup/platform/InvokingUser.h"
#include "setup/platform/LocalPackageInstaller.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/UserFolders.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QSettings>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

// Sets up Qt, the display and the user environment in a fixed order, then hands over to
// InstallerApp. The exit code is 1 when the setup fails here, otherwise what Run returns.
int main(int argc, char** argv)
{
    // Qt aborts the process when it cannot reach a display, so this test comes before QApplication
    // and leaves a readable message instead. QT_QPA_PLATFORM counts too, as it can select a
    // platform that needs no display server.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "OrvanSetup needs a display: set DISPLAY, or run it under xvfb-run\n");
        return 1;
    }
    QApplication qapp(argc, argv);
    // Message boxes and the folder dialog open and close during the run; by default Qt would quit
    // when the last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    dxQtDisplay display;
    dxUser::SetDisplay(&display);
    dxQtDisplay::UsePrimaryScreenWorkArea();
    // The package is written to the installer's own data folder; the user's
    // folders, the registry file and the entries are the invoking user's
    // (the one who ran it through sudo or pkexec).
    const std::string dataFolder = setup::UserDataFolder();
    // Qt's own settings (the folder dialog's) stay the installer's too.
    const QString ownSettings = QString::fromStdString(setup::UserConfigFolder());
    // The folder was read before the environment changes below, so these paths keep pointing at
    // the installer's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ownSettings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ownSettings);
    // Comes after the installer's own folders are read and before the registry is opened; swapping
    // either would use the wrong user's locations.
    if (!setup::AdoptInvokingUserEnvironment()) {
        std::fprintf(stderr, "OrvanSetup: the invoking user is unknown\n");
        return 1;
    }
    setup::RegistryFile registry;
    setup::LocalPackageInstaller packageInstaller(registry);
    const EmbeddedPackage package = InstallerPackage();
    InstallerEnv env;
    // The environment holds plain pointers to these locals. They are declared before app and
    // therefore destroyed after it, which keeps them valid for the worker thread.
    env.packageInstaller = &packageInstaller;
    env.registry = &registry;
    env.package = package.data;
    env.packageSize = package.size;
    env.dataFolder = dataFolder;
    env.productCode = installer::kProductCode;
    InstallerSeams seams;
    // The dialog returns an empty string when cancelled; chosen is then emptied as well, so
    // callers must go by the result. The other two seams, startClient and runningClients, stay
    // unset, which makes InstallerApp use its own versions.
    seams.chooseFolder = [](const std::string& title, const std::string& initial, std::string& chosen) {
        const QString folder =
            QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title),
                                              QString::fromStdString(initial), QFileDialog::ShowDirsOnly);
        chosen = folder.toStdString();
        return !folder.isEmpty();
    };
    seams.openUrl = [](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    };
    InstallerApp app(InstallerSkin(), env, seams);
    const int code = app.Run(InstanceLock::PathFor(installer::kMutexName));
    // Detaches the display before the local object it points to is destroyed at the end of main.
    dxUser::SetDisplay(nullptr);
    return code;
}
