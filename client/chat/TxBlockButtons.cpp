/*
 * Holds picture buttons with a copy of the message they belong to, and takes its size from the
 * first button. That button has to be added before the layout asks for a size.
 */
#include "client/chat/TxBlockButtons.h"

#include "client/chat/GeneralButton.h"
#include "client/chat/TxBlockKinds.h"

TxBlockButtons::TxBlockButtons(QObject* chatView) : TxObjectData(TxButtonsBlock, chatView) {}

TxBlockButtons::~TxBlockButtons() = default;

// Overridden as empty so that the base class paints no bubble, avatar or read mark here.
void TxBlockButtons::paintBubble(QPainter*, const QRect&, const QTextBlock&) {}

void TxBlockButtons::setMsg(const Orvan::RoomMsg& message)
{
    m_msg = message;
    msgId = message.id;
}

void TxBlockButtons::addImageButton(int id, const QString& text, const QPixmap& pressed, const QPixmap& hover,
                                    const QPixmap& normal)
{
    auto button = std::make_unique<GeneralButton>(id, GeneralButton::PictureStyle);
    button->text = text;
    button->pixmaps.insert(GeneralButton::PressedPicture, pressed);
    button->pixmaps.insert(GeneralButton::HoverPicture, hover);
    button->pixmaps.insert(GeneralButton::NormalPicture, normal);
    buttons.push_back(std::move(button));
}

QSizeF TxBlockButtons::intrinsicSize()
{
    // An empty list, a null entry or a button of another type all end in the invalid size
    // QSizeF().
    auto* first = buttons.empty() ? nullptr : dynamic_cast<GeneralButton*>(buttons.front().get());
    return first ? QSizeF(first->naturalSize()) : QSizeF();
}

void TxBlockButtons::drawObject(QPainter* painter, const QRect& r)
{
    if (buttons.empty() || !buttons.front())
        return;
    buttons.front()->rect = r;
    TxObjectData::drawObject(painter, r);
}
