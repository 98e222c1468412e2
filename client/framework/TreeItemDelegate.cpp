/*
 * Paints tree rows by letting Qt draw the standard item and then adding the row's own content over
 * it. paint indents the rectangle by the row's depth and passes it to paintGroup or paintMember,
 * as GroupRole says. Whether check icons show, and which users are checked, comes from
 * CheckRowDelegate.
 */
#include "client/framework/TreeItemDelegate.h"

#include "client/framework/RowIcons_p.h"
#include "client/framework/StatusPixmaps.h"

#include <QPainter>
#include <QPixmap>

namespace {

const int kIndentStep = 12;
const int kArrowSprite = 6;
const int kArrowSide = 12;
const int kGroupNameLeft = 20;
const int kTreeAvatarLeft = 3;
const int kTreeNameLeft = 34;

// A top-level row has depth 1.
int depthOf(QModelIndex index)
{
    int depth = 0;
    // Climbs to the invalid root index, counting the row itself.
    for (; index.isValid(); index = index.parent())
        ++depth;
    return depth;
}

} // namespace

TreeItemDelegate::TreeItemDelegate(QObject* parent, bool selfAlwaysChecked)
    : CheckRowDelegate(parent, selfAlwaysChecked)
{}

TreeItemDelegate::~TreeItemDelegate() = default;

void TreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    QRect r = option.rect;
    // Depth 1 starts 6 pixels in, depth 2 at 18, depth 3 at 30.
    r.setLeft(r.left() + depthOf(index) * kIndentStep - 6);
    // A row without GroupRole data reads as false and is painted as a member.
    if (index.data(GroupRole).toBool())
        paintGroup(painter, option, index, r);
    else
        paintMember(painter, option, index, r);
}

void TreeItemDelegate::paintGroup(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index, QRect r) const
{
    const QPixmap& sprite = getStatusPixmap(kArrowSprite);
    // The sprite holds four 12-pixel arrows side by side: closed at 0, closed under the mouse at
    // 12, open at 24, open under the mouse at 36.
    const int x = ((option.state & QStyle::State_Open) ? 2 * kArrowSide : 0) +
                  ((option.state & QStyle::State_MouseOver) ? kArrowSide : 0);
    painter->drawPixmap(r.left(), r.top() + (r.height() - sprite.height()) / 2, sprite, x, 0, kArrowSide,
                        kArrowSide);
    const QString name = index.data(NameRole).toString();
    if (name.isEmpty())
        return;
    r.setLeft(r.left() + kGroupNameLeft);
    painter->drawText(r, Qt::AlignVCenter, name);
}

void TreeItemDelegate::paintMember(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index, QRect r) const
{
    const QPixmap avatar = index.data(AvatarRole).value<QPixmap>();
    // Without an avatar nothing is drawn, but the name keeps its fixed offset, so names of one
    // depth stay aligned.
    painter->drawPixmap(r.left() + kTreeAvatarLeft, r.top() + (r.height() - avatar.height()) / 2, avatar);
    const QString name = index.data(NameRole).toString();
    if (!name.isEmpty()) {
        r.setLeft(r.left() + kTreeNameLeft);
        // Narrowed before eliding, so a long name is cut short of the check icon.
        if (showCheckBox)
            r.setRight(r.right() - kIconRoom);
        const QString elided = painter->fontMetrics().elidedText(name, Qt::ElideRight, r.width());
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignBaseline, elided);
    }
    if (!showCheckBox)
        return;
    const bool checked = isUidChecked(index.data(UidRole).toUInt());
    // Uses the whole row's rectangle, because r has been indented and perhaps narrowed for the
    // name.
    drawRowIcon(painter, option.rect, checked ? RowChecked : RowUnchecked);
}
