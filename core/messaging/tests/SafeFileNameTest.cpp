#include "core/messaging/SafeFileName.h"

#include "common/util/CSMd5.h"

#include <gtest/gtest.h>

namespace {

struct StemCase {
    const char* name;
    std::string input;
    bool kept;
};

class SafeFileNameStemTest : public ::testing::TestWithParam<StemCase> {};

TEST_P(SafeFileNameStemTest, keepsPlainNamesAndHashesOthers)
{
    const std::string stem = SafeFileName::Stem(GetParam().input);
    EXPECT_EQ(GetParam().kept ? GetParam().input : OHelper::Md5Lower(GetParam().input), stem);
    EXPECT_EQ(std::string::npos, stem.find_first_of("/\\."));
    EXPECT_FALSE(stem.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileNameStemTest,
    ::testing::Values(StemCase{"guid", "0A1B2C3D4E5F67890A1B2C3D4E5F6789", true},
                      StemCase{"dashes", "img-1_a", true}, StemCase{"parent", "../../etc/passwd", false},
                      StemCase{"slash", "a/b", false}, StemCase{"backslash", "a\\b", false},
                      StemCase{"dot", "a.png", false}, StemCase{"empty", "", false},
                      StemCase{"space", "a b", false}, StemCase{"long", std::string(200, 'a'), false}),
    [](const ::testing::TestParamInfo<StemCase>& info) { return std::string(info.param.name); });

struct ExtCase {
    const char* name;
    std::string input;
    std::string expected;
};

class SafeFileNameExtTest : public ::testing::TestWithParam<ExtCase> {};

TEST_P(SafeFileNameExtTest, keepsOnlyPlainExtensions)
{
    EXPECT_EQ(GetParam().expected, SafeFileName::Extension(GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeFileNameExtTest,
                         ::testing::Values(ExtCase{"png", ".png", ".png"}, ExtCase{"jpeg", ".JPEG", ".JPEG"},
                                           ExtCase{"empty", "", ""}, ExtCase{"dotOnly", ".", ""},
                                           ExtCase{"query", ".png?x=1", ""}, ExtCase{"noDot", "png", ""},
                                           ExtCase{"traversal", "./../x", ""},
                                           ExtCase{"tooLong", ".abcdefghijk", ""}),
                         [](const ::testing::TestParamInfo<ExtCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
