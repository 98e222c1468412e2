/*
 * Gives attachment strips their common keyboard, hover and drag behaviour, leaving the removal of
 * items and the drop itself to subclasses.
 */
#include "client/chat/AttachmentStrip.h"

#include "client/framework/WidgetHelpers.h"

#include <QDragEnterEvent>
#include <QKeyEvent>

AttachmentStrip::AttachmentStrip(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

void AttachmentStrip::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        removeItems();
    QWidget::keyPressEvent(event);
}

void AttachmentStrip::leaveEvent(QEvent* event)
{
    if (m_hoverIndex != -1) {
        m_hoverIndex = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void AttachmentStrip::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only after the drag was accepted, so one without an existing file is
    // turned away here.
    if (hasExistingFile(event->mimeData()))
        event->acceptProposedAction();
}
