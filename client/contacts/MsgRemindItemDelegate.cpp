/*
 * Draws the rows of the reminder list. paint saves the painter, lets paintOther, paintInvite or
 * paintRoom draw by the record's kind, then adds the count badge and the separator line and
 * restores the painter. paintRoom can decline a row by returning false, and then neither badge nor
 * line is drawn. Its lower text line is filled from the left, each part taking its width from what
 * remains, and lineText supplies the last part.
 */
#include "client/contacts/MsgRemindItemDelegate.h"

#include "client/app/AvatarMgr.h"
#include "client/chat/ChatMsgItem.h"
#include "client/contacts/RemindMsg.h"
#include "client/contacts/RowPainting_p.h"
#include "client/framework/StatusPixmaps.h"
#include "core/db/msgdb/MsgRecords.h"

#include <QPainter>

using namespace contacts;

namespace {

const int kRemindAvatarSide = 40;
const int kRemindTextLeft = 60;
const QColor kRemindSeparator(242, 242, 242);

QRect avatarBox(const QRect& r)
{
    // The left offset is fixed and the height centred: in a row 60 high the avatar starts 10 below
    // the top.
    return QRect(9, r.top() + (r.height() - kRemindAvatarSide) / 2, kRemindAvatarSide, kRemindAvatarSide);
}

// The badge at the right of the row with its top at `top`.
void paintBadge(QPainter* painter, const QRect& r, int top, int count)
{
    const QString text = badgeText(count);
    // The badge grows with its text, with 10 pixels of padding, and ends 4 before the row's right
    // edge: with r.right() 299 and w 16 it spans 279 to 295.
    const int w = painter->fontMetrics().horizontalAdvance(text) + 10;
    const QRect badge(QPoint(r.right() - w - 4, top),
                      QPoint(r.right() - 4, top + getStatusPixmap(1).height()));
    drawBadge(painter, badge, 6, text, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace

MsgRemindItemDelegate::MsgRemindItemDelegate(bool hideDetail) : m_hideDetail(hideDetail) {}

void MsgRemindItemDelegate::setHideDetail(bool hide)
{
    m_hideDetail = hide;
}

void MsgRemindItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const RemindMsg* m = index.data(Qt::DisplayRole).value<RemindMsg*>();
    if (!m)
        return;
    const QRect r = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    bool drawn = true;
    if (m->kind == RemindMsg::Other) {
        paintOther(painter, r, *m);
        // Hovering hides the badge here and on room rows, while invitation rows keep theirs.
        if (!hovered)
            paintBadge(painter, r, r.top() + 12, m->count);
    } else if (m->kind == RemindMsg::Invite) {
        paintInvite(painter, r, *m);
        paintBadge(painter, r, r.top() + 13, m->count);
    } else {
        // Any kind other than Other and Invite is treated as a room.
        drawn = paintRoom(painter, r, *m);
        if (drawn && !hovered)
            paintBadge(painter, r, r.top() + 12, m->unreadCount);
    }
    if (drawn) {
        painter->setPen(kRemindSeparator);
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter->restore();
}

void MsgRemindItemDelegate::paintOther(QPainter* painter, const QRect& r, const RemindMsg& m) const
{
    const QRect box = avatarBox(r);
    AvatarMgr::drawAvatar(painter, box.x(), box.y(), box.width(), box.height(),
                          AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Topic, QSize()));
    // The text begins 60 from the left, so 21 pixels stay free at the right: a row 300 wide gives
    // w = 219.
    const int w = r.width() - 81;
    painter->setPen(Qt::black);
    if (!m.title.isEmpty())
        drawElided(painter, QRect(r.left() + kRemindTextLeft, r.top() + 10, w - 5, r.height()), m.title);
    if (w > 0) {
        painter->setPen(kGreyText);
        drawElided(painter,
                   QRect(QPoint(r.left() + kRemindTextLeft, r.bottom() - 26),
                         QPoint(r.left() + kRemindTextLeft + w - 1, r.bottom())),
                   m.label + QLatin1Char(' ') + m.text);
    }
}

void MsgRemindItemDelegate::paintInvite(QPainter* painter, const QRect& r, const RemindMsg& m) const
{
    // The category selects both the icon and the title; any category but OrgInvites is shown as a
    // friend invitation.
    const bool org = m.category == RemindMsg::OrgInvites;
    painter->drawPixmap(avatarBox(r), getStatusPixmap(org ? 18 : 17));
    painter->setPen(Qt::black);
    drawElided(painter, QRect(QPoint(r.left() + kRemindTextLeft, r.top() + 14), QPoint(r.right() - 48, r.bottom())),
               org ? tr("组织邀请") : tr("好友邀请"));
}

QString MsgRemindItemDelegate::lineText(const RemindMsg& m) const
{
    // Tested first, so with details hidden neither the text nor the kind of the message gets into
    // this line.
    if (m_hideDetail)
        return m.roomType == Orvan::ROOM_TYPE_BULLETIN ? tr("发来一条公告") : tr("发来一条消息");
    if (m.msgType == 10000 && m.roomType == Orvan::ROOM_TYPE_CHAT)
        return tr("提醒你有未读消息");
    // A message kind that has a tag shows the tag in place of its text; an empty tag lets the text
    // through.
    const QString tag = msgKindTag(unsigned(m.msgType));
    return tag.isEmpty() ? m.text : tag;
}

bool MsgRemindItemDelegate::paintRoom(QPainter* painter, const QRect& r, const RemindMsg& m) const
{
    // A muted room is left undrawn unless the user was mentioned in it.
    if (m.muted && !m.atMe)
        return false;
    AvatarMgr* avatars = AvatarMgr::instance(true);
    QImage avatar;
    bool senderShown = false;
    switch (m.roomType) {
    case Orvan::ROOM_TYPE_CHAT:
        avatar = avatars->shownAvatar(m.senderId, QSize(), AvatarMgr::paintedWidget(painter));
        break;
    case Orvan::ROOM_TYPE_GROUPCHAT:
        avatar = avatars->builtinAvatar(AvatarMgr::Group, QSize());
        // A recalled group message is shown without its sender. With details hidden the sender
        // comes back, because lineText then gives a general phrase instead of the message's own
        // text.
        senderShown = !m.recalled || m_hideDetail;
        break;
    case Orvan::ROOM_TYPE_BULLETIN:
        avatar = avatars->builtinAvatar(AvatarMgr::Bulletin, QSize());
        senderShown = true;
        break;
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        avatar = avatars->builtinAvatar(AvatarMgr::Feedback, QSize());
        break;
    default:
        // An unknown room type is refused before anything has been painted, so paint adds no badge
        // or line to it.
        return false;
    }
    const QRect box = avatarBox(r);
    AvatarMgr::drawAvatar(painter, box.x(), box.y(), box.width(), box.height(), avatar);
    int w = r.width() - 81;
    painter->setPen(Qt::black);
    if (!m.name.isEmpty())
        drawElided(painter, QRect(r.left() + kRemindTextLeft, r.top() + 10, w - 5, r.height()), m.name);
    QRect band(QPoint(r.left() + kRemindTextLeft, r.bottom() - 26), QPoint(r.right(), r.bottom()));
    if (senderShown && !m.senderName.isEmpty()) {
        // The marker needs unread messages as well as a mention, and it is drawn only in rows that
        // show a sender.
        if (m.atMe && m.unreadCount != 0) {
            const int mw = drawMentionMarker(painter, band);
            band.setLeft(band.left() + mw);
            w -= mw;
        }
        painter->setPen(kGreyText);
        // The marker may have used up more than the row had left, so a negative width is raised to
        // 0.
        band.setWidth(qMax(w, 0));
        drawElided(painter, band, m.senderName);
        // The two spaces are measured but not drawn, as the gap before the message. With w = 219,
        // a marker of 40 and a name with gap of 70, the message gets 109.
        const int sw = painter->fontMetrics().horizontalAdvance(m.senderName + QStringLiteral("  "));
        band.setLeft(band.left() + sw);
        w -= sw;
    }
    // A long sender name can leave no width at all; the message text is then left out and the row
    // still counts as drawn.
    if (w > 0) {
        painter->setPen(kGreyText);
        band.setWidth(w);
        drawElided(painter, band, lineText(m));
    }
    return true;
}
