#pragma once

#include "setup/upgradeengine/tests/UpgradeFixture.h"

#include <sys/types.h>

#include <string>
#include <vector>

// The ovupd program as it is installed: a copy in the temporary program
// folder beside the stand-in client "Orvan", started as a child with the
// fixture's home and a runtime folder (its lock) of its own.
class UpdaterProgramFixture : public UpgradeFixture {
protected:
    UpdaterProgramFixture();
    ~UpdaterProgramFixture() override;

    // Starts the program, by default as the client 3.0.9 starts it; its pid.
    pid_t Start(const std::vector<std::string>& args = {"-v", "3.0.9", "-d", "3.0.10"});
    // Its exit code once it ended; -1 when it died by a signal or had to be
    // killed after the time.
    int Wait(pid_t pid, int timeoutMs = 60000);
    // A child the test reaped itself.
    void Forget(pid_t pid);
    // A patch archive that puts "readme.txt" into the program folder.
    std::string PatchArchive();
    // The arguments the restarted client got, once it recorded them; "" when
    // it was not started within the time.
    std::string ClientArguments(int timeoutMs);
    // The lines of every log the program's runs wrote.
    std::vector<std::string> RunLogLines() const;

    ovtest::TempDir runtime;

private:
    std::vector<pid_t> m_running;
};
