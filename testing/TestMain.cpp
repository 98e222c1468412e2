#include "testing/TestSelection.h"

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv)
{
    // A peer that closes early must fail a test, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    if (!ovtest::selectTests())
        return 1;
    return ovtest::runTests();
}
