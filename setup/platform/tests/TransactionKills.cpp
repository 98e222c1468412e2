/*
 * Runs install transactions in a forked child that records each step and kills itself at a chosen
 * one. The counters are set in the child, so the parent's copies stay unchanged.
 */
#include "setup/platform/tests/TransactionKills.h"

#include "setup/platform/InstallTransaction.h"
#include "testing/TempDir.h"

#include <csignal>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace ovtest {
namespace {

std::string g_stepsFile;
int g_killAt = 0;
int g_reached = 0;

void atStep(const char* step)
{
    ++g_reached;
    if (!g_stepsFile.empty()) {
        if (FILE* file = std::fopen(g_stepsFile.c_str(), "a")) {
            std::fprintf(file, "%s\n", step);
            std::fclose(file);
        }
    }
    // The name is already in the closed file, so the step that kills is recorded too.
    if (g_reached == g_killAt)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

int runKilledAtTransactionStep(const std::function<void()>& run, int step, const std::string& stepsFile)
{
    // Pending output would otherwise be copied into the child and could be written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        g_stepsFile = stepsFile;
        g_killAt = step;
        setup::InstallTransaction::SetStepHook(&atStep);
        run();
        ::_exit(0);
    }
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

std::vector<std::string> transactionSteps(const std::string& stepsFile)
{
    std::vector<std::string> names;
    std::istringstream lines(readFile(stepsFile));
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}

} // namespace ovtest
