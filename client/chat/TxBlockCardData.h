#pragma once

#include "client/chat/TxObjectData.h"

#include <QPixmap>

struct ChatMsgItem;

// A user card (message kind 3) or organisation card (kind 4) in a chat view:
// a 238 x 95 object with the "名片" header, the picture, the name and the
// "查看" button (id 1).
class TxBlockCardData : public TxObjectData {
public:
    enum { ViewButtonId = 1 };

    explicit TxBlockCardData(QObject* view);
    ~TxBlockCardData() override;

    // A received or stored card message: the card read from the store by the
    // id in the message text, the picture stored for the message.
    void setMsgItem(const ChatMsgItem& item);
    // The card of an own user: uid and that user's avatar at 42 x 42.
    void setCardUser(uint32_t uid);

    QSizeF intrinsicSize() override;
    void drawObject(QPainter* painter, const QRect& rect) override;

    int cardId = 0;
    int cardType = 0;
    uint32_t cardUid = 0;
    QString cardName;
    QPixmap cardPicture;

private:
    void readCard();
};
