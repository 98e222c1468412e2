#pragma once

#include <QStyledItemDelegate>

class QListView;

// Paints a row of the session list from its SessionData record: avatar with
// the do-not-disturb mark, unread badge, name, time, the mention marker and
// the summary of the latest message. Rows are as high as the list makes them.
class SessionListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SessionListDelegate(QListView* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
