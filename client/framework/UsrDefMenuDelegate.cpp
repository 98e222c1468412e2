/*
 * Draws one menu entry from the item data that UsrDefMenu stores under its own roles. The layers
 * go from back to front: the style's item, the hover band, the text and the separator line.
 */
#include "client/framework/UsrDefMenuDelegate.h"

#include "client/framework/UsrDefMenu.h"
#include "client/framework/UsrDefMenuMetrics_p.h"

#include <QPainter>

namespace {

const QColor kHoverFill(0x33, 0x99, 0xff);
const QColor kSeparator(0xb7, 0xc4, 0xcc);

} // namespace

UsrDefMenuDelegate::UsrDefMenuDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

UsrDefMenuDelegate::~UsrDefMenuDelegate() = default;

void UsrDefMenuDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // The menu sets no display text, so the base class paints only the item's background and the
    // text below is not drawn twice.
    QStyledItemDelegate::paint(painter, option, index);
    const bool enabled = index.data(UsrDefMenu::EnabledRole).toBool();
    if ((option.state & QStyle::State_MouseOver) && enabled)
        painter->fillRect(option.rect, kHoverFill);

    // The painter is shared with the other entries, so the pen changes are undone afterwards.
    painter->save();
    painter->setPen(enabled ? Qt::black : Qt::darkGray);
    painter->drawText(option.rect.adjusted(kTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(UsrDefMenu::TextRole).toString());
    if (index.data(UsrDefMenu::SeparatorRole).toBool()) {
        painter->setPen(kSeparator);
        // The bottom is the last pixel row inside the entry: 27 for an entry 28 high starting at
        // 0.
        painter->drawLine(option.rect.bottomLeft().x() + 2, option.rect.bottomLeft().y(),
                          option.rect.bottomRight().x() - 2, option.rect.bottomRight().y());
    }
    painter->restore();
}
