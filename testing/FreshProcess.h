#pragma once

namespace ovtest {

// For a test of what a process does the first time (a one-per-process object
// before its first use, a library before its set-up): the test's checks run
// in a fresh process, the test program started again for this test alone
// (ChildPeer), so that the test holds in any order, beside the other files of
// its program and in every round of --gtest_repeat.
//
//     TEST(Suite, name)
//     {
//         if (!ovtest::inFreshProcess())
//             return;
//         ... the checks
//     }
//
// True in the fresh process; in the test's own process it starts that one,
// waits for it (bounded, scaled) and fails the test when it failed, ran no
// such test or did not end, and returns false.
bool inFreshProcess();

} // namespace ovtest
