#pragma once

#include <QColor>
#include <QString>

class QPainter;
class QRect;

// What the session and reminder rows draw alike.
namespace contacts {

const QColor kGreyText(128, 128, 128);

// The count in decimal below 100, else "99+".
QString badgeText(int count);
// One line of text at the left of the rectangle, top-aligned, elided at the
// right to its width.
void drawElided(QPainter* painter, const QRect& rect, const QString& text);
// The unread badge picture stretched into the rectangle (sides of `side`
// pixels kept) with the text in white in its middle.
void drawBadge(QPainter* painter, const QRect& rect, int side, const QString& text, int flags);
// "[有人@你] " at the left of the rectangle, top-aligned, in the mentions'
// colour (the pen is kept); answers its width.
int drawMentionMarker(QPainter* painter, const QRect& rect);

} // namespace contacts
