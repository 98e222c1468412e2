#pragma once

#include "client/framework/CheckRowDelegate.h"

// Paints a row of an organisation tree in the pickers: group rows with an
// expand arrow and their name, member rows with avatar, name and a check
// icon.
//
// Roles read besides the person's: 257 group row.
class TreeItemDelegate : public CheckRowDelegate {
public:
    enum Role { GroupRole = Qt::UserRole + 1 };

    TreeItemDelegate(QObject* parent, bool selfAlwaysChecked);
    ~TreeItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    QRect r) const;
    void paintMember(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     QRect r) const;
};
