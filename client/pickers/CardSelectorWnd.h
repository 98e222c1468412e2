#pragma once

#include "client/pickers/ContactPickerWnd.h"

#include "core/db/DirectoryRecords.h"

#include <cstdint>
#include <string>
#include <vector>
class IChatWnd;

// "选择要发送的名片": up to six contact cards for the conversation the user
// is typing in. People picked in the organisation tree become organisation
// cards (with the group they were picked under), friends friend cards; a
// search result is a friend card when found as a friend. The same person
// picked the other way switches the kind of his one row. OK fetches every
// profile from the management server (asking to retry after a failure),
// then sends one card message per row, shows each in the conversation's
// window when it is open and refreshes the session row. Run modally by the
// conversation window.
class CardSelectorWnd : public ContactPickerWnd {
    Q_OBJECT
public:
    enum CardKind { OrgCard = 1, FriendCard = 2 };

    CardSelectorWnd(QWidget* parent, const std::string& roomId);
    ~CardSelectorWnd() override;

    // Switches a picked person to the kind; the group only when not 0.
    void setCardKind(uint32_t uid, int cardKind, uint32_t groupId);

public slots:
    void on_btnMainOK_clicked() override;
    void slotRemoveSelectItem(const QModelIndex& index);

protected:
    void togglePerson(const PersonClick& click) override;
    void setPickedMark(uint32_t uid, int cardKind, bool on) override;

private:
    struct Fetched {
        bool ok = false;
        Orvan::UserInfo profile;
    };
    // The people's profiles from the management server, off the GUI thread;
    // then sendCards with them, in the order of uids.
    void fetchProfiles(const std::vector<uint32_t>& uids);
    // A failed fetch asks whether to try again (all of them); else the cards
    // go to the rows still picked and the window closes.
    void sendCards(const std::vector<uint32_t>& uids, const std::vector<Fetched>& fetched);
    void sendCard(const QListWidgetItem* row, const Orvan::UserInfo& profile, int roomType, IChatWnd* chat);

    std::string m_roomId;
};
