#include "client/litework/lists/LwCardPaint_p.h"

#include "client/app/AvatarMgr.h"
#include "client/app/TimeTexts.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/lists/LwSendState.h"
#include "client/litework/lists/LwWorkListModel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace lwcard {

namespace {

const int kUnreadDot = 68;
const int kClosedStamp = 76;

const QColor kSelected(220, 237, 253);
const QColor kHovered(235, 245, 254);
const QColor kPinned(246, 246, 246);
const QColor kOutline(220, 220, 220);
const QColor kGap(230, 230, 230);
const QColor kNameText(100, 100, 100);
const QColor kTimeText(128, 128, 128);
const QColor kTitleText(0x33, 0x33, 0x33);
const QColor kSummaryText(0x55, 0x55, 0x55);

QFont cardFont(int pointSize, bool bold = false)
{
    QFont font = makeFont(QObject::tr("微软雅黑"), pointSize);
    font.setBold(bold);
    return font;
}

// Left and top in the rectangle, on one line: a rectangle as wide as the
// text's bounds must not break a name before its last character.
QTextOption oneLine()
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    return option;
}

// Every text step starts from the outline pen and a white brush, then takes
// its own colour.
void setTextPen(QPainter* painter, const QColor& colour)
{
    painter->setPen(QPen(kOutline, 1, Qt::SolidLine));
    painter->setBrush(Qt::white);
    painter->setPen(QPen(colour, 1, Qt::SolidLine));
}

// The text with its font in a rectangle from (x, top) as wide as the text,
// bottom at `bottom`; the rectangle is returned.
QRect drawLineText(QPainter* painter, const QString& text, const QFont& font, const QColor& colour, int x,
                   int top, int bottom)
{
    // Bounds can be narrower than the advance (hinted digits): the wider one,
    // or the drawn text is clipped before its last character.
    const QFontMetrics metrics(font, painter->device());
    const int w = std::max(metrics.boundingRect(text).width(), metrics.horizontalAdvance(text));
    const QRect rect(QPoint(x, top), QPoint(x + w, bottom));
    painter->setFont(font);
    setTextPen(painter, colour);
    painter->drawText(QRectF(rect), text, oneLine());
    return rect;
}

void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     int topRole)
{
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, kSelected);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, kHovered);
    else if (index.data(topRole).toInt() >= 0)
        painter->fillRect(option.rect, kPinned);
}

void paintIcon(QPainter* painter, const QRect& box, int iconId)
{
    const QImage icon = getStatusPixmap(iconId).toImage();
    if (!icon.isNull())
        painter->drawImage(box, icon);
}

// The dot on the top right corner of the avatar or kind icon while unread.
void paintUnreadDot(QPainter* painter, const QRect& mark, const QModelIndex& index)
{
    if (!index.data(LwWorkListModel::ReadRole).toBool())
        paintIcon(painter,
                  QRect(QPoint(mark.right() - 1, mark.top() - 4), QPoint(mark.right() + 6, mark.top() + 3)),
                  kUnreadDot);
}

// The creation time right of `before`, from its top to its bottom.
QRect paintTime(QPainter* painter, const QRect& before, const QModelIndex& index)
{
    const qulonglong ms = index.data(LwWorkListModel::CreateTimeRole).toULongLong();
    return drawLineText(painter, formatDateTimeMinutes(qint64(ms)), cardFont(9), kTimeText,
                        before.right() + 10, before.top(), before.bottom());
}

void paintSendState(QPainter* painter, const QRect& time, const QRect& row, int state)
{
    QString text;
    QColor colour;
    switch (state) {
    case LwSendState::SendFailed:
        text = QObject::tr("[发送失败]");
        colour = QColor(237, 28, 36);
        break;
    case LwSendState::Sending:
        text = QObject::tr("[发送中]");
        colour = QColor(34, 177, 76);
        break;
    case LwSendState::Draft:
        text = QObject::tr("[草稿]");
        colour = QColor(237, 28, 36);
        break;
    default:
        return;
    }
    drawLineText(painter, text, cardFont(9), colour, time.right() + 10, row.top() + 10, row.top() + 25);
}

// Up to three lines of the summary from `top`, wrapped at any character.
void paintSummary(QPainter* painter, const QRect& row, int top, const QModelIndex& index)
{
    const QFont font = cardFont(9);
    const QFontMetrics metrics(font, painter->device());
    const QString text = metrics.elidedText(index.data(LwWorkListModel::SummaryRole).toString(),
                                            Qt::ElideRight, 3 * row.width() - 65);
    const int h = metrics.boundingRect(text).height();
    painter->setFont(font);
    setTextPen(painter, kSummaryText);
    painter->drawText(QRect(QPoint(row.left() + 10, top), QPoint(row.right() - 10, top + 3 * h)),
                      Qt::TextWrapAnywhere, text);
}

void paintGap(QPainter* painter, const QRect& row)
{
    painter->setPen(QPen(kGap, 1, Qt::SolidLine));
    painter->setBrush(kGap);
    painter->drawRect(QRect(row.left(), row.bottom() - 5, row.width(), 5));
}

// The picture in its grey box below the name line; the box.
QRect paintPicture(QPainter* painter, const QRect& row, const QRect& name, const QModelIndex& index,
                   const QImage& image)
{
    const QRect box(QPoint(row.left() + 10, name.bottom() + 15),
                    QPoint(row.right() - 10, name.bottom() + 125));
    painter->setBrush(QBrush(Qt::lightGray, Qt::SolidPattern));
    painter->drawRect(box);
    const QSize fitted = fitPicture(box.size(), QSize(index.data(LwWorkListModel::ImageWidthRole).toInt(),
                                                      index.data(LwWorkListModel::ImageHeightRole).toInt()));
    if (fitted.width() > 0 && fitted.height() > 0) {
        const QImage scaled = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        painter->drawImage(
            box.topLeft() + QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2),
            scaled);
    }
    return box;
}

// The bold title below the anchor, cut with an ellipsis to the row's width.
QRect paintTitle(QPainter* painter, const QRect& row, const QRect& anchor, const QModelIndex& index)
{
    const QFont font = cardFont(11, true);
    const QFontMetrics metrics(font, painter->device());
    const QString text = metrics.elidedText(index.data(LwWorkListModel::TitleRole).toString(), Qt::ElideRight,
                                            row.width() - 10);
    const QRect bounds = metrics.boundingRect(text);
    const QRect rect(QPoint(row.left() + 10, anchor.bottom() + 15),
                     QPoint(anchor.left() + bounds.width() + 10, anchor.bottom() + bounds.height() + 15));
    painter->setFont(font);
    setTextPen(painter, kTitleText);
    painter->drawText(QRectF(rect), text, oneLine());
    return rect;
}

struct DailyKind {
    const char* name;
    int icon;
    QSize box;
    QColor colour;
};

// The daily log's kind by the exact name it was stored with.
DailyKind dailyKind(const QString& name)
{
    static const DailyKind kinds[] = {
        {"工作便笺", 81, QSize(18, 17), QColor(255, 128, 0)},
        {"工作便签", 81, QSize(18, 17), QColor(255, 128, 0)},
        {"工作周报", 82, QSize(18, 17), QColor(0, 128, 64)},
        {"工作计划", 84, QSize(20, 20), QColor(0, 128, 192)},
        {"工作总结", 83, QSize(18, 17), QColor(200, 0, 0)},
    };
    for (const DailyKind& kind : kinds) {
        if (name == QObject::tr(kind.name))
            return kind;
    }
    return {"", 85, QSize(18, 17), QColor(0, 128, 192)};
}

} // namespace

QColor dailyKindColour(const QString& name)
{
    return dailyKind(name).colour;
}

QSize fitPicture(const QSize& box, const QSize& picture)
{
    const int W = box.width(), H = box.height();
    const int w = picture.width(), h = picture.height();
    if (H >= h && W >= w)
        return picture;
    const double r = double(w) / double(h);
    const double rb = double(W) / double(H);
    const QSize toWidth(W, int(W / r));
    const QSize toHeight(int(H * r), H);
    if (H >= h)
        return toWidth;
    if (W >= w)
        return toHeight;
    return rb > r ? toHeight : toWidth;
}

QSize workCardSize(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const bool picture = !qvariant_cast<QImage>(index.data(LwWorkListModel::ImageRole)).isNull();
    return QSize(option.decorationSize.width(), picture ? kPictureCardHeight : kCardHeight);
}

void paintWorkCard(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const Roles& roles)
{
    const QRect& row = option.rect;
    painter->save();
    paintBackground(painter, option, index, roles.top);

    const QRect avatar(row.left() + 10, row.top() + 7, 25, 25);
    const QImage photo =
        AvatarMgr::instance(true)->userAvatar(index.data(LwWorkListModel::CreatorIdRole).toUInt(), QSize());
    if (!photo.isNull()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(avatar, photo);
        painter->restore();
    }
    paintUnreadDot(painter, avatar, index);
    if (roles.closed != 0 && index.data(roles.closed).toBool())
        paintIcon(painter, QRect(QPoint(row.right() - 24, row.top()), QPoint(row.right(), row.top() + 24)),
                  kClosedStamp);

    const QRect name =
        drawLineText(painter, index.data(LwWorkListModel::CreatorNameRole).toString(), cardFont(10),
                     kNameText, avatar.right() + 10, row.top() + 10, row.top() + 25);
    const QRect time = paintTime(painter, name, index);
    paintSendState(painter, time, row, index.data(roles.sendState).toInt());

    painter->setPen(QPen(kOutline, 1, Qt::SolidLine));
    painter->setBrush(Qt::white);
    QRect anchor = name;
    const QImage image = qvariant_cast<QImage>(index.data(LwWorkListModel::ImageRole));
    if (!image.isNull())
        anchor = paintPicture(painter, row, name, index, image);
    const QRect title = paintTitle(painter, row, anchor, index);
    paintSummary(painter, row, title.bottom() + 5, index);
    paintGap(painter, row);
    painter->restore();
}

void paintDailyCard(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    const Roles& roles)
{
    const QRect& row = option.rect;
    painter->save();
    paintBackground(painter, option, index, roles.top);

    const QString kindName = index.data(LwWorkListModel::TitleRole).toString();
    const DailyKind kind = dailyKind(kindName);
    const QRect icon(QPoint(row.left() + 10, row.top() + 7), kind.box);
    paintIcon(painter, icon, kind.icon);
    paintUnreadDot(painter, icon, index);

    const QRect name = drawLineText(painter, kindName, cardFont(11, true), kind.colour, icon.right() + 10,
                                    row.top() + 7, row.top() + 22);
    const QRect time = paintTime(painter, name, index);
    paintSendState(painter, time, row, index.data(roles.sendState).toInt());

    paintSummary(painter, row, row.top() + 30, index);
    paintGap(painter, row);
    painter->restore();
}

} // namespace lwcard
