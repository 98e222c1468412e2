#pragma once

#include "client/framework/ScaleGrid.h"

#include <QColor>
#include <QPixmap>

#include <cstdint>

class QPainter;
class QRect;
struct XmlElement;

// One piece of a window's painted background: a colour or a nine-grid
// picture over part of the window, its edges relative to the painted
// rectangle (0 is the near edge for left and top, the far edge for right and
// bottom; negative counts from the far edge).
class TexturePiece {
public:
    enum Kind { None, Colour, Image };

    // Applies the attributes of a "piece" element.
    void parse(const XmlElement& element);
    void paint(QPainter* painter, const QRect& rect) const;

    Kind kind() const { return m_kind; }
    // Invalid when the piece's colour was given without "#".
    const QColor& colour() const { return m_colour; }
    const QPixmap& image() const { return m_image; }
    int32_t left() const { return m_left; }
    int32_t top() const { return m_top; }
    int32_t right() const { return m_right; }
    int32_t bottom() const { return m_bottom; }
    const ScaleGrid& scaleGrid() const { return m_grid; }

private:
    Kind m_kind = None;
    QColor m_colour;
    QPixmap m_image;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;
    ScaleGrid m_grid;
};
