// The docker on a real top-level window (the offscreen platform's one screen):
// the pointer leaving and entering, the window shown, the slides run.
#include "client/app/EdgeDocker.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace edge_docker_test {

namespace {

// The expected targets follow from this size: hidden left is x 10 - 200 = -190, hidden at the top
// is y 10 - 300 = -290.
const QSize kSize(200, 300);

class EdgeDockerTest : public ::testing::Test {
protected:
    // The window starts clear of the edges, so a test that wants it docked has to move it first.
    void SetUp() override
    {
        window.setGeometry(QRect(QPoint(300, 100), kSize));
        window.show();
        ASSERT_TRUE(ovtest::waitExposed(&window));
    }
    // The running slide: 150 ms to a rectangle of the window's size.
    void expectSlideTo(const QPoint& target)
    {
        // Call this helper straight after the step that starts the slide: a slide that has already
        // ended is no longer found and the check fails.
        QPropertyAnimation* slide = running();
        ASSERT_NE(nullptr, slide);
        EXPECT_EQ(150, slide->duration());
        EXPECT_EQ("geometry", slide->propertyName());
        // The animation drives the geometry, which excludes a frame, while the target is a pos(),
        // which includes it; the offset converts one to the other and is zero without a frame.
        EXPECT_EQ(QRect(target + frameOffset(), kSize), slide->endValue().toRect());
        // Waiting for the arrival also lets the next leave() or enter() start from the docked
        // position instead of halfway.
        EXPECT_TRUE(ovtest::waitFor([&] { return window.pos() == target; }, 10000)) << window.pos().x();
    }
    // Finds the slide among the docker's child objects, so the docker has to stay the parent of
    // its animations; null means that nothing is moving.
    QPropertyAnimation* running() const
    {
        for (QPropertyAnimation* slide : docker.findChildren<QPropertyAnimation*>()) {
            if (slide->state() == QAbstractAnimation::Running)
                return slide;
        }
        return nullptr;
    }
    QPoint frameOffset() const { return window.geometry().topLeft() - window.pos(); }
    int screenWidth() const { return QGuiApplication::primaryScreen()->geometry().width(); }

    // Frameless, as the main window is.
    QWidget window{nullptr, Qt::FramelessWindowHint};
    // Declared after the window, so it is built once the window exists and destroyed before it.
    EdgeDocker docker{&window};
};

TEST_F(EdgeDockerTest, aWindowAtX1SlidesOutLeftKeeping10PixelsAndBackTo15Beyond)
{
    window.move(1, 100);
    docker.leave();
    EXPECT_EQ(EdgeDock::Left, docker.edge());
    EXPECT_TRUE(docker.docked());
    // The flag changes as the slide starts, before the window has arrived.
    EXPECT_TRUE(docker.hiddenAtEdge());
    expectSlideTo({10 - kSize.width(), 100});

    docker.enter();
    EXPECT_FALSE(docker.hiddenAtEdge());
    expectSlideTo({-15, 100});

    // Leaving again slides it out again.
    docker.leave();
    expectSlideTo({10 - kSize.width(), 100});
}

TEST_F(EdgeDockerTest, showingAWindowHiddenAtTheTopSlidesItBack)
{
    window.move(300, 1);
    docker.leave();
    EXPECT_EQ(EdgeDock::Top, docker.edge());
    expectSlideTo({300, 10 - kSize.height()});
    // The window is still out at y -290 when it is shown again; shown() alone brings it back, with
    // no enter().
    window.hide();
    window.show();
    docker.shown();
    EXPECT_FALSE(docker.hiddenAtEdge());
    expectSlideTo({300, -15});
}

TEST_F(EdgeDockerTest, theRightEdgeOfTheScreenDocksRight)
{
    // The right side stands one pixel past the screen's. On a screen 800 wide, x goes from 601 to
    // 790 hidden, then to 615 shown.
    window.move(screenWidth() - kSize.width() + 1, 100);
    docker.leave();
    EXPECT_EQ(EdgeDock::Right, docker.edge());
    expectSlideTo({screenWidth() - 10, 100});
    docker.enter();
    expectSlideTo({screenWidth() - kSize.width() + 15, 100});
}

TEST_F(EdgeDockerTest, aWindowAwayFromTheEdgesStaysAndAMovedAwayOneBecomesFree)
{
    docker.leave();
    EXPECT_EQ(EdgeDock::None, docker.edge());
    EXPECT_FALSE(docker.docked());
    EXPECT_EQ(nullptr, running());
    docker.enter();
    docker.shown();
    EXPECT_EQ(nullptr, running());
    EXPECT_EQ(QPoint(300, 100), window.pos());

    window.move(0, 100);
    docker.leave();
    expectSlideTo({10 - kSize.width(), 100});
    docker.enter();
    expectSlideTo({-15, 100});
    // Moved off by hand from x -15; the next leave() finds no edge and drops the docked state.
    window.move(300, 100);
    docker.leave();
    EXPECT_FALSE(docker.docked());
    EXPECT_EQ(QPoint(300, 100), window.pos());
}

TEST_F(EdgeDockerTest, anOpenPopUpMenuKeepsTheWindowInPlace)
{
    window.move(1, 100);
    QMenu menu(&window);
    menu.addAction(QStringLiteral("在线"));
    menu.popup(QPoint(40, 140));
    // The menu has to be the active pop-up before leave() is called, or the window would slide
    // out.
    ASSERT_TRUE(ovtest::waitFor([&] { return QApplication::activePopupWidget() == &menu; }, 10000));
    docker.leave();
    EXPECT_FALSE(docker.hiddenAtEdge());
    EXPECT_EQ(nullptr, running());
    menu.close();
    // No events run between the close and this call, so the slide comes from this leave() and not
    // from a queued one.
    docker.leave();
    expectSlideTo({10 - kSize.width(), 100});
}

TEST_F(EdgeDockerTest, aLeaveDuringAPopUpTakesEffectWhenItClosesWithThePointerOutside)
{
    window.move(1, 100);
    QMenu menu(&window);
    menu.addAction(QStringLiteral("在线"));
    const auto openMenu = [&] {
        menu.popup(QPoint(40, 140));
        return ovtest::waitFor([&] { return QApplication::activePopupWidget() == &menu; }, 10000);
    };

    ASSERT_TRUE(openMenu());
    QCursor::setPos(window.frameGeometry().center());
    docker.leave();
    menu.close();
    // The docker looks at the pointer in a call queued when the menu hid.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // The queued look has already run here, so false is its decision and not merely a call still
    // pending.
    EXPECT_FALSE(docker.hiddenAtEdge()) << "closed with the pointer over the window";

    ASSERT_TRUE(openMenu());
    // With the window at (1, 100) its bottom right is (200, 399), which puts the pointer at (500,
    // 499), well outside.
    QCursor::setPos(window.frameGeometry().bottomRight() + QPoint(300, 100));
    docker.leave();
    menu.close();
    ASSERT_TRUE(ovtest::waitFor([&] { return docker.hiddenAtEdge(); }, 10000));
    expectSlideTo({10 - kSize.width(), 100});
}

TEST_F(EdgeDockerTest, followsTheNumberOfScreens)
{
    EXPECT_EQ(QGuiApplication::screens().size(), docker.screenCount());
    // The slot is called directly with a number that differs from the real one, which shows that
    // the count is taken from the argument.
    docker.slotScreenCountChanged(2);
    EXPECT_EQ(2, docker.screenCount());
}

} // namespace

} // namespace edge_docker_test
