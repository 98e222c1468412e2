/*
 * Draws a button in one of three styles into the rectangle held in rect, and works out the size it
 * would like to have. The style picks the text colours at construction, so changing it later
 * leaves them as they were. Hover and press flags only affect the picture style.
 */
#include "client/chat/GeneralButton.h"

#include "client/framework/ScaleGrid.h"
#include "client/framework/WidgetHelpers.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const ScaleGrid kButtonGrid{0, 0, 4, 4};

QSize logicalSize(const QPixmap& pixmap)
{
    // Sizes are in logical pixels: a 48 x 48 pixmap with a device pixel ratio of 2 counts as 24 x
    // 24.
    return pixmap.isNull() ? QSize() : (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
}

} // namespace

GeneralButton::GeneralButton(int buttonId, int buttonStyle)
    : TxButton(buttonId), font(makeFont(QStringLiteral("微软雅黑"), 9)), style(buttonStyle)
{
    if (style == TextPictureStyle) {
        textColor = Qt::black;
        secondColor = QColor(171, 171, 171);
    } else if (style == TextStyle) {
        textColor = QColor(0, 124, 226);
    } else {
        textColor = Qt::white;
    }
}

const QPixmap& GeneralButton::statePicture() const
{
    // A lasting empty pixmap, so that a reference can be returned when the state has no picture.
    static const QPixmap none;
    // Pressed wins when both flags are set.
    const int state = (flags & Pressed) ? PressedPicture : (flags & Hovered) ? HoverPicture : NormalPicture;
    const auto found = pixmaps.constFind(state);
    return found == pixmaps.constEnd() ? none : *found;
}

QSize GeneralButton::naturalSize() const
{
    const QSize normal = logicalSize(pixmaps.value(NormalPicture));
    switch (style) {
    case TextPictureStyle:
        return QSize(width, normal.height());
    case TextStyle:
        return QFontMetrics(font).size(Qt::TextSingleLine, text) + QSize(4, 0);
    default:
        return normal + QSize(10, 0);
    }
}

void GeneralButton::draw(QPainter* painter)
{
    painter->save();
    painter->setFont(font);
    if (style == PictureStyle)
        drawScaleGrid(painter, statePicture(), rect, kButtonGrid);
    if (style == TextPictureStyle) {
        const QPixmap picture = pixmaps.value(NormalPicture);
        painter->drawPixmap(rect.topLeft(), picture);
        // With a picture 24 px wide the text starts 28 px from the left edge, and if it is 60 px
        // wide the second text starts at 92.
        QRect textRect = rect.adjusted(logicalSize(picture).width() + 4, 0, 0, 0);
        painter->setPen(textColor);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        textRect.setLeft(textRect.left() + QFontMetrics(font).horizontalAdvance(text) + 4);
        painter->setPen(secondColor);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, secondText);
    } else if (!text.isEmpty()) {
        painter->setPen(textColor);
        painter->drawText(rect, Qt::AlignCenter, text);
    }
    painter->restore();
}
