#pragma once

#include <QColor>
#include <QSize>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

// The painting of the work list cards that the three row delegates share.
namespace lwcard {

// The row heights: a card without and with a picture, a daily-log card.
constexpr int kCardHeight = 135;
constexpr int kPictureCardHeight = 255;
constexpr int kDailyCardHeight = 100;

// The roles that tell the lists' rows apart: pin value, send state and the
// closed flag (0: the list has none).
struct Roles {
    int top;
    int sendState;
    int closed;
};

// The colour of a daily log's kind by its exact name (the default kind's
// for any other name).
QColor dailyKindColour(const QString& name);

// A picture of that size fitted into the box: never enlarged; too wide or too
// high, scaled down to the box's width or height, whichever its shape
// meets first; each side truncated to whole pixels.
QSize fitPicture(const QSize& box, const QSize& picture);

// A card with avatar, unread dot, closed stamp, creator, time, send state,
// picture, title and summary (tasks and knowledge articles).
void paintWorkCard(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const Roles& roles);
// A daily-log card: kind icon with unread dot, kind name in its colour, time,
// send state and summary.
void paintDailyCard(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    const Roles& roles);
// The work card's size: the option's decoration width by 255 with a picture
// in the image role, else 135.
QSize workCardSize(const QStyleOptionViewItem& option, const QModelIndex& index);

} // namespace lwcard
