#include "client/contacts/OrgInfoAboutCard.h"

#include "client/chat/AbstractItemViewBtn.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/ItemWidget.h"
#include "client/contacts/OrgCardRoles.h"
#include "client/contacts/OrgChat.h"
#include "client/contacts/OrgItemAboutCardDelegate.h"
#include "client/framework/MsgBox.h"

#include <QTreeWidget>

using namespace orgcard;

namespace {

QStringList fullPath(unsigned groupId)
{
    QStringList path;
    for (const std::string& name : contacts::orgs()->GetFullOrgPath(groupId))
        path << contacts::qs(name);
    return path;
}

} // namespace

OrgInfoAboutCard::OrgInfoAboutCard(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Orvan::MemberInfo>("Orvan::MemberInfo");
}

OrgInfoAboutCard::~OrgInfoAboutCard() = default;

void OrgInfoAboutCard::bind(QTreeWidget* tree)
{
    m_tree = tree;
    m_delegate = new OrgItemAboutCardDelegate(tree);
    tree->setItemDelegate(m_delegate);
}

void OrgInfoAboutCard::init(QTreeWidget* tree, uint32_t uid, bool editable, uint64_t memberId,
                            const std::vector<unsigned>& groupIds)
{
    bind(tree);
    m_uid = uid;
    m_memberId = memberId;
    m_groupIds = groupIds;
    if (!editable || uid == 0 || uid != contacts::myUid())
        return;
    m_delegate->editEnabled = true;
    AbstractItemViewBtn::ButtonGeometry geometry;
    geometry.marginTop = 10;
    geometry.marginRight = 25;
    geometry.width = 50;
    geometry.height = 26;
    auto* button = new AbstractItemViewBtn(tree, geometry);
    connect(button, &AbstractItemViewBtn::focusInBtn, this, &OrgInfoAboutCard::slotMouseInbtn);
    connect(button, &AbstractItemViewBtn::btnClicked, this, &OrgInfoAboutCard::editBtnClicked);
}

void OrgInfoAboutCard::initMember(QTreeWidget* tree, int cardId, int msgKind)
{
    bind(tree);
    m_cardId = cardId;
    m_msgKind = msgKind;
}

void OrgInfoAboutCard::loadItems(bool compact)
{
    if (!m_tree)
        return;
    OrganizationMngr* orgs = contacts::orgs();
    Orvan::MemberInfo member;
    if (!m_groupIds.empty()) {
        const uint64_t mid = m_memberId != 0 ? m_memberId : orgs->GetMemberId(m_groupIds.front(), m_uid);
        orgs->GetMemberInfo(mid, member);
        addMemberRows(member, m_groupIds, compact);
    } else if (m_uid != 0) {
        for (const Orvan::MemberInfo& record : orgs->GetMembersOfUser(m_uid))
            addMemberRows(record, record.grpids, compact);
    } else if (m_memberId != 0 && orgs->GetMemberInfo(m_memberId, member)) {
        addMemberRows(member, member.grpids, compact);
    }
    connect(m_tree, &QTreeWidget::itemClicked, this, &OrgInfoAboutCard::slotItemClicked,
            Qt::UniqueConnection);
}

void OrgInfoAboutCard::addMemberRows(const Orvan::MemberInfo& member, const std::vector<unsigned>& groupIds,
                                     bool compact)
{
    for (unsigned groupId : groupIds) {
        m_members[groupId] = member;
        addOrgRow(member.orgid, groupId, compact, m_openItem == nullptr);
    }
}

void OrgInfoAboutCard::addOrgRow(unsigned orgId, unsigned groupId, bool compact, bool first)
{
    const QStringList path = fullPath(groupId);
    if (path.isEmpty())
        return;
    auto* item = new QTreeWidgetItem(m_tree, 0);
    item->setData(0, KindRole, kOrgRow);
    item->setData(0, OrgIdRole, orgId);
    item->setData(0, GroupIdRole, groupId);
    item->setData(0, NameRole, path.last());
    item->setData(0, FullRole, !compact);
    item->setSizeHint(0, QSize(0, compact ? 30 : 44));
    if (!first)
        return;
    openRow(item, compact);
    item->setExpanded(true);
    m_openItem = item;
    m_tree->setCurrentItem(item);
}

void OrgInfoAboutCard::addPathRow(QTreeWidgetItem* item, const QStringList& path, bool full)
{
    auto* row = new QTreeWidgetItem(item, 1);
    row->setData(0, FullRole, full);
    const int n = path.size();
    row->setSizeHint(0, QSize(0, full ? 23 * n + 12 : 24 * (n - 1)));
    m_tree->setItemWidget(row, 0, new orgChat(path, full));
}

void OrgInfoAboutCard::openRow(QTreeWidgetItem* item, bool compact)
{
    const QStringList path = fullPath(item->data(0, GroupIdRole).toUInt());
    if (path.size() > 1 || (path.size() == 1 && !compact))
        addPathRow(item, path, !compact);
    auto it = m_members.find(item->data(0, GroupIdRole).toUInt());
    if (it != m_members.end())
        addDetailRows(item, it->second, compact);
}

void OrgInfoAboutCard::addDetailRows(QTreeWidgetItem* item, const Orvan::MemberInfo& member, bool compact)
{
    std::vector<int> kinds;
    const std::string* texts[] = {&member.name, &member.position, &member.telephone, &member.email};
    for (int kind = ItemWidget::Name; kind <= ItemWidget::Email; ++kind)
        if (!texts[kind]->empty())
            kinds.push_back(kind);
    for (size_t i = 0; i < member.custom_data.size(); ++i) {
        const auto& field = member.custom_data[i];
        if (!field.first.empty() && !field.second.empty())
            kinds.push_back(ItemWidget::customKind(int(i)));
    }
    if (kinds.empty())
        kinds.push_back(ItemWidget::Notice);
    const int height = compact ? 24 : 34;
    for (int kind : kinds) {
        auto* row = new QTreeWidgetItem(item, 0);
        row->setData(0, FullRole, !compact);
        row->setSizeHint(0, QSize(0, height));
        m_tree->setItemWidget(row, 0, new ItemWidget(kind, member, height, compact ? 33 : 65));
    }
}

void OrgInfoAboutCard::slotItemClicked(QTreeWidgetItem* item, int)
{
    if (!item || item->data(0, KindRole).toInt() != kOrgRow)
        return;
    if (m_openItem && m_openItem != item)
        m_openItem->setExpanded(false);
    m_openItem = item;
    item->setExpanded(!item->isExpanded());
    if (item->childCount() == 0)
        openRow(item, !item->data(0, FullRole).toBool());
}

void OrgInfoAboutCard::slotMouseInbtn(const QModelIndex& index)
{
    m_delegate->editHover = index;
    m_tree->viewport()->update();
}

void OrgInfoAboutCard::editBtnClicked(const QModelIndex& index)
{
    // Only organisation rows carry the button.
    if (index.data(KindRole).toInt() != kOrgRow)
        return;
    if (!contacts::online()) {
        showMsgBox(nullptr, tr("提示"), tr("您的Orvan处于离线状态，请登录再使用"), false);
        return;
    }
    auto it = m_members.find(index.data(GroupIdRole).toUInt());
    if (it != m_members.end())
        emit editOrgInfo(it->second, QStringList{index.data(NameRole).toString()});
}

void OrgInfoAboutCard::updateItems(const Orvan::MemberInfo& member)
{
    if (!m_tree)
        return;
    for (unsigned groupId : member.grpids) {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_tree->topLevelItem(i);
            if (item->data(0, KindRole).toInt() != kOrgRow || item->data(0, GroupIdRole).toUInt() != groupId)
                continue;
            m_members[groupId] = member;
            const bool open = item->isExpanded();
            const bool keepPath = open && item->childCount() > 0 && item->child(0)->type() == 1;
            while (item->childCount() > (keepPath ? 1 : 0))
                delete item->takeChild(item->childCount() - 1);
            if (open)
                addDetailRows(item, member, false);
        }
    }
    m_tree->viewport()->update();
}

void OrgInfoAboutCard::loadOrgCardItems()
{
    if (!m_tree || m_cardId == 0 || m_msgKind != 4)
        return;
    Orvan::OrgCard card;
    if (!contacts::im()->GetOrgCard(m_cardId, card) || card.org_info.empty())
        return;
    QStringList parts;
    for (const QString& part : contacts::qs(card.org_info).split('/'))
        if (!part.isEmpty())
            parts << part;
    if (parts.isEmpty())
        return;
    auto* item = new QTreeWidgetItem(m_tree, 0);
    item->setData(0, KindRole, kOrgRow);
    item->setData(0, NameRole, parts.first());
    item->setData(0, FullRole, true);
    item->setSizeHint(0, QSize(0, 44));
    QStringList path; // the group first, as for a person
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        path << *it;
    addPathRow(item, path, true);
    Orvan::MemberInfo member;
    member.name = card.org_name;
    member.position = card.position;
    member.telephone = card.telephone;
    member.email = card.email;
    member.custom_data = card.custom_data;
    addDetailRows(item, member, false);
    m_tree->setCurrentItem(item);
    item->setExpanded(true);
}
