/*
 * Draws the clickable parts of a paragraph: a text caption, a fixed picture or a cell of a sprite.
 * The owner sets rect and flags beforehand, and draw turns them into the look of the moment
 * without changing them.
 */
#include "client/chat/TxButton.h"

#include "client/framework/StatusPixmaps.h"
#include "client/framework/WidgetHelpers.h"

#include <QPainter>
#include <QTextOption>

namespace {

const int kMorePicture = 9;
const int kPlaySprite = 15;
const int kSpriteCell = 24;

} // namespace

TxButton::TxButton(int buttonId, const QString& text) : id(buttonId), caption(text) {}

TxButton::~TxButton() = default;

void TxButton::draw(QPainter* painter)
{
    if (!active())
        return;
    QFont font = makeFont(QStringLiteral("微软雅黑"), 9);
    font.setUnderline((flags & (Hovered | Pressed)) != 0);
    painter->setFont(font);
    // One line: a caption never wraps inside its measured rectangle.
    QTextOption oneLine;
    oneLine.setWrapMode(QTextOption::NoWrap);
    painter->drawText(QRectF(rect), caption, oneLine);
}

// Keeps a pointer to the shared status pixmap and does not own it, so that pixmap has to outlive
// the button.
TxImageButton::TxImageButton(int buttonId) : TxButton(buttonId), picture(&getStatusPixmap(kMorePicture)) {}

void TxImageButton::draw(QPainter* painter)
{
    if (picture)
        painter->drawPixmap(rect.topLeft(), *picture);
}

TxAudioButton::TxAudioButton(int buttonId) : TxButton(buttonId), sprite(&getStatusPixmap(kPlaySprite)) {}

// Pressed wins over hovered when both flags are set. Playing adds three cells: hovered while
// playing is (1 + 3) * 24 = 96.
int TxAudioButton::spriteX() const
{
    int cell = 0;
    if (flags & Pressed)
        cell = 2;
    else if (flags & Hovered)
        cell = 1;
    return (playing ? cell + 3 : cell) * kSpriteCell;
}

void TxAudioButton::draw(QPainter* painter)
{
    if (!sprite || sprite->isNull())
        return;
    const qreal ratio = sprite->devicePixelRatio();
    // The source is in device pixels: at ratio 2 the cell at 96 is read from 192, 48 px wide. Of
    // rect just the top left counts; the drawn size is fixed.
    const QRectF source(spriteX() * ratio, 0, kSpriteCell * ratio, kSpriteCell * ratio);
    painter->drawPixmap(QRectF(rect.topLeft(), QSizeF(kSpriteCell, kSpriteCell)), *sprite, source);
}
