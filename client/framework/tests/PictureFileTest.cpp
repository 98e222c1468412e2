// Pictures from other people read with caps: the header decides, only the
// picture scaled into its box is kept, and large ones come from a pool thread.
#include "client/framework/PictureFile.h"
#include "testing/TempDir.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakePictureServer.h"

#include <QImage>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace picture_file_test {

namespace {

// A picture file to write, the limits to read it with, and the size that must come out after
// scaling.
struct CapCase {
    const char* name;
    QSize picture;
    const char* format; // "png" made in code (any size), else written by Qt
    QSize box;
    qint64 maxPixels;
    QSize read; // invalid: no picture
};

class PictureFileTest : public ::testing::TestWithParam<CapCase> {
protected:
    QString write(const CapCase& c)
    {
        const std::string path = dir.file(std::string(c.name) + "." + c.format);
        if (std::string(c.format) == "png") {
            // Written without a QImage, since 20000x20000 pixels at 4 bytes each would take 1.6 GB
            // in memory.
            std::ofstream(path, std::ios::binary) << ovtest::plainPng(c.picture.width(), c.picture.height());
        } else {
            QImage image(c.picture, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            // EXPECT rather than ASSERT, because gtest's fatal checks work only in functions that
            // return void.
            EXPECT_TRUE(image.save(QString::fromStdString(path), c.format));
        }
        return QString::fromStdString(path);
    }
    ovtest::TempDir dir;
};

TEST_P(PictureFileTest, readsWithinTheCapsOnly)
{
    const CapCase& c = GetParam();
    const QString path = write(c);
    const QImage image = readPictureFile(path, c.box, c.maxPixels);
    EXPECT_EQ(c.read.isValid(), !image.isNull());
    if (c.read.isValid()) {
        EXPECT_EQ(c.read, image.size());
    }
    // The size query must agree with the actual read for the same box and cap, and a refused
    // picture gives the invalid QSize().
    EXPECT_EQ(c.read.isValid() ? c.read : QSize(), pictureFileSize(path, c.box, c.maxPixels));
}

// Scaling keeps the proportions: 2000x1000 in a box of 286x250 is limited by its width and becomes
// 286x143, and 8192x8192 in 1024x512 is limited by its height and becomes 512x512. The 120x80
// picture is not enlarged. The BMP of 2100x2100, about 4.4 million pixels, is refused under the
// same kPicturePixelCap that lets the PNG of 67 million pass, so a format that is decoded whole
// has a tighter limit.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureFileTest,
    ::testing::Values(
        CapCase{"smallStaysItsSize", {120, 80}, "png", {286, 250}, kInlinePixelCap, {120, 80}},
        CapCase{"largeIsScaledIntoTheBox", {2000, 1000}, "png", {286, 250}, kInlinePixelCap, {286, 143}},
        CapCase{"emptyBoxKeepsTheSize", {300, 200}, "jpg", QSize(), kPicturePixelCap, {300, 200}},
        CapCase{"hugePngIsRefusedByItsHeader", {20000, 20000}, "png", {286, 250}, kPicturePixelCap, QSize()},
        CapCase{"avatarOverItsCap", {4096, 2048}, "png", kAvatarBox, kAvatarPixelCap, QSize()},
        CapCase{"avatarWithinItsCap", {2048, 2048}, "png", kAvatarBox, kAvatarPixelCap, {256, 256}},
        CapCase{"pngScaledWhileDecoding", {8192, 8192}, "png", {1024, 512}, kPicturePixelCap, {512, 512}},
        CapCase{"bmpScaledAfterAWholeDecodeOverItsCap",
                {2100, 2100},
                "bmp",
                {286, 250},
                kPicturePixelCap,
                QSize()},
        CapCase{"bmpScaledAfterAWholeDecodeWithinItsCap",
                {1000, 500},
                "bmp",
                {286, 250},
                kPicturePixelCap,
                {286, 143}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFileReadTest, aFileThatIsNoPictureGivesNone)
{
    ovtest::TempDir dir;
    ovtest::writeFile(dir.file("a.png"), "not a picture");
    EXPECT_TRUE(
        readPictureFile(QString::fromStdString(dir.file("a.png")), QSize(), kPicturePixelCap).isNull());
    // This file was never written: a missing file gives a null image just as unreadable content
    // does.
    EXPECT_TRUE(
        readPictureFile(QString::fromStdString(dir.file("none.png")), QSize(), kPicturePixelCap).isNull());
}

TEST(PictureFileReadTest, largePicturesComeFromThePoolSmallOnesAtOnce)
{
    ovtest::TempDir dir;
    std::ofstream(dir.file("small.png"), std::ios::binary) << ovtest::plainPng(100, 100);
    std::ofstream(dir.file("large.png"), std::ios::binary) << ovtest::plainPng(2000, 2000);
    QObject receiver;
    QImage now, later;
    QSize shown;
    // A picture read at once arrives through the now pointer, so the callback has nothing to do
    // here.
    EXPECT_EQ(PictureRead::Now, readPictureFileSoon(&receiver, QString::fromStdString(dir.file("small.png")),
                                                    QSize(50, 50), &now, &shown, [](const QImage&) {}));
    EXPECT_EQ(QSize(50, 50), now.size());
    EXPECT_EQ(QSize(50, 50), shown);
    // Emptied so that the null check after the next call shows that a postponed read leaves it
    // alone.
    now = QImage();
    EXPECT_EQ(PictureRead::Later,
              readPictureFileSoon(&receiver, QString::fromStdString(dir.file("large.png")), QSize(50, 50),
                                  &now, &shown, [&](const QImage& image) { later = image; }));
    EXPECT_TRUE(now.isNull());
    EXPECT_EQ(QSize(50, 50), shown);
    // The callback writes to a local variable by reference, so the test must not end before the
    // picture has arrived.
    EXPECT_TRUE(ovtest::waitFor([&] { return !later.isNull(); }, 10000));
    EXPECT_EQ(QSize(50, 50), later.size());
}

TEST(PictureFileReadTest, aReceiverGoneMeanwhileHearsNothing)
{
    ovtest::TempDir dir;
    std::ofstream(dir.file("large.png"), std::ios::binary) << ovtest::plainPng(3000, 3000);
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    readPictureFileLater(receiver.get(), QString::fromStdString(dir.file("large.png")), QSize(50, 50),
                         [&](const QImage&) { called = true; });
    // Destroyed straight after the request, with no events handled in between, so a result can
    // find its receiver already gone.
    receiver.reset();
    // The pool must finish first, and the posted events are delivered after that. Without both
    // steps the flag could be false merely because the result was still on its way.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
}

} // namespace

} // namespace picture_file_test
