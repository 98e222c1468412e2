#include "client/contacts/OrgPickerRows.h"

#include "client/app/AvatarMgr.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgNodes.h"
#include "client/framework/TreeItemDelegate.h"

#include <QScrollBar>
#include <QTreeWidget>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kPersonType = QTreeWidgetItem::UserType + 1;
// The tree property set once its signals add pages.
constexpr const char* kPagedProperty = "orgPickerPaged";

void setHeight(QTreeWidgetItem* row, int height)
{
    if (height > 0)
        row->setSizeHint(0, QSize(0, height));
}

// The members of a group row not added yet, in their order.
struct PendingPeople {
    std::vector<std::pair<uint32_t, QString>> people;
    size_t next = 0;
    int height = 0;
};

// A member row whose avatar is made when something reads it (the painter, for
// the rows shown), not stored: a department of thousands costs no pictures.
// The last row of a page holds the members after it.
class PersonRow : public QTreeWidgetItem {
public:
    PersonRow(uint32_t uid, const QString& name, int height) : QTreeWidgetItem(kPersonType), m_uid(uid)
    {
        setData(0, TreeItemDelegate::GroupRole, false);
        setData(0, TreeItemDelegate::UidRole, uid);
        setData(0, TreeItemDelegate::NameRole, name);
        setHeight(this, height);
    }
    QVariant data(int column, int role) const override
    {
        if (role == TreeItemDelegate::AvatarRole && column == 0)
            return QPixmap::fromImage(AvatarMgr::instance(true)->shownAvatar(m_uid, QSize(26, 26),
                                                                          treeWidget() ? treeWidget()->viewport() : nullptr));
        return QTreeWidgetItem::data(column, role);
    }
    QTreeWidgetItem* clone() const override
    {
        auto* copy = new PersonRow(*this);
        copy->rest.reset();
        return copy;
    }

    std::shared_ptr<PendingPeople> rest;

private:
    uint32_t m_uid;
};

// The next page of rows from pending; the last one keeps the rest.
QList<QTreeWidgetItem*> nextPage(const std::shared_ptr<PendingPeople>& pending)
{
    QList<QTreeWidgetItem*> rows;
    const size_t end = std::min(pending->people.size(), pending->next + OrgPickerRows::kPageRows);
    PersonRow* last = nullptr;
    for (; pending->next < end; ++pending->next) {
        const auto& person = pending->people[pending->next];
        last = new PersonRow(person.first, person.second, pending->height);
        rows.append(last);
    }
    if (last && pending->next < pending->people.size())
        last->rest = pending;
    return rows;
}

// Adds the next page under the group of each last row of a page that is in
// view or within a screen below it.
void addPagesInView(QTreeWidget* tree)
{
    static bool adding = false;
    if (adding)
        return;
    adding = true;
    const int reach = 2 * tree->viewport()->height();
    for (QTreeWidgetItem* item = tree->itemAt(QPoint(1, 1)); item; item = tree->itemBelow(item)) {
        if (tree->visualItemRect(item).top() > reach)
            break;
        if (item->type() != kPersonType || !static_cast<PersonRow*>(item)->rest)
            continue;
        const std::shared_ptr<PendingPeople> pending = std::move(static_cast<PersonRow*>(item)->rest);
        item->parent()->addChildren(nextPage(pending));
    }
    adding = false;
}

// Scrolling or opening a group adds the pages that come into view.
void pageOnScroll(QTreeWidget* tree)
{
    if (tree->property(kPagedProperty).toBool())
        return;
    tree->setProperty(kPagedProperty, true);
    QObject::connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, tree,
                     [tree] { addPagesInView(tree); });
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [tree] { addPagesInView(tree); });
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
    // Added in one step: the view takes them in once.
    QList<QTreeWidgetItem*> rows;
    for (const OrgGroupNode& child : group.childGroups)
        rows.append(groupRow(child, groupHeight));
    auto pending = std::make_shared<PendingPeople>();
    pending->height = personHeight;
    for (const OrgMemberNode& member : group.members) {
        if (member.uid != 0 && member.joined())
            pending->people.emplace_back(member.uid, member.name);
    }
    // Without a tree nothing would add the later pages.
    QTreeWidget* tree = item->treeWidget();
    do {
        rows.append(nextPage(pending));
    } while (!tree && pending->next < pending->people.size());
    item->addChildren(rows);
    if (tree)
        pageOnScroll(tree);
}

} // namespace OrgPickerRows
