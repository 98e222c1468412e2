#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/dialogs/BaseCardWnd.h"

#include <string>

class QLabel;

// The card of an organisation ("组织信息"): name, whether members may add
// new members, member counts, the administrators, and the own membership card.
class OrgCard : public BaseCardWnd {
    Q_OBJECT
public:
    OrgCard(unsigned rootGroupId, const QString& name);
    ~OrgCard() override;

    // N "人/" M "职"; hidden when a count fails.
    void fillCounts();

private slots:
    void slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint rootGroupId, std::string name);
    void on_btnMyOrgCard_clicked();

private:
    void showInviteFlag();

    unsigned m_rootGroupId;
    QString m_name;
    QLabel* m_authDesc = nullptr;
};

// The card of an organisation group ("分组信息"): name and member counts of
// the group with its sub-groups. Not registered: every request makes one.
class GrpCard : public BaseCardWnd {
    Q_OBJECT
public:
    GrpCard(unsigned groupId, const QString& name);

private:
    unsigned m_groupId;
    QString m_name;
};
