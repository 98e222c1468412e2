#include "client/framework/CAmr.h"

#include "testing/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Runs first: nothing prepared the library yet.
TEST(CAmrTest, everyCallerGetsTheOneObjectWhichInitPrepares)
{
    CAmr* codec = createCAmr();
    ASSERT_NE(nullptr, codec);
    EXPECT_EQ(codec, createCAmr());
    EXPECT_FALSE(codec->ready());
    EXPECT_TRUE(codec->init());
    EXPECT_TRUE(createCAmr()->ready());
    EXPECT_TRUE(codec->init());
}

TEST(CAmrTest, theAudioFolderIsKeptAndMade)
{
    ovtest::TempDir dir;
    const std::string folder = dir.file("13800000001/Audio");
    createCAmr()->setAudioFolder(folder.c_str());
    EXPECT_EQ(folder, createCAmr()->audioFolder());
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).exists());
}

} // namespace
