#pragma once

#include "client/chat/ChatBrowser.h"

#include <memory>
#include <string>
#include <vector>

class TxGroupSendMsgData;

// The view of the mass messages sent: each one a framed box of its time, its
// recipients ("群发给%1人：" and their names), its content and a row with the
// "继续发消息" button, the warning icon in front of that button when the send
// failed. Messages come at the end or at the top (below a leading link to
// older ones). GUI thread.
class GrpSendMsgChatBrowser : public ChatBrowser {
    Q_OBJECT
public:
    explicit GrpSendMsgChatBrowser(QWidget* parent = nullptr);
    ~GrpSendMsgChatBrowser() override;

    // msg.mass_uids are the recipients.
    void appendMsg(Orvan::RoomMsg msg);
    // Above the oldest message shown, below the link paragraph if there is one.
    void prependMsg(Orvan::RoomMsg msg);
    // Every button row of the message gets the warning icon and read state -1.
    void markSendFailed(std::string msgId);

    void insertMsgHeader(std::string msgId, uint32_t senderUid, const QString& senderName,
                         int64_t timeMs) override;
    void beginUpdate() override;
    // Unlike the chat view's, drops no character.
    void endUpdate() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Writes the message into the empty paragraph under the insertion cursor
    // and leaves the cursor in an empty paragraph after it.
    void writeMsg(const Orvan::RoomMsg& msg);
    void writeRecipients(const Orvan::RoomMsg& msg);
    void writeContent(const Orvan::RoomMsg& msg);
    void writeButtonRow(const Orvan::RoomMsg& msg);
    // The paragraph under the insertion cursor gets data (picture, file, voice).
    void attachBlock(TxBlockData* data);
    void putWarningIcon(QTextCursor& cursor);
    void paintFrames(QPainter& painter);

    // The names objects sit in character formats, which do not own them.
    std::vector<std::unique_ptr<TxGroupSendMsgData>> m_recipientObjects;
};
