/*
 * Reads a background piece from its XML attributes and paints it relative to whatever rectangle it
 * is given. parse stores the edges as signed offsets, and paint resolves them against the current
 * rectangle, so a piece follows the window's size.
 */
#include "client/framework/TexturePiece.h"

#include "client/framework/DescriptionValues_p.h"
#include "client/framework/XmlElement_p.h"

#include <QPainter>

// Fields whose attribute is absent keep their present value, and unknown attributes are ignored.
void TexturePiece::parse(const XmlElement& element)
{
    // In document order: of "color" and "img", the later one decides the kind.
    for (const QXmlStreamAttribute& attribute : element.attributes) {
        const QStringRef name = attribute.name();
        const QString value = attribute.value().toString();
        if (name == "left") {
            m_left = DescriptionValues::number(value);
        } else if (name == "top") {
            m_top = DescriptionValues::number(value);
        } else if (name == "right") {
            m_right = DescriptionValues::number(value);
        } else if (name == "bottom") {
            m_bottom = DescriptionValues::number(value);
        } else if (name == "color") {
            m_kind = Colour;
            m_colour = DescriptionValues::colour(value);
        } else if (name == "img") {
            // The kind changes even if the picture fails to load; paint then draws nothing, not an
            // earlier colour.
            m_kind = Image;
            m_image.load(value);
        } else if (name == "scalegrid") {
            const auto grid = DescriptionValues::fourNumbers(value);
            m_grid = ScaleGrid{static_cast<uint32_t>(grid[0]), static_cast<uint32_t>(grid[1]),
                               static_cast<uint32_t>(grid[2]), static_cast<uint32_t>(grid[3])};
        }
    }
}

void TexturePiece::paint(QPainter* painter, const QRect& r) const
{
    // In a rectangle from 0 to 99, a left of -10 gives 89 and a right of 30 gives 30. Zero differs
    // by side: left 0 stays at 0, while right 0 means 99, hence "<" here and "<=" for the far
    // edges.
    const int left = m_left < 0 ? r.right() + m_left : r.left() + m_left;
    const int top = m_top < 0 ? r.bottom() + m_top : r.top() + m_top;
    const int right = m_right <= 0 ? r.right() + m_right : r.left() + m_right;
    const int bottom = m_bottom <= 0 ? r.bottom() + m_bottom : r.top() + m_bottom;
    const QRect area(QPoint(left, top), QPoint(right, bottom));
    if (m_kind == Colour && m_colour.isValid())
        painter->fillRect(area, m_colour);
    else if (m_kind == Image && !m_image.isNull())
        drawScaleGrid(painter, m_image, area, m_grid);
}
