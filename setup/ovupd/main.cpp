// ovupd: started by the client with "-v <running version> -d <offered
// version>", it updates the program folder it lives in and starts the client
// again.
#include "setup/ovupd/COVUpgradeEngine.h"
#include "setup/ovupd/InstanceLock.h"
#include "setup/ovupd/UpdaterMain.h"
#include "setup/updater/COVUpgrade.h"

int main(int argc, char** argv)
{
    COVUpgrade upgrade;
    COVUpgradeEngine engine(upgrade);
    return UpdaterMain(argc, argv, engine, InstanceLock::DefaultPath());
}
