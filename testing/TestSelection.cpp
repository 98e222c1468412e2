/*
 * Decides which test files run in this process and, when several are due, starts one child process
 * per file. The name the process was started under is compared with the name of its executable:
 * equal means all files, different means the one file of that name. selectTests then narrows the
 * GoogleTest filter to that file, and runTests either runs the tests here or starts the same
 * executable again under each file's name. Call selectTests first, as it also fixes the program's
 * path, which the children are started from.
 */
#include "testing/TestSelection.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace ovtest {

namespace {

// "dir/Name.ext" -> "Name"
std::string stem(const std::string& path)
{
    // Cuts at the first dot after the last slash, so "tests/Foo.part.cpp" gives "Foo".
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string programFileName()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? stem(std::string(path, static_cast<size_t>(n))) : std::string();
}

// The test file this process runs; empty when it runs every file.
const std::string& selectedFile()
{
    // Worked out once. /proc/self/exe names the real program even when it is started through a
    // link, while the invocation name keeps the link's name.
    static const std::string selected = [] {
        const std::string invoked = stem(program_invocation_short_name);
        return invoked == programFileName() ? std::string() : invoked;
    }();
    return selected;
}

// '*' any text, '?' any character.
bool globMatches(const char* pattern, const char* name)
{
    // Greedy matching with one point of return: star is the last '*' seen and resume the place in
    // name where the text after it is tried. On a mismatch that '*' swallows one character more.
    // With "A*c" and "Abc", 'c' fails against 'b', resume moves on to "c", and the match succeeds.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which match empty
    // text.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

bool anyMatches(const std::string& patterns, const std::string& name)
{
    // Tries the patterns between colons in turn. For "A:B" the pieces start at 0 and 2; start then
    // becomes 4, past the size of 3, and the loop ends.
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(':', start);
        if (end == std::string::npos)
            end = patterns.size();
        if (globMatches(patterns.substr(start, end - start).c_str(), name.c_str()))
            return true;
        start = end + 1;
    }
    return false;
}

int& currentRound()
{
    static int round = 0;
    return round;
}

std::vector<std::function<void()>>& laterRoundPreparations()
{
    // A static inside the function exists from the first call on, so a static initializer in
    // another source file can already register a preparation.
    static std::vector<std::function<void()>> preparations;
    return preparations;
}

// Tells the round that starts, and prepares the later ones.
class RoundListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestIterationStart(const ::testing::UnitTest&, int iteration) override
    {
        currentRound() = iteration;
        if (iteration > 0) {
            for (const std::function<void()>& prepare : laterRoundPreparations())
                prepare();
        }
    }
};

// Initialised before main, so the listener is in place when the tests start. GoogleTest owns it
// and deletes it.
const bool g_roundListener = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RoundListener);
    return true;
}();

// Environments of files whose tests do not run here: never set up, freed at exit.
std::vector<std::unique_ptr<::testing::Environment>>& dormantEnvironments()
{
    static std::vector<std::unique_ptr<::testing::Environment>> dormant;
    return dormant;
}

// The files whose tests the filter selects, in the order of their first test.
std::vector<std::string> selectedFiles()
{
    std::vector<std::string> files;
    std::set<std::string> seen;
    const std::string filter = GTEST_FLAG_GET(filter);
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            const std::string file = stem(test.file());
            // The filter is tested first, so a file enters seen only through a selected test; the
            // set keeps it from being listed twice.
            if (filterSelects(filter, std::string(suite.name()) + "." + test.name()) && seen.insert(file).second)
                files.push_back(file);
        }
    }
    return files;
}

// The arguments this process was started with, gtest's flags included.
std::vector<std::string> startArguments()
{
    // Read from the kernel because InitGoogleTest removes the flags it recognises from argv, and
    // the children need them too. Arguments are separated by zero bytes.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\0', at);
        arguments.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return arguments;
}

// This process's environment with the variables of the file's test entry
// (tests/<file>.env beside the program, one VAR=value a line) set over it.
std::vector<std::string> fileEnvironment(const std::string& folder, const std::string& file)
{
    std::vector<std::string> entry;
    std::ifstream in(folder + file + ".env");
    for (std::string line; std::getline(in, line);) {
        if (line.find('=') != std::string::npos)
            entry.push_back(line);
    }
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        // The name keeps its '=', so an entry "FOO=1" replaces "FOO=0" but leaves "FOOBAR=0"
        // alone.
        const std::string name = text.substr(0, text.find('=') + 1);
        const bool replaced = std::any_of(entry.begin(), entry.end(), [&name](const std::string& set) {
            return set.compare(0, name.size(), name) == 0;
        });
        // Dropping the inherited value first leaves no second definition of the same variable in
        // the child's environment.
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), entry.begin(), entry.end());
    return environment;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    // The result points into texts, which must outlive it and stay unchanged. The closing null is
    // the end mark execve expects.
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(&text[0]);
    result.push_back(nullptr);
    return result;
}

// The program again, for the tests of one file, with that file's environment;
// its exit code, or -1 when it did not end by itself.
int runFile(const std::string& file, std::vector<std::string> arguments)
{
    const std::string path = programPath();
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    // Only argv[0] changes: with the program in "/b/tests/" and the file "Foo" it becomes
    // "/b/tests/Foo". The child executes the same program but sees the other name and so selects
    // that file.
    arguments.at(0) = folder + file;
    std::vector<std::string> environment = fileEnvironment(folder, file);
    // Both arrays are built before the fork, which leaves the child nothing to do but execve, or
    // _exit with 127 if that fails.
    const std::vector<char*> argv = pointers(arguments);
    const std::vector<char*> envp = pointers(environment);
    // Flushed so that what this process has printed comes before the child's output, also when
    // stdout is a pipe or a file.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal handled here can interrupt waitpid; the wait is then repeated, or the child's
    // status would be lost.
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child < 0 || !WIFEXITED(status)) {
        std::printf("[  FAILED  ] %s: ended by signal %d\n", file.c_str(), WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

std::string programPath()
{
    // Resolved on the first call and kept, since a relative invocation name stops resolving once
    // the current folder changes.
    static const std::string path = [] {
        char resolved[PATH_MAX];
        return ::realpath(program_invocation_name, resolved) ? std::string(resolved) : std::string();
    }();
    return path;
}

bool isSelectedFile(const char* file)
{
    return selectedFile().empty() || stem(file) == selectedFile();
}

::testing::Environment* addEnvironment(::testing::Environment* environment, const char* file)
{
    if (isSelectedFile(file))
        return ::testing::AddGlobalTestEnvironment(environment);
    // Held here because the caller has given up ownership and GoogleTest never hears of this
    // environment.
    dormantEnvironments().emplace_back(environment);
    return environment;
}

bool filterSelects(const std::string& filter, const std::string& name)
{
    // The first '-' parts the wanted patterns from the excluded ones: "A.*:B.c-A.d" selects "A.x"
    // and "B.c" but not "A.d". With nothing before it, as in "-A.d", everything else is selected.
    const size_t minus = filter.find('-');
    std::string positive = filter.substr(0, minus);
    const std::string negative = minus == std::string::npos ? std::string() : filter.substr(minus + 1);
    if (positive.empty())
        positive = "*";
    return anyMatches(positive, name) && !(minus != std::string::npos && anyMatches(negative, name));
}

std::string narrowFilter(const std::string& filter, const std::vector<std::string>& names)
{
    // With the filter "A.*-A.d" and the names A.c, A.d and B.e, the result is "A.c". An empty
    // result must not be returned as it is, since an empty filter selects every test.
    std::string narrowed;
    for (const std::string& name : names) {
        if (!filterSelects(filter, name))
            continue;
        narrowed += narrowed.empty() ? name : ":" + name;
    }
    // Nothing selected: a filter that matches no name.
    return narrowed.empty() ? std::string("-*") : narrowed;
}

bool runsFilesApart()
{
    // A child has a selected file, so it gets false here and runs its tests itself instead of
    // starting further processes. Listing tests also stays in this process.
    return selectedFile().empty() && !GTEST_FLAG_GET(list_tests) && !selectedFiles().empty();
}

int repeatRound()
{
    return currentRound();
}

void onEachLaterRound(std::function<void()> prepare)
{
    laterRoundPreparations().push_back(std::move(prepare));
}

int runTests()
{
    if (!runsFilesApart())
        return RUN_ALL_TESTS();
    const std::vector<std::string> files = selectedFiles();
    const std::vector<std::string> arguments = startArguments();
    std::vector<std::string> failed;
    for (const std::string& file : files) {
        std::printf("[==========] %s: the tests of %s, in a process of its own\n", program_invocation_short_name,
                    file.c_str());
        // Any result but 0 counts as a failure, including -1 for a child ended by a signal and 127
        // for a failed execve. The remaining files still run.
        if (runFile(file, arguments) != 0)
            failed.push_back(file);
    }
    std::printf("[==========] %s: %zu of %zu test files failed\n", program_invocation_short_name, failed.size(),
                files.size());
    for (const std::string& file : failed)
        std::printf("[  FAILED  ] %s\n", file.c_str());
    return failed.empty() ? 0 : 1;
}

bool selectTests()
{
    // Resolved before a test changes the current folder.
    programPath();
    if (selectedFile().empty())
        return true;
    std::vector<std::string> names;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (isSelectedFile(test.file()))
                names.push_back(std::string(suite.name()) + "." + test.name());
        }
    }
    if (names.empty()) {
        std::fprintf(stderr, "%s: this program holds no test of the file %s\n", program_invocation_name,
                     selectedFile().c_str());
        return false;
    }
    // Narrowing the existing filter, rather than replacing it, keeps a --gtest_filter given by the
    // user or passed on by the parent in force.
    GTEST_FLAG_SET(filter, narrowFilter(GTEST_FLAG_GET(filter), names));
    return true;
}

} // namespace ovtest
