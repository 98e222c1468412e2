/*
 * Builds two cards from the same form, one for a whole organisation and one for a group. The
 * organisation card fills in the name, the invite right and the administrator grid at
 * construction, but its counts stay hidden until fillCounts is called. It also follows later
 * changes through orgChanged and leaves the card registry when destroyed. The group card blanks or
 * hides what does not apply to it and asks for its counts at once.
 */
#include "client/dialogs/OrgCard.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/dialogs/CardOpeners.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/app/CoreManagers.h"
#include "client/dialogs/OrgManagerLstWnd.h"
#include "client/framework/PlainText.h"
#include "core/client/OrganizationMngr.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

// "N人/M职" from the two counts, hidden when either failed.
void showCounts(QLabel* label, int people, int positions)
{
    if (!label)
        return;
    // Only -1 means failure; 0 is a valid count. 12 and 15 give "12人/15职", while 12 and -1 hide
    // the label.
    if (people == -1 || positions == -1) {
        label->hide();
        return;
    }
    label->setText(QString::number(people) + QObject::tr("人/") + QString::number(positions) +
                   QObject::tr("职"));
    label->show();
}

} // namespace

OrgCard::OrgCard(unsigned rootGroupId, const QString& name) : m_rootGroupId(rootGroupId), m_name(name)
{
    loadCard(":/wnd/orgCard.xml");
    setResizable(false);
    m_authDesc = findChild<QLabel*>("labelAuthDesription");
    auto* admins = new OrgManagerLstWnd(rootGroupId);
    admins->setObjectName("orgAdminLst");
    // The scroll area takes ownership of the list and deletes it with itself.
    if (auto* area = findChild<QScrollArea*>("scrollArea"))
        area->setWidget(admins);
    showInviteFlag();
    if (auto* edit = findChild<QLineEdit*>("editOrgName")) {
        // The field gets a name cut to 225 pixels; the tooltip keeps the full one.
        edit->setText(edit->fontMetrics().elidedText(name, Qt::ElideRight, 225));
        edit->setCursorPosition(0);
        setPlainToolTip(edit, name);
    }
    if (auto* count = findChild<QLabel*>("orgCount"))
        count->hide();
    // Queued, so the slot runs later from the event loop and not inside the code that emits the
    // signal.
    connect(QtOrvanClient::instance(), &QtOrvanClient::orgChanged, this, &OrgCard::slotEvent_orgChanged,
            Qt::QueuedConnection);
}

OrgCard::~OrgCard()
{
    // Passing false avoids creating a registry just to leave it.
    if (CardWndRegistry* registry = CardWndRegistry::instance(CardWndRegistry::OrgCards, false))
        registry->unregisterCardWnd(CardWndRegistry::key(m_rootGroupId));
}

void OrgCard::fillCounts()
{
    showCounts(findChild<QLabel*>("orgCount"), managers::orgs()->GetOrgCount(m_rootGroupId, true),
               managers::orgs()->GetOrgCount(m_rootGroupId, false));
}

void OrgCard::showInviteFlag()
{
    if (!m_authDesc)
        return;
    // Any value other than 1 gives the "not allowed" text.
    m_authDesc->setText(managers::orgs()->GetOrgInviteFlag(m_rootGroupId) == 1 ? tr("允许组员添加新成员")
                                                                              : tr("不允许组员添加新成员"));
}

void OrgCard::slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint, std::string)
{
    // The group id is ignored: a change in any organisation makes the card read its own flag
    // again.
    if (type == Orvan::DATA_CHANGED)
        showInviteFlag();
}

void OrgCard::on_btnMyOrgCard_clicked()
{
    const User* user = User::instance(false);
    if (!user)
        return;
    Orvan::MemberInfo member;
    // The user's uid is first turned into his member id in this organisation; if the record cannot
    // be read, no card opens.
    if (managers::orgs()->GetMemberInfo(managers::orgs()->GetMemberId(m_rootGroupId, user->uid), member))
        openPersonalCardWithGroups(user->uid, member.grpids);
}

GrpCard::GrpCard(unsigned groupId, const QString& name) : m_groupId(groupId), m_name(name)
{
    loadCard(":/wnd/orgCard.xml");
    setResizable(false);
    if (auto* edit = findChild<QLineEdit*>("editOrgName"))
        edit->setText(QString(" %1").arg(name));
    if (auto* desc = findChild<QLabel*>("labelAuthDesription"))
        desc->clear();
    if (auto* area = findChild<QScrollArea*>("scrollArea"))
        area->setWidget(new QWidget());
    if (auto* button = findChild<QPushButton*>("btnMyOrgCard"))
        button->hide();
    showCounts(findChild<QLabel*>("orgCount"), managers::orgs()->GetGrpCount(groupId, true),
               managers::orgs()->GetGrpCount(groupId, false));
    setWindowTitle(tr("分组信息"));
}
