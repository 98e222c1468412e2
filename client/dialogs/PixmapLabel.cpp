/*
 * Draws a picture stretched to the label's size and cuts the label's corners with a mask that
 * follows each resize.
 */
#include "client/dialogs/PixmapLabel.h"

#include <QPainter>
#include <QPainterPath>

PixmapLabel::PixmapLabel(const QString& path, QWidget* parent, int xRound, int yRound)
    : QLabel(parent), m_xRound(xRound), m_yRound(yRound)
{
    setPath(path);
}

void PixmapLabel::setPath(const QString& path)
{
    if (!path.isEmpty())
        m_picture = QPixmap(path);
}

void PixmapLabel::setPicture(const QPixmap& picture)
{
    m_picture = picture;
}

void PixmapLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_xRound, m_yRound, Qt::RelativeSize);
    // The mask clips whatever is painted, so paintEvent can draw a plain rectangle.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void PixmapLabel::paintEvent(QPaintEvent*)
{
    // Without a picture the label stays blank; QLabel's own painting is not called.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
