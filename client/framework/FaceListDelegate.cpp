/*
 * Overrides both drawing hooks with empty bodies, so neither the item's content nor its focus
 * frame reaches the painter.
 */
#include "client/framework/FaceListDelegate.h"

FaceListDelegate::FaceListDelegate(QObject* parent) : QItemDelegate(parent) {}

FaceListDelegate::~FaceListDelegate() = default;

void FaceListDelegate::paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

void FaceListDelegate::drawFocus(QPainter*, const QStyleOptionViewItem&, const QRect&) const {}
