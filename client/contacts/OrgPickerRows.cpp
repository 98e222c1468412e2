#include "client/contacts/OrgPickerRows.h"

#include "client/app/AvatarMgr.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgNodes.h"
#include "client/framework/TreeItemDelegate.h"

#include <QTreeWidget>

namespace {

void setHeight(QTreeWidgetItem* row, int height)
{
    if (height > 0)
        row->setSizeHint(0, QSize(0, height));
}

} // namespace

namespace OrgPickerRows {

QPixmap avatar(uint32_t uid)
{
    return QPixmap::fromImage(AvatarMgr::instance(true)->userAvatar(uid, QSize(26, 26)));
}

QTreeWidgetItem* groupRow(const OrgGroupNode& group, int height)
{
    auto* row = new QTreeWidgetItem;
    row->setData(0, TreeItemDelegate::GroupRole, true);
    row->setData(0, TreeItemDelegate::UidRole, group.groupId);
    row->setData(0, TreeItemDelegate::NameRole, group.name);
    setHeight(row, height);
    return row;
}

void addOrganisations(QTreeWidget* tree, int groupHeight)
{
    const auto* root = static_cast<const OrgGroupNode*>(OrgModel::instance(true)->findGroupNode(0));
    if (!root)
        return;
    for (const OrgGroupNode& org : root->childGroups)
        tree->addTopLevelItem(groupRow(org, groupHeight));
}

void addGroupContent(QTreeWidgetItem* item, const OrgGroupNode& group, int groupHeight, int personHeight)
{
    for (const OrgGroupNode& child : group.childGroups)
        item->addChild(groupRow(child, groupHeight));
    for (const OrgMemberNode& member : group.members) {
        if (member.uid == 0 || !member.joined())
            continue;
        auto* row = new QTreeWidgetItem;
        row->setData(0, TreeItemDelegate::GroupRole, false);
        row->setData(0, TreeItemDelegate::UidRole, member.uid);
        row->setData(0, TreeItemDelegate::NameRole, member.name);
        row->setData(0, TreeItemDelegate::AvatarRole, avatar(member.uid));
        setHeight(row, personHeight);
        item->addChild(row);
    }
}

} // namespace OrgPickerRows
