/*
 * Paints a list row in layers: the style's own item first, then avatar, name, card label and the
 * check or remove icon. The content comes from the index's roles, while the delegate's own state
 * supplies the checks, the hovered row and which icons are wanted. Checks have two sources, uids
 * through isUidChecked and room ids in selectedRooms, and isChecked decides which one applies to a
 * row.
 */
#include "client/framework/ListItemDelegate.h"

#include "client/framework/RowIcons_p.h"
#include "client/framework/SignedInUid.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

namespace {

const int kListAvatarLeft = 8;
const int kListNameLeft = 34; // from the avatar's left edge
const int kLabelLeft = 44;
const int kIconAndLabelRoom = 104;
const QColor kLabelColour(0x99, 0x99, 0x99);

} // namespace

ListItemDelegate::ListItemDelegate(QObject* parent, bool selfAlwaysChecked)
    : CheckRowDelegate(parent, selfAlwaysChecked)
{}

ListItemDelegate::~ListItemDelegate() = default;

// Changes the set only; nothing here asks the view to repaint.
void ListItemDelegate::setRoomSelected(const std::string& roomId, bool selected)
{
    if (selected)
        selectedRooms.insert(roomId);
    else
        selectedRooms.erase(roomId);
}

bool ListItemDelegate::isChecked(const QModelIndex& index, uint32_t uid) const
{
    // A row with uid 0 is taken as a room, unless selfAlwaysChecked is set: then every row goes by
    // uid and the rooms are not consulted.
    if (selfAlwaysChecked || uid != 0)
        return isUidChecked(uid);
    const std::string roomId = index.data(RoomIdRole).toString().toUtf8().toStdString();
    // A row without a room id stays unchecked.
    return !roomId.empty() && selectedRooms.count(roomId) > 0;
}

void ListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    // The row as the style draws it, but for a check box of the style's own:
    // a row shows its check as the row icon below, or none.
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    row.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())
        ->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);

    QRect r = option.rect;
    r.setLeft(r.left() + kListAvatarLeft);
    const QPixmap avatar = index.data(AvatarRole).value<QPixmap>();
    painter->drawPixmap(r.left(), (r.top() + r.bottom() - avatar.height()) / 2, avatar);

    painter->setPen(Qt::black);
    const QString name = index.data(NameRole).toString();
    const int cardKind = index.data(CardKindRole).toInt();
    int nameWidth = 0;
    if (!name.isEmpty()) {
        // r already starts 8 in, so the name begins 42 from the row's left edge.
        r.setLeft(r.left() + kListNameLeft);
        // A card row gives up 104 on the right instead of kIconRoom alone, to leave space for its
        // label beside the icon.
        if (showCheckBox || showRemoveButton)
            r.setRight(r.right() - (cardKind != 0 ? kIconAndLabelRoom : kIconRoom));
        const QString elided = painter->fontMetrics().elidedText(name, Qt::ElideRight, r.width());
        // Measured after eliding, so that the label follows the text as drawn: it starts at
        // nameWidth + 44, which is 2 past the name's end.
        nameWidth = painter->fontMetrics().horizontalAdvance(elided);
        painter->drawText(r, Qt::AlignVCenter, elided);
    }
    if (cardKind == 1 || cardKind == 2) {
        QRect label = option.rect;
        label.setLeft(option.rect.left() + nameWidth + kLabelLeft);
        label.setRight(option.rect.right() - kIconRoom);
        painter->setPen(kLabelColour);
        painter->drawText(label, Qt::AlignVCenter,
                          cardKind == 2 ? QCoreApplication::translate("ListItemDelegate", "[好友名片]")
                                        : QCoreApplication::translate("ListItemDelegate", "[组织名片]"));
    }

    const uint32_t uid = index.data(UidRole).toUInt();
    if (showCheckBox)
        drawRowIcon(painter, option.rect, isChecked(index, uid) ? RowChecked : RowUnchecked);
    // With selfAlwaysChecked the signed-in user's own row gets no remove icon.
    if (showRemoveButton && !(selfAlwaysChecked && uid == signedInUid())) {
        const bool hovered = hoverIndex.isValid() && hoverIndex == index;
        drawRowIcon(painter, option.rect, hovered ? RowRemoveHover : RowRemove);
    }
}
