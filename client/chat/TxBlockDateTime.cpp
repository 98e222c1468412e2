/*
 * Marks message header paragraphs with their kind and paints no bubble behind their text.
 */
#include "client/chat/TxBlockDateTime.h"

#include "client/chat/TxBlockKinds.h"

TxBlockDateTime::TxBlockDateTime(QObject* chatView) : TxBlockData(TxDateTimeBlock, chatView) {}

TxBlockDateTime::~TxBlockDateTime() = default;

void TxBlockDateTime::paintBubble(QPainter*, const QRect&, const QTextBlock&) {}
