/*
 * Compares ids with two known MD5 digests, then checks their length and that escaped and plain
 * forms of a source differ.
 */
#include "richcore/image/ImageId.h"

#include <gtest/gtest.h>

namespace image_id_test {

namespace {

TEST(ImageIdTest, isTheLowerCaseMd5OfTheSource)
{
    EXPECT_EQ(imageId(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(imageId("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(imageId("file:///C:/a.png").size(), 32u);
    EXPECT_NE(imageId("a&amp;b"), imageId("a&b"));
}

} // namespace

} // namespace image_id_test
