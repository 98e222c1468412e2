// The picture viewer's window as a user meets it: wherever the window it is
// opened from stands, the viewer opens wholly inside the screen, and its own
// close button closes it (there is no title bar without a window manager).
#include "client/framework/Picview.h"
#include "client/framework/PicviewWnd.h"
#include "testing/TempDir.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Waits.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace picview_test {

namespace {

struct PlaceCase {
    const char* name;
    // The opening window's top left corner, from the screen's corners:
    // negative values count from the right and bottom edges.
    QPoint corner;
    bool shown;
};

class PicviewTest : public ::testing::TestWithParam<PlaceCase> {
protected:
    void SetUp() override
    {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        m_path = QString::fromStdString(m_dir.file("picture.png"));
        ASSERT_TRUE(picture.save(m_path));
    }
    void TearDown() override
    {
        if (PicviewWnd* wnd = Picview::picview()->window())
            delete wnd;
    }

    // The window the picture is opened from, its corner placed by the case.
    std::unique_ptr<QWidget> opener(const PlaceCase& place) const
    {
        auto wnd = std::make_unique<QWidget>();
        wnd->resize(600, 500);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const int x =
            place.corner.x() >= 0 ? screen.left() + place.corner.x() : screen.right() + 1 + place.corner.x();
        const int y =
            place.corner.y() >= 0 ? screen.top() + place.corner.y() : screen.bottom() + 1 + place.corner.y();
        wnd->move(x, y);
        if (place.shown)
            wnd->show();
        return wnd;
    }

    ovtest::TempDir m_dir;
    QString m_path;
};

TEST_P(PicviewTest, opensInsideTheScreenAndItsCloseButtonClosesIt)
{
    const std::unique_ptr<QWidget> from = opener(GetParam());
    Picview::picview()->setImageMsgInfo(std::string(), 0);
    Picview::picview()->showPicture(m_path, from.get());
    QPointer<PicviewWnd> viewer = Picview::picview()->window();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(ovtest::waitExposed(viewer));
    EXPECT_TRUE(viewer->hasPicture());

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(viewer->frameGeometry()))
        << "viewer at " << viewer->frameGeometry().x() << "," << viewer->frameGeometry().y() << " "
        << viewer->frameGeometry().width() << "x" << viewer->frameGeometry().height();
    if (GetParam().shown && screen.contains(from->frameGeometry())) {
        EXPECT_EQ(from->frameGeometry().center(), viewer->frameGeometry().center());
    }

    auto* closer = viewer->findChild<QToolButton*>(QStringLiteral("btnClose"));
    ASSERT_TRUE(closer);
    ASSERT_TRUE(closer->isVisible());
    ovtest::clickOn(closer);
    EXPECT_TRUE(ovtest::waitFor([&] { return viewer.isNull(); }));
    EXPECT_FALSE(Picview::picview()->window());
}

INSTANTIATE_TEST_SUITE_P(Openers, PicviewTest,
                         ::testing::Values(PlaceCase{"middleOfTheScreen", QPoint(100, 60), true},
                                           PlaceCase{"pastTheRightEdge", QPoint(-200, 40), true},
                                           PlaceCase{"pastTheBottomEdge", QPoint(40, -150), true},
                                           PlaceCase{"aboveAndLeftOfTheScreen", QPoint(-2000, -2000), true},
                                           PlaceCase{"noShownWindow", QPoint(-200, -150), false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace picview_test
