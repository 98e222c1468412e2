#include "testing/TestSelection.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace ovtest {

namespace {

// "dir/Name.ext" -> "Name"
std::string stem(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string programFileName()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? stem(std::string(path, static_cast<size_t>(n))) : std::string();
}

// The test file this process runs; empty when it runs every file.
const std::string& selectedFile()
{
    static const std::string selected = [] {
        const std::string invoked = stem(program_invocation_short_name);
        return invoked == programFileName() ? std::string() : invoked;
    }();
    return selected;
}

// '*' any text, '?' any character.
bool globMatches(const char* pattern, const char* name)
{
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
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

bool anyMatches(const std::string& patterns, const std::string& name)
{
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

// Environments of files whose tests do not run here: never set up, freed at exit.
std::vector<std::unique_ptr<::testing::Environment>>& dormantEnvironments()
{
    static std::vector<std::unique_ptr<::testing::Environment>> dormant;
    return dormant;
}

} // namespace

std::string programPath()
{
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
    dormantEnvironments().emplace_back(environment);
    return environment;
}

bool filterSelects(const std::string& filter, const std::string& name)
{
    const size_t minus = filter.find('-');
    std::string positive = filter.substr(0, minus);
    const std::string negative = minus == std::string::npos ? std::string() : filter.substr(minus + 1);
    if (positive.empty())
        positive = "*";
    return anyMatches(positive, name) && !(minus != std::string::npos && anyMatches(negative, name));
}

std::string narrowFilter(const std::string& filter, const std::vector<std::string>& names)
{
    std::string narrowed;
    for (const std::string& name : names) {
        if (!filterSelects(filter, name))
            continue;
        narrowed += narrowed.empty() ? name : ":" + name;
    }
    // Nothing selected: a filter that matches no name.
    return narrowed.empty() ? std::string("-*") : narrowed;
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
    GTEST_FLAG_SET(filter, narrowFilter(GTEST_FLAG_GET(filter), names));
    return true;
}

} // namespace ovtest
