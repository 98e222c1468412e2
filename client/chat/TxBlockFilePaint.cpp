// The painting of a file block: box, icon, name and size, the state line or
// the progress, and the buttons' places.
#include "client/chat/TxBlockFileData.h"

#include "client/framework/ScaleGrid.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/TextFormat.h"
#include "client/framework/WidgetHelpers.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const int kFileTextLeft = 66;
// The name and the size text share these pixels; drawNameLine gives the name what the size leaves.
const int kNameSpace = 226;
const int kSuccessPixmap = 3;
const int kWarnPixmap = 4;
const int kErrorPixmap = 5;
const int kBluePixmap = 7;
const int kGreyPixmap = 8;
const int kPinkPixmap = 51;

QFont fileFont(int points)
{
    return makeFont(QStringLiteral("微软雅黑"), points);
}

QString byteSizeText(uint64_t bytes)
{
    char buffer[32] = {};
    formatByteSize(bytes, buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

// Device pixels to logical ones: 48 x 48 at ratio 2 gives 24 x 24. A null pixmap gives the invalid
// QSize, whose sides are -1.
QSize logicalSize(const QPixmap& pixmap)
{
    return pixmap.isNull() ? QSize() : (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
}

// Columns [x, x + w) of the pixmap (logical pixels) drawn into target.
void drawColumns(QPainter* painter, const QPixmap& pixmap, int x, int w, const QRect& target)
{
    // drawPixmap takes its source in the pixmap's device pixels and its target in logical ones, so
    // x and w are scaled here; height() is in device pixels already.
    const qreal ratio = pixmap.devicePixelRatio();
    const QRectF source(x * ratio, 0, w * ratio, pixmap.height());
    painter->drawPixmap(QRectF(target.x(), target.y(), target.width(), target.height()), pixmap, source);
}

// A bar of the pixmap w px wide at (x, y): its first columns up to 12, then
// its 3 columns from x 6 stretched over the rest.
void drawBar(QPainter* painter, const QPixmap& pixmap, int x, int y, int w)
{
    if (w <= 0)
        return;
    const int h = logicalSize(pixmap).height();
    // A bar of 40 px is the first 12 columns unchanged, so its start keeps its shape, then columns
    // 6 to 8 stretched over the other 28.
    const int head = std::min(w, 12);
    drawColumns(painter, pixmap, 0, head, QRect(x, y, head, h));
    if (w > 12)
        drawColumns(painter, pixmap, 6, 3, QRect(x + 12, y, w - 12, h));
}

} // namespace

// Trailing separators go first, so a folder path ending in one still gives the folder's name.
// Without a separator lastIndexOf answers -1 and the whole text is the name; a path of separators
// alone gives an empty one.
QString TxBlockFileData::shownName() const
{
    QString name = path;
    while (name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

// drawStateLine decides whether the buttons appear. Their layout must come before the base class
// draws, since a TxButton paints at its rect; the restore first gives back the caller's pen, brush
// and font.
void TxBlockFileData::drawObject(QPainter* painter, const QRect& r)
{
    painter->save();
    painter->setPen(QColor(QStringLiteral("#dfdfdf")));
    painter->setBrush(Qt::white);
    painter->drawRect(r);
    painter->drawPixmap(r.left() + 12, r.top() + 12, icon);
    drawNameLine(painter, r);
    painter->setPen(QColor(QStringLiteral("#808080")));
    const bool withButtons = drawStateLine(painter, r);
    painter->restore();
    if (!withButtons)
        return;
    layoutButtons(painter, r);
    TxObjectData::drawObject(painter, r);
}

void TxBlockFileData::drawNameLine(QPainter* painter, const QRect& r)
{
    // Measured as drawn: the painter resolves the font against its device.
    painter->setFont(fileFont(10));
    const QFontMetrics metrics = painter->fontMetrics();
    const QString name = shownName();
    // A negative size counts as 0; cast to unsigned it would turn into a huge number.
    const QString sizeText = QStringLiteral("(%1)").arg(byteSizeText(static_cast<uint64_t>(std::max<int64_t>(size, 0))));
    // With a size text 60 px wide the name may take 226 - 80 = 146 px. A name of 200 px is elided
    // in the middle, which keeps its extension, and the size starts at 66 + 146 + 4 = 216; after a
    // name of 100 px it starts at 170.
    const int room = kNameSpace - (metrics.horizontalAdvance(sizeText) + 20);
    const int nameWidth = metrics.horizontalAdvance(name);
    const QString shown = nameWidth > room ? metrics.elidedText(name, Qt::ElideMiddle, room) : name;
    painter->setPen(Qt::black);
    painter->drawText(r.left() + kFileTextLeft, r.top() + 28, shown);
    painter->setFont(fileFont(9));
    painter->setPen(QColor(QStringLiteral("#808080")));
    painter->drawText(r.left() + kFileTextLeft + std::min(room, nameWidth) + 4, r.top() + 28, sizeText);
}

QString TxBlockFileData::stateText() const
{
    switch (state) {
    case 1:
        if (isFolder)
            return isSender ? tr("文件夹发送成功") : tr("文件夹接收完成");
        if (!isSender)
            return tr("文件接收完成");
        return isOffline ? tr("离线文件发送成功") : tr("在线文件发送成功");
    case 12:
        // The + binds before the ?:, so in state 12 the error text follows the online caption
        // alone.
        return isOffline ? tr("离线发送中止") : tr("在线发送中止") + errorText;
    case 22:
        return tr("接收中止") + errorText;
    case 13:
        return isOffline ? tr("离线发送中止") : tr("在线发送中止");
    case 23:
        return tr("接收中止");
    default:
        // Expiry is looked at last: a finished or stopped transfer keeps its own line even when
        // the file has expired.
        return expired ? tr("文件已过期，不能下载该文件。") : QString();
    }
}

bool TxBlockFileData::drawStateLine(QPainter* painter, const QRect& r)
{
    // The icon starts 12 px inside the box but the badge is placed from the box's corner, so it
    // overlaps the icon's lower right: a 40 px icon spans 12 to 52 and the badge starts at 40.
    const QPoint badge(r.left() + logicalSize(icon).width(), r.top() + logicalSize(icon).height());
    painter->setFont(fileFont(9));
    switch (state) {
    case 1:
        painter->drawPixmap(badge, getStatusPixmap(kSuccessPixmap));
        break;
    case 12:
    case 13:
    case 22:
    case 23:
        painter->drawPixmap(badge, getStatusPixmap(kErrorPixmap));
        break;
    default:
        // An expired file offers no buttons: false makes drawObject stop before it lays them out.
        if (expired) {
            painter->drawPixmap(badge, getStatusPixmap(kWarnPixmap));
            painter->drawText(r.left() + kFileTextLeft, r.top() + 50, stateText());
            return false;
        }
        if (state == 11 || state == 21)
            drawProgress(painter, r);
        return true;
    }
    painter->drawText(r.left() + kFileTextLeft, r.top() + 50, stateText());
    return true;
}

void TxBlockFileData::drawProgress(QPainter* painter, const QRect& r)
{
    const QString speedText = QStringLiteral("%1/S").arg(byteSizeText(static_cast<uint64_t>(std::max(speed, 0.0))));
    painter->drawText(r.left() + kFileTextLeft, r.top() + (isFolder ? 72 : 65), speedText);

    const QPixmap& grey = getStatusPixmap(kGreyPixmap);
    const int left = r.left() + kFileTextLeft;
    const int top = r.top() + 37;
    // setRight moves the right edge and leaves the left one, so the zero width is a placeholder.
    // In a box 300 px wide at x 0 the track runs from 66 to 291, both included: 226 px.
    QRect track(left, top, 0, logicalSize(grey).height());
    track.setRight(r.right() - 8);
    drawScaleGrid(painter, grey, track, ScaleGrid{6, 0, 6, 0});
    const int trackWidth = track.width();
    const int w1 = percent > 0 ? trackWidth * percent / 100 : 0;
    drawBar(painter, getStatusPixmap(kBluePixmap), left, top, w1);
    if (!isFolder)
        return;
    painter->setFont(fileFont(7));
    painter->drawText(left, r.top() + 54,
                      painter->fontMetrics().elidedText(QString::fromStdString(currentFile), Qt::ElideRight,
                                                        trackWidth));
    if (filePercent <= 0)
        return;
    // Pink shows how far the current file is ahead of the whole folder. On a 226 px track with
    // percent 20 and filePercent 50, blue ends at 45 and pink fills the 68 px up to 113; when the
    // file is not ahead, nothing is added.
    const int w2 = trackWidth * filePercent / 100;
    const QPixmap& pink = getStatusPixmap(kPinkPixmap);
    const int h = logicalSize(pink).height();
    if (w2 - w1 <= 0)
        return;
    if (w2 > 12)
        drawColumns(painter, pink, 6, 3, QRect(left + w1, top, w2 - w1, h));
    else
        drawColumns(painter, pink, 0, w2 - w1, QRect(left + w1, top, w2 - w1, h));
}

// Places the buttons from right to left, so buttons[0] is the rightmost. The font must match the
// one TxButton::draw uses, or the captions would not fit their rectangles. The first two buttons
// are dereferenced unchecked and must exist.
void TxBlockFileData::layoutButtons(QPainter* painter, const QRect& r)
{
    painter->save();
    painter->setFont(fileFont(9));
    const QFontMetrics metrics = painter->fontMetrics();
    painter->restore();
    int x = r.right();
    for (size_t i = 0; i < 2; ++i) {
        TxButton& button = *buttons[i];
        const QRect caption = metrics.boundingRect(button.caption);
        x -= 10;
        QRect place;
        place.setRight(x);
        // An empty caption takes no width, but its 10 px gap stays, so the next button still moves
        // left.
        x -= button.caption.isEmpty() ? 0 : caption.width();
        place.setLeft(x);
        // Centres the caption 15 px above the box's bottom: a height of 16 gives (16 + 30) / 2 =
        // 23, the same top as the "more" button's.
        place.setTop(r.bottom() - ((caption.height() + 30) >> 1));
        place.setBottom(place.top() + caption.height());
        button.rect = place;
    }
    // The third slot must exist but may hold null, which means there is no "more" button to place.
    if (!buttons[2])
        return;
    x -= 10;
    QRect more;
    more.setRight(x);
    more.setLeft(x - 20);
    more.setTop(r.bottom() - 23);
    more.setBottom(more.top() + 18);
    buttons[2]->rect = more;
}
