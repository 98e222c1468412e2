/*
 * Writes solid-colour PNGs into a temporary folder and reads them back through loadChatImage,
 * checking that a picture larger than the box shrinks in proportion, a smaller one keeps its size,
 * and unreadable or missing files are refused.
 */
#include "client/chat/ChatImage.h"

#include "testing/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

namespace chat_image_test {

namespace {

struct ImageCase {
    const char* name;
    QSize stored;
    QSize loaded;
};

class ChatImageTest : public ::testing::TestWithParam<ImageCase> {
protected:
    ovtest::TempDir folder;
};

TEST_P(ChatImageTest, largerPicturesAreScaledDownToFitTheBoxKeepingTheirShape)
{
    const std::string path = folder.file("picture.png");
    QImage stored(GetParam().stored, QImage::Format_RGB32);
    stored.fill(Qt::darkCyan);
    ASSERT_TRUE(stored.save(QString::fromStdString(path), "PNG"));
    QImage image;
    ASSERT_TRUE(loadChatImage(image, QString::fromStdString(path)));
    EXPECT_EQ(GetParam().loaded, image.size());
}

// The box is 286 by 250. The wide picture halves to 286 by 125. The tall one is bound by its
// height: 250 * 250 / 600 is about 104.2, hence 104.
INSTANTIATE_TEST_SUITE_P(Sizes, ChatImageTest,
                         ::testing::Values(ImageCase{"wide", {572, 250}, {286, 125}},
                                           ImageCase{"small", {100, 100}, {100, 100}},
                                           ImageCase{"tall", {250, 600}, {104, 250}},
                                           ImageCase{"exactBox", {286, 250}, {286, 250}}),
                         [](const ::testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

TEST_F(ChatImageTest, aFileThatIsNoPictureOrIsMissingIsRefused)
{
    // A picture's name does not make it one: the content decides.
    const std::string path = folder.file("fake.png");
    ovtest::writeFile(path, "not a picture");
    QImage image;
    EXPECT_FALSE(loadChatImage(image, QString::fromStdString(path)));
    EXPECT_FALSE(loadChatImage(image, QString::fromStdString(folder.file("missing.png"))));
    // Two refused loads have run on this same image by now, so a failed load must leave it null.
    EXPECT_TRUE(image.isNull());
}

} // namespace

} // namespace chat_image_test
