#pragma once

#include "client/chat/BaseChatBrowser.h"
#include "client/chat/ChatMsgToolTip.h"

#include <QPointer>
#include <QTextCursor>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The message view of the conversation windows: own messages in bubbles on
// the right, others' on the left, a centred time header above a message
// unless its sender wrote less than a minute before, the sender's grey name
// above others' messages in groups and bulletins, status marks of sent
// messages, the new-message strip while older messages are read, and
// batches for loading history. The scroll bar shows while the mouse is over
// the view. GUI thread.
class ChatBrowser : public BaseChatBrowser {
    Q_OBJECT
public:
    explicit ChatBrowser(QWidget* parent = nullptr);
    ~ChatBrowser() override;

    void clearMsgs() override;
    void setBubbleMode(bool on) override;
    void insertReminderItem(ChatMsgItem& item) override;
    void insertMsgHeader(std::string msgId, uint32_t senderUid, const QString& senderName,
                         int64_t timeMs) override;
    void formatBlock(QTextBlockFormat& format, TxBlockData* data) override;
    void applyBlock(QTextBlockFormat& format, TxBlockData* data) override;
    // Writes with the view's updates off, as one edit of the document, which
    // is laid out once at its end; endUpdate drops the character after the
    // insertion cursor (the empty paragraph a batch leaves) and repaints.
    virtual void beginUpdate();
    virtual void endUpdate();

    // "以上是历史消息" between loaded history and new messages.
    void insertHistorySeparator();
    // The user's own reminder, scrolled into view.
    void insertReminderMsg(const std::string& msgId, int64_t timeMs);

    // The last message with the id takes the state (-1 failed, 1 sent, not
    // read, 2 read, 100 sent in a group).
    void setMsgState(const std::string& msgId, int state);
    // Every message with the id takes the state, and every other one in
    // state 1 becomes 2 (the peer read up to here).
    void setMsgStateExclusive(const std::string& msgId, int state);
    void setMsgReadState(const std::string& msgId, const std::map<uint32_t, bool>& readList);
    void setMsgSendResult(const std::string& msgId, bool ok);
    // Every paragraph of the received message shows that the store could not keep it.
    void setMsgNotStored(const std::string& msgId);
    // The strip along the bottom with the sender's avatar and the text.
    void showMsgToolTip(uint32_t senderId, const QString& text);
    // The strip, null before its first use.
    ChatMsgToolTip* msgToolTip() const { return m_toolTip; }
    bool inBatch() const { return m_batch; }

public slots:
    void slotMsgToolTipClicked();
    void slotScrollValueChanged(int value);

protected:
    // Grey 9-point text of headers and name lines.
    static QTextCharFormat headerCharFormat();
    // A batch is one edit of the document.
    void setBatch(bool on);

    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Calls visit on the message paragraphs' data from the last to the first
    // until it answers false.
    void visitMsgsBackwards(const std::function<bool(TxBlockData*)>& visit);
    void writeNameLine(const QString& name);

    bool m_batch = false;
    QTextCursor m_batchEdit;
    QPointer<ChatMsgToolTip> m_toolTip;
    uint32_t m_lastHeaderSender = 0;
    int64_t m_lastHeaderTime = 0;
};
