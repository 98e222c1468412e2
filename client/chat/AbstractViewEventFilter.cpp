#include "client/chat/AbstractViewEventFilter.h"

#include <QAbstractItemView>
#include <QKeyEvent>

AbstractViewEventFilter::AbstractViewEventFilter(QAbstractItemView* view, int hoverKind)
    : QObject(view), m_view(view), m_hoverKind(hoverKind)
{
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

bool AbstractViewEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            emit keyEntered(m_view->currentIndex());
    }
    return QObject::eventFilter(watched, event);
}
