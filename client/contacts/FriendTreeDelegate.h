#pragma once

#include <QStyledItemDelegate>

struct FriendNode;
struct NodeData;

// Paints the friend tree's rows over the view's own hover and selection
// background: group headers with their arrow ("新的好友" without one, with
// the new-invitation badge), the own-devices row, and friends with avatar,
// name and signature on one line.
class FriendTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~FriendTreeDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static void paintHeader(QPainter* painter, const QStyleOptionViewItem& option, const NodeData* node,
                            QRect rect);
    static void paintFriend(QPainter* painter, const FriendNode& node, QRect rect);
};
