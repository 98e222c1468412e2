/*
 * Paints a knowledge row in two layers, the standard item first and the shared work card over it,
 * and takes the row's size from the same card code.
 */
#include "client/litework/lists/LwtKnowledgeDelegate.h"

#include "client/litework/lists/LwCardPaint_p.h"
#include "client/litework/lists/LwtKnowledgeModel.h"

LwtKnowledgeDelegate::LwtKnowledgeDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

LwtKnowledgeDelegate::~LwtKnowledgeDelegate() = default;

void LwtKnowledgeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // The final 0 stands for no closed role; passing 268 there would read this list's pin value.
    lwcard::paintWorkCard(painter, option, index,
                          {LwtKnowledgeModel::TopRole, LwtKnowledgeModel::SendStateRole, 0});
}

QSize LwtKnowledgeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return lwcard::workCardSize(option, index);
}
