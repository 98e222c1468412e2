// The avatar button: a picture file shown stretched, grey while offline, and
// a repaint only when the offline state really changes.
#include "client/app/AvatarWidget.h"

#include "testing/TempDir.h"
#include "testing/gui/Waits.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace avatar_widget_test {

namespace {

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;
};

class AvatarWidgetTest : public ::testing::Test {
protected:
    AvatarWidgetTest()
    {
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        // A PNG under a name that says otherwise: the content decides.
        picture = QString::fromStdString(folder.file("photo.jpg"));
        red.save(picture, "PNG");
        avatar.setFixedSize(52, 52);
        avatar.installEventFilter(&counter);
        avatar.show();
        EXPECT_TRUE(ovtest::waitExposed(&avatar));
    }
    QColor centre() { return avatar.grab().toImage().pixelColor(26, 26); }

    ovtest::TempDir folder;
    QString picture;
    AvatarWidget avatar;
    PaintCounter counter;
};

TEST_F(AvatarWidgetTest, showsThePictureFileAndGreysItWhileOffline)
{
    avatar.setAvatarFile(picture);
    EXPECT_EQ(QColor(Qt::red), centre());
    avatar.setOffline(true);
    const QColor grey = centre();
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    avatar.setOffline(false);
    EXPECT_EQ(QColor(Qt::red), centre());
}

TEST_F(AvatarWidgetTest, anUnreadableFileShowsThePersonPicture)
{
    avatar.setAvatarFile(QString::fromStdString(folder.file("missing.png")));
    EXPECT_FALSE(avatar.avatar().isNull());
}

TEST_F(AvatarWidgetTest, setOfflineRepaintsOnlyForAChange)
{
    // Whatever the showing asked for is painted first.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const int before = counter.paints;
    avatar.setOffline(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(before, counter.paints);
    avatar.setOffline(true);
    EXPECT_TRUE(ovtest::waitFor([&] { return counter.paints > before; }, 5000));
    const int after = counter.paints;
    avatar.setOffline(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(after, counter.paints);
}

} // namespace

} // namespace avatar_widget_test
