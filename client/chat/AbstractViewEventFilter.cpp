/*
 * Reports Return and Enter on an item view and places a widget supplied by the owner over the
 * hovered row. Moves on the viewport go to mouseMoved, which asks for a widget only when the row
 * changes, and leaves go to viewportLeft, which hides it. Both work on m_hoveredIndex and
 * m_itemWidget.
 */
#include "client/chat/AbstractViewEventFilter.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

AbstractViewEventFilter::AbstractViewEventFilter(QAbstractItemView* view, int flags)
    : MyEventFliter(view), m_view(view), m_viewport(view->viewport()), m_flags(flags)
{
    m_viewport->installEventFilter(this);
}

AbstractViewEventFilter::~AbstractViewEventFilter() = default;

bool AbstractViewEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            emit keyEntered(m_view->currentIndex());
    } else if (watched == m_viewport && managesWidget()) {
        if (event->type() == QEvent::MouseMove)
            mouseMoved(static_cast<QMouseEvent*>(event)->pos());
        else if (event->type() == QEvent::Leave)
            viewportLeft();
    }
    return MyEventFliter::eventFilter(watched, event);
}

void AbstractViewEventFilter::mouseMoved(const QPoint& pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    if (index == m_hoveredIndex)
        return;
    m_hoveredIndex = index;
    QWidget* previous = m_itemWidget;
    // The pointer still holds the previous widget here, so an owner that leaves it untouched gets
    // the same widget moved to the new row. Setting it to null hides the previous one.
    emit itemWidgetShow(m_hoveredIndex, &m_itemWidget);
    const QRect row = m_view->visualRect(m_hoveredIndex);
    if (m_itemWidget) {
        m_itemWidget->setGeometry(row);
        m_itemWidget->setFixedWidth(row.width());
        m_itemWidget->show();
    } else if (previous) {
        previous->hide();
    }
}

void AbstractViewEventFilter::viewportLeft()
{
    if (!m_itemWidget || !m_itemWidget->isVisible())
        return;
    // A leave into the hover widget, which lies over the viewport, keeps it.
    if (m_viewport->rect().contains(m_viewport->mapFromGlobal(QCursor::pos())))
        return;
    m_itemWidget->hide();
    // With the row forgotten, coming back to it counts as a change and asks the owner again.
    m_hoveredIndex = QModelIndex();
    m_itemWidget = nullptr;
}

void AbstractViewEventFilter::hideItemWidget()
{
    // A plain QModelIndex does not follow changes in the model, so it must not outlive the owner's
    // old rows.
    m_hoveredIndex = QModelIndex();
    if (m_itemWidget)
        m_itemWidget->hide();
}
