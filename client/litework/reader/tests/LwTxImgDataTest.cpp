// The thumbnail row: loaded off the GUI thread, shown in URL order, the
// loading picture until a picture arrives.
#include "client/litework/reader/LwTxImgData.h"

#include "client/app/CoreMetaTypes.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "testing/TempDir.h"

#include <QPainter>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace lw_tx_img_data_test {

namespace {

// The row in viewport coordinates. Its thumbnails are 60 pixels square and begin at x = 10, 80,
// 150 and so on.
const QRect kRow(10, 40, 400, 60);
const int kScrolled = 25;

// Pictures are written to a temporary directory, loaded through the row's slot and painted onto a
// white canvas, where single pixels tell which picture stands at which place.
class LwTxImgDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt can queue a signal between threads only if its argument types are known to the
        // meta-type system, so this has to come before the first load.
        registerCoreMetaTypes();
        Skin::instance(true)->init();
    }

    // The source is 120 by 80, so it takes real scaling or cropping to get a 60 by 60 thumbnail.
    // PNG keeps the colour exactly, which the pixel comparisons need.
    std::string picture(const std::string& name, const QColor& colour)
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(colour);
        const std::string path = dir.file(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    // Starts the loads and waits (bounded) until every picture came back.
    static void load(LwTxImgData& row, const std::vector<std::pair<std::string, std::string>>& urlAndPath)
    {
        for (const auto& each : urlAndPath)
            row.slotImgLoad(each.second, each.first);
        // The loads must have finished before the posted events are sent; a result that came later
        // would stay in the queue and the thumbnail would be missing.
        row.waitForLoads();
        // The pictures cross back to the GUI thread as queued signals.
        QCoreApplication::sendPostedEvents();
    }
    QImage paint(LwTxImgData& row)
    {
        QImage canvas(500, 200, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        row.paintBlock(&painter, kRow, doc.firstBlock(), kScrolled);
        return canvas;
    }
    static QColor at(const QImage& canvas, int thumb)
    {
        // The centre of a thumbnail: for thumb 1 that is x = 10 + 70 + 30 = 110, y = 70.
        return canvas.pixelColor(kRow.left() + thumb * 70 + 30, kRow.top() + 30);
    }

    ovtest::TempDir dir;
    QTextDocument doc;
};

TEST_F(LwTxImgDataTest, thumbnailsStandInUrlOrderAt70PixelPitch)
{
    LwTxImgData row(nullptr);
    row.setImageUrls({"https://img.example/b", "https://img.example/a"});
    // b comes first both in the list and in the loads, so a in front can only be the result of
    // ordering by URL.
    load(row, {{"https://img.example/b", picture("b.png", Qt::blue)},
               {"https://img.example/a", picture("a.png", Qt::red)}});
    EXPECT_EQ(QSize(60, 60), row.thumbnail("https://img.example/a").size());
    const QImage canvas = paint(row);
    EXPECT_EQ(QColor(Qt::red), at(canvas, 0)) << "a before b";
    EXPECT_EQ(QColor(Qt::blue), at(canvas, 1));
    // x = 75 lies between the first thumbnail, which ends at 69, and the second, which starts at
    // 80.
    EXPECT_EQ(QColor(Qt::white), canvas.pixelColor(kRow.left() + 65, kRow.top() + 30)) << "10 pixels between";
    // The thumbnails are no links.
    EXPECT_EQ(QRect(kRow.left(), kRow.top() + kScrolled, 60, 60), row.buttonRect(0));
    // The button has a rectangle, yet its centre gives no hit.
    EXPECT_FALSE(row.hitTest(kRow.left() + 30, kRow.top() + kScrolled + 30));
}

TEST_F(LwTxImgDataTest, aPictureThatCannotBeReadKeepsTheLoadingPicture)
{
    // Without this picture the row would have nothing to show while loading, and the comparisons
    // below would prove nothing.
    ASSERT_FALSE(getStatusPixmap(67).isNull());
    LwTxImgData row(nullptr);
    row.setImageUrls({"u1", "u2"});
    // Taken before any load, this canvas shows what the loading picture looks like at the first
    // place.
    const QImage before = paint(row);
    load(row, {{"u1", dir.file("missing.png")}, {"u2", picture("green.png", Qt::green)}});
    // The path is kept even though the file cannot be read, so a cache path does not mean that a
    // thumbnail exists.
    EXPECT_EQ(dir.file("missing.png"), row.cachePath("u1"));
    EXPECT_TRUE(row.thumbnail("u1").isNull());
    const QImage after = paint(row);
    EXPECT_EQ(at(before, 0), at(after, 0)) << "still loading";
    // Rules out that before and after agree merely because both are blank.
    EXPECT_NE(QColor(Qt::white), at(after, 0));
    EXPECT_EQ(QColor(Qt::green), at(after, 1));
}

TEST_F(LwTxImgDataTest, aSecondLoadReplacesTheFirstAndOthersUrlsAreIgnored)
{
    LwTxImgData row(nullptr);
    row.setImageUrls({"u1"});
    load(row, {{"u1", picture("first.png", Qt::red)}});
    // The first load has finished by now, so the outcome does not depend on which of two running
    // loads ends first.
    load(row, {{"u1", picture("second.png", Qt::blue)}, {"not-in-row", picture("x.png", Qt::green)}});
    EXPECT_TRUE(row.thumbnail("not-in-row").isNull());
    const QImage canvas = paint(row);
    EXPECT_EQ(QColor(Qt::blue), at(canvas, 0));
    EXPECT_EQ(QColor(Qt::white), at(canvas, 1)) << "one thumbnail only";
}

TEST_F(LwTxImgDataTest, anEmptyRowPaintsNothing)
{
    LwTxImgData row(nullptr);
    // The row is filled and then cleared, so the empty list has to remove the button made for u1.
    row.setImageUrls({"u1"});
    row.setImageUrls({});
    const QImage canvas = paint(row);
    // The same size and format as the canvas, so that comparing the images comes down to their
    // pixels.
    QImage blank(canvas.size(), canvas.format());
    blank.fill(Qt::white);
    EXPECT_EQ(blank, canvas);
    EXPECT_TRUE(row.buttons.empty());
}

} // namespace

} // namespace lw_tx_img_data_test
