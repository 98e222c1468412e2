#pragma once

#include "setup/upgradeengine/tests/UpgradeFixture.h"

#include <sys/resource.h>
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
    // Starts it with a file-size limit and no core file: the kernel ends it
    // (SIGXFSZ) where it writes past the limit, as abruptly as a kill.
    pid_t StartWithFileSizeLimit(rlim_t bytes);
    // Whether it ended so, within the time.
    bool EndedPastFileSize(pid_t pid);
    // Its exit code once it ended; -1 when it died by a signal or had to be
    // killed after the time.
    int Wait(pid_t pid, int timeoutMs = 60000);
    // Whether the program's log gets a line with these parts within the time;
    // then the program is ended (its failure page would wait for the user).
    bool EndOnceLogged(pid_t pid, const std::vector<std::string>& parts);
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
