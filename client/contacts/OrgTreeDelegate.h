#pragma once

#include <QStyledItemDelegate>

// Paints the organisation tree's rows, indented by depth (the view has no
// indentation): group rows with their arrows and the pinned background, the
// invitation row with its badge, member rows with avatar, name and, for
// members who have not joined, "[未注册]" or "[未加入]".
class OrgTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~OrgTreeDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const struct NodeData* node,
                    QRect rect) const;
    void paintMember(QPainter* painter, const struct OrgMemberNode& member, QRect rect) const;
};
