/*
 * Turns a task's times into a painted period bar. setArticle reads the clock once and fixes the
 * dates, the elapsed share and the closed flag; paintBlock draws from those values, so the bar
 * moves on only when setArticle runs again. elapsedLength converts the share to pixels, which
 * place the coloured line, the now point and today's label together.
 */
#include "client/litework/reader/LwTxEndTimeData.h"

#include "client/chat/TxBlockKinds.h"
#include "client/litework/reader/LwTxPaint_p.h"
#include "common/util/OHelperTime.h"
#include "core/litework/LwRecords.h"

#include <QDateTime>
#include <QPainter>
#include <QTransform>

namespace {

const int kBeginLabel = 74;
const int kTodayLabel = 75;
const int kBeginPoint = 79;
const int kNowPoint = 80;
const int kBarLength = 350;
// A label picture is 66 pixels wide and its text starts 4 pixels in.
const int kLabelTextWidth = 66 - 2 * 4;

QString dateText(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy.M.d"));
}

void drawPicture(QPainter* painter, int id, const QRect& target)
{
    const QImage picture = lwtx::statusImage(id);
    if (!picture.isNull())
        painter->drawImage(target, picture);
}

// Inside a label picture: a date wider than the picture's inner width (a
// wider font than the one it was drawn for) is drawn smaller, never cut off.
void drawLabelText(QPainter* painter, int x, int y, const QString& text)
{
    // The caller's font is put back at the end, so one long date does not shrink the next label.
    const QFont font = painter->font();
    QFont fitted = font;
    QSize size = lwtx::textSize(painter, text);
    // From 9 points, at most six half-point steps lead to the floor of 6.
    while (size.width() > kLabelTextWidth && fitted.pointSizeF() > 6) {
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
        painter->setFont(fitted);
        size = lwtx::textSize(painter, text);
    }
    lwtx::drawLine(painter, QRect(QPoint(x, y), QPoint(x + size.width(), y + size.height())), text);
    painter->setFont(font);
}

} // namespace

LwTxEndTimeData::LwTxEndTimeData() : TxObjectData(TxWorkPeriodBlock, nullptr) {}

LwTxEndTimeData::~LwTxEndTimeData() = default;

// With start 1000, end 5000 and now 2000, progress is 1000 / 4000 = 0.25. The test for equal times
// also keeps the divisor from being zero.
void LwTxEndTimeData::setArticle(const LWCORE::LW_ARTICLE_DATA& work)
{
    const int64_t now = OHelper::GetTimeMs();
    const int64_t start = work.ctime;
    const int64_t end = work.expires;
    closed = work.taskstatus != 0;
    startDate = dateText(start);
    endDate = dateText(end);
    today = dateText(now);
    // A period of no length that lies ahead counts as elapsed.
    if (end - now > 0 && end != start)
        progress = static_cast<double>(now - start) / static_cast<double>(end - start);
    else
        progress = 1.0;
}

int LwTxEndTimeData::elapsedLength() const
{
    // The cast drops the fraction: 0.25 x 350 = 87.5 gives 87, and a progress of 0.002 gives 0.
    const int length = static_cast<int>(progress * kBarLength);
    // -7 centres the now point on the begin point: it then spans left + 29 to left + 39, inside
    // the begin point's left + 28 to left + 40.
    return length == 0 ? -7 : length;
}

void LwTxEndTimeData::paintBlock(QPainter* painter, const QRect& rect, const QTextBlock&, int)
{
    const int left = rect.left();
    const int top = rect.top();
    // The bar's y is the middle of the begin and end points, which span top + 62 to top + 74.
    const int line = top + 68;

    QFont caption = lwtx::blockFont(11);
    caption.setBold(true);
    painter->setFont(caption);
    painter->setPen(QColor(128, 128, 128, 255));
    lwtx::drawLine(painter, QRect(QPoint(left, top), QPoint(left + 80, top + 20)), tr("任务周期："));

    QPen bar(QBrush(QColor(0xAA, 0xAA, 0xAA)), 2, Qt::DotLine);
    painter->setPen(bar);
    painter->drawLine(left + 2, line, left + 27, line);
    painter->drawLine(left + 397, line, left + 424, line);
    bar.setStyle(Qt::SolidLine);
    painter->setPen(bar);
    // The full bar is kBarLength long, from left + 38 to left + 388; the coloured part is drawn
    // over it and the points then cover the ends.
    painter->drawLine(left + 38, line, left + 388, line);

    const int elapsed = elapsedLength();
    painter->setPen(QPen(QColor(255, 158, 142, 255), 2));
    painter->drawLine(left + 38, line, left + 38 + elapsed, line);

    drawPicture(painter, kBeginPoint, QRect(QPoint(left + 28, top + 62), QPoint(left + 40, top + 74)));
    drawPicture(painter, kBeginPoint, QRect(QPoint(left + 385, top + 62), QPoint(left + 397, top + 74)));
    drawPicture(painter, kNowPoint,
                QRect(QPoint(left + elapsed + 36, top + 63), QPoint(left + elapsed + 46, top + 73)));

    // The label follows the now point: at elapsed 87 it spans left + 94 to left + 160, with its
    // text 4 pixels in at left + 98.
    drawPicture(painter, kTodayLabel,
                QRect(QPoint(left + elapsed + 7, top + 77), QPoint(left + elapsed + 73, top + 106)));
    painter->setFont(lwtx::blockFont(9));
    painter->setPen(QColor(0xff, 0xff, 0xff));
    drawLabelText(painter, left + elapsed + 11, top + 85, today);

    drawPicture(painter, kBeginLabel, QRect(QPoint(left, top + 30), QPoint(left + 66, top + 59)));
    drawLabelText(painter, left + 4, top + 34, startDate);
    drawPicture(painter, kBeginLabel, QRect(QPoint(left + 358, top + 30), QPoint(left + 424, top + 59)));
    painter->setPen(QColor(0xff, 0xff, 0xff));
    drawLabelText(painter, left + 362, top + 34, endDate);

    if (!closed)
        return;
    // Turned about the viewport's origin, as the stamp has always been placed.
    QTransform rotated;
    rotated.rotate(30, Qt::ZAxis);
    painter->setWorldTransform(rotated);
    painter->setPen(QColor(0, 128, 0, 255));
    QFont stamp = lwtx::blockFont(10);
    stamp.setFamily(QStringLiteral("华文行楷"));
    stamp.setItalic(true);
    stamp.setUnderline(true);
    stamp.setOverline(true);
    painter->setFont(stamp);
    lwtx::drawLine(painter, QRect(left + 450, top - 200, 100, 100), tr("已关闭"));
    // Undoes the turn so that what the painter draws next is upright again.
    rotated.rotate(-30, Qt::ZAxis);
    painter->setWorldTransform(rotated);
}
