#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;
struct OrgInviteData;

// The accept and refuse widget on a row of the validation window: the
// inviter's avatar (the group picture for an organisation), the invitation
// text, the attached message, "同意" (and "拒绝" on organisation rows), and
// after an answer the outcome instead of the buttons. Friend requests are
// answered only by accepting them (or clearing the list).
class InviteItemWidget : public QWidget {
    Q_OBJECT
public:
    enum Kind { Friend = 0, Org = 1 };

    // id: the inviter's user id (friend) or the group id (organisation);
    // text: the name the administrator gave the user (organisation).
    InviteItemWidget(int kind, uint32_t id, const QString& text, QWidget* parent = nullptr);
    ~InviteItemWidget() override;

    void fillFriend(const QString& name);
    void fillOrg(const OrgInviteData& invite);
    // Hides the buttons and shows the text instead.
    void setResult(const QString& text);

    int kind() const { return m_kind; }
    uint32_t id() const { return m_id; }

public slots:
    void slotEvent_userPhotoUpdate(uint uid, int errCode);
    void on_btnAccept_clicked();
    void on_btnReject_clicked();

private:
    void showAvatar();
    void setElided(QLabel* label, const QString& text);
    // The answer's error (0 OK), or -1 when the name dialog was closed.
    int answerOrgInvite(bool accept);
    bool checkSignedIn();

    int m_kind;
    uint32_t m_id;
    QString m_text;
    QLabel* m_avatar = nullptr;
    QLabel* m_inviteInfo = nullptr;
    QLabel* m_addtionalInfo = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_reject = nullptr;
};
