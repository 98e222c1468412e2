#pragma once

#include <QStyledItemDelegate>

// Paints a room member row: the background by hover and selection, the
// avatar and the name elided at the right.
class MembListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~MembListDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
