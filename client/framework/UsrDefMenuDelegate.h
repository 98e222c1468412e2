#pragma once

#include <QStyledItemDelegate>

// Paints an entry of UsrDefMenu: its text 25 pixels in, black or, when
// disabled, dark grey; a blue band under the mouse for enabled entries; a
// line under the entry when it ends a group.
class UsrDefMenuDelegate : public QStyledItemDelegate {
public:
    explicit UsrDefMenuDelegate(QObject* parent);
    ~UsrDefMenuDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
