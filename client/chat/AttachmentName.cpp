/*
 * Draws a file name so that a long one is shortened before its extension, which stays readable.
 */
#include "client/chat/AttachmentName.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

void drawAttachmentName(QPainter& painter, int x, int y, const QString& name, int width)
{
    // "a.tar.gz" splits into "a.tar" and "gz"; ".profile" has an empty base.
    const int dot = name.lastIndexOf('.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    const QFontMetrics metrics = painter.fontMetrics();
    QString text = metrics.elidedText(base, Qt::ElideRight, width - metrics.horizontalAdvance(ext));
    if (!ext.isEmpty())
        text += '.' + ext;
    painter.drawText(x, y, text);
}
