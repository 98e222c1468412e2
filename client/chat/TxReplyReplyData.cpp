/*
 * Holds one button, made in the constructor, whose rectangle follows the drawn one, so that hits
 * match the last painting; both methods rely on that button being there.
 */
#include "client/chat/TxReplyReplyData.h"

#include "client/chat/TxBlockKinds.h"

TxReplyReplyData::TxReplyReplyData(QObject* owner) : TxObjectData(TxInlineObjectBlock, owner)
{
    buttons.push_back(std::make_unique<TxButton>(ReplyButtonId));
}

TxReplyReplyData::~TxReplyReplyData() = default;

void TxReplyReplyData::setObjectRect(const QRect& drawn)
{
    rect = drawn;
    buttons.front()->rect = drawn;
}

TxButton* TxReplyReplyData::hitTest(int x, int y)
{
    TxButton* button = buttons.front().get();
    return button->rect.contains(x, y) ? button : nullptr;
}
