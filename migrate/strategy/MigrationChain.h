#pragma once

#include <memory>
#include <string>

class CStrategyBase;

// The chain of upgrade strategies, from the one after the user's data format
// to the last.
namespace MigrationChain {

constexpr int kLastStrategy = 6;

// Strategy number (1 to kLastStrategy); null for any other number.
std::unique_ptr<CStrategyBase> MakeStrategy(int number);

// "DB update begin.", then every strategy after localVersion in turn, each
// between "CStrategy<n> start!!!" and "CStrategy<n> end!!!", then
// "DB update end.". An account that a strategy left behind blocks nobody: the
// later strategies go on with the others (each database gated by its own
// version) and the next run resumes it. 1 when the chain completed with every
// account; -1 when an exception ended it or an account was left behind
// (MigProgress names them).
int Run(int localVersion, int latestVersion, const std::string& folderName);

} // namespace MigrationChain
