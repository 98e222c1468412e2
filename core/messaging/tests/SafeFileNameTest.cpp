/*
 * Checks how arbitrary text becomes the two parts of a file name. A stem is kept if plain and
 * otherwise replaced by its lowercase MD5 digest; an extension is kept if it belongs to a known
 * image type and otherwise becomes ".png". Both run from tables of named rows.
 */
#include "core/messaging/SafeFileName.h"

#include "common/util/CSMd5.h"

#include <gtest/gtest.h>

namespace safe_file_name_test {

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
    // Holds for kept and hashed stems alike: without separators or dots, a stem can neither lead
    // to another folder nor bring an extension of its own.
    EXPECT_EQ(std::string::npos, stem.find_first_of("/\\."));
    EXPECT_FALSE(stem.empty());
}

// Empty input is hashed too, which gives 32 hex digits instead of an empty name. The 200 letters
// are all allowed characters, so that row is refused for its length.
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

TEST_P(SafeFileNameExtTest, keepsOnlyImageExtensions)
{
    EXPECT_EQ(GetParam().expected, SafeFileName::ImageExtension(GetParam().input));
}

// Case is ignored when matching but preserved in the result, so ".JPEG" stays ".JPEG". The leading
// dot is required, though "png" still ends as ".png" through the fallback. For ".png.exe" the
// result is ".png", so the executable ending does not come through.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileNameExtTest,
    ::testing::Values(ExtCase{"png", ".png", ".png"}, ExtCase{"jpeg", ".JPEG", ".JPEG"},
                      ExtCase{"jpg", ".jpg", ".jpg"}, ExtCase{"gif", ".gif", ".gif"},
                      ExtCase{"bmp", ".Bmp", ".Bmp"}, ExtCase{"webp", ".webp", ".webp"},
                      ExtCase{"empty", "", ".png"}, ExtCase{"dotOnly", ".", ".png"},
                      ExtCase{"query", ".png?x=1", ".png"}, ExtCase{"noDot", "png", ".png"},
                      ExtCase{"traversal", "./../x", ".png"}, ExtCase{"tooLong", ".abcdefghijk", ".png"},
                      ExtCase{"html", ".html", ".png"}, ExtCase{"svg", ".svg", ".png"},
                      ExtCase{"executable", ".exe", ".png"}, ExtCase{"desktopEntry", ".desktop", ".png"},
                      ExtCase{"script", ".sh", ".png"}, ExtCase{"doubled", ".png.exe", ".png"}),
    [](const ::testing::TestParamInfo<ExtCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace safe_file_name_test
