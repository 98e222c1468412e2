/*
 * Draws a task row in two layers: the style's own item painting first, then the shared card over
 * it. The card code serves several lists, so the task model's role numbers for pin, send state and
 * closed are handed to it here.
 */
#include "client/litework/lists/LwTaskDelegate.h"

#include "client/litework/lists/LwCardPaint_p.h"
#include "client/litework/lists/LwTaskModel.h"

LwTaskDelegate::LwTaskDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

LwTaskDelegate::~LwTaskDelegate() = default;

void LwTaskDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    lwcard::paintWorkCard(painter, option, index,
                          {LwTaskModel::TopRole, LwTaskModel::SendStateRole, LwTaskModel::ClosedRole});
}

QSize LwTaskDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return lwcard::workCardSize(option, index);
}
