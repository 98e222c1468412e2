#pragma once

#include <QAbstractItemDelegate>

class QListWidget;
class QPushButton;

// Paints the stored accounts of the login page's drop-down list (avatar and
// number, the entry under the mouse highlighted) and keeps a delete button on
// the right end of that entry.
class AccountItemDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    // Without a list there is no delete button.
    AccountItemDelegate(QListWidget* list, QObject* parent);
    ~AccountItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QPushButton* deleteButton() const { return m_deleteButton; }

signals:
    void buttonClicked();

private:
    QPushButton* m_deleteButton = nullptr;
};
