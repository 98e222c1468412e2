// The painting of a message paragraph: bubble, avatar and read marks.
#include "client/app/AvatarMgr.h"
#include "client/chat/ChatColours.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/ScaleGrid.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/StatusPixmaps.h"
#include "core/db/msgdb/MsgRecords.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

const int kWarningPicture = 4;
const int kOwnBubble = 19;
const int kOtherBubble = 20;
const ScaleGrid kOwnBubbleGrid{8, 13, 10, 8};
const ScaleGrid kOtherBubbleGrid{10, 13, 8, 8};
const int kMinBubbleHeight = 35;
const int kAvatarSide = 30;

// Grows the bubble downwards; its top stays, as the avatar is aligned to it. QRect's bottom is
// inclusive, so a lower bubble ends up 36 px high.
void keepMinHeight(QRect& bubble)
{
    if (bubble.height() < kMinBubbleHeight)
        bubble.setBottom(bubble.top() + kMinBubbleHeight);
}

// A label ending 7 px left of the bubble (or starting 7 px right of it) with its
// baseline 6 px above the bubble's bottom; answers its rectangle.
QRect drawLabel(QPainter* painter, const QRect& bubble, const QString& text, const QColor& colour, int points,
                bool right = false)
{
    // Built from the family alone, so that bold or underline set on the painter does not carry
    // over to the label.
    QFont font(painter->font().family());
    font.setPointSize(points);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    const QPoint baseline(right ? bubble.right() + 7 : bubble.left() - width - 7, bubble.bottom() - 6);
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(baseline, text);
    return QRect(baseline.x(), baseline.y() - metrics.height(), width, metrics.height());
}

} // namespace

// Computes the bubble first, because the marks, the labels and the avatar are all placed from it.
// The bubble and the avatar's place are kept in rect and avatarButton.rect.
void TxBlockData::paintBubble(QPainter* painter, const QRect& blockRect, const QTextBlock& block)
{
    // A paragraph wholly above the visible area is skipped, and its stored rectangles stay as they
    // were.
    if (blockRect.bottom() < 0)
        return;
    int lines = 0;
    const int width = textWidth(block, lines);
    painter->save();
    if (senderUid == signedInUid()) {
        rect = ownBubble(painter, blockRect, block, width, lines);
        drawReadMark(painter, rect);
        if (msgVersion != 0)
            drawGroupReadLabel(painter, rect);
        // An own bubble ends 42 px before the document's right edge, so the avatar takes 30 of
        // those pixels after a gap of 6.
        avatarButton.rect = QRect(rect.right() + 6, rect.top(), kAvatarSide, kAvatarSide);
    } else {
        rect = otherBubble(painter, blockRect, width);
        if (notStored)
            drawLabel(painter, rect, QObject::tr("未保存"), ChatColours::failedLabel(), 9, true);
        // In these rooms the sender's name stands above the message, so the avatar starts 18 px
        // higher, beside the name.
        const bool nameAbove =
            roomType == Orvan::ROOM_TYPE_GROUPCHAT || roomType == Orvan::ROOM_TYPE_BULLETIN;
        avatarButton.rect = QRect(10, nameAbove ? rect.top() - 18 : rect.top(), kAvatarSide, kAvatarSide);
    }
    drawAvatar(painter);
    painter->restore();
}

QRect TxBlockData::ownBubble(QPainter* painter, const QRect& blockRect, const QTextBlock& block, int width,
                             int lines)
{
    // Own messages are aligned to the document's right edge, not to the block's. With a document
    // of 500 px and a text of 100 px the edges are 400 and 500, and the adjustment makes them 335
    // and 458.
    const int documentWidth = qRound(block.document()->documentLayout()->documentSize().width());
    QRect bubble = blockRect;
    bubble.setLeft(documentWidth - width);
    bubble.setRight(documentWidth);
    bubble.adjust(-65, -8, -42, 8);
    keepMinHeight(bubble);
    drawScaleGrid(painter, getStatusPixmap(kOwnBubble), bubble, kOwnBubbleGrid);
    // The text moves into the bubble (the block's margins add to this).
    if (QTextLayout* layout = block.layout()) {
        // Just x changes; y stays where the document's layout put the lines. The offset depends on
        // the kind, and for text also on whether it has one line.
        int x = bubble.left() - 22;
        if (kind == TxTextBlock)
            x = bubble.left() - (lines == 1 ? 54 : 53);
        layout->setPosition(QPointF(x, layout->position().y()));
    }
    return bubble;
}

// Grows from the block's left edge: for a text of 100 px in a block at 0 the bubble runs from 44
// to 164, which leaves room for the avatar at 10 to 39.
QRect TxBlockData::otherBubble(QPainter* painter, const QRect& blockRect, int width)
{
    QRect bubble = blockRect;
    bubble.setRight(blockRect.left() + width);
    bubble.adjust(44, -8, 64, 8);
    keepMinHeight(bubble);
    drawScaleGrid(painter, getStatusPixmap(kOtherBubble), bubble, kOtherBubbleGrid);
    return bubble;
}

void TxBlockData::drawReadMark(QPainter* painter, const QRect& bubble)
{
    // A failed message shows the warning picture in place of a label. A state not named here draws
    // nothing; group counts are left to drawGroupReadLabel.
    if (readState == MarkFailed) {
        const QPixmap& warning = getStatusPixmap(kWarningPicture);
        const QSize size = (QSizeF(warning.size()) / warning.devicePixelRatio()).toSize();
        painter->drawPixmap(bubble.left() - 5 - size.width(), bubble.bottom() - 1 - size.height(), warning);
    } else if (readState == MarkPeerRead) {
        drawLabel(painter, bubble, QObject::tr("已读"), ChatColours::readLabel(), 9);
    } else if (readState == MarkPeerUnread) {
        drawLabel(painter, bubble, QObject::tr("未读"), ChatColours::unreadLabel(), 9);
    }
}

void TxBlockData::drawGroupReadLabel(QPainter* painter, const QRect& bubble)
{
    const int members = static_cast<int>(readMap.size());
    const int read = readCount();
    // A group message with no member entries yet counts as unread by all.
    if (readState == MarkGroup && members == 0) {
        drawLabel(painter, bubble, QObject::tr("全部未读"), ChatColours::unreadLabel(), 8);
        return;
    }
    // Without entries there is nothing to count, and a failed message already has its warning
    // picture in this place.
    if (members == 0 || readState == MarkFailed)
        return;
    if (read == 0) {
        drawLabel(painter, bubble, QObject::tr("全部未读"), ChatColours::unreadLabel(), 8);
        readButton.rect = QRect();
    } else if (read == members) {
        drawLabel(painter, bubble, QObject::tr("全部已读"), ChatColours::readLabel(), 8);
        readButton.rect = QRect();
    } else {
        // With 5 members of whom 2 have read, the label says 3 unread. This partial count is the
        // one label that becomes a button; the branches for none and all empty the rectangle, so
        // it holds no point to click.
        const QString text = QObject::tr("%1人未读").arg(members - read);
        readButton.rect = drawLabel(painter, bubble, text, ChatColours::unreadLabel(), 8);
    }
}

// Needs avatarButton.rect, which paintBubble sets just before. The other side of a customer
// service or own-device room has a built-in picture; own messages show the user's avatar there
// too. A null image leaves the place blank.
void TxBlockData::drawAvatar(QPainter* painter)
{
    AvatarMgr* avatars = AvatarMgr::instance(true);
    QImage image;
    const bool other = senderUid != signedInUid();
    if (other && roomType == Orvan::ROOM_TYPE_CUSTOMER_SERVICE)
        image = avatars->builtinAvatar(AvatarMgr::Feedback, QSize());
    else if (other && roomType == Orvan::ROOM_TYPE_MYDEVICE)
        image = avatars->builtinAvatar(AvatarMgr::Device, QSize());
    else
        image = avatars->shownAvatar(senderUid, QSize(), AvatarMgr::paintedWidget(painter));
    if (!image.isNull())
        painter->drawImage(avatarButton.rect, image);
}
