// Taking messages out of a view: removal, the recall tip and local deletion.
#include "client/chat/ChatBrowserActions.h"

#include "client/app/ShellWindows.h"
#include "client/chat/BaseChatBrowser.h"
#include "client/chat/ChatActionsSupport_p.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/IChatWnd.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QScrollBar>
#include <QTextDocument>

using namespace chatactions;

namespace {

bool holdsKind(const QTextBlock& block, int kind)
{
    const TxBlockData* data = TxBlockData::of(block);
    return data && data->kind == kind;
}

// Keeps what the view showed in place while paragraphs above it change.
class ScrollKeeper {
public:
    explicit ScrollKeeper(BaseChatBrowser* view)
        : m_view(view), m_height(view->document()->size().height()),
          m_scroll(view->verticalScrollBar()->value())
    {}
    void restore()
    {
        const double grown = m_view->document()->size().height() - m_height;
        m_view->verticalScrollBar()->setValue(int(m_scroll + grown));
    }

private:
    BaseChatBrowser* m_view;
    double m_height;
    int m_scroll;
};

// Empties the paragraph (and the sender's name line above it) and answers a
// cursor in the one empty paragraph left in their place.
QTextCursor emptyMsgBlock(BaseChatBrowser* view, const QTextBlock& block)
{
    view->resetTracker();
    const bool nameLine = holdsKind(block.previous(), TxPlainBlock);
    QTextCursor cursor(block);
    // The text moves into a fresh paragraph; the old one, with the message's
    // data and format, goes with the separator between them.
    cursor.insertBlock(QTextBlockFormat());
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.removeSelectedText();
    if (nameLine) {
        cursor.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    return cursor;
}

// Nothing left that shows a message, a tip or an object.
bool showsNothing(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const TxBlockData* data = TxBlockData::of(block);
        if (data &&
            (isMsgBlockKind(data->kind) || data->kind == TxTipBlock || data->kind == TxInlineObjectBlock))
            return false;
    }
    return true;
}

// Only time lines and separators, or nothing, follow the paragraph.
bool lastOfItsTime(const QTextBlock& block)
{
    for (QTextBlock next = block.next(); next.isValid(); next = next.next()) {
        if (const TxBlockData* data = TxBlockData::of(next))
            return data->kind == TxDateTimeBlock || data->kind == TxSeparatorBlock;
    }
    return true;
}

} // namespace

bool ChatBrowserActions::removeMsgBlock(BaseChatBrowser* view, const QTextBlock& block)
{
    if (!view || !TxBlockData::of(block))
        return false;
    ScrollKeeper scroll(view);
    QTextCursor cursor = emptyMsgBlock(view, block);
    view->setInsertCursor(cursor);
    cursor.deleteChar();
    view->moveInsertCursorToEnd();
    scroll.restore();
    return true;
}

bool replaceMsgByRecallTip(BaseChatBrowser* view, const QTextBlock& block)
{
    const TxBlockData* data = TxBlockData::of(block);
    if (!view || !data)
        return false;
    ScrollKeeper scroll(view);
    const QString tip = msgSenderName(data->msgId) + QObject::tr("  撤回了一条消息");
    QTextCursor cursor = emptyMsgBlock(view, block);
    view->setInsertCursor(cursor);
    view->insertTipText(tip, 0);
    QTextCursor after = view->insertCursor();
    after.deleteChar();
    view->moveInsertCursorToEnd();
    scroll.restore();
    return true;
}

bool removeMsgById(BaseChatBrowser* view, const std::string& msgId)
{
    if (!view)
        return false;
    for (QTextBlock block = view->document()->lastBlock(); block.isValid(); block = block.previous()) {
        const TxBlockData* data = TxBlockData::of(block);
        if (data && isMsgBlockKind(data->kind) && data->msgId == msgId)
            return replaceMsgByRecallTip(view, block);
    }
    return false;
}

void ChatBrowserActions::slotDeleteLocalMsg()
{
    BaseChatBrowser* v = view();
    const QTextBlock block = trackedBlock();
    const TxBlockData* data = TxBlockData::of(block);
    if (!v || !data)
        return;
    const std::string msgId = data->msgId;
    const bool nameLine = holdsKind(block.previous(), TxPlainBlock);
    const bool trailing = lastOfItsTime(block);
    v->resetTracker();
    v->setUpdatesEnabled(false);
    // The message's paragraphs and their separators go; the paragraph after
    // them stays as it was.
    QTextCursor cursor(nameLine ? block.previous() : block);
    if (block.next().isValid()) {
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        // The last paragraph stays, emptied and plain.
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.block().setUserData(nullptr);
    }
    // A time line left without a message goes too.
    if (trailing && holdsKind(cursor.block().previous(), TxDateTimeBlock)) {
        cursor.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (showsNothing(*v->document()))
        v->clearMsgs();
    v->setUpdatesEnabled(true);

    IMBusinessMngr* messaging = im();
    if (!messaging)
        return;
    Orvan::RoomMsg msg;
    messaging->GetRoomMsg(msgId, msg);
    messaging->RemoveRoomMsg(msg);
    if (dynamic_cast<IChatWnd*>(v->window()) && shellWindows().refreshSession)
        shellWindows().refreshSession(msg.room_id);
}
