/*
 * Cuts pictures to a centred disc by painting them through a circular clip; files are read within
 * the avatar limits first.
 */
#include "client/framework/AvatarPicture.h"

#include "client/framework/PictureFile.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QImage roundAvatar(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    const int side = std::min(picture.width(), picture.height());
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath disc;
    disc.addEllipse(0, 0, side, side);
    painter.setClipPath(disc);
    // The longer side loses equal parts at both ends: 100x60 gives side 60 and offset (-20, 0).
    painter.drawImage(QPoint(-(picture.width() - side) / 2, -(picture.height() - side) / 2), picture);
    return round;
}

QImage readAvatarFile(const QString& path)
{
    return roundAvatar(readPictureFile(path, kAvatarBox, kAvatarPixelCap));
}
