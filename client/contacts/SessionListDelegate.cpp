#include "client/contacts/SessionListDelegate.h"

#include "client/app/AvatarMgr.h"
#include "client/app/TimeTexts.h"
#include "client/chat/ChatMsgItem.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/RowPainting_p.h"
#include "client/contacts/SessionData.h"
#include "client/framework/StatusPixmaps.h"

#include <QListView>
#include <QPainter>

using namespace contacts;

namespace {

const QColor kPinnedFill(0xF6, 0xF6, 0xF6);
const QColor kTimeText(0x80, 0x80, 0x80);
const QColor kSeparator(0xEE, 0xEE, 0xEE);
const int kSessionAvatarSide = 40;
const int kTextLeft = 62;

QImage avatarOf(const SessionData& s, QWidget* shownOn)
{
    AvatarMgr* avatars = AvatarMgr::instance(true);
    switch (s.roomType) {
    case Orvan::ROOM_TYPE_CHAT:
        return avatars->shownAvatar(IMBusinessMngr::GetSingleChatToUserId(s.roomId), QSize(), shownOn);
    case Orvan::ROOM_TYPE_GROUPCHAT:
        return avatars->builtinAvatar(AvatarMgr::Group, QSize());
    case Orvan::ROOM_TYPE_BULLETIN:
        return avatars->builtinAvatar(AvatarMgr::Bulletin, QSize());
    case Orvan::ROOM_TYPE_MYDEVICE:
        return avatars->builtinAvatar(AvatarMgr::Device, QSize());
    case Orvan::ROOM_TYPE_MASSCHAT:
        return avatars->builtinAvatar(AvatarMgr::MassSend, QSize());
    default:
        return avatars->builtinAvatar(AvatarMgr::Feedback, QSize());
    }
}

QFont sized(const QPainter* painter, int points)
{
    QFont font = painter->font();
    font.setPointSize(points);
    return font;
}

QString summaryOf(const SessionData& s)
{
    QString summary = msgKindTag(unsigned(s.msgType));
    if (summary.isEmpty())
        summary = s.text;
    const bool prefixed = s.msgType != 0 && !s.senderName.isEmpty() &&
                          ((s.roomType == Orvan::ROOM_TYPE_GROUPCHAT && !s.recalled) ||
                           s.roomType == Orvan::ROOM_TYPE_BULLETIN);
    return prefixed ? s.senderName + QObject::tr("：") + summary : summary;
}

} // namespace

SessionListDelegate::SessionListDelegate(QListView* list) : QStyledItemDelegate(list) {}

void SessionListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const SessionData* s = index.data(Qt::DisplayRole).value<SessionData*>();
    if (!s)
        return;
    const QRect r = option.rect;
    if (s->topMost)
        painter->fillRect(r, kPinnedFill);
    QStyledItemDelegate::paint(painter, option, index);
    if (s->roomType < Orvan::ROOM_TYPE_CHAT || s->roomType > Orvan::ROOM_TYPE_CUSTOMER_SERVICE)
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const int avatarTop = r.top() + (r.height() - kSessionAvatarSide) / 2;
    const QImage avatar = avatarOf(*s, AvatarMgr::paintedWidget(painter));
    if (!avatar.isNull()) {
        AvatarMgr::drawAvatar(painter, 10, avatarTop, kSessionAvatarSide, kSessionAvatarSide, avatar);
        const QPixmap& mark = getStatusPixmap(28);
        if (s->muted && (s->roomType == Orvan::ROOM_TYPE_CHAT || s->roomType == Orvan::ROOM_TYPE_GROUPCHAT))
            painter->drawPixmap(50 - mark.width(), avatarTop + kSessionAvatarSide - mark.height(), mark);
    }
    if (s->unreadCount > 0 && s->roomType != Orvan::ROOM_TYPE_MYDEVICE) {
        painter->setFont(sized(painter, 9));
        const QString text = badgeText(s->unreadCount);
        const int w = painter->fontMetrics().horizontalAdvance(QStringLiteral("1")) * (text.size() - 1) + 16;
        const QRect badge(57 - w, r.top() + 6, w, getStatusPixmap(1).height());
        drawBadge(painter, badge, 7, text, Qt::AlignCenter);
    }
    painter->setPen(kTimeText);
    painter->setFont(sized(painter, 8));
    const QString time = timeText(int64_t(s->time));
    painter->drawText(r.adjusted(0, 10, -4, 0), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, time);
    const int timeWidth = painter->fontMetrics().horizontalAdvance(time);

    QRect band(QPoint(kTextLeft, r.bottom() - 26), QPoint(r.right(), r.bottom() - 10));
    painter->setFont(sized(painter, 9));
    if (s->atMe && s->unreadCount > 0)
        band.setLeft(band.left() + drawMentionMarker(painter, band));
    const QString summary = summaryOf(*s);
    if (!summary.isEmpty())
        drawElided(painter, band, summary);

    painter->setPen(kSeparator);
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->setPen(Qt::black);
    painter->setFont(sized(painter, 10));
    if (!s->name.isEmpty())
        drawElided(painter,
                   QRect(QPoint(kTextLeft, r.top() + 9), QPoint(r.right() - timeWidth - 16, r.bottom() - 10)),
                   s->name);
    painter->restore();
}
