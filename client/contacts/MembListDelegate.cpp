/*
 * Draws a room member's row in layers: the base class's painting, an opaque background over it,
 * then the avatar and name from the record in the display role. A row without a record ends at the
 * background, one without a name at the avatar.
 */
#include "client/contacts/MembListDelegate.h"

#include "client/app/AvatarMgr.h"
#include "client/contacts/RoomMemb.h"

#include <QPainter>

MembListDelegate::~MembListDelegate() = default;

void MembListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QRect& rect = option.rect;
    // Hover is tested first, so a selected row under the mouse shows the hover colour.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, QColor(0xdc, 0xed, 0xfe));
    else if (option.state & QStyle::State_Selected)
        painter->fillRect(rect, QColor(0x9b, 0xd1, 0xfe));
    else
        painter->fillRect(rect, QColor(0xf8, 0xf8, 0xf8));
    if (!painter->testRenderHint(QPainter::SmoothPixmapTransform))
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const RoomMemb* member = index.data(Qt::DisplayRole).value<RoomMemb*>();
    if (!member)
        return;
    const int top = rect.top() + (rect.height() - 26) / 2;
    painter->drawImage(QRect(12, top, 26, 26), AvatarMgr::instance(true)->shownAvatar(member->uid, QSize(), AvatarMgr::paintedWidget(painter)));
    if (member->name.isEmpty())
        return;
    // The name starts 7 pixels after the avatar (12 + 26 + 7 = 45); a row 200 wide leaves it 136.
    const QRect box = rect.adjusted(45, 0, -19, 0);
    const QString text = painter->fontMetrics().elidedText(member->name, Qt::ElideRight, box.width());
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
