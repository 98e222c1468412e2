#include "client/litework/lists/LwDaliyDelegate.h"

#include "client/litework/lists/LwCardPaint_p.h"
#include "client/litework/lists/LwDaliyModel.h"

LwDaliyDelegate::LwDaliyDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

LwDaliyDelegate::~LwDaliyDelegate() = default;

void LwDaliyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    lwcard::paintDailyCard(painter, option, index, {LwDaliyModel::TopRole, LwDaliyModel::SendStateRole, 0});
}

QSize LwDaliyDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.decorationSize.width(), lwcard::kDailyCardHeight);
}
