/*
 * Sets the arrow cursor on Enter, then hands each event to the target's own eventFilter, whose
 * result decides whether the event goes on.
 */
#include "client/framework/MyEventFliter.h"

#include <QEvent>
#include <QWidget>

MyEventFliter::MyEventFliter(QWidget* target) : QObject(target), m_target(target)
{
    if (!target)
        return;
    target->setMouseTracking(true);
    target->installEventFilter(this);
}

bool MyEventFliter::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setCursor(Qt::ArrowCursor);
    }
    // The watched widget decides as its own filter would.
    if (!m_target)
        return QObject::eventFilter(object, event);
    // Called through QObject, where eventFilter is public; a widget class may declare its override
    // protected.
    return static_cast<QObject*>(m_target)->eventFilter(object, event);
}
