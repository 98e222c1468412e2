/*
 * Runs the numbered strategies one after another and folds their outcomes into one result. For
 * each number a fresh strategy object is made, given the folder and the versions, run, and asked
 * whether it left an account behind. Such an account lowers the result but does not stop the
 * chain; an exception does.
 */
#include "migrate/strategy/MigrationChain.h"

#include "migrate/strategy/CStrategy1.h"
#include "migrate/strategy/CStrategy2.h"
#include "migrate/strategy/CStrategy3.h"
#include "migrate/strategy/CStrategy4.h"
#include "migrate/strategy/CStrategy5.h"
#include "migrate/strategy/CStrategy6.h"
#include "migrate/strategy/MigOutput.h"
#include "migrate/strategy/MigProgress.h"

namespace MigrationChain {

namespace {

// False when the strategy left an account behind.
bool RunStrategy(int number, int localVersion, int latestVersion, const std::string& folderName)
{
    const std::string name = "CStrategy" + std::to_string(number);
    MigOutput::print(name, " start!!!");
    const std::unique_ptr<CStrategyBase> strategy = MakeStrategy(number);
    strategy->SetFolderName(folderName);
    strategy->SetDataVer(latestVersion, localVersion);
    // The answer of update() is not used; AccountLeftBehind() decides the outcome.
    strategy->update();
    MigOutput::print(name, " end!!!");
    return !strategy->AccountLeftBehind();
}

} // namespace

// A higher kLastStrategy needs a case here as well, because RunStrategy uses the result without a
// null test.
std::unique_ptr<CStrategyBase> MakeStrategy(int number)
{
    switch (number) {
    case 1:
        return std::make_unique<CStrategy1>();
    case 2:
        return std::make_unique<CStrategy2>();
    case 3:
        return std::make_unique<CStrategy3>();
    case 4:
        return std::make_unique<CStrategy4>();
    case 5:
        return std::make_unique<CStrategy5>();
    case 6:
        return std::make_unique<CStrategy6>();
    default:
        return nullptr;
    }
}

int Run(int localVersion, int latestVersion, const std::string& folderName)
{
    try {
        MigProgress::TakeLeftBehind(); // each run names its own
        MigOutput::print("DB update begin.");
        bool allDone = true;
        // Version 3 runs strategies 4, 5 and 6. A negative version, or one of 6 and above, runs
        // none and still answers 1. RunStrategy stands left of &&, so it is called even after an
        // earlier strategy left an account.
        if (localVersion >= 0 && localVersion < kLastStrategy) {
            for (int number = localVersion + 1; number <= kLastStrategy; ++number)
                allDone = RunStrategy(number, localVersion, latestVersion, folderName) && allDone;
        }
        MigOutput::print("DB update end.");
        return allDone ? 1 : -1;
    } catch (...) {
        // An exception skips the remaining strategies and the closing "DB update end." text.
        return -1;
    }
}

} // namespace MigrationChain
