#include "client/litework/lists/LwDaliyAthDelegate.h"

#include "client/app/AvatarMgr.h"
#include "client/app/TimeTexts.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/lists/LwCardPaint_p.h"
#include "client/litework/lists/LwDaliyAthModel.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const int kRowHeight = 60;
const int kUnreadDot = 68;

QFont rowFont(int pointSize)
{
    return makeFont(QObject::tr("微软雅黑"), pointSize);
}

} // namespace

LwDaliyAthDelegate::LwDaliyAthDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

LwDaliyAthDelegate::~LwDaliyAthDelegate() = default;

QSize LwDaliyAthDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.decorationSize.width(), kRowHeight);
}

void LwDaliyAthDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QRect& r = option.rect;
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, QColor(220, 237, 253));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(235, 245, 254));

    const QRect avatar(r.left() + 10, r.top() + 7, 40, 40);
    const QImage photo =
        AvatarMgr::instance(true)->userAvatar(index.data(LwDaliyAthModel::AuthorRole).toUInt(), QSize());
    if (!photo.isNull())
        painter->drawImage(avatar, photo);
    if (!index.data(LwDaliyAthModel::ReadRole).toBool())
        painter->drawImage(
            QRect(QPoint(avatar.right() - 1, avatar.top() - 4), QPoint(avatar.right() + 6, avatar.top() + 3)),
            getStatusPixmap(kUnreadDot).toImage());

    const QString name = index.data(LwDaliyAthModel::NameRole).toString();
    painter->setFont(rowFont(10));
    const int nameWidth = QFontMetrics(painter->font(), painter->device()).horizontalAdvance(name);
    const QRect nameRect(QPoint(avatar.right() + 10, r.top() + 7),
                         QPoint(avatar.right() + 10 + nameWidth, r.top() + 25));
    painter->setPen(Qt::black);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignTop, name);

    const QString title = index.data(LwDaliyAthModel::TitleRole).toString();
    const QString tag = QStringLiteral("【") + title + QStringLiteral("】:");
    painter->setFont(rowFont(9));
    const QFontMetrics small(painter->font(), painter->device());
    const QRect tagRect(
        QPoint(nameRect.left() - 5, nameRect.bottom() + 5),
        QPoint(nameRect.left() + small.horizontalAdvance(tag), nameRect.bottom() + small.height() + 5));
    painter->setPen(lwcard::dailyKindColour(title));
    painter->drawText(tagRect, Qt::AlignLeft | Qt::AlignTop, tag);

    const QString summary = small.elidedText(index.data(LwDaliyAthModel::SummaryRole).toString(),
                                             Qt::ElideRight, r.right() - tagRect.right());
    const QRect summaryRect(QPoint(tagRect.right(), tagRect.top()),
                            QPoint(tagRect.right() + small.horizontalAdvance(summary), tagRect.bottom()));
    painter->setPen(QColor(QStringLiteral("#555555")));
    painter->drawText(summaryRect, Qt::TextWrapAnywhere, summary);

    painter->setFont(rowFont(8));
    painter->setPen(QColor(128, 128, 128));
    painter->drawText(r.adjusted(0, 10, -4, 0), Qt::AlignRight | Qt::AlignTop,
                      timeText(index.data(LwDaliyAthModel::TimeRole).toLongLong()));

    painter->setPen(QColor(230, 230, 230));
    painter->drawLine(QPoint(r.left(), r.bottom()), QPoint(r.width(), r.bottom()));
    painter->restore();
}
