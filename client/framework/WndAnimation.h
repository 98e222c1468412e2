#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QPoint;
class QPropertyAnimation;
class QStackedWidget;

// Window animations: fading a widget in and out and sliding the pages of a
// stacked widget. Windows hold one as a member without parent; it is never
// shown.
class WndAnimation : public QWidget {
    Q_OBJECT
public:
    explicit WndAnimation(QWidget* parent = nullptr);
    ~WndAnimation() override;

    // Prepares a fade of the widget's opacity from one value to the other
    // (not started); it replaces the previous fade.
    void fadeOpacity(QWidget* widget, qreal from, qreal to);
    // Runs the prepared fade over 400 ms; backwards it runs from the end
    // value to the start value and reports finished. Without a prepared fade
    // nothing happens.
    void start(bool backwards);
    // Slides page from out of the stack and page to in: out to the left when
    // from < to, else to the right, and in from a sixth of the width.
    void slidePages(QStackedWidget* stack, int from, int to);

signals:
    void currentAnimationChanged(QAbstractAnimation* current);
    void finished();

private:
    // Ours, or the widget's once installed: whichever goes first takes it along.
    QPointer<QGraphicsOpacityEffect> m_effect;
    std::unique_ptr<QPropertyAnimation> m_animation;
};

// Shakes a window four times round its position origin (560 ms); it ends
// exactly where it began. A null window: nothing happens.
void shakeWindow(QWidget* window, const QPoint& origin);
