// ovupd: started by the client with "-v <running version> -d <offered
// version>", it updates the program folder it lives in and starts the client
// again.
#include "setup/ovupd/COVUpgradeEngine.h"
#include "setup/ovupd/UpdaterMain.h"
#include "setup/platform/InstanceLock.h"
#include "setup/platform/LocalPackageInstaller.h"
#include "setup/platform/RegistryFile.h"
#include "setup/upgradeengine/COVUpgrade.h"

int main(int argc, char** argv)
{
    // MSI updates go through this platform's package installer.
    setup::RegistryFile registry;
    setup::LocalPackageInstaller installer(registry);
    UpgradeEnv env = UpgradeEnv::ForRunningProgram();
    env.packageInstaller = &installer;
    // This updater's own file stays in place until a package replaces it,
    // and then stays beside the new one.
    if (env.selfPath.rfind(env.programFolder, 0) == 0)
        installer.KeepReplaced(env.selfPath.substr(env.programFolder.size()), "u.old");
    COVUpgrade upgrade(env);
    COVUpgradeEngine engine(upgrade);
    return UpdaterMain(argc, argv, engine, InstanceLock::DefaultPath());
}
