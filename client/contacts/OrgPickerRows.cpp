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

// A member row whose avatar is made when something reads it (the painter, for
// the rows shown), not stored: a department of thousands costs no pictures.
class PersonRow : public QTreeWidgetItem {
public:
    explicit PersonRow(uint32_t uid) : m_uid(uid) {}
    QVariant data(int column, int role) const override
    {
        if (role == TreeItemDelegate::AvatarRole && column == 0)
            return QPixmap::fromImage(AvatarMgr::instance(true)->shownAvatar(m_uid, QSize(26, 26)));
        return QTreeWidgetItem::data(column, role);
    }
    QTreeWidgetItem* clone() const override { return new PersonRow(*this); }

private:
    uint32_t m_uid;
};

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
    // Added in one step: the view takes them in once.
    QList<QTreeWidgetItem*> rows;
    for (const OrgGroupNode& child : group.childGroups)
        rows.append(groupRow(child, groupHeight));
    for (const OrgMemberNode& member : group.members) {
        if (member.uid == 0 || !member.joined())
            continue;
        auto* row = new PersonRow(member.uid);
        row->setData(0, TreeItemDelegate::GroupRole, false);
        row->setData(0, TreeItemDelegate::UidRole, member.uid);
        row->setData(0, TreeItemDelegate::NameRole, member.name);
        setHeight(row, personHeight);
        rows.append(row);
    }
    item->addChildren(rows);
}

} // namespace OrgPickerRows
