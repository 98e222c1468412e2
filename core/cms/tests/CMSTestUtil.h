/*
 * Parses JSON for the tests; bad text is reported without stopping the test.
 */
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace cmstest {

inline Json::Value parseJson(const std::string& text)
{
    Json::Value root;
    EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
    return root;
}

} // namespace cmstest
