#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ovtest {

// The test files of one tests/ folder share one program. Started through a link
// named after one of its files (tests/<File>), the program runs that file's tests
// and global environments only; started under its own name it runs them all,
// each file's in a process of its own (runTests).

// Whether the tests of <file> (a path as __FILE__ gives it) run in this process.
bool isSelectedFile(const char* file);

// The program file this process runs, resolved from the path it was started
// under (tests/<File> is a link to its folder's program).
std::string programPath();

// Narrows the test filter to the selected file's tests; the test mains call it
// after InitGoogleTest. False, with the reason printed, when the program holds
// no test of the file it was started for.
bool selectTests();

// Runs the tests RUN_ALL_TESTS would run and returns the program's exit code;
// the test mains call it last. Started under its own name, the program starts
// itself again for each file whose tests are to run, in turn, through that
// file's name, with its own arguments and with the environment of the file's
// ctest entry (tests/<File>.env, which the build writes), as ctest does: the
// files share a program only to save link steps, and what is one per process
// (a signed-in core, a file's global environment) is theirs alone. Fails when
// any of them failed.
int runTests();

// Whether runTests starts the files apart (so that this process runs no test
// itself, and a widget test's main need not make its application).
bool runsFilesApart();

// The round of --gtest_repeat that runs: 0 for the first (and without repeats).
int repeatRound();

// Runs prepare at the start of each round after the first, before its tests.
// A global environment is set up once for all rounds: what its tests change
// (a server's state, the account's store), prepare brings back to where the
// first round found it.
void onEachLaterRound(std::function<void()> prepare);

// Registers a global environment of the test file being compiled (set up
// before its tests, torn down after them), in place of AddGlobalTestEnvironment:
// it is set up only in the processes that run that file. Takes ownership.
::testing::Environment* addEnvironment(::testing::Environment* environment, const char* file = __builtin_FILE());

template <class T>
T* addEnvironment(T* environment, const char* file = __builtin_FILE())
{
    addEnvironment(static_cast<::testing::Environment*>(environment), file);
    return environment;
}

// Filter syntax of GoogleTest ("A.*:B.c-A.d"): whether it selects <name>, and
// the filter that selects exactly those of <names> that <filter> selects.
bool filterSelects(const std::string& filter, const std::string& name);
std::string narrowFilter(const std::string& filter, const std::vector<std::string>& names);

} // namespace ovtest
