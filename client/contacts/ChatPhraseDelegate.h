#pragma once

#include <QStyledItemDelegate>

// Shows each row of a ChatPhraseModel in its numbered form: the number is the
// row's place, so it is shown, not held as the row's data (rows after a
// removed or moved one keep their data).
class ChatPhraseDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~ChatPhraseDelegate() override;

    // The text the row shows.
    static QString shownText(const QModelIndex& index);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
