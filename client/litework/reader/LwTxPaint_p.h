#pragma once

#include <QFont>
#include <QImage>
#include <QSize>

class QPainter;
class QRect;
class QString;
class TxObjectData;

// What the work text blocks share while they paint.
namespace lwtx {

// "微软雅黑" at that point size.
QFont blockFont(int points);
// The status picture of that id as an image; null when the table lacks it.
QImage statusImage(int id);
// The size a one-line text takes in the painter's current font.
QSize textSize(QPainter* painter, const QString& text);
// Draws the text on one line into the rectangle.
void drawLine(QPainter* painter, const QRect& rect, const QString& text);
// Draws the block's live buttons, then moves every button down by the scroll
// offset, so that between paints they are in document coordinates.
void finishButtons(TxObjectData& block, QPainter* painter, const QRect& rect, int scrolled);

} // namespace lwtx
