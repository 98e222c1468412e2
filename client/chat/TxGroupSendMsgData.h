#pragma once

#include "client/chat/TxObjectData.h"

#include <QFont>
#include <QPen>

// The recipients in the header line of a mass-sent message: grey text that
// fills the rest of the line after prefixText and is elided on the right
// when longer. The writer sets the margins, font and prefix.
class TxGroupSendMsgData : public TxObjectData {
public:
    TxGroupSendMsgData(int kind, QObject* view);
    ~TxGroupSendMsgData() override;

    void paintBubble(QPainter* painter, const QRect& rect, const QTextBlock& block) override;
    QSizeF intrinsicSize() override;
    void drawObject(QPainter* painter, const QRect& rect) override;
    void setText(const QString& recipients) { text = recipients; }

    int rightMargin = 0;
    int leftMargin = 0;
    QFont font;
    QString prefixText;
    QString text;
    QPen pen;

private:
    QPen m_savedPen;
};
