#pragma once

#include <QStyledItemDelegate>

// Paints a row of the author list: 60 pixels high, the author's photo with
// the unread mark, the name, the newest log's kind tag in its colour, its
// summary on one line, the time on the right and a line under the row.
class LwDaliyAthDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LwDaliyAthDelegate(QObject* parent);
    ~LwDaliyAthDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
