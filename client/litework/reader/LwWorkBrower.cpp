/*
 * Loads one item into the view, pages through its replies, finds and removes paragraphs, paints
 * the decorations and handles the mouse. loadWork writes the item and starts a pull;
 * onReplyPullResult compares the answer's request id with firstPullId and earlierPullId to choose
 * between first page, earlier page and appended replies. Ids held back wait in pendingReplyIds
 * until showMoreReplies takes them from its end. No index of paragraphs is kept: lookups walk the
 * document and recognise a paragraph by its block data, so that data has to stay on the right
 * block.
 */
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

const int kPage = 10;
// The reply pull types: the pull made on opening an item, earlier replies.
const int kPullOpened = 0;
const int kPullEarlier = 1;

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
    // insertReply writes the answered names through this object, so it has to exist before any
    // reply is written. The type registered with it is the one the mouse handlers compare with.
    m_replyObject = new TxReplyReplyObject(this);
    m_replyObject->setFont(font());
    document()->documentLayout()->registerHandler(TxReplyReplyObjectType, m_replyObject);
}

LwWorkBrower::~LwWorkBrower() = default;

LwBusiness* LwWorkBrower::manager()
{
    return QtOrvanClient::instance()->LwMgr();
}

void LwWorkBrower::loadWork(int64_t workId)
{
    // Forgets the tracked buttons before their blocks go with the document.
    clearMsgs();
    LwBusiness* lw = manager();
    if (!lw)
        return;
    // A fresh record: an item the store lacks shows nothing of the one before.
    work = LWCORE::LW_ARTICLE_DATA();
    work.workid = workId;
    lw->GetLiteWorkData(workId, m_kind.workType, work);
    // The tags are replaced in the record before insertWork turns its body into paragraphs, and
    // the replies header has to exist before refreshReplyCount can find it.
    replaceEmoticonImages(work);
    insertWork(work);
    insertReplyHeader();
    refreshReplyCount();
    if (m_kind.scrollsToTop)
        scrollToTop();
    viewport()->update();
    firstPullId = lw->PullReply(workId, kPullOpened, kPage);
}

void LwWorkBrower::showEarlier(int64_t workId, const std::vector<int64_t>& ids)
{
    std::vector<LWCORE::LW_REPLY_DATA> replies;
    manager()->GetReplyData(workId, ids, replies);
    insertEarlierReplies(replies);
    refreshReplyCount();
}

void LwWorkBrower::onReplyPullResult(const std::string& requestId, int64_t workId,
                                     std::vector<int64_t> replyIds)
{
    LwBusiness* lw = manager();
    if (!lw)
        return;
    // The first page takes its ids from the manager, not from replyIds. With 23 ids the last 10
    // are written and 13 stay pending; with exactly 10 all are written and no further pull follows
    // yet; with 7 all are written and earlier ones are asked for at once.
    if (requestId == firstPullId) {
        pendingReplyIds = lw->GetLiteWorkReply(workId);
        if (pendingReplyIds.size() >= kPage) {
            const std::vector<int64_t> newest(pendingReplyIds.end() - kPage, pendingReplyIds.end());
            pendingReplyIds.erase(pendingReplyIds.end() - kPage, pendingReplyIds.end());
            showEarlier(workId, newest);
        } else {
            const std::vector<int64_t> all = std::move(pendingReplyIds);
            pendingReplyIds.clear();
            showEarlier(workId, all);
            pullEarlierReplies(workId);
        }
    } else if (requestId == earlierPullId) {
        if (replyIds.empty())
            removeMoreRepliesLink();
        else
            showEarlier(workId, replyIds);
    } else {
        // The id matches neither stored pull: these replies go to the end, and the view follows
        // them down only if some were read.
        std::vector<LWCORE::LW_REPLY_DATA> replies;
        lw->GetReplyData(workId, replyIds, replies);
        appendReplies(replies);
        refreshReplyCount();
        if (!replies.empty())
            scrollToBottom();
    }
}

void LwWorkBrower::pullEarlierReplies(const int64_t& workId)
{
    if (LwBusiness* lw = manager())
        earlierPullId = lw->PullReply(workId, kPullEarlier, kPage);
}

void LwWorkBrower::showMoreReplies()
{
    LwBusiness* lw = manager();
    if (!lw)
        return;
    const int64_t workId = work.workid;
    std::vector<LWCORE::LW_REPLY_DATA> replies;
    // Pending ids are oldest first, so a page comes off the end: 13 pending write the last 10 and
    // leave 3, which the next call writes through the code below. The old link goes first because
    // insertEarlierReplies writes a new one above its page.
    if (pendingReplyIds.size() > kPage) {
        const std::vector<int64_t> next(pendingReplyIds.end() - kPage, pendingReplyIds.end());
        pendingReplyIds.erase(pendingReplyIds.end() - kPage, pendingReplyIds.end());
        lw->GetReplyData(workId, next, replies);
        removeMoreRepliesLink();
        insertEarlierReplies(replies);
        refreshReplyCount();
        return;
    }
    lw->GetReplyData(workId, pendingReplyIds, replies);
    pendingReplyIds.clear();
    removeMoreRepliesLink();
    insertEarlierReplies(replies);
    // The server decides whether a link to earlier replies comes back.
    removeMoreRepliesLink();
    refreshReplyCount();
    pullEarlierReplies(workId);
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
        // The separator paragraph has the same class, hence the test of the mode.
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

LwTxHeadData* LwWorkBrower::header(int64_t workId) const
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The first header found decides: with another id the answer is null and the search ends.
        if (auto* head = dynamic_cast<LwTxHeadData*>(block.userData()))
            return head->workId == workId ? head : nullptr;
    }
    return nullptr;
}

bool LwWorkBrower::isReplyParagraph(const QTextBlock& block, int64_t replyId)
{
    // The cast is unchecked, so data attached to a block of this document has to derive from
    // TxBlockData. A block without data is no reply's.
    auto* data = static_cast<TxBlockData*>(block.userData());
    // The link and the anchor carry fixed tags that a reply id may equal.
    return data && data->itemId == replyId && data->kind != TxInlineObjectBlock &&
           data->kind != TxWorkReplyHeadBlock;
}

QTextBlock LwWorkBrower::blockWithTag(int64_t tag, int kind) const
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (kind == ReplyParagraph) {
            if (isReplyParagraph(block, tag))
                return block;
            continue;
        }
        auto* data = static_cast<TxBlockData*>(block.userData());
        if (data && data->itemId == tag && data->kind == kind)
            return block;
    }
    return QTextBlock();
}

void LwWorkBrower::deleteBlock(const QTextBlock& block)
{
    setUpdatesEnabled(false);
    QTextCursor cursor(block);
    // The cursor now stands in the paragraph's text, behind a new empty one. BlockUnderCursor
    // takes in the separator between the two, and NextBlock extends the selection to the start of
    // the following paragraph, if there is one. One separator was added and two go, so the
    // document ends one paragraph shorter.
    cursor.insertBlock(QTextBlockFormat());
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setUpdatesEnabled(true);
}

void LwWorkBrower::deleteBlocks(const QTextBlock& first, const QTextBlock& last)
{
    // Whole paragraphs up to the start of the next one, so the paragraph before
    // keeps its data. The document's last paragraph has no next one: an empty
    // one is added to end the range and is cleared of any format afterwards.
    setUpdatesEnabled(false);
    QTextCursor cursor(document());
    QTextBlock after = last.next();
    if (!after.isValid()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        after = cursor.block();
    }
    // A selection from one paragraph start to another covers the paragraphs with their separators.
    // If the range reached the document's end, the empty paragraph added above is what remains.
    cursor.setPosition(first.position());
    cursor.setPosition(after.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setUpdatesEnabled(true);
}

void LwWorkBrower::removeReply(int64_t replyId)
{
    // The tracker may hold a button of a block that goes.
    resetTracker();
    // A reply's paragraphs follow one another: author line, body, pictures,
    // attachments and time line, however many of them it has.
    for (QTextBlock first = blockWithTag(replyId, ReplyParagraph); first.isValid();
         first = blockWithTag(replyId, ReplyParagraph)) {
        QTextBlock last = first;
        while (last.next().isValid() && isReplyParagraph(last.next(), replyId))
            last = last.next();
        deleteBlocks(first, last);
    }
    // The count comes from the manager, not from the paragraphs, so removing paragraphs does not
    // change it by itself.
    refreshReplyCount();
}

void LwWorkBrower::removeMoreRepliesLink()
{
    const QTextBlock link = blockWithTag(MoreRepliesTag, TxInlineObjectBlock);
    // A missing link is normal: showMoreReplies may have removed it before an empty answer to its
    // pull leads here again.
    if (!link.isValid())
        return;
    resetTracker();
    deleteBlock(link);
}

void LwWorkBrower::paintEvent(QPaintEvent* event)
{
    {
        // The painter has to end with this scope: the base class paints on the same viewport, and
        // a device takes one active painter at a time.
        QPainter painter(viewport());
        const int scrolled = verticalScrollBar()->value();
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            QTextBlockUserData* data = block.userData();
            if (!data)
                continue;
            // The layout counts from the top of the document: a block at 500 in a view scrolled by
            // 320 is painted at 180.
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
            // The event is in viewport coordinates while hitTest gets the document's y, so the
            // scroll position is added. The card opens only if press and release fall on the same
            // pixel, which keeps a drag from opening it.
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
        // A leading colon marks a Qt resource path, not a file on disk; insertReplyPictures names
        // its pictures by their file path, so those are reported.
        if (!name.startsWith(QLatin1Char(':')))
            emit viewImage(name);
    }
    BaseChatBrowser::mouseDoubleClickEvent(event);
}
