// The client program: its name, ending it and starting it again.
#include "setup/upgradeengine/COVUpgrade.h"

#include "setup/platform/ProcessList.h"
#include "setup/platform/ProcessStart.h"
#include "setup/upgradeengine/UpgradeJson.h"

#include <json/json.h>

#include <vector>

namespace {

// Time the client gets to end after SIGTERM before it is killed.
constexpr int kClientGraceMs = 3000;
constexpr int kTestEnvironment = 110;

} // namespace

// Only the integer 110 in "app_env" selects the test client. A file that cannot be read, a missing
// key or a value of another type counts as production.
bool COVUpgrade::IsProductionEnv() const
{
    Json::Value root;
    if (!ReadJsonObject(m_env.programFolder + "config/appcfg.json", root))
        return true;
    const Json::Value& env = JsonMember(root, "app_env");
    return !(env.isInt() && env.asInt() == kTestEnvironment);
}

std::string COVUpgrade::ClientProgramName() const
{
    return IsProductionEnv() ? "Orvan" : "OrvanTest";
}

void COVUpgrade::wait_orvan_quit(const char* clientPath)
{
    const char tag[] = "COVUpgrade::wait_orvan_quit";
    Log(tag, "beg");
    const std::string name = ClientProgramName();
    // The name finds the candidates and the full image path decides, so a client of the same name
    // running from another folder is left alone. A null clientPath means the client in the program
    // folder.
    const std::string target = clientPath ? std::string(clientPath) : m_env.programFolder + name;
    std::vector<int> pids;
    setup::FindProcessesByName(name, pids);
    for (int pid : pids) {
        std::string image;
        if (setup::GetProcessImagePath(pid, image) && image == target)
            setup::EndProcess(pid, kClientGraceMs);
    }
    Log(tag, "end");
}

// Builds the path from the same folder and name as the default target of wait_orvan_quit, so the
// client ended there is the one started here.
bool COVUpgrade::RestartClient()
{
    return setup::StartProcessAtIntegrity(setup::kIntegrityMedium, m_env.programFolder + ClientProgramName(),
                                          {"/noupd"}, false);
}
