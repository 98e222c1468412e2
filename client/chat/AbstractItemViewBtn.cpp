/*
 * Turns mouse events on an item view's viewport into signals about a button that has no widget of
 * its own. The filter finds the row under the mouse, computes the button's rectangle in that row
 * and reports a hit or a miss.
 */
#include "client/chat/AbstractItemViewBtn.h"

#include <QAbstractItemView>
#include <QMouseEvent>

AbstractItemViewBtn::AbstractItemViewBtn(QAbstractItemView* view, const ButtonGeometry& geometry)
    : QObject(view), m_view(view), m_marginLeft(geometry.marginLeft), m_marginTop(geometry.marginTop),
      m_marginRight(geometry.marginRight), m_marginBottom(geometry.marginBottom),
      m_buttonSize(geometry.width, geometry.height)
{
    // Without tracking, moves arrive only while a mouse button is held, and hovering would go
    // unreported.
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

AbstractItemViewBtn::~AbstractItemViewBtn() = default;

QRect AbstractItemViewBtn::buttonRect(const QRect& row) const
{
    QRect button;
    button.setRight(row.right() - m_marginRight);
    button.setLeft(button.right() - m_buttonSize.width());
    // Centres the button between the vertical margins: a row from 0 to 39 without margins and a
    // height of 20 give a top of (39 - 20) / 2 = 9.
    button.setTop((row.top() + m_marginTop + row.bottom() - m_marginBottom - m_buttonSize.height()) / 2);
    button.setBottom(button.top() + m_buttonSize.height());
    return button;
}

bool AbstractItemViewBtn::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
    const QModelIndex index = m_view->indexAt(pos);
    if (index.isValid() && buttonRect(m_view->visualRect(index)).contains(pos)) {
        if (type == QEvent::MouseMove)
            emit focusInBtn(index);
        else
            emit btnClicked(index);
    } else {
        emit focusInBtn(QModelIndex());
    }
    return false;
}
