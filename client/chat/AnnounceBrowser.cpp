/*
 * Shows announcements as cards, each made of a header paragraph with sender and time and the body
 * paragraph under it. insertMsgHeader writes the header, ties a data object to it and leaves the
 * insert cursor in a new paragraph for the body. paintEvent later finds the headers by that data,
 * draws a background and an avatar for each pair, and then has the text painted on top. The
 * margins set in formatBlock and setRootMargin leave the room that the cards need.
 */
#include "client/chat/AnnounceBrowser.h"

#include "client/app/AvatarMgr.h"
#include "client/chat/TxBlockDateTime.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/ScaleGrid.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/WidgetHelpers.h"
#include "common/util/OHelperTime.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>

namespace {

const int kCardPicture = 21;
const ScaleGrid kCardGrid{3, 12, 12, 3};
const int kAvatarSide = 36;

// A header paragraph and the body under it as one card in viewport
// coordinates; the body's data learns its content rectangle.
QRect cardRect(const QTextBlock& header, int scrolled, QAbstractTextDocumentLayout* layout)
{
    QRect card = layout->blockBoundingRect(header).toRect();
    const QTextBlock body = header.next();
    int left = 0;
    int right = 0;
    if (body.isValid()) {
        const QRect bodyRect = layout->blockBoundingRect(body).toRect();
        card = card.united(bodyRect);
        left = int(body.blockFormat().leftMargin());
        right = int(body.blockFormat().rightMargin());
        // Refreshed at every paint, because the rectangle is in viewport coordinates and moves
        // with scrolling.
        if (auto* data = static_cast<TxBlockData*>(body.userData()))
            data->setRect(bodyRect.adjusted(left, 0, -right, 0).translated(0, -scrolled), body);
    }
    card.setRight(card.right() + left - right);
    // Adds room around the text and turns document into viewport coordinates: a header top at 100
    // and a body bottom at 180, scrolled by 50, become 28 and 154.
    return card.adjusted(0, -22 - scrolled, 0, 24 - scrolled);
}

} // namespace

AnnounceBrowser::AnnounceBrowser(QWidget* parent) : ChatBrowser(parent)
{
    verticalScrollBar()->hide();
    setRootMargin();
}

AnnounceBrowser::~AnnounceBrowser() = default;

void AnnounceBrowser::clearMsgs()
{
    ChatBrowser::clearMsgs();
    // Set again after the base class has cleared, so the margins hold for the next first card
    // whatever the clearing did to the root frame.
    setRootMargin();
}

void AnnounceBrowser::setRootMargin()
{
    QTextFrameFormat root = document()->rootFrame()->frameFormat();
    root.setLeftMargin(20);
    // The first paragraph's top margin is not laid out: the first card's top
    // (22 px above its header) stays inside the view.
    root.setTopMargin(26);
    document()->rootFrame()->setFrameFormat(root);
}

void AnnounceBrowser::insertMsgHeader(std::string, uint32_t senderUid, const QString& senderName,
                                      int64_t timeMs)
{
    auto* header = new TxBlockDateTime(this);
    header->senderUid = senderUid;
    header->headerName = senderName;
    header->timeText = QString::fromStdString(OHelper::FormatTimeMs(timeMs, false));

    QTextBlockFormat format;
    // Chooses the margins by the data's kind, so the header object has to exist before the
    // paragraph is formatted.
    formatBlock(format, header);
    QTextCharFormat chars;
    chars.setFontPointSize(makeFont(QStringLiteral("微软雅黑"), 10).pointSizeF());
    chars.setForeground(QColor(0x60, 0x60, 0x60));

    QTextCursor cursor = insertCursor();
    cursor.setBlockFormat(format);
    cursor.insertText(senderName, chars);
    chars.setFontPointSize(makeFont(QStringLiteral("微软雅黑"), 9).pointSizeF());
    cursor.insertText(QStringLiteral("  ") + header->timeText, chars);
    // Has to come before insertBlock, while the cursor is still in the header paragraph. The text
    // block owns the data from here on.
    cursor.block().setUserData(header);
    // Fresh formats keep the header's margins and colour out of the body paragraph.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    setInsertCursor(cursor);
}

void AnnounceBrowser::formatBlock(QTextBlockFormat& format, TxBlockData* data)
{
    switch (data->kind) {
    case TxDateTimeBlock:
        format.setTopMargin(30);
        format.setLeftMargin(68);
        format.setBottomMargin(16);
        return;
    case TxSeparatorBlock:
        format.setAlignment(Qt::AlignHCenter);
        return;
    case TxInlineObjectBlock:
        ChatBrowser::formatBlock(format, data);
        return;
    default:
        format.setLeftMargin(70);
        format.setRightMargin(16);
        // Has to hold the 24 pixels that this card reaches below its body and the 22 that the next
        // one reaches above its header, or neighbouring cards would overlap.
        format.setBottomMargin(50);
        format.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
        return;
    }
}

// Goes straight to BaseChatBrowser, so anything ChatBrowser itself does at this step is left out
// here.
void AnnounceBrowser::applyBlock(QTextBlockFormat& format, TxBlockData* data)
{
    BaseChatBrowser::applyBlock(format, data);
}

void AnnounceBrowser::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base class opens its own on the same
        // viewport.
        QPainter painter(viewport());
        const int scrolled = verticalScrollBar()->value();
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        const QPixmap& background = getStatusPixmap(kCardPicture);
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            // The cast relies on all user data in this document being derived from TxBlockData.
            // Blocks without data are skipped.
            auto* header = static_cast<TxBlockData*>(block.userData());
            if (!header || header->kind != TxDateTimeBlock)
                continue;
            const QRect card = cardRect(block, scrolled, layout);
            if (!card.isEmpty()) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                drawScaleGrid(&painter, background, card, kCardGrid);
                painter.drawImage(QRect(card.left() + 16, card.top() + 20, kAvatarSide, kAvatarSide),
                                  AvatarMgr::instance(true)->shownAvatar(header->senderUid, QSize(), AvatarMgr::paintedWidget(&painter)));
            }
            // The body belongs to the card just drawn, so the loop steps over it. A header that is
            // the last block has no body to skip.
            if (block.next().isValid())
                block = block.next();
        }
    }
    // Comes last, so that the text lies over the cards. The direct call to QTextBrowser passes
    // over any painting done by the classes in between.
    QTextBrowser::paintEvent(event);
}
