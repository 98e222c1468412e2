/*
 * Runs a test's checks in a second process: the child reports one line and gets true, while the
 * parent waits, checks that line and the exit code, and gets false.
 */
#include "testing/FreshProcess.h"
#include "testing/ChildPeer.h"

#include <gtest/gtest.h>

namespace ovtest {
namespace {

const char kVariable[] = "ORVAN_TEST_FRESH_PROCESS";
const char kStarted[] = "started";
// A GUI test program's start included, on a loaded machine.
const int kWaitMs = 120000;

} // namespace

bool inFreshProcess()
{
    if (ChildPeer::IsPeer(kVariable)) {
        ChildPeer::ParentChannel().send(kStarted);
        return true;
    }
    ChildPeer child(kVariable);
    // A run whose filter matches no test can also exit with 0, so the line is what proves the test
    // was reached.
    const std::string started = child.read(kWaitMs);
    const int code = child.reap(kWaitMs);
    EXPECT_EQ(started, kStarted) << "the fresh process did not run this test";
    EXPECT_EQ(code, 0) << "the test failed in its fresh process (its report is above), or did not end";
    return false;
}

} // namespace ovtest
