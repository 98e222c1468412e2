#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/contacts/SessionData.h"

#include <QAbstractListModel>

#include <list>

// The recent sessions of the signed-in account: one row per active room and at
// most one for all mass messages; pinned rows first, then the newest first.
// Loaded from the message store when made, then kept in step with the core's
// events and the windows that send and receive. Rows are SessionData records
// handed out by pointer in the display role; a pointer stays valid until its
// row is removed. One per main window; GUI thread.
class SessionModel : public QAbstractListModel {
    Q_OBJECT
public:
    // With create, made (and loaded) on the first call; otherwise null when none.
    static SessionModel* instance(bool create);
    ~SessionModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    SessionData* findSession(const std::string& roomId);
    // The main entry for a new latest message of a room: kind 0 writes the
    // text into the room as a local event first. True when a row was updated,
    // else whether one was inserted.
    bool updateSession(const std::string& roomId, int eventRoomType, uint32_t senderId, int msgType,
                       const QString& text, uint64_t time, const std::string& msgId,
                       const std::vector<uint32_t>& atUids, const std::vector<std::string>& atNames);
    // Whether the mass-message row existed.
    bool updateMassSendSession(int roomType, int msgType, const QString& text, uint64_t time);
    bool onLatestMessage(const Orvan::RoomMsg& msg);
    void refreshUnread(const std::string& roomId);
    bool reloadRoomSession(const std::string& roomId);
    bool refreshLatestMsg(const std::string& roomId);
    bool updateRoomIfNeeded(const std::string& roomId);
    bool removeSession(const std::string& roomId);
    bool markRoomRead(const std::string& roomId);
    void setRoomMuted(const std::string& roomId, bool muted);
    bool setRoomName(const std::string& roomId, const QString& name);
    bool setTopMost(const std::string& roomId, bool pinned);
    void clearMentions(const std::string& roomId);

    // "您" for the own account (or 0), else the user's name, then " 撤回了一条消息".
    static QString recallText(uint32_t uid);

signals:
    void dataUpdated(const std::string& roomId);

public slots:
    void slotEvent_roomCreate(int errCode, std::string room_id, std::string requestId);
    void slotEvent_roomNameChanged(std::string room_id, std::string room_name, uint uid);
    void slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint grpid, std::string name);
    void slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool only_signature);
    void slotEvent_userInfoUpdate(Orvan::UserInfo userinfo, int errCode);
    void slotEvent_userNameChanged(uint uid, std::string name);
    void slotEvent_offline(Orvan::OFFLINE type);
    void slotEvent_roomAlert(std::string room_id, int alert, int popup_details);
    void slotEvent_msgCallback(std::string room_id, std::string msg_id, uint uid);

private:
    using Rows = std::list<SessionData>;

    SessionModel();
    void connectEvents();
    void load();
    void appendRoom(const Orvan::RoomInfo& room);

    Rows::iterator rowAt(int row);
    int rowOf(const std::string& roomId) const;
    int rowOfMassRow() const;
    // Where a row of that time goes: before the first unpinned row from `from`
    // on that is strictly older, else at the end.
    int placementRow(uint64_t time, int from) const;
    // Inserts a new row at the place of its time.
    SessionData& insertRow(SessionData session);
    void moveRow(int from, int to);
    // Moves a row after its time changed: pinned to the top, else to its place.
    void placeRow(int row);
    void repaintRow(int row);

    // The update step on an existing row.
    void applyUpdate(int row, uint32_t senderId, int msgType, const QString& text, uint64_t time,
                     const std::string& msgId, const std::vector<uint32_t>& atUids,
                     const std::vector<std::string>& atNames);
    bool insertSession(const std::string& roomId, int roomType, uint32_t senderId, int msgType,
                       const QString& text, uint64_t time, const std::string& msgId,
                       const std::vector<uint32_t>& atUids, const std::vector<std::string>& atNames);
    // The row text of a stored message: bulletin title (with the prefix
    // unless bare), reminder line, recall line or the text itself.
    QString summaryOf(const Orvan::RoomMsg& msg, bool bareBulletinTitle) const;
    QString reminderText(const std::string& roomId, uint32_t senderId) const;
    QString bulletinTitle(const std::string& html) const;
    static QString senderNameOf(uint32_t senderId);
    static bool isOtherUser(uint32_t senderId);

    Rows m_rows;
};
