/*
 * Draws one row of the friend tree: paint lets the base class draw first, reads the record pointer
 * from the display role and picks a branch by its flags word. Headers go to paintHeader, friends
 * to paintFriend, and the device row is drawn in place. Each branch works on a copy of the row
 * rectangle and moves its left edge past what it has drawn, so the order of the steps fixes the
 * horizontal layout.
 */
#include "client/contacts/FriendTreeDelegate.h"

#include "client/app/AvatarMgr.h"
#include "client/contacts/FriendNodes.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/WidgetHelpers.h"

#include <QPainter>

namespace {

const QColor kSignatureColour(0x80, 0x80, 0x80);
constexpr int kFriendAvatarSide = 26;
constexpr int kTextAlign = Qt::AlignLeft | Qt::AlignVCenter;

int avatarTop(const QRect& rect)
{
    // Centres the avatar vertically: a row 36 high at top 100 gives 100 + (36 - 26) / 2 = 105.
    return rect.top() + (rect.height() - kFriendAvatarSide) / 2;
}

} // namespace

FriendTreeDelegate::~FriendTreeDelegate() = default;

void FriendTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!painter->testRenderHint(QPainter::SmoothPixmapTransform))
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const NodeData* node = index.data(Qt::DisplayRole).value<NodeData*>();
    if (!node)
        return;
    QRect rect = option.rect;
    // paintFriend leaves its grey pen and smaller font on the painter and nothing in this class
    // restores them, so each row starts by setting both.
    painter->setPen(Qt::black);
    painter->setFont(makeFont(painter->font().family(), 10));
    // Bit 0 is set in 0x01 and 0x41 but not in 0x52, 0x32 or 0x42, so this one test catches both
    // header types.
    if (node->flags & 1) {
        paintHeader(painter, option, node, rect);
    } else if (node->flags == kDeviceRowFlags) {
        rect.setLeft(rect.left() + 10);
        painter->drawPixmap(rect.left(), avatarTop(rect), kFriendAvatarSide, kFriendAvatarSide,
                            getStatusPixmap(22));
        rect.setLeft(rect.left() + 34);
        painter->drawText(rect, kTextAlign, static_cast<const DeviceRowNode*>(node)->name);
    } else if (node->flags == kFriendFlags) {
        paintFriend(painter, *static_cast<const FriendNode*>(node), rect);
    }
}

void FriendTreeDelegate::paintHeader(QPainter* painter, const QStyleOptionViewItem& option,
                                     const NodeData* node, QRect rect)
{
    const QString& name = static_cast<const FriendHeaderNode*>(node)->name;
    if (node->flags == kNewFriendsFlags) {
        rect.setLeft(rect.left() + 20);
    } else {
        rect.setLeft(rect.left() + 6);
        const QPixmap& arrows = getStatusPixmap(6);
        // The pixmap is read in cells 12 wide: closed 0, closed and hovered 12, open 24, open and
        // hovered 36.
        const int cell = ((option.state & QStyle::State_Open) ? 24 : 0) +
                         ((option.state & QStyle::State_MouseOver) ? 12 : 0);
        painter->drawPixmap(rect.left(), rect.top() + (rect.height() - 12) / 2, arrows, cell, 0, 12, 12);
        rect.setLeft(rect.left() + 20);
    }
    painter->drawText(rect, kTextAlign, name);
    if (node->flags != kNewFriendsFlags)
        return;
    const QPixmap& badge = getStatusPixmap(16);
    const int x = rect.left() + painter->fontMetrics().horizontalAdvance(name) + 8;
    painter->drawPixmap(x, rect.top() + (rect.height() - badge.height()) / 2, badge);
}

void FriendTreeDelegate::paintFriend(QPainter* painter, const FriendNode& node, QRect rect)
{
    rect.setLeft(rect.left() + 10);
    const QImage avatar = AvatarMgr::instance(true)->shownAvatar(node.uid, QSize(), AvatarMgr::paintedWidget(painter));
    AvatarMgr::drawAvatar(painter, rect.left(), avatarTop(rect), kFriendAvatarSide, kFriendAvatarSide,
                          avatar);
    rect.setLeft(rect.left() + 34);
    painter->drawText(rect, kTextAlign, node.name);
    if (node.signature.isEmpty())
        return;
    QString signature = node.signature;
    signature.remove(QLatin1Char('\n'));
    // The name's width must be measured before the font changes below, or the signature would
    // start at the wrong place.
    rect.setLeft(rect.left() + painter->fontMetrics().horizontalAdvance(node.name) + 10);
    painter->setFont(makeFont(painter->font().family(), 9));
    painter->setPen(kSignatureColour);
    // Cut at the row's end, not elided.
    painter->drawText(rect, kTextAlign | Qt::TextSingleLine, signature);
}
