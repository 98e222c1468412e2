#pragma once

#include "client/chat/TxObjectData.h"

#include <QMetaType>

// The user a reply answers (object type 4129, format property 12), drawn by
// TxReplyReplyObject. Its one button (id 16) follows the drawn rectangle.
class TxReplyReplyData : public TxObjectData {
public:
    enum { ReplyButtonId = 16 };

    explicit TxReplyReplyData(QObject* owner = nullptr);
    ~TxReplyReplyData() override;

    // The drawn rectangle (document coordinates): the block's rect and the
    // button's.
    void setObjectRect(const QRect& drawn);
    // The button when its rectangle holds the point (whatever its id).
    TxButton* hitTest(int x, int y) override;

    uint32_t uid = 0;
    QString text;
};

Q_DECLARE_METATYPE(TxReplyReplyData*)
