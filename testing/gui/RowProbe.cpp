/*
 * Paints a delegate's row into a picture and answers questions about its pixels. Icons and sprite
 * pieces are checked by drawing the expected pixels on white and comparing them exactly; the other
 * checks scan an area pixel by pixel. Both rely on the row having a white background.
 */
#include "testing/gui/RowProbe.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>

namespace ovtest {

namespace {

// A strong colour counts as bright: pure red gives 255, so inkBounds with its default threshold of
// 240 does not see it.
int brightest(QRgb pixel)
{
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

QImage onWhite(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

} // namespace

// The expected pictures are made in this format too, so that they can be compared with parts of
// the row.
RowProbe::RowProbe(const QImage& row) : m_image(row.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

QImage RowProbe::paint(const QStyledItemDelegate& delegate, const QModelIndex& index, const QSize& size,
                       QStyle::State state)
{
    QImage image = onWhite(size);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = state;
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    QPainter painter(&image);
    painter.setFont(option.font);
    delegate.paint(&painter, option, index);
    return image;
}

bool RowProbe::showsRowIcon(const QPixmap& icon) const
{
    if (icon.isNull())
        return false;
    // For a row of 280 x 59 the place starts at x = 280 - 21 = 259 and y = (58 - 14) / 2 = 22.
    const QRect place(m_image.width() - 1 - 20, (m_image.height() - 1 - 14) / 2, 14, 14);
    QImage expected = onWhite(place.size());
    QPainter painter(&expected);
    painter.drawPixmap(QRect(0, 0, 14, 14), icon);
    painter.end();
    return m_image.copy(place) == expected;
}

bool RowProbe::showsPiece(const QPixmap& sprite, const QRect& part, const QPoint& at) const
{
    if (sprite.isNull())
        return false;
    QImage expected = onWhite(part.size());
    QPainter painter(&expected);
    painter.drawPixmap(QPoint(0, 0), sprite, part);
    painter.end();
    // Copying past the edge of the row gives transparent pixels, which do not equal the opaque
    // white background.
    return m_image.copy(QRect(at, part.size())) == expected;
}

QRect RowProbe::inkBounds(const QRect& area, int threshold) const
{
    QRect bounds;
    // Clipping keeps pixel() inside the picture; an area wholly outside gives an empty rectangle
    // and the loops do not run.
    const QRect clipped = area & m_image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (brightest(m_image.pixel(x, y)) < threshold)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

bool RowProbe::inkIsGrey(const QRect& area, int level) const
{
    const QRect clipped = area & m_image.rect();
    QRgb darkest = qRgb(255, 255, 255);
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (brightest(m_image.pixel(x, y)) < brightest(darkest))
                darkest = m_image.pixel(x, y);
        }
    }
    const int r = qRed(darkest), g = qGreen(darkest), b = qBlue(darkest);
    // Neighbouring channels may differ by 8, and red by 16 from the level: for level 51, red from
    // 35 to 67 passes. An area without pixels is judged as white.
    return std::abs(r - g) <= 8 && std::abs(g - b) <= 8 && std::abs(r - level) <= 0x10;
}

bool RowProbe::contains(const QRect& area, QRgb colour) const
{
    const QRect clipped = area & m_image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            // The mask drops alpha, so only red, green and blue are compared.
            if ((m_image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                return true;
        }
    }
    return false;
}

} // namespace ovtest
