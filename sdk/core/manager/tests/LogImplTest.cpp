/*
 * Captures standard output and checks the lines that LogImpl writes there. One parameterised test
 * drives the four variadic methods and their _v twins with the same arguments and expects the same
 * line but for the level. The other tests cover the single instance and a null logger name.
 */
#include "sdk/core/manager/log_impl.h"

#include "testing/StdoutCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace log_impl_test {
namespace {

using Writer = void (*)(ov::ILOG*, const char*);

// Builds the va_list that the _v methods take by reference, which needs a variadic function around
// the call. The pointer to member names the interface, yet the call is virtual and reaches
// LogImpl.
void call_v(void (ov::ILOG::*method)(const char*, const char*, va_list&), ov::ILOG* log, const char* format,
            ...)
{
    va_list args;
    va_start(args, format);
    (log->*method)("facade", format, args);
    va_end(args);
}

struct FacadeCase {
    const char* name;
    Writer write;
    const char* level;
};

class LogImplFacadeTest : public ::testing::TestWithParam<FacadeCase> {};

TEST_P(LogImplFacadeTest, writesAtItsFixedLevel)
{
    ovtest::StdoutCapture console; // the root output is the console until the manager's init
    GetParam().write(ov::LogImpl::instance(), "text");
    const std::string line = console.take();
    // The number between two strings shows that arguments of different types arrive in order.
    EXPECT_NE(line.find(std::string("[") + GetParam().level + "] - text 42 text\r\n"), std::string::npos)
        << line;
}

// The lambdas capture nothing, which lets them convert to the plain function pointer Writer.
INSTANTIATE_TEST_SUITE_P(
    LogImplTest, LogImplFacadeTest,
    ::testing::Values(
        FacadeCase{"error", [](ov::ILOG* l, const char* t) { l->error("facade", "%s %d %s", t, 42, t); },
                   "ERROR"},
        FacadeCase{"warn", [](ov::ILOG* l, const char* t) { l->warn("facade", "%s %d %s", t, 42, t); },
                   "WARN"},
        FacadeCase{"info", [](ov::ILOG* l, const char* t) { l->info("facade", "%s %d %s", t, 42, t); },
                   "INFO"},
        FacadeCase{"debug", [](ov::ILOG* l, const char* t) { l->debug("facade", "%s %d %s", t, 42, t); },
                   "DEBUG"},
        FacadeCase{"error_v",
                   [](ov::ILOG* l, const char* t) { call_v(&ov::ILOG::error_v, l, "%s %d %s", t, 42, t); },
                   "ERROR"},
        FacadeCase{"warn_v",
                   [](ov::ILOG* l, const char* t) { call_v(&ov::ILOG::warn_v, l, "%s %d %s", t, 42, t); },
                   "WARN"},
        FacadeCase{"info_v",
                   [](ov::ILOG* l, const char* t) { call_v(&ov::ILOG::info_v, l, "%s %d %s", t, 42, t); },
                   "INFO"},
        FacadeCase{"debug_v",
                   [](ov::ILOG* l, const char* t) { call_v(&ov::ILOG::debug_v, l, "%s %d %s", t, 42, t); },
                   "DEBUG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogImplTest, oneFacadeForTheProcess)
{
    EXPECT_EQ(ov::LogImpl::instance(), ov::LogImpl::instance());
}

// The facade turns null into the empty name, and the line is expected on the console like that of
// an unregistered logger.
TEST(LogImplTest, nullLoggerNameWritesToTheRoot)
{
    ovtest::StdoutCapture console;
    ov::LogImpl::instance()->info(nullptr, "%s", "rootless");
    EXPECT_NE(console.take().find("[INFO] - rootless"), std::string::npos);
}

} // namespace
} // namespace log_impl_test
