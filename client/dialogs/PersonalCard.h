#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/dialogs/BaseCardWnd.h"
#include "core/db/DirectoryRecords.h"

#include <cstdint>
#include <string>
#include <vector>

class OrgInfoAboutCard;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;

// The profile card of a person: name, sex, mobile, signature, presence and
// avatar, with chat, friend, star and invitation buttons. On the signed-in
// user's own card the profile (page 1) and an organisation membership (page
// 2) can be edited and the avatar changed. Opened for a user or member
// (person mode) or for a card that came in a chat message.
class PersonalCard : public BaseCardWnd {
    Q_OBJECT
public:
    enum Page { OrgPage = 0, ProfilePage, MembershipPage };

    PersonalCard(uint32_t uid, const std::vector<unsigned>& groupIds, uint64_t memberId);
    PersonalCard(const std::string& msgId, int cardId, int cardKind);
    ~PersonalCard() override;

    uint32_t uid() const { return m_uid; }
    int page() const;
    bool userInfoChanged() const { return m_nameChanged || m_sexChanged; }
    bool signatureChanged() const { return m_signChanged; }
    bool orgInfoChanged() const { return m_orgChanged; }
    const Orvan::MemberInfo& editedMember() const { return m_member; }
    OrgInfoAboutCard* orgInfo() const { return m_orgInfo; }

public slots:
    // The organisation tree asked to edit this membership (the list is unused).
    void editOrgInfo(const Orvan::MemberInfo& member, const QStringList& names);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void slotEvent_userInfoUpdate(Orvan::UserInfo info, int errCode);
    void slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool onlySignature);
    void slotEvent_userNameChanged(uint uid, std::string name);
    void slotEvent_userPhotoUpdate(uint uid, int errCode);
    void slotEvent_setSignature(int errCode);
    void slotEvent_setMyPhoto(int errCode);
    void slotEvent_userStatus(uint uid, bool available, bool phoneAvailable);
    void on_btnEdit_clicked();
    void on_btnAddFriend_clicked();
    void on_btnStar_clicked();
    void on_btnChat_clicked();
    void on_btnAvatar_clicked();
    void on_btnToGrp_clicked();
    void on_btnEditOrgInfoOK_clicked();
    void on_btnEditOrgInfoCancel_clicked();
    void on_btnEditUsrInfoOK_clicked();
    void on_btnEditUsrInfoCancel_clicked();
    void on_editName_textEdited(const QString& text);
    void on_cbxSex_currentIndexChanged(int index);
    void on_editSign_textChanged();
    void on_telNum_textEdited(const QString& text);
    void on_orgEmail_textEdited(const QString& text);
    void on_field1_textEdited(const QString& text);
    void on_customInfo1_textEdited(const QString& text);
    void on_field2_textEdited(const QString& text);
    void on_customInfo2_textEdited(const QString& text);
    void on_field3_textEdited(const QString& text);
    void on_customInfo3_textEdited(const QString& text);
    void on_field4_textEdited(const QString& text);
    void on_customInfo4_textEdited(const QString& text);
    void on_field5_textEdited(const QString& text);
    void on_customInfo5_textEdited(const QString& text);

private:
    void build();
    void connectEvents();
    void loadPerson();
    void loadCardMsg();
    void updateButtons(uint32_t uid, bool editable);
    void setName(const QString& name);
    void setSignature(const QString& text);
    void setSexIcon(int sex);
    void loadAvatar(const QString& givenPath);
    bool isOwnCard() const;
    uint32_t buttonUid();
    bool signedIn();
    void editCustom(int row, bool content, const QString& text);
    // Checks and saves; false when a check failed (a tip was shown).
    bool saveProfile();
    bool checkMembership();
    bool saveMembership();

    QPushButton* m_btnEdit = nullptr;
    QPushButton* m_btnStar = nullptr;
    QPushButton* m_btnAddFriend = nullptr;
    QPushButton* m_btnChat = nullptr;
    QPushButton* m_btnToGrp = nullptr;
    QLineEdit* m_titleName = nullptr;
    QLabel* m_showSignature = nullptr;
    QLabel* m_labelOnline = nullptr;
    QLineEdit* m_editName = nullptr;
    QComboBox* m_cbxSex = nullptr;
    QTextEdit* m_editSign = nullptr;
    // Separate flags, so that putting the sex back does not drop a name edit.
    bool m_nameChanged = false;
    bool m_sexChanged = false;
    bool m_signChanged = false;
    QLineEdit* m_telNum = nullptr;
    QLineEdit* m_orgEmail = nullptr;
    Orvan::MemberInfo m_member;
    bool m_orgChanged = false;
    QStackedWidget* m_pages = nullptr;
    uint32_t m_uid = 0;
    std::vector<unsigned> m_groupIds;
    uint64_t m_memberId = 0;
    int m_cardId = 0;
    std::string m_msgId;
    int m_cardKind = 0;
    OrgInfoAboutCard* m_orgInfo = nullptr;
};
