#pragma once

#include "client/chat/TxObjectData.h"

// The "以上是历史消息" line between the history and new messages: the text
// centred between two two-tone lines. 260 x 18, no bubble.
class TxBlockSeparatorData : public TxObjectData {
public:
    explicit TxBlockSeparatorData(QObject* view = nullptr);
    ~TxBlockSeparatorData() override;

    void paintBubble(QPainter* painter, const QRect& rect, const QTextBlock& block) override;
    QSizeF intrinsicSize() override;
    void drawObject(QPainter* painter, const QRect& rect) override;
};
