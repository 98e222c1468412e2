#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ovtest {

// Runs run in a child process whose install transactions write the name of
// every step they reach into stepsFile (when one is given) and kill the child
// with SIGKILL as they reach step number step (from 1; 0: never), as a power
// cut would. The child's wait status.
int runKilledAtTransactionStep(const std::function<void()>& run, int step,
                               const std::string& stepsFile = std::string());

// The step names a run wrote, in order.
std::vector<std::string> transactionSteps(const std::string& stepsFile);

} // namespace ovtest
