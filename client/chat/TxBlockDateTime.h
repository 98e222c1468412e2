#pragma once

#include "client/chat/TxBlockData.h"

// A message header paragraph: the sender's name and the formatted time (the
// writer inserts the text itself and fills senderUid and msgId). It paints
// no bubble.
class TxBlockDateTime : public TxBlockData {
public:
    explicit TxBlockDateTime(QObject* view = nullptr);
    ~TxBlockDateTime() override;

    void paintBubble(QPainter* painter, const QRect& rect, const QTextBlock& block) override;

    QString headerName;
    QString timeText;
};
