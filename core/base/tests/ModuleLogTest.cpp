/*
 * Runs four module log functions through one parameterised test, each writing a formatted line
 * under the module name "core-sqlite". The line must land in the file named after that module,
 * carry the function's level and stay off stdout. The cases share this file, so each line includes
 * its case name.
 */
#include "core/base/ModuleLog.h"

#include "sdk/core/manager/imanager.h"
#include "testing/LogReader.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace module_log_test {

namespace {

using namespace ovtest;

struct ModuleLogCase {
    const char* name;
    // Takes the module name, a printf format and its arguments; being variadic, it leaves matching
    // types to the caller.
    void (*write)(const char*, const char*, ...);
    const char* level;
};

class ModuleLogTest : public ::testing::TestWithParam<ModuleLogCase> {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        manager()->init(s_dir->path().c_str(), 7);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static TempDir* s_dir;
};

TempDir* ModuleLogTest::s_dir = nullptr;

TEST_P(ModuleLogTest, writesUnderModuleLoggerAtItsLevel)
{
    StdoutCapture capture;
    // For "warn" the file must hold "[WARN] - (99)warn - sql = SELECT 1 ", with the format's
    // trailing space kept.
    GetParam().write("core-sqlite", "(%d)%s - sql = %s ", 99, GetParam().name, "SELECT 1");
    EXPECT_EQ(capture.take(), "");
    const auto lines = readLogLines(s_dir->file("core-sqlite.log"));
    EXPECT_TRUE(logHasLine(
        lines, {std::string("[") + GetParam().level + "] - (99)" + GetParam().name + " - sql = SELECT 1 "}));
}

INSTANTIATE_TEST_SUITE_P(ModuleLogTest, ModuleLogTest,
                         ::testing::Values(ModuleLogCase{"error", &ModuleLogError, "ERROR"},
                                           ModuleLogCase{"warn", &ModuleLogWarn, "WARN"},
                                           ModuleLogCase{"info", &ModuleLogInfo, "INFO"},
                                           ModuleLogCase{"debug", &ModuleLogDebug, "DEBUG"}),
                         [](const ::testing::TestParamInfo<ModuleLogCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace module_log_test
