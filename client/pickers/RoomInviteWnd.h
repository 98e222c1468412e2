#pragma once

#include "client/pickers/ContactPickerWnd.h"

#include <cstdint>
#include <set>
#include <string>

// "邀请加群聊": who is in a new conversation (no room id: OK opens the single
// chat when only one other person was picked, else creates a group chat), or
// the member list of a group chat (its room id: OK removes the members taken
// off and adds the people put on). The user is always the first picked row
// and cannot be removed. Sources: up to 20 recent contacts, the organisation
// tree (whose group rows offer a box that picks or drops all their members),
// the friends and the search; 1000 people at most unless the caller says
// otherwise. The main window's picker is a single instance without parent;
// the chat windows run theirs modally.
class RoomInviteWnd : public ContactPickerWnd {
    Q_OBJECT
public:
    // title: replaces "邀请加群聊" when not empty; roomId: empty for a new conversation.
    RoomInviteWnd(QWidget* parent, const QString& title, const std::string& roomId);
    ~RoomInviteWnd() override;

    // The main window's picker: with create, made on the first call (no
    // parent); otherwise null when there is none. Closing frees it.
    static RoomInviteWnd* instance(bool create);

    // A person the picker starts with (a current member, the chat partner):
    // picked without limit check.
    void addInvitee(uint32_t uid, const QString& name);
    void setLimit(int count);
    const std::string& roomId() const { return m_roomId; }

public slots:
    void on_btnMainOK_clicked() override;
    // The picked list's double click and remove button; the user's own row stays.
    void removeInviteItem(QListWidgetItem* row);
    void slotRemoveInviteItem(const QModelIndex& index);
    // Escape closes the picker whether it runs modally or not.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void fillRecent() override;
    void togglePerson(const PersonClick& click) override;
    void removePickedRow(QListWidgetItem* row) override;

private:
    void startConversation();
    void applyMemberChanges();

    std::string m_roomId;
    std::set<uint32_t> m_initialMembers;
};
