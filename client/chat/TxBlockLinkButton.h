#pragma once

#include "client/chat/TxObjectData.h"

#include <QObject>
#include <QPixmap>

// An inline link such as "查看更多消息": a picture and an underlined-on-hover
// caption centred in a 260 x 22 object. A click arrives as a button click
// with the id given here on a kind-256 paragraph.
class TxBlockLinkButton : public QObject, public TxObjectData {
    Q_OBJECT
public:
    TxBlockLinkButton(int id, const QString& caption, QObject* view = nullptr);
    ~TxBlockLinkButton() override;

    void paintBubble(QPainter* painter, const QRect& rect, const QTextBlock& block) override;
    QSizeF intrinsicSize() override;
    void drawObject(QPainter* painter, const QRect& rect) override;

    QPixmap picture;
};
