/*
 * Keeps one pixmap and paints it over the whole button, taking cached photos and the fallback
 * person picture from AvatarMgr. The setters only change state and schedule a repaint; paintEvent
 * does the scaling and stores the result, so later paints at the same size reuse it.
 */
#include "client/app/AvatarWidget.h"

#include "client/app/AvatarMgr.h"
#include "client/framework/AvatarPicture.h"
#include "client/framework/WidgetHelpers.h"

#include <QPainter>
#include <QStyleOption>

AvatarWidget::AvatarWidget(QWidget* parent) : QPushButton(parent) {}

AvatarWidget::~AvatarWidget() = default;

void AvatarWidget::setAvatarFile(const QString& path)
{
    const QImage image = readAvatarFile(path);
    m_avatar = QPixmap::fromImage(
        image.isNull() ? AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Person, QSize()) : image);
    update();
}

void AvatarWidget::setUserAvatar(uint32_t uid)
{
    const QImage image = AvatarMgr::instance(true)->userAvatar(uid, QSize());
    // A null image leaves the previous avatar in place.
    if (!image.isNull())
        m_avatar = QPixmap::fromImage(image);
    update();
}

void AvatarWidget::setOffline(bool offline)
{
    if (offline == m_offline)
        return;
    m_offline = offline;
    update();
}

void AvatarWidget::paintEvent(QPaintEvent*)
{
    const QRect r = rect();
    if (m_avatar.isNull())
        m_avatar = QPixmap::fromImage(AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Person, QSize()));
    else if (m_avatar.size() != r.size())
        m_avatar = m_avatar.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(this);
    if (m_offline)
        AvatarMgr::drawGreyAvatar(&painter, r.x(), r.y(), r.width(), r.height(), m_avatar.toImage());
    else
        painter.drawPixmap(r, m_avatar);
    QStyleOption option(1);
    option.initFrom(this);
    // Drawn after the avatar so that the decoration lies on top; QPushButton's own painting is not
    // called, so no button text appears.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
