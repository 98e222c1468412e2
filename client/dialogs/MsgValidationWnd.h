#pragma once

#include "client/framework/BaseWnd.h"

#include "client/app/CoreMetaTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FriendInviteModel;
class InviteItemWidget;
class OrgInviteModel;
class QListView;
class QStackedWidget;
struct OrgInviteData;

// "验证消息": the friend requests ("好友验证") and organisation invitations
// ("组织验证") the user answers, one row each with its accept and refuse
// widget. One at a time; it owns both invitation lists, so the rest of the
// program reaches them through it, which makes the window (hidden) when it
// does not exist. Closing deletes it with its lists; the next access builds
// them again from the stored invitations.
class MsgValidationWnd : public BaseWnd {
    Q_OBJECT
public:
    static MsgValidationWnd* instance(bool create);
    ~MsgValidationWnd() override;

    static FriendInviteModel* friendInviteModel();
    static OrgInviteModel* orgInviteModel();

    void setFriendInviteWidget(uint32_t uid, const QString& name, const QModelIndex& index);
    void setOrgInviteWidget(const OrgInviteData& invite, const QModelIndex& index);
    // The friend page with that user's request in view (0: none), shown and raised.
    void showFriendRequest(uint32_t uid);
    // The organisation page with that group's invitation in view (0: none), shown and raised.
    void showOrgInvite(uint32_t groupId);

    // The widget on a row of a page (0 friends, 1 organisations), or null.
    InviteItemWidget* rowWidget(int page, int row) const;

public slots:
    void on_tabBar_buttonPressed(int id);
    void on_btnClear_clicked();
    void slotOrgChanged(Orvan::DATA_CHANGE_TYPE type, uint rootGroupId, std::string name);
    void slotFriendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool onlySignature);
    void slotFriendInviteDel(std::vector<uint> uids);

private:
    MsgValidationWnd();
    void selectPage(int page);
    void addRowWidgets();

    QListView* m_friendList = nullptr;
    QListView* m_orgList = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::unique_ptr<FriendInviteModel> m_friendModel;
    std::unique_ptr<OrgInviteModel> m_orgModel;
};
