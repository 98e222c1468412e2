#pragma once

#include "setup/ovupd/IUpgradeEngine.h"

class COVUpgrade;

// The updater window's engine: COVUpgrade, whose events carry a text that the
// window does not use.
class COVUpgradeEngine : public IUpgradeEngine {
public:
    explicit COVUpgradeEngine(COVUpgrade& upgrade) : m_upgrade(upgrade) {}

    void LocalAppVer(const char* version) override;
    void SetCallback(Callback callback) override;
    void GetUpgradeType() override;
    void Download(int retries) override;
    void Install() override;
    void Cancel() override;
    int GetInstallKind() const override;
    bool RestartClient() override;

private:
    COVUpgrade& m_upgrade;
};
