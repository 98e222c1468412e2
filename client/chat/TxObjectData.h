#pragma once

#include "client/chat/TxBlockData.h"

#include <QSizeF>

#include <memory>
#include <vector>

// An inline object of a chat view (a U+FFFC character of object type 4097):
// a block data that also has a size, draws itself and owns its buttons. A
// button place may be null (reserved). The same object is the user data of
// the paragraph that holds it.
class TxObjectData : public TxBlockData {
public:
    TxObjectData(int kind, QObject* view);
    ~TxObjectData() override;

    // The first active button, in list order, that contains the point.
    TxButton* hitTest(int x, int y) override;
    virtual QSizeF intrinsicSize();
    // Subclasses paint their content first, then call this: the buttons, in
    // the objects' button colour.
    virtual void drawObject(QPainter* painter, const QRect& rect);

    // The button's rectangle; empty outside the list or for a null place.
    QRect buttonRect(int index) const;

    std::vector<std::unique_ptr<TxButton>> buttons;
};
