/*
 * Draws each row of an account list and, while painting the selected one, moves a single shared
 * button onto it. The button's position is therefore only as fresh as the last paint of a selected
 * row. Its clicks leave as buttonClicked, which carries no row, so a receiver has to find the row
 * itself.
 */
#include "client/app/AccountItemDelegate.h"

#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace {

const QColor kSelected(55, 143, 207, 255);

} // namespace

AccountItemDelegate::AccountItemDelegate(QListWidget* list, QObject* parent) : QAbstractItemDelegate(parent)
{
    if (!list)
        return;
    m_deleteButton = new QPushButton(list);
    m_deleteButton->setObjectName(QStringLiteral("btnDelete"));
    m_deleteButton->setStyleSheet(QStringLiteral("background:rgba(0,0,0,0%); border-width:0; border-style:outset"));
    connect(m_deleteButton, &QPushButton::clicked, this, &AccountItemDelegate::buttonClicked);
}

AccountItemDelegate::~AccountItemDelegate() = default;

void AccountItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const QRect& rect = option.rect;
    painter->save();
    painter->setPen(Qt::black);
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(rect, kSelected);
        painter->setPen(Qt::white);
        // Centres the button vertically: for a row at top 48, 24 high, and a button 20 high, y is
        // 48 - (20 - 24) / 2 = 50.
        if (m_deleteButton)
            m_deleteButton->move(rect.width() - 30,
                                 rect.top() - (m_deleteButton->height() - rect.height()) / 2);
    }
    const QPixmap avatar = index.data(Qt::UserRole).value<QPixmap>();
    painter->drawPixmap(QRect(rect.topLeft() + QPoint(2, 2), QSize(20, 20)), avatar);
    // Text starts at 23: the 2 pixel margin, the 20 pixel avatar and a 1 pixel gap.
    painter->drawText(QRect(rect.topLeft() + QPoint(23, 0), QSize(100, 20)), Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize AccountItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QVariant hint = index.data(Qt::SizeHintRole);
    // The fallback height of 24 fits the avatar with 2 pixels above and below.
    return hint.isValid() ? hint.toSize() : QSize(120, 24);
}
