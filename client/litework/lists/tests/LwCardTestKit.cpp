/*
 * Runs an item delegate without a view, so that tests can examine what it draws. One path records
 * the paint calls of a single row, which pictureAt and fillOf then search; the other renders
 * several rows into one image. Both build their style option in rowOption, so font, palette and
 * geometry rules are the same.
 */
#include "client/litework/lists/tests/LwCardTestKit.h"

#include "testing/gui/RowProbe.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

namespace lwtest {

namespace {

QStyleOptionViewItem rowOption(const QSize& size, QStyle::State state)
{
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = state;
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    // Card delegates take their width from the decoration size, so it has to follow the row's
    // width; the rectangle alone wouldn't be enough.
    option.decorationSize = QSize(size.width(), 16);
    return option;
}

} // namespace

std::unique_ptr<ovtest::PaintRecorder> recordRow(const QStyledItemDelegate& delegate,
                                                 const QModelIndex& index, const QSize& size,
                                                 QStyle::State state)
{
    auto rec = std::make_unique<ovtest::PaintRecorder>(size);
    QPainter painter(rec.get());
    delegate.paint(&painter, rowOption(size, state), index);
    return rec;
}

QImage paintCards(const QStyledItemDelegate& delegate, const QList<Card>& cards, int width)
{
    QList<QImage> rows;
    int height = 0;
    // The first pass paints the rows and sums their heights, because the image can't be allocated
    // before the total is known. Two rows of 60 give a height of 120.
    for (const Card& card : cards) {
        // The height passed in is 0 since it is what sizeHint is being asked for.
        const QSize size(width,
                         delegate.sizeHint(rowOption(QSize(width, 0), card.state), card.index).height());
        rows << ovtest::RowProbe::paint(delegate, card.index, size, card.state);
        height += size.height();
    }
    QImage all(width, height, QImage::Format_ARGB32_Premultiplied);
    all.fill(Qt::white);
    QPainter painter(&all);
    int y = 0;
    for (const QImage& row : rows) {
        painter.drawImage(0, y, row);
        y += row.height();
    }
    return all;
}

const ovtest::PaintRecorder::Picture* pictureAt(const ovtest::PaintRecorder& rec, const QRect& target)
{
    for (const ovtest::PaintRecorder::Picture& picture : rec.pictures()) {
        // The match is on the whole rectangle: a picture shifted or resized by one pixel isn't
        // found.
        if (picture.target == QRectF(target))
            return &picture;
    }
    return nullptr;
}

const ovtest::PaintRecorder::Fill* fillOf(const ovtest::PaintRecorder& rec, const QRect& rect,
                                          const QColor& colour)
{
    for (const ovtest::PaintRecorder::Fill& fill : rec.fills()) {
        if (fill.rect == QRectF(rect) && fill.brush == colour)
            return &fill;
    }
    return nullptr;
}

} // namespace lwtest
