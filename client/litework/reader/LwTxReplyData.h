#pragma once

#include "client/chat/TxObjectData.h"
#include "core/litework/LwRecords.h"

#include <QObject>

// One reply in a work's detail view, on two paragraphs that each hold one of
// these with the same record: the author line (block user state 0: the
// avatar, a link to the card) and the time line (state 1: the reply icon to
// answer it, a separator, and for the author a delete link, or "已删除" once
// deleted). The document owns it as its paragraph's data. GUI thread.
class LwTxReplyData : public QObject, public TxObjectData {
    Q_OBJECT
public:
    enum ButtonId { AvatarId = 5, AnswerId = 6, DeleteId = 18 };
    enum LineState { AuthorLine = 0, TimeLine = 1 };

    LwTxReplyData();
    ~LwTxReplyData() override;

    // Copies the reply, asks for the author's photo (deferred) and lets the
    // signed-in user delete an own reply.
    void setReply(const LWCORE::LW_REPLY_DATA& reply);
    // false marks the reply deleted: the delete link goes for good.
    void setValid(bool valid);
    uint32_t replyUserId() const { return m_reply.fromuid; }
    LWCORE::LW_REPLY_DATA reply() const { return m_reply; }
    bool canDelete() const { return m_canDelete; }
    bool deleted() const { return m_deleted; }
    virtual void paintBlock(QPainter* painter, const QRect& rect, const QTextBlock& block, int scrolled);

private:
    TxButton& buttonAt(size_t index) const { return *buttons[index]; }
    void paintTimeLine(QPainter* painter, const QRect& rect);

    LWCORE::LW_REPLY_DATA m_reply;
    bool m_canDelete = false;
    bool m_deleted = false;
};
