/*
 * Gives an inline object its defaults: no size of its own, and painting and hit testing that walk
 * the owned buttons and skip null places.
 */
#include "client/chat/TxObjectData.h"

#include "client/chat/ChatColours.h"

#include <QPainter>

TxObjectData::TxObjectData(int blockKind, QObject* chatView) : TxBlockData(blockKind, chatView) {}

TxObjectData::~TxObjectData() = default;

TxButton* TxObjectData::hitTest(int x, int y)
{
    for (const std::unique_ptr<TxButton>& button : buttons) {
        if (button && button->active() && button->rect.contains(x, y))
            return button.get();
    }
    return nullptr;
}

QSizeF TxObjectData::intrinsicSize()
{
    return QSizeF(0, 0);
}

void TxObjectData::drawObject(QPainter* painter, const QRect&)
{
    // Without buttons the painter keeps the pen the caller set.
    if (buttons.empty())
        return;
    painter->setPen(ChatColours::objectButton());
    for (const std::unique_ptr<TxButton>& button : buttons) {
        if (button)
            button->draw(painter);
    }
}

QRect TxObjectData::buttonRect(int index) const
{
    // The range is checked before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int>(buttons.size()) || !buttons[static_cast<size_t>(index)])
        return QRect();
    return buttons[static_cast<size_t>(index)]->rect;
}
