#pragma once

#include "setup/upgradeengine/COVUpgrade.h"

#include "UpgradeEvents.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/net/TestCa.h"
#include "testing/upgrade/FakeUpgradeServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// An updater in a temporary program folder, with a temporary home (documents
// and data folders), talking to the fake update server over TLS with the
// test CA named in config/app.cfg.
class UpgradeFixture : public ::testing::Test {
protected:
    UpgradeFixture();
    ~UpgradeFixture() override;

    static ovtest::TestCa& Ca();
    // config/app.cfg with the server's URL, the CA and further members.
    void WriteAppCfg(const std::string& extraMembers = std::string());
    // Serves the content as "/p/<name>" and offers 3.0.10 with its digest,
    // critical (the second URL, an install package) when package is set.
    void OfferFile(const std::string& name, const std::string& content, bool package);
    // The engine, reporting into events; made on first use.
    COVUpgrade& Engine();
    std::vector<std::string> LogLines();
    std::string ProgramFile(const std::string& name) const { return program.file(name); }
    std::string DataFile(const std::string& relative) const;

    ovtest::TempDir home;
    ovtest::TempDir program;
    ovtest::ScopedEnv env;
    ovtest::FakeUpgradeServer server;
    UpgradeEvents events;
    std::unique_ptr<COVUpgrade> engine;
};
