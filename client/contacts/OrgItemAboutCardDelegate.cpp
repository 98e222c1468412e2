/*
 * Draws the rows of an organisation card over the standard item painting. The base delegate paints
 * first, then the mark, name and hover band go on top, then the separator and the edit button. Row
 * kind and size come from the model's roles, while editEnabled and editHover are set from outside
 * between paints.
 */
#include "client/contacts/OrgItemAboutCardDelegate.h"

#include "client/contacts/OrgCardRoles.h"
#include "client/framework/StatusPixmaps.h"

#include <QPainter>

OrgItemAboutCardDelegate::~OrgItemAboutCardDelegate() = default;

void OrgItemAboutCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const bool full = index.data(orgcard::FullRole).toBool();
    const int indent = full ? 40 : 10;
    const bool orgRow = index.data(orgcard::KindRole).toInt() == orgcard::kOrgRow;
    const bool hover = option.state & QStyle::State_MouseOver;
    QRect rect = option.rect;
    if (orgRow) {
        // The 8 pixels above a full-size row stay free of the hover band, and the mark and name
        // centre in what remains.
        if (full)
            rect.setTop(rect.top() + 8);
        if (hover)
            painter->fillRect(full ? rect : option.rect,
                              full ? QColor(0xea, 0xf6, 0xfd) : QColor(0xdb, 0xef, 0xfd));
        const QPixmap& mark = getStatusPixmap(36);
        const int left = rect.left() + indent;
        painter->drawPixmap(left, rect.top() + (rect.height() - mark.height()) / 2, mark);
        const QPen pen = painter->pen();
        painter->setPen(Qt::black);
        painter->drawText(QRect(left + mark.width() + 10, rect.top(), rect.right() - left, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(orgcard::NameRole).toString());
        painter->setPen(pen);
    }
    if (full) {
        const QPen pen = painter->pen();
        painter->setPen(orgRow ? QColor(0xdf, 0xdf, 0xdf) : QColor(0xf2, 0xf2, 0xf2));
        const int y = option.rect.bottom();
        painter->drawLine(option.rect.left() + indent, y, option.rect.right() - 28, y);
        painter->setPen(pen);
    }
    if (editEnabled && orgRow) {
        const QPixmap& button = getStatusPixmap(index == editHover ? 35 : 34);
        // Where the tree's hover button takes the clicks.
        const QRect& row = option.rect;
        // Centres the 26 pixel button between 10 below the top and the bottom: a row from 0 to 59
        // gives (10 + 59 - 26) / 2 = 21.
        const int y = (row.top() + 10 + row.bottom() - 26) / 2;
        painter->drawPixmap(QRect(row.right() - 25 - 50, y, 50, 26), button);
    }
}
