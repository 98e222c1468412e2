#pragma once

#include "client/pickers/ContactPickerWnd.h"

#include <set>
#include <string>
#include <vector>

class IChatWnd;
struct ForwardInfo;
namespace Orvan {
struct RoomMsg;
}

// "转发": forwards one stored message (text, expression, image, card,
// bulletin or file), or one attachment file, to up to six conversations:
// people (their single chats), group chats and the own devices' room, picked
// from the recent conversations, the organisation tree, the friends or the
// search. OK sends into every picked conversation in list order, writes
// what it sent into a conversation's window when that is open (an open
// window sends plain messages itself, as typed), refreshes the session rows
// and ends with "转发成功", or with the not-found text when the message or
// its file is gone. At most one exists; shown without exec, freed when closed.
class MsgRelayWnd : public ContactPickerWnd {
    Q_OBJECT
public:
    // With create, made on the first call (no parent); otherwise null when there is none.
    static MsgRelayWnd* instance(bool create);
    ~MsgRelayWnd() override;

    // What OK forwards: a stored message, or an attachment's file row; each
    // replaces the other.
    void setRelayMsgId(const std::string& msgId);
    void setRelayFileId(int fileId);
    const std::string& relayMsgId() const { return m_msgId; }
    int relayFileId() const { return m_fileId; }

public slots:
    void on_btnMainOK_clicked() override;
    void slotRemoveRelayItem(const QModelIndex& index);

protected:
    void fillRecent() override;
    void togglePerson(const PersonClick& click) override;
    void removePickedRow(QListWidgetItem* row) override;

private:
    struct Target {
        std::string roomId;
        int roomType = 0;
    };

    MsgRelayWnd();
    void toggleRoom(const QListWidgetItem* row);
    void setRoomPickedMark(const std::string& roomId, bool on);
    std::vector<Target> targets() const;
    // 0 forwarded, 2 the message or its file is gone.
    int forward();
    void forwardPlain(const Orvan::RoomMsg& msg);
    void forwardHtml(const Orvan::RoomMsg& msg);
    void forwardCard(const Orvan::RoomMsg& msg);
    int forwardFile();
    void showForwardResult(int result);

    std::string m_msgId;
    int m_fileId = -1;
    std::set<std::string> m_pickedRooms;
};
