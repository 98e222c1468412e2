#pragma once

#include <QStyledItemDelegate>

// Paints a row of the own daily-log list: the log's kind as an icon (with a
// dot while unread) and its name in the kind's colour, the time and the send
// state on the first line, the summary below, a grey gap at the bottom.
class LwDaliyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LwDaliyDelegate(QObject* parent = nullptr);
    ~LwDaliyDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The option's decoration width by 100: a daily-log card shows no
    // picture, with one or without.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
