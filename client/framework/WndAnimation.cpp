/*
 * Runs three kinds of window animation: an opacity fade, a slide between stacked pages and a
 * shake. A fade takes two steps, fadeOpacity to prepare and start to run, and its animation is
 * kept for replay in either direction. Slides and shakes are groups of position moves that start
 * at once and delete themselves when they stop.
 */
#include "client/framework/WndAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>

namespace {

// Made without a parent; the group it is added to takes ownership.
QPropertyAnimation* moveAnimation(QWidget* widget, const QPoint& from, const QPoint& to, int ms)
{
    auto* animation = new QPropertyAnimation(widget, "pos");
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(ms);
    return animation;
}

} // namespace

WndAnimation::WndAnimation(QWidget* parent) : QWidget(parent), m_effect(new QGraphicsOpacityEffect(this)) {}

WndAnimation::~WndAnimation() = default;

void WndAnimation::fadeOpacity(QWidget* widget, qreal from, qreal to)
{
    // The widget deletes its effect when it goes or takes another one.
    if (!m_effect)
        m_effect = new QGraphicsOpacityEffect(this);
    // Applied at once, so the widget already shows the start value before start is called.
    m_effect->setOpacity(from);
    // The widget now owns the effect; installing it on another widget takes it off the earlier
    // one.
    if (widget)
        widget->setGraphicsEffect(m_effect);
    m_animation = std::make_unique<QPropertyAnimation>(m_effect.data(), "opacity");
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
}

void WndAnimation::start(bool backwards)
{
    // Nothing prepared, or the faded widget took its effect along.
    if (!m_animation || !m_effect)
        return;
    m_animation->setDuration(400);
    if (backwards) {
        m_animation->setDirection(QAbstractAnimation::Backward);
        // Unique, so repeated backward runs still report finished once each.
        connect(m_animation.get(), &QAbstractAnimation::finished, this, &WndAnimation::finished,
                Qt::UniqueConnection);
    } else {
        // Drops the connection a backward run made, so a forward run does not report finished.
        m_animation->disconnect();
        m_animation->setDirection(QAbstractAnimation::Forward);
    }
    m_animation->start();
}

void WndAnimation::slidePages(QStackedWidget* stack, int from, int to)
{
    if (!stack || from == to || !stack->widget(from))
        return;
    QWidget* out = stack->widget(from);
    QWidget* in = stack->widget(to);
    if (!in)
        return;
    // The stack holds the group, so a window closed mid-slide takes it along.
    auto* group = new QSequentialAnimationGroup(stack);
    connect(group, &QSequentialAnimationGroup::currentAnimationChanged, this,
            &WndAnimation::currentAnimationChanged);
    // At width 600, going from page 0 to 1 moves the old page to -600 in 15 ms, then the new one
    // from 100 to 0 in 60 ms. The stack's current index is not changed here;
    // currentAnimationChanged tells receivers when the moves switch.
    const int width = out->width();
    const int away = from < to ? -width : width;
    group->addAnimation(moveAnimation(out, QPoint(0, 0), QPoint(away, 0), 15));
    const int enter = from < to ? width / 6 : -width / 6;
    group->addAnimation(moveAnimation(in, QPoint(enter, 0), QPoint(0, 0), 60));
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void shakeWindow(QWidget* window, const QPoint& origin)
{
    if (!window)
        return;
    // The window holds the group, so one closed mid-shake takes it along.
    auto* group = new QSequentialAnimationGroup(window);
    group->setLoopCount(4);
    const int x = origin.x();
    const int y = origin.y();
    // Five corners make four moves, each starting where the last ended: from (100, 100) by (100,
    // 95), (95, 95) and (95, 100) back to (100, 100).
    const QPoint path[] = {{x, y}, {x, y - 5}, {x - 5, y - 5}, {x - 5, y}, {x, y}};
    for (int step = 0; step < 4; ++step)
        group->addAnimation(moveAnimation(window, path[step], path[step + 1], 35));
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
