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
// "DB update end.". 1 when the chain completed; -1 when an exception ended it
// or a strategy left an account behind (the strategies after it would build
// on work it did not do).
int Run(int localVersion, int latestVersion, const std::string& folderName);

} // namespace MigrationChain
