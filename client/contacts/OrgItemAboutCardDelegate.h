#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Paints a card's organisation rows (mark, organisation name, hover band,
// separator lines in full size) and, where editing is on, the edit button on
// each organisation row.
class OrgItemAboutCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~OrgItemAboutCardDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    bool editEnabled = false;
    // The row whose edit button is under the mouse.
    QPersistentModelIndex editHover;
};
