#pragma once

#include "client/chat/TxObjectData.h"

#include <QMetaType>

// An @-mention (object type 4128, format property 11): "@", the name and a
// blank, drawn by TxAtSomeBodyObject. Its one button covers the drawn text;
// the view opens the mentioned user's card on a click on it.
class TxAtSomeBodyData : public TxObjectData {
public:
    enum { MentionButtonId = 100000 };

    TxAtSomeBodyData();
    ~TxAtSomeBodyData() override;

    // The drawn rectangle (document coordinates): the block's rect and the
    // button's.
    void setRect(int x, int y, int w, int h);
    // The button when its rectangle holds the point (whatever its id).
    TxButton* hitTest(int x, int y) override;

    uint32_t uid = 0;
    QString name;
    QString text;
};

Q_DECLARE_METATYPE(TxAtSomeBodyData*)
