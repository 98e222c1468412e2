/*
 * Paints the strip itself instead of using a button style, while clicks and signals stay with the
 * base button. The text is cut to the width the widget has when setText runs, and painting only
 * draws that stored result, so the width must be set first. A strip 226 px wide leaves 200 px for
 * text.
 */
#include "client/chat/ChatMsgToolTip.h"

#include "client/app/AvatarMgr.h"
#include "client/framework/WidgetHelpers.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const int kTextLeft = 26;

QFont stripFont()
{
    return makeFont(QStringLiteral("微软雅黑"), 9);
}

} // namespace

ChatMsgToolTip::ChatMsgToolTip(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(stripFont());
}

ChatMsgToolTip::~ChatMsgToolTip() = default;

void ChatMsgToolTip::setSenderId(uint32_t uid)
{
    m_senderId = uid;
}

void ChatMsgToolTip::setText(const QString& text)
{
    // Measured as painted: the strip font resolved against the widget.
    m_text = fontMetrics().elidedText(text, Qt::ElideRight, width() - kTextLeft);
    QAbstractButton::setText(m_text);
}

void ChatMsgToolTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(QStringLiteral("#badaf8")));
    // Without an avatar manager the strip still shows its text, and the avatar's place stays
    // blank.
    if (AvatarMgr* avatars = AvatarMgr::instance(true))
        painter.drawImage(QRect(4, 5, 16, 16), avatars->shownAvatar(m_senderId, QSize(), this));
    painter.setPen(QColor(QStringLiteral("#606060")));
    painter.setFont(font());
    QRect textRect = rect();
    textRect.setLeft(kTextLeft);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignBaseline, m_text);
}
