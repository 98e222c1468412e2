/*
 * Forwards each call unchanged to a COVUpgrade held by reference, which must outlive this object;
 * only the callback is adapted, by dropping the event's text.
 */
#include "setup/ovupd/COVUpgradeEngine.h"

#include "setup/upgradeengine/COVUpgrade.h"

void COVUpgradeEngine::LocalAppVer(const char* version)
{
    m_upgrade.LocalAppVer(version);
}

void COVUpgradeEngine::SetCallback(Callback callback)
{
    // An empty callback stays empty, so the engine stops reporting.
    if (!callback) {
        // A wrapped empty callback would no longer look empty to the engine, and calling it would
        // throw std::bad_function_call.
        m_upgrade.SetCallback(nullptr);
        return;
    }
    m_upgrade.SetCallback(
        [callback = std::move(callback)](int type, int value, const std::string&) { callback(type, value); });
}

void COVUpgradeEngine::GetUpgradeType()
{
    m_upgrade.GetUpgradeType();
}

void COVUpgradeEngine::Download(int retries)
{
    m_upgrade.Download(retries);
}

void COVUpgradeEngine::Install()
{
    m_upgrade.Install();
}

void COVUpgradeEngine::Cancel()
{
    m_upgrade.Cancel();
}

int COVUpgradeEngine::GetInstallKind() const
{
    return m_upgrade.GetInstallKind();
}

bool COVUpgradeEngine::RestartClient()
{
    return m_upgrade.RestartClient();
}
