/*
 * Draws a one-button inline object: a picture with a caption to its right. The constructor creates
 * the button, and each drawObject call measures the caption, stores the button's rectangle, paints
 * the picture and then lets the base class draw. The rectangle therefore follows the object's
 * latest place.
 */
#include "client/chat/TxBlockLinkButton.h"

#include "client/chat/TxBlockKinds.h"
#include "client/framework/WidgetHelpers.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace {

const int kPictureGap = 5;

QSize logicalSize(const QPixmap& pixmap)
{
    return pixmap.isNull() ? QSize() : (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
}

} // namespace

TxBlockLinkButton::TxBlockLinkButton(int id, const QString& caption, QObject* chatView)
    : TxObjectData(TxInlineObjectBlock, chatView),
      picture(loadPicture(QStringLiteral(":/Res/ChatFrame/loadMsg.png"), qApp->devicePixelRatio()))
{
    buttons.push_back(std::make_unique<TxButton>(id, caption));
}

TxBlockLinkButton::~TxBlockLinkButton() = default;

// Left empty so that the link gets no bubble or avatar.
void TxBlockLinkButton::paintBubble(QPainter*, const QRect&, const QTextBlock&) {}

QSizeF TxBlockLinkButton::intrinsicSize()
{
    return QSizeF(260, 22);
}

void TxBlockLinkButton::drawObject(QPainter* painter, const QRect& r)
{
    TxButton& button = *buttons.front();
    const QSize text = QFontMetrics(makeFont(QStringLiteral("微软雅黑"), 9), painter->device())
                           .boundingRect(QRect(), Qt::TextSingleLine, button.caption)
                           .size();
    const QSize pictureSize = logicalSize(picture);
    // The picture's width cancels out, so the picture starts 10 px left of where a centred caption
    // would. In a rectangle from 0 to 259 with a 100 px caption and a 16 px picture, the caption
    // starts at 79 + 16 - 5 = 90 and the picture at 69.
    const int left = (r.left() + r.right() - text.width()) / 2 + pictureSize.width() - kPictureGap;
    const int top = (r.top() + r.bottom() - text.height()) / 2;
    button.rect = QRect(QPoint(left, top), QPoint(left + text.width(), top + text.height()));
    if (!picture.isNull())
        painter->drawPixmap(left - pictureSize.width() - kPictureGap,
                            (r.top() + r.bottom() - pictureSize.height()) / 2, picture);
    TxObjectData::drawObject(painter, r);
}
