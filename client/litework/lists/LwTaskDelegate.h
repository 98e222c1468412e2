#pragma once

#include <QStyledItemDelegate>

// Paints a task row as a card: the creator's avatar (with a dot while
// unread), name, creation time and send state; the first picture in a grey
// box; the bold title; up to three lines of summary; a grey gap below. A
// closed task has a stamp in the top right corner; selected, hovered and
// pinned rows have their own background. Keeps nothing between paints.
class LwTaskDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LwTaskDelegate(QObject* parent = nullptr);
    ~LwTaskDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The option's decoration width by 255 with a picture, else 135.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
