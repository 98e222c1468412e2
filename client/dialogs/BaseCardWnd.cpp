/*
 * Draws the shared look of the profile cards: after the base window has painted, it adds an avatar
 * and separator lines placed relative to the avatar button. loadCard has to run first to find that
 * button; without one, painting falls back to two fixed lines.
 */
#include "client/dialogs/BaseCardWnd.h"

#include "client/app/AvatarMgr.h"
#include "client/framework/AvatarPicture.h"
#include "client/framework/WidgetHelpers.h"

#include <QFile>
#include <QPainter>
#include <QPushButton>

namespace {

const QColor kLine("#dfdfdf");

} // namespace

BaseCardWnd::BaseCardWnd() : BaseWnd(nullptr) {}

void BaseCardWnd::loadCard(const char* path)
{
    loadDescription(QString::fromUtf8(path));
    m_avatarBtn = findChild<QPushButton*>("btnAvatar");
}

void BaseCardWnd::setAvatarPath(const QString& path)
{
    const QImage image = readAvatarFile(path);
    if (!image.isNull())
        m_avatar = QPixmap::fromImage(image);
    else if (!path.isEmpty())
        QFile::remove(path);
    update();
}

void BaseCardWnd::reject()
{
    QDialog::reject();
}

void BaseCardWnd::paintEvent(QPaintEvent* event)
{
    BaseWnd::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_avatarBtn) {
        painter.setPen(kLine);
        painter.drawLine(40, 90, 389, 90);
        painter.drawLine(40, 130, 389, 130);
        return;
    }
    // The button may sit inside nested containers, so its origin is mapped to window coordinates.
    const QRect place(m_avatarBtn->mapTo(this, QPoint()), m_avatarBtn->size());
    if (!m_avatar.isNull())
        painter.drawPixmap(place, m_avatar);
    else
        painter.drawImage(place, AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Person, place.size()));
    painter.setPen(kLine);
    painter.drawLine(163, 100, 389, 100);
    // The lower line follows the button's size: with top 60 and height 100, bottom() is 159 and
    // the line runs at 147.
    painter.drawLine(163, place.bottom() - 12, 389, place.bottom() - 12);
}
