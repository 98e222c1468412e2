// Fades, page slides and the shake, run on Qt's animation clock.
#include "client/framework/WndAnimation.h"
#include "testing/gui/Waits.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace wnd_animation_test {

namespace {

// Gives -1 for a widget without an opacity effect. That lies outside the 0 to 1 range, so a
// missing effect cannot pass for a fully transparent one.
qreal opacityOf(QWidget* widget)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : -1;
}

TEST(WndAnimationTest, startWithoutAPreparedFadeDoesNothing)
{
    WndAnimation animation;
    QSignalSpy finished(&animation, &WndAnimation::finished);
    animation.start(true);
    animation.start(false);
    EXPECT_EQ(0, finished.count());
}

TEST(WndAnimationTest, forwardFadeReportsNothingAndBackwardFadeReportsItsEnd)
{
    WndAnimation animation;
    QLabel label("淡入");
    QSignalSpy finished(&animation, &WndAnimation::finished);
    animation.fadeOpacity(&label, 0.0, 1.0);
    // The starting value is applied by fadeOpacity itself, before any start().
    EXPECT_EQ(0.0, opacityOf(&label));

    animation.start(false);
    ASSERT_TRUE(ovtest::waitFor([&] { return opacityOf(&label) == 1.0; }));
    EXPECT_EQ(0, finished.count());

    // The same prepared fade runs from its end value back to its start value, so the label goes
    // from 1.0 to 0.0.
    animation.start(true);
    ASSERT_TRUE(finished.wait(ovtest::scaled(10000)));
    EXPECT_EQ(0.0, opacityOf(&label));
    // Run backwards again: reported once more, not twice.
    animation.start(true);
    ASSERT_TRUE(finished.wait(ovtest::scaled(10000)));
    EXPECT_EQ(2, finished.count());
    // A forward run after them reports nothing again.
    animation.start(false);
    ASSERT_TRUE(ovtest::waitFor([&] { return opacityOf(&label) == 1.0; }));
    // The wait above can return as soon as the last opacity value is set. One more turn of the
    // event loop gives a late finished signal the chance to arrive before the count is read.
    QTest::qWait(0);
    EXPECT_EQ(2, finished.count());
}

TEST(WndAnimationTest, effectGoesWithWhicheverOwnerGoesFirst)
{
    auto label = std::make_unique<QLabel>("a");
    {
        // Here the animation dies first, at the end of the block, and has to take its effect off
        // the label that lives on.
        WndAnimation animation;
        animation.fadeOpacity(label.get(), 1.0, 0.0);
        ASSERT_NE(nullptr, label->graphicsEffect());
    }
    EXPECT_EQ(nullptr, label->graphicsEffect());

    WndAnimation animation;
    animation.fadeOpacity(label.get(), 1.0, 0.0);
    // Now the widget dies first. Qt deletes a widget's graphics effect with it, so the animation
    // must notice that its effect is gone before it starts again.
    label.reset();
    animation.start(true); // the faded widget took the effect along
    QLabel other("b");
    // The same animation object can be prepared for another widget after the first one is gone.
    animation.fadeOpacity(&other, 0.5, 1.0);
    EXPECT_EQ(0.5, opacityOf(&other));
}

// Gives each slide test a visible stack of three labelled pages, 300 by 200. The width matters: it
// is the distance an old page travels in the expected positions.
class SlidePagesTest : public ::testing::Test {
protected:
    // Page 2 is the current one, laid out at the stack's size.
    void SetUp() override
    {
        m_stack.resize(300, 200);
        for (int page = 0; page < 3; ++page)
            m_stack.addWidget(new QLabel(QString::number(page)));
        m_stack.setCurrentIndex(2);
        m_stack.show();
        ASSERT_TRUE(ovtest::waitExposed(&m_stack));
    }

    // The slide's group, which the stack holds while it runs.
    QAbstractAnimation* group() const { return m_stack.findChild<QAbstractAnimation*>(); }

    QStackedWidget m_stack;
};

TEST_F(SlidePagesTest, backwardsTheOldPageLeavesToTheRightAndTheNewComesFromTheLeft)
{
    WndAnimation animation;
    // Read as each step starts: the group and its steps go when it ends,
    // which a loaded machine may reach before the checks below.
    struct Step {
        QObject* target;
        QPoint start;
        QPoint end;
        int duration;
    };
    QList<Step> steps;
    // The connection is made before slidePages so that a step announced during that call is
    // recorded too. The cast gives null for a null pointer or another kind of animation, and such
    // signals are skipped.
    QObject::connect(&animation, &WndAnimation::currentAnimationChanged, [&](QAbstractAnimation* current) {
        if (auto* step = qobject_cast<QPropertyAnimation*>(current))
            steps << Step{step->targetObject(), step->startValue().toPoint(), step->endValue().toPoint(),
                          step->duration()};
    });
    animation.slidePages(&m_stack, 2, 1);
    ASSERT_NE(nullptr, group());
    ASSERT_TRUE(ovtest::waitFor([&] { return steps.size() == 2; }));
    EXPECT_EQ(m_stack.widget(2), steps[0].target);
    // The old page moves out by the full stack width, 300, to the right.
    EXPECT_EQ(QPoint(300, 0), steps[0].end);
    EXPECT_EQ(15, steps[0].duration);
    EXPECT_EQ(m_stack.widget(1), steps[1].target);
    // The new page starts only 50 pixels to the left of its place, not a full width away.
    EXPECT_EQ(QPoint(-50, 0), steps[1].start);
    EXPECT_EQ(60, steps[1].duration);
    // The group disappears from the stack when the slide is over, so its absence is the signal
    // that the final positions can be read.
    ASSERT_TRUE(ovtest::waitFor([&] { return group() == nullptr; }));
    EXPECT_EQ(QPoint(300, 0), m_stack.widget(2)->pos());
    EXPECT_EQ(QPoint(0, 0), m_stack.widget(1)->pos());
}

TEST_F(SlidePagesTest, forwardsTheOldPageLeavesToTheLeft)
{
    // SetUp leaves page 2 current. The slide from 0 to 1 needs page 0 to be the one on show.
    m_stack.setCurrentIndex(0);
    WndAnimation animation;
    animation.slidePages(&m_stack, 0, 1);
    ASSERT_TRUE(ovtest::waitFor([&] { return group() == nullptr; }));
    // Going to a higher index mirrors the direction: the old page ends at minus the stack width
    // and stays there.
    EXPECT_EQ(QPoint(-300, 0), m_stack.widget(0)->pos());
    EXPECT_EQ(QPoint(0, 0), m_stack.widget(1)->pos());
}

TEST_F(SlidePagesTest, nothingSlidesWithoutTwoPages)
{
    // QSignalSpy keeps signal arguments as variants, so the pointer type has to be known to Qt's
    // meta-type system.
    qRegisterMetaType<QAbstractAnimation*>();
    WndAnimation animation;
    QSignalSpy changed(&animation, &WndAnimation::currentAnimationChanged);
    // Four refusals: no stack, the same page twice, an old index past the three pages, and a new
    // index past them.
    animation.slidePages(nullptr, 0, 1);
    animation.slidePages(&m_stack, 1, 1);
    animation.slidePages(&m_stack, 5, 1);
    animation.slidePages(&m_stack, 1, 5);
    EXPECT_EQ(nullptr, group());
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(QPoint(0, 0), m_stack.widget(1)->pos());
}

TEST(ShakeWindowTest, shakeEndsExactlyWhereItBegan)
{
    QWidget window;
    window.resize(200, 100);
    window.move(300, 200);
    window.show();
    ASSERT_TRUE(ovtest::waitExposed(&window));
    // Read after the window is exposed, since the window system may have placed it elsewhere than
    // asked.
    const QPoint origin = window.pos();
    QList<QPoint> visited;
    // Notes the window's position at each move event. It returns false so that the window still
    // handles the event itself.
    struct MoveRecorder : QObject {
        QList<QPoint>* visited;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Move)
                *visited << static_cast<QWidget*>(object)->pos();
            return false;
        }
    } recorder;
    recorder.visited = &visited;
    window.installEventFilter(&recorder);

    shakeWindow(&window, origin);
    auto* group = window.findChild<QAbstractAnimation*>();
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(560, group->totalDuration());
    ASSERT_TRUE(ovtest::waitFor([&] { return window.findChild<QAbstractAnimation*>() == nullptr; }, 3000));
    EXPECT_EQ(origin, window.pos());
    // One known extreme must have been reached, so a shake that never moves the window fails. The
    // loop below then bounds each recorded position to 5 pixels per axis.
    EXPECT_TRUE(visited.contains(origin + QPoint(-5, -5)));
    for (const QPoint& at : visited) {
        EXPECT_LE(std::abs(at.x() - origin.x()), 5);
        EXPECT_LE(std::abs(at.y() - origin.y()), 5);
    }
    shakeWindow(nullptr, origin);
}

} // namespace

} // namespace wnd_animation_test
