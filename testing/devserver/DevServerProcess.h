#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ovtest {

// The development server program (bin/orvan-devserver of the build) run as a
// child process for a test: its state in stateDir (log in devserver.log), the
// client's app.cfg written at configPath; stopped with SIGTERM at the end. It
// may be killed (as a crash would end it) and started again on the same state.
class DevServerProcess {
public:
    // Further arguments (--offer-update ...) follow the fixed ones.
    DevServerProcess(const std::string& stateDir, const std::string& configPath,
                     std::vector<std::string> arguments = {});
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // True once the ready file is there (within 15 s).
    bool waitReady() const;
    const std::string& readyFile() const { return m_ready; }
    // The exit code after SIGTERM; -1 when it had to be killed.
    int stop();
    // Ends it at once with SIGKILL: nothing of it is cleaned up.
    void kill();
    // Stops it (SIGSTOP) as a hung server: connections stay open, nothing is
    // read or answered; kill or stop ends it.
    void freeze();
    // Starts it again (after stop or kill) on the same state folder.
    void start();

private:
    std::string m_stateDir;
    std::string m_config;
    std::string m_ready;
    std::vector<std::string> m_arguments;
    pid_t m_pid = -1;
    int m_status = -1;
};

} // namespace ovtest
