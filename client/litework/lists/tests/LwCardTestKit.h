#pragma once

#include "testing/gui/PaintRecorder.h"

#include <QImage>
#include <QList>
#include <QModelIndex>
#include <QStyle>

#include <memory>

class QStyledItemDelegate;

namespace lwtest {

// What the delegate draws for the row into a recorder of that size.
std::unique_ptr<ovtest::PaintRecorder> recordRow(const QStyledItemDelegate& delegate,
                                                 const QModelIndex& index, const QSize& size,
                                                 QStyle::State state = QStyle::State_Enabled);

// The rows painted on white one below the other, each at the delegate's
// height for it and the given width, with its state: a picture for review.
struct Card {
    QModelIndex index;
    QStyle::State state = QStyle::State_Enabled;
};
QImage paintCards(const QStyledItemDelegate& delegate, const QList<Card>& cards, int width);

// The first recorded picture drawn into exactly that rectangle, or null.
const ovtest::PaintRecorder::Picture* pictureAt(const ovtest::PaintRecorder& rec, const QRect& target);
// The first recorded fill of exactly that rectangle in that colour, or null.
const ovtest::PaintRecorder::Fill* fillOf(const ovtest::PaintRecorder& rec, const QRect& rect,
                                          const QColor& colour);

} // namespace lwtest
