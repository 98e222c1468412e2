#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/contacts/RemindMsg.h"

#include <QAbstractListModel>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct SessionData;

// The rows of the unread-reminder popup, newest or last changed on top: rooms
// with unread messages, one row per category of pending invitations, and
// general reminders. Rows are RemindMsg records handed out by pointer in the
// display role. Made on first use, kept for the life of the program across
// sign-ins; after every change that concerns the popup it asks the popup to
// refresh itself (shaking it for a fresh reminder message). GUI thread.
class MsgRemindModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The popup's refresh, registered by the popup's own code.
    using PopupRefresh = std::function<void(bool shake)>;

    static MsgRemindModel* instance(bool create);
    static void setPopupRefresh(PopupRefresh refresh);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void updateRoomRemind(const SessionData* session);
    void updateRoomCount(int count, const std::string& roomId);
    void removeRoomRemind(const std::string& roomId);
    // The reminder's row, or -1.
    int setRoomName(const std::string& roomId, const QString& name);
    void addInviteRemind(int category, uint32_t id);
    // Id 0 drops the whole category.
    void removeInviteRemind(int category, uint32_t id);
    void addOtherRemind(const RemindMsg& remind);
    void removeOtherRemind(int id);
    void ignoreRemind(const QModelIndex& index);
    // Drops every row; with apply, first marks reminded rooms read and runs
    // the general reminders' actions.
    void clearAll(bool apply);

public slots:
    void slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint grpid, std::string name);
    void slotEvent_roomNameChanged(std::string room_id, std::string room_name, uint uid);
    void slotEvent_userPhotoUpdate(uint uid, int errCode);

private:
    MsgRemindModel();
    void refreshPopup(bool shake = false);
    int findRoomRemind(const std::string& roomId) const;
    int findInviteRow(int category) const;
    int findOtherRemind(int id) const;
    void moveToTop(int row);
    void insertTop(std::unique_ptr<RemindMsg> remind);
    void removeRow(int row);
    void repaintRow(int row);

    std::vector<std::unique_ptr<RemindMsg>> m_rows;
    std::map<int, std::set<uint32_t>> m_invites;
};
