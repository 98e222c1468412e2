/*
 * Keeps the drawn place of a mention and answers hit tests from it, through the single button made
 * in the constructor; setRect and hitTest take that button without a check, so it must stay in the
 * list.
 */
#include "client/chat/TxAtSomeBodyData.h"

#include "client/chat/TxBlockKinds.h"

TxAtSomeBodyData::TxAtSomeBodyData() : TxObjectData(TxInlineObjectBlock, nullptr)
{
    buttons.push_back(std::make_unique<TxButton>(MentionButtonId));
}

TxAtSomeBodyData::~TxAtSomeBodyData() = default;

void TxAtSomeBodyData::setRect(int x, int y, int w, int h)
{
    rect = QRect(x, y, w, h);
    buttons.front()->rect = rect;
}

TxButton* TxAtSomeBodyData::hitTest(int x, int y)
{
    TxButton* button = buttons.front().get();
    return button->rect.contains(x, y) ? button : nullptr;
}
