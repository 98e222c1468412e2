/*
 * Forwards the layout's size and paint requests to the data object that the character format
 * points at, whose virtual methods decide the result.
 */
#include "client/chat/TxUserObject.h"

#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxObjectData.h"

namespace {

// The downcast is not checked at run time, so a plain TxBlockData must not be stored in this
// property. Null passes through, and the callers test for it.
TxObjectData* objectOf(const QTextFormat& format)
{
    // The property always holds a TxObjectData (or nothing).
    return static_cast<TxObjectData*>(qvariant_cast<TxBlockData*>(format.property(TxChatObjectProperty)));
}

} // namespace

TxUserObject::TxUserObject(QObject* parent) : QObject(parent) {}

TxUserObject::~TxUserObject() = default;

QSizeF TxUserObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    TxObjectData* object = objectOf(format);
    return object ? object->intrinsicSize() : QSizeF();
}

void TxUserObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                              const QTextFormat& format)
{
    if (TxObjectData* object = objectOf(format))
        object->drawObject(painter, rect.toRect());
}
