#pragma once

#include <QStyledItemDelegate>

// Paints a knowledge article row: the task card without the closed stamp.
class LwtKnowledgeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LwtKnowledgeDelegate(QObject* parent = nullptr);
    ~LwtKnowledgeDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The option's decoration width by 255 with a picture, else 135.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
