#pragma once

#include <QImage>
#include <QStyle>

class QModelIndex;
class QPixmap;
class QRect;
class QSize;
class QStyledItemDelegate;

namespace ovtest {

// A row painted by an item delegate on white, and questions about what is
// drawn where: rules, not pixel counts of a font.
class RowProbe {
public:
    explicit RowProbe(const QImage& row);

    // The delegate's paint of index into a white picture of that size.
    static QImage paint(const QStyledItemDelegate& delegate, const QModelIndex& index, const QSize& size,
                        QStyle::State state = QStyle::State_Enabled);

    // The 14 x 14 place at the right end of the row (20 pixels in from the
    // right edge, centred) shows exactly the icon scaled to it.
    bool showsRowIcon(const QPixmap& icon) const;
    // The part of the sprite shows unscaled with its top left at the point.
    bool showsPiece(const QPixmap& sprite, const QRect& part, const QPoint& at) const;
    // The bounds of the pixels within area whose brightest channel is below
    // threshold (not white); empty when there are none.
    QRect inkBounds(const QRect& area, int threshold = 0xf0) const;
    // The darkest pixel within area is the grey level (anti-aliasing only
    // lightens text).
    bool inkIsGrey(const QRect& area, int level) const;
    // Some pixel within area has this colour.
    bool contains(const QRect& area, QRgb colour) const;

    const QImage& image() const { return m_image; }

private:
    QImage m_image;
};

} // namespace ovtest
