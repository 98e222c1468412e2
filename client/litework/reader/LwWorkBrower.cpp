#include "client/litework/reader/LwWorkBrower.h"

#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxReplyReplyData.h"
#include "client/chat/TxReplyReplyObject.h"
#include "client/chat/TxTracker.h"
#include "client/litework/reader/LwTxAttachData.h"
#include "client/litework/reader/LwTxEndTimeData.h"
#include "client/litework/reader/LwTxHeadData.h"
#include "client/litework/reader/LwTxImgData.h"
#include "client/litework/reader/LwTxReplyData.h"
#include "client/litework/reader/LwTxReplyHeadData.h"
#include "core/client/LwBusiness.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

template <class Block>
bool paintAs(QTextBlockUserData* data, QPainter* painter, const QRect& rect, const QTextBlock& block,
             int scrolled)
{
    auto* typed = dynamic_cast<Block*>(data);
    if (!typed)
        return false;
    typed->paintBlock(painter, rect, block, scrolled);
    return true;
}

} // namespace

LwWorkBrower::LwWorkBrower(const Kind& kind, QWidget* parent) : ChatBrowser(parent), m_kind(kind)
{
    setActions(nullptr);
    m_replyObject = new TxReplyReplyObject(this);
    m_replyObject->setFont(font());
    document()->documentLayout()->registerHandler(TxReplyReplyObjectType, m_replyObject);
}

LwWorkBrower::~LwWorkBrower() = default;

LwBusiness* LwWorkBrower::manager()
{
    return QtOrvanClient::instance()->LwMgr();
}

void LwWorkBrower::refreshReplyCount()
{
    LwBusiness* lw = manager();
    setReplyCount(lw ? lw->GetValidReplyCnt(work.workid) : 0);
}

void LwWorkBrower::setReplyCount(int count)
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        auto* head = dynamic_cast<LwTxReplyHeadData*>(block.userData());
        if (head && head->mode == LwTxReplyHeadData::CountMode) {
            head->setReplyCount(count);
            viewport()->update();
            return;
        }
    }
}

void LwWorkBrower::setReadMembers(const std::vector<unsigned int>& userIds)
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (auto* head = dynamic_cast<LwTxHeadData*>(block.userData())) {
            head->readers = userIds;
            viewport()->update();
            return;
        }
    }
}

QTextBlock LwWorkBrower::blockWithTag(int64_t tag, int kind) const
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        auto* data = static_cast<TxBlockData*>(block.userData());
        if (!data || data->itemId != tag)
            continue;
        // The link and the anchor carry fixed tags that a reply id may equal.
        const bool mark = data->kind == TxInlineObjectBlock || data->kind == TxWorkReplyHeadBlock;
        if (kind == ReplyParagraph ? !mark : data->kind == kind)
            return block;
    }
    return QTextBlock();
}

void LwWorkBrower::deleteBlock(const QTextBlock& block)
{
    setUpdatesEnabled(false);
    QTextCursor cursor(block);
    cursor.insertBlock(QTextBlockFormat());
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setUpdatesEnabled(true);
}

void LwWorkBrower::removeReply(int64_t replyId)
{
    // The tracker may hold a button of a block that goes.
    resetTracker();
    for (int pass = 0; pass < 20; ++pass) {
        const QTextBlock block = blockWithTag(replyId, ReplyParagraph);
        if (block.isValid())
            deleteBlock(block);
    }
    refreshReplyCount();
}

void LwWorkBrower::removeMoreRepliesLink()
{
    const QTextBlock link = blockWithTag(MoreRepliesTag, TxInlineObjectBlock);
    if (!link.isValid())
        return;
    resetTracker();
    deleteBlock(link);
}

void LwWorkBrower::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(viewport());
        const int scrolled = verticalScrollBar()->value();
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            QTextBlockUserData* data = block.userData();
            if (!data)
                continue;
            const QRect rect = layout->blockBoundingRect(block).toRect().translated(0, -scrolled);
            paintAs<LwTxHeadData>(data, &painter, rect, block, scrolled) ||
                paintAs<LwTxAttachData>(data, &painter, rect, block, scrolled) ||
                paintAs<LwTxEndTimeData>(data, &painter, rect, block, scrolled) ||
                paintAs<LwTxReplyHeadData>(data, &painter, rect, block, scrolled) ||
                paintAs<LwTxReplyData>(data, &painter, rect, block, scrolled) ||
                paintAs<LwTxImgData>(data, &painter, rect, block, scrolled);
        }
    }
    // The text over the decorations; the chat view's bubbles are not used.
    QTextBrowser::paintEvent(event);
}

void LwWorkBrower::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton &&
        charFormatAt(event->pos()).objectType() == TxReplyReplyObjectType)
        m_replyPress = event->pos();
    BaseChatBrowser::mousePressEvent(event);
}

void LwWorkBrower::mouseReleaseEvent(QMouseEvent* event)
{
    const QTextCharFormat format = charFormatAt(event->pos());
    if (event->button() == Qt::LeftButton && format.objectType() == TxReplyReplyObjectType) {
        if (auto* answered = qvariant_cast<TxReplyReplyData*>(format.property(TxReplyReplyProperty))) {
            const int y = event->pos().y() + verticalScrollBar()->value();
            if (answered->hitTest(event->pos().x(), y) && event->pos() == m_replyPress)
                openPersonalCard(answered->uid, 0, 0);
            m_replyPress = QPoint();
        }
    }
    BaseChatBrowser::mouseReleaseEvent(event);
}

void LwWorkBrower::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The picture under the point, whichever half of it was hit.
    const QTextCharFormat format = charFormatAt(event->pos());
    if (format.isImageFormat()) {
        const QString name = format.toImageFormat().name();
        if (!name.startsWith(QLatin1Char(':')))
            emit viewImage(name);
    }
    BaseChatBrowser::mouseDoubleClickEvent(event);
}
