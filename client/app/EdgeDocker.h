#pragma once

#include "client/app/EdgeDock.h"

#include <QObject>
#include <QPointer>

class QPropertyAnimation;
class QWidget;

// Slides a top-level window out of sight at the screen edge it touches when
// the pointer leaves it, and back when the pointer returns or the window is
// shown; each slide animates the window's geometry for 150 ms. The window
// calls leave, enter and shown from its event handlers. A child of the
// window; GUI thread.
class EdgeDocker : public QObject {
    Q_OBJECT
public:
    explicit EdgeDocker(QWidget* window);
    ~EdgeDocker() override;

    // The pointer left the window: the edge is measured, and a window at an
    // edge slides out; while a pop-up menu is open, only once it hides with
    // the pointer outside the window.
    void leave();
    // The pointer entered the window: a docked window slides back.
    void enter();
    // The window was shown: a window hidden at the edge slides back.
    void shown();

    // The steps one by one.
    void updateDockEdge();
    void hideToEdge();
    void showFromEdge();

    EdgeDock::Edge edge() const { return m_edge; }
    bool docked() const { return m_edge != EdgeDock::None; }
    bool hiddenAtEdge() const { return m_hiddenAtEdge; }
    int screenCount() const { return m_screens.count; }

public slots:
    void slotScreenCountChanged(int newCount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's screen and screen 1, read now.
    EdgeDock::Screens& measure();
    void slideTo(const QPoint& topLeft);
    void trackScreens();

    QWidget* m_window;
    EdgeDock::Screens m_screens;
    EdgeDock::Edge m_edge = EdgeDock::None;
    bool m_hiddenAtEdge = false;
    QPointer<QPropertyAnimation> m_slide;
};
