/*
 * Builds the shared body of a contact picker and keeps one set of picked users in step across its
 * views. Clicks in the lists, the tree and the search results become a PersonClick and end in
 * togglePerson, while the group box sends many members through the same add and remove methods.
 * m_picked tells whether a uid is taken, the rows of m_pickedList give the count, and the
 * delegates hold the marks, so an add or a removal has to touch all three. setupUi must run before
 * anything is picked, because marking uses the tree delegate and the search view unchecked.
 */
#include "client/pickers/ContactPickerWnd.h"

#include "client/app/CoreManagers.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AbstractItemViewBtn.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgPickerRows.h"
#include "client/contacts/PYSearchListDelegate.h"
#include "client/contacts/PYSearchView.h"
#include "client/contacts/SearchNodes.h"
#include "client/framework/ListItemDelegate.h"
#include "client/framework/MyEventFliter.h"
#include "client/framework/SearchBarWidget.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/TreeItemDelegate.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

const int kPersonHeight = 36;
const int kGroupHeight = 30;

using managers::users;
using managers::orgs;

QString nameOf(uint32_t uid)
{
    return QString::fromStdString(users()->GetUserNameFromDB(uid));
}

// Item views paint on their viewport, so that is the widget to update. Null is accepted because a
// form may have no recent list.
void repaintView(QAbstractItemView* view)
{
    if (view)
        view->viewport()->update();
}

} // namespace

// Only stores the settings. setupUi is left to the derived constructor because it calls the
// virtual fillRecent, which from here would still reach the empty base version.
ContactPickerWnd::ContactPickerWnd(QWidget* parent, const Texts& texts, int limit)
    : BaseWnd(parent), m_texts(texts), m_limit(limit)
{}

ContactPickerWnd::~ContactPickerWnd() = default;

QPixmap ContactPickerWnd::userAvatar(uint32_t uid)
{
    return OrgPickerRows::avatar(uid);
}

// The row belongs to no list yet; the caller owns it until addItem hands it over.
QListWidgetItem* ContactPickerWnd::personRow(uint32_t uid, const QString& name, const QPixmap& avatar)
{
    auto* row = new QListWidgetItem;
    row->setData(IdRole, uid);
    row->setData(NameRole, name);
    row->setData(AvatarRole, avatar);
    row->setData(KindRole, 0);
    row->setSizeHint(QSize(0, kPersonHeight));
    return row;
}

// The form is loaded first because every findChild below looks up its widgets by object name. The
// search view comes before the lists, and the counter last, since it reads the picked list and
// sets the first state of the OK button.
void ContactPickerWnd::setupUi()
{
    loadDescription(m_texts.description);
    m_stacked = findChild<QStackedWidget*>("stacked");
    m_stackedView = findChild<QStackedWidget*>("stackedView");
    m_recent = findChild<QListWidget*>("listRecently");
    m_tree = findChild<QTreeWidget*>("treeOrg");
    m_friends = findChild<QListWidget*>("listFriend");
    m_pickedList = findChild<QListWidget*>("listInvited");
    m_counter = findChild<QLabel*>("labelNum");
    m_ok = findChild<QPushButton*>("btnMainOK");
    setMouseTracking(true);

    m_searchBar = new SearchBarWidget(this);
    m_searchBar->setObjectName("grpInviteScrh");
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 3, 10, 7);
    searchRow->addWidget(m_searchBar);
    findChild<QVBoxLayout*>("verticalLayout")->insertLayout(0, searchRow);
    connect(m_searchBar, &SearchBarWidget::searchChanged, this, &ContactPickerWnd::slotSearchChanged);
    connect(m_searchBar, &SearchBarWidget::signalCancelSearch, this, &ContactPickerWnd::slotCancelSearch);

    m_searchView = new PYSearchView(m_stacked);
    m_searchView->setObjectName("searchView");
    new MyEventFliter(m_searchView);
    m_searchView->setCheckable(true);
    m_searchView->setSelfChecked(m_texts.selfChecked);
    // Index 1 is relied on by slotSearchChanged and slotCancelSearch: page 0 holds the source
    // tabs, page 1 the results.
    m_stacked->insertWidget(1, m_searchView);
    m_searchBar->setResultView(m_searchView);
    connect(m_searchView, &PYSearchView::keyEnter, this, &ContactPickerWnd::slotSearchItemClicked);
    connect(m_searchView, &PYSearchView::clicked, this, &ContactPickerWnd::slotSearchItemClicked);

    // Without this list m_recentDelegate stays null, and setPickedMark and repaintSources skip it.
    if (m_recent) {
        m_recentDelegate = new ListItemDelegate(m_recent, m_texts.selfChecked);
        m_recent->setItemDelegate(m_recentDelegate);
        fillRecent();
        connect(m_recent, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { listClicked(item, FromRecent); });
    }
    fillTree();
    if (m_texts.groupBox)
        setupGroupBox();
    fillFriends();
    setupPickedList();
    updateCounter();
}

// Uses m_recent unchecked, so it belongs in a fillRecent override, which setupUi calls only when
// the list exists.
void ContactPickerWnd::addLatestContacts(int count)
{
    std::vector<uint32_t> uids = QtOrvanClient::instance()->IMMngr()->GetLatestContacts();
    // Trims from the back: with 8 peers and a count of 5, the first 5 stay.
    if (uids.size() > static_cast<size_t>(count))
        uids.resize(count);
    for (uint32_t uid : uids)
        m_recent->addItem(personRow(uid, nameOf(uid), userAvatar(uid)));
}

void ContactPickerWnd::setupGroupBox()
{
    // A single box serves all group rows. It lives on the tree's viewport and stays hidden until
    // slotOrgTreeItemWidgetShow hands it out for a hovered row.
    m_groupBoxWidget = new QWidget(m_tree->viewport());
    m_groupBoxWidget->setObjectName("groupBoxWidget");
    auto* layout = new QHBoxLayout(m_groupBoxWidget);
    layout->setContentsMargins(0, 0, 6, 0);
    m_groupBox = new QCheckBox(m_groupBoxWidget);
    m_groupBox->setObjectName("boxAddGroup");
    m_groupBox->setFixedSize(16, 16);
    layout->addWidget(m_groupBox, 0, Qt::AlignRight);
    m_groupBoxWidget->hide();
    m_hoverFilter = new AbstractViewEventFilter(m_tree, 3);
    // The clicked signal, unlike toggled, is not emitted by setChecked, so refreshing the box on
    // hover or resetting it after a refusal does not pick or drop a group.
    connect(m_groupBox, &QCheckBox::clicked, this, &ContactPickerWnd::slotGrpBoxClicked);
    connect(m_hoverFilter, &AbstractViewEventFilter::itemWidgetShow, this,
            &ContactPickerWnd::slotOrgTreeItemWidgetShow);
}

void ContactPickerWnd::slotOrgTreeItemWidgetShow(const QModelIndex& index, QWidget** widget)
{
    *widget = nullptr;
    // Leaving the out parameter null means this row gets no box: person rows, invalid indexes and
    // pickers without a group box end here.
    if (!m_groupBox || !index.isValid() || !index.data(GroupRole).toBool())
        return;
    const uint32_t groupId = index.data(IdRole).toUInt();
    // A row without a parent index is a whole organisation.
    if (!offersGroupBox(groupId, !index.parent().isValid()))
        return;
    const std::vector<unsigned> members = orgs()->GetAllMembersOfGroup(groupId);
    // The user, who is never picked by a group, does not keep it unchecked.
    const uint32_t me = signedInUid();
    // With members {me, 7, 9} the box is checked once 7 and 9 are picked. A group without members
    // also counts as all picked.
    const bool all = std::all_of(members.begin(), members.end(),
                                 [this, me](unsigned uid) { return uid == me || isPicked(uid); });
    m_groupBox->setChecked(all);
    *widget = m_groupBoxWidget;
}

bool ContactPickerWnd::offersGroupBox(uint32_t groupId, bool organisation) const
{
    // Rows below the top level pass without the administrator lookup.
    return !organisation || orgs()->IsOrgAdmin(signedInUid(), groupId);
}

void ContactPickerWnd::slotGrpBoxClicked()
{
    // The box's signal carries no row, so the group is found from the cursor position, in viewport
    // coordinates as itemAt expects.
    const QPoint pos = m_tree->viewport()->mapFromGlobal(QCursor::pos());
    if (QTreeWidgetItem* row = m_tree->itemAt(pos))
        setGroupPicked(m_groupBox->isChecked(), row);
}

void ContactPickerWnd::setGroupPicked(bool checked, QTreeWidgetItem* row)
{
    const std::vector<unsigned> members = orgs()->GetAllMembersOfGroup(row->data(0, IdRole).toUInt());
    // Compares against the whole member list, including the user and people already picked. With a
    // limit of 50 and 45 picked, a group of 6 gives 51 and is refused, even if some of the 6 are
    // among the 45.
    if (checked && m_limit < pickedCount() + static_cast<int>(members.size())) {
        msgBox(tr("添加失败"), tr("该组织下的人数超过可添加的最大人数。"));
        // The click has already checked the box, so a refusal has to take that back.
        if (m_groupBox)
            m_groupBox->setChecked(false);
        return;
    }
    const uint32_t me = signedInUid();
    for (unsigned uid : members) {
        if (uid == me)
            continue;
        // Dropping needs no isPicked test, because removePickedUser does nothing for a uid without
        // a row.
        if (!checked)
            removePickedUser(uid);
        else if (!isPicked(uid))
            addPickedUser(uid, nameOf(uid), userAvatar(uid));
    }
    markGroupRows(row, checked);
}

// Walks the rows already filled in below this one, going down into child groups; a group not
// opened yet has no children and ends the recursion. It changes marks only, not m_picked or the
// picked rows.
void ContactPickerWnd::markGroupRows(QTreeWidgetItem* row, bool checked)
{
    for (int i = 0; i < row->childCount(); ++i) {
        QTreeWidgetItem* child = row->child(i);
        if (child->data(0, GroupRole).toBool())
            markGroupRows(child, checked);
        else if (child->data(0, IdRole).toUInt() != signedInUid())
            setPickedMark(child->data(0, IdRole).toUInt(), 0, checked);
    }
}

void ContactPickerWnd::fillTree()
{
    m_treeDelegate = new TreeItemDelegate(m_tree, m_texts.selfChecked);
    m_tree->setItemDelegate(m_treeDelegate);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(0);
    m_tree->setRootIsDecorated(false);
    // Group content is not read here: slotOrgItemClicked fills a childless group row when it is
    // clicked.
    OrgPickerRows::addOrganisations(m_tree, kGroupHeight);
    connect(m_tree, &QTreeWidget::itemClicked, this, &ContactPickerWnd::slotOrgItemClicked);
}

void ContactPickerWnd::fillFriends()
{
    m_friendDelegate = new ListItemDelegate(m_friends, m_texts.selfChecked);
    m_friends->setItemDelegate(m_friendDelegate);
    for (const Orvan::FriendInfo& f : users()->GetFriendList())
        m_friends->addItem(personRow(f.uid, QString::fromStdString(f.name), userAvatar(f.uid)));
    connect(m_friends, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { listClicked(item, FromFriends); });
}

void ContactPickerWnd::setupPickedList()
{
    m_pickedDelegate = new ListItemDelegate(m_pickedList, m_texts.selfChecked);
    m_pickedDelegate->showCheckBox = false;
    m_pickedDelegate->showRemoveButton = true;
    m_pickedList->setItemDelegate(m_pickedDelegate);
    // Without tracking, the view gets mouse moves only while a button is held, and hovering could
    // not light the remove button.
    m_pickedList->setMouseTracking(true);
    AbstractItemViewBtn::ButtonGeometry geometry;
    geometry.marginRight = 6;
    geometry.width = 14;
    geometry.height = 14;
    m_removeButton = new AbstractItemViewBtn(m_pickedList, geometry);
    connect(m_removeButton, &AbstractItemViewBtn::focusInBtn, this, &ContactPickerWnd::slotMouseInbtn);
    connect(m_removeButton, &AbstractItemViewBtn::btnClicked, this, [this](const QModelIndex& index) {
        if (QListWidgetItem* row = m_pickedList->item(index.row()))
            removePickedRow(row);
    });
    // The double click and the remove button both go through the virtual removePickedRow, so an
    // override handles either way out.
    connect(m_pickedList, &QListWidget::itemDoubleClicked, this, &ContactPickerWnd::removePickedRow);
}

// Counts rows rather than m_picked, so rows that a derived picker adds through appendPickedRow
// also use up the limit.
int ContactPickerWnd::pickedCount() const
{
    return m_pickedList->count();
}

void ContactPickerWnd::updateCounter()
{
    const int count = pickedCount();
    QString text = m_texts.counter.arg(count);
    // arg fills the lowest marker left, so "%1/%2" with 3 picked and a limit of 50 becomes "3/%2",
    // then "3/50". The test avoids calling arg on a text with no marker left.
    if (m_texts.counter.contains("%2"))
        text = text.arg(m_limit);
    m_counter->setText(text);
    m_ok->setEnabled(count >= m_texts.minPicked);
}

void ContactPickerWnd::setLimit(int limit)
{
    // Lowering the limit removes nothing; rows above it stay, and isFull refuses further picks.
    m_limit = limit;
    updateCounter();
}

// Has a visible effect: it opens the message box when full, so call it only when a pick is being
// attempted. With a limit of 50, 49 rows pass and 50 do not.
bool ContactPickerWnd::isFull()
{
    if (pickedCount() < m_limit)
        return false;
    msgBox(tr("添加失败"), m_texts.limitReached);
    return true;
}

void ContactPickerWnd::repaintSources()
{
    repaintView(m_recent);
    repaintView(m_tree);
    repaintView(m_friends);
    repaintView(m_searchView);
}

// The card kind is ignored here and exists for overrides. Marks are kept by uid, so one call
// covers the person in each source that shows them.
void ContactPickerWnd::setPickedMark(uint32_t uid, int, bool on)
{
    for (ListItemDelegate* d : {m_recentDelegate, m_friendDelegate}) {
        if (d)
            d->setUidSelected(uid, on);
    }
    m_treeDelegate->setUidSelected(uid, on);
    m_searchView->listDelegate()->setChecked(uid, on, PYSearchListDelegate::CheckAll);
    repaintSources();
}

// Does not check the limit; togglePerson and setGroupPicked do so before calling. The uid test
// keeps a person found in several sources from being picked twice.
bool ContactPickerWnd::addPickedUser(uint32_t uid, const QString& name, const QPixmap& avatar, int cardKind,
                                     const QListWidgetItem* source)
{
    if (m_picked.count(uid))
        return false;
    setPickedMark(uid, cardKind, true);
    m_picked[uid] = cardKind;
    // A clone keeps every role of the source row, including ones personRow does not set; name and
    // avatar are then unused.
    QListWidgetItem* row = source ? source->clone() : personRow(uid, name, avatar);
    // Stored only when nonzero; removePickedRow reads a missing role back as 0.
    if (cardKind)
        row->setData(CardKindRole, cardKind);
    appendPickedRow(row);
    return true;
}

void ContactPickerWnd::appendPickedRow(QListWidgetItem* row)
{
    // The list takes ownership of the row here.
    m_pickedList->addItem(row);
    m_pickedList->scrollToItem(row);
    updateCounter();
}

QListWidgetItem* ContactPickerWnd::pickedRowOf(uint32_t uid) const
{
    for (int i = 0; i < m_pickedList->count(); ++i) {
        QListWidgetItem* row = m_pickedList->item(i);
        if (row->data(IdRole).toUInt() == uid)
            return row;
    }
    return nullptr;
}

void ContactPickerWnd::removePickedUser(uint32_t uid)
{
    if (QListWidgetItem* row = pickedRowOf(uid))
        removePickedRow(row);
}

void ContactPickerWnd::removePickedRow(QListWidgetItem* row)
{
    // A null row and a row without a user id both give 0 and are left alone; an override has to
    // take out rows of other kinds itself.
    const uint32_t uid = row ? row->data(IdRole).toUInt() : 0;
    if (uid == 0)
        return;
    m_picked.erase(uid);
    // The card kind is read from the row, so this must come before the delete. An override sees
    // the uid already gone from m_picked while the row is still in the list.
    setPickedMark(uid, row->data(CardKindRole).toInt(), false);
    const int number = m_pickedList->row(row);
    // takeItem gives ownership back to the caller, so the row must be deleted here.
    delete m_pickedList->takeItem(number);
    updateCounter();
    // The rows below move up without any mouse movement: after row 2 goes, the old row 3 sits at
    // 2, perhaps with its button under the cursor.
    refreshRemoveButtonHover(number);
}

void ContactPickerWnd::refreshRemoveButtonHover(int rowNumber)
{
    QModelIndex hovered;
    // When the last row was removed there is no item at this number, and the invalid index clears
    // the hover.
    if (QListWidgetItem* row = m_pickedList->item(rowNumber)) {
        const QModelIndex index = m_pickedList->model()->index(rowNumber, 0);
        const QPoint cursor = m_pickedList->viewport()->mapFromGlobal(QCursor::pos());
        if (m_removeButton->buttonRect(m_pickedList->visualItemRect(row)).contains(cursor))
            hovered = index;
    }
    slotMouseInbtn(hovered);
}

void ContactPickerWnd::slotMouseInbtn(const QModelIndex& index)
{
    m_pickedDelegate->hoverIndex = index;
    m_pickedList->viewport()->update();
}

void ContactPickerWnd::togglePerson(const PersonClick& click)
{
    // Tested before the limit, so a picked person can still be dropped when the list is full.
    if (m_picked.count(click.uid)) {
        removePickedUser(click.uid);
        return;
    }
    if (isFull())
        return;
    // click.row is null for tree and search clicks, and the picked row is then built from the name
    // and avatar.
    addPickedUser(click.uid, click.name, click.avatar, 0, click.row);
}

void ContactPickerWnd::listClicked(QListWidgetItem* item, Source source)
{
    if (!item)
        return;
    PersonClick click;
    click.uid = item->data(IdRole).toUInt();
    click.name = item->data(NameRole).toString();
    click.avatar = item->data(AvatarRole).value<QPixmap>();
    click.source = source;
    // The row still belongs to its list, so the pointer is meant for use during this click only.
    click.row = item;
    togglePerson(click);
}

void ContactPickerWnd::on_tabInviteGroups_buttonPressed(int id)
{
    auto* group = findChild<QButtonGroup*>("tabInviteGroups");
    if (QAbstractButton* button = group ? group->button(id) : nullptr)
        button->setChecked(true);
    // QButtonGroup numbers buttons without explicit ids from -2 downwards, so -2 gives page 0, -3
    // gives page 1 and -4 gives page 2. Explicit ids in the form would break this mapping.
    m_stackedView->setCurrentIndex(qAbs(id + 2));
}


void ContactPickerWnd::slotOrgItemClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    if (!item->data(0, GroupRole).toBool()) {
        PersonClick click;
        click.uid = item->data(0, IdRole).toUInt();
        click.name = item->data(0, NameRole).toString();
        click.avatar = item->data(0, AvatarRole).value<QPixmap>();
        click.source = FromTree;
        click.groupId = item->parent() ? item->parent()->data(0, IdRole).toUInt() : 0;
        togglePerson(click);
        return;
    }
    // Content is read on the first click and kept afterwards. If the fill fails, or the group
    // turns out empty, the row has no children and the next click reads it again.
    if (item->childCount() == 0 && !fillGroupRow(item))
        return;
    item->setExpanded(!item->isExpanded());
}

bool ContactPickerWnd::fillGroupRow(QTreeWidgetItem* row)
{
    const uint32_t groupId = row->data(0, IdRole).toUInt();
    OrgModel* model = OrgModel::instance(true);
    // Loaded before the lookup, so that findGroupNode can find a group whose content was not in
    // the model yet.
    model->loadGroup(groupId);
    const auto* group = static_cast<const OrgGroupNode*>(model->findGroupNode(groupId));
    if (!group)
        return false;
    OrgPickerRows::addGroupContent(row, *group, kGroupHeight, kPersonHeight);
    return true;
}

void ContactPickerWnd::slotSearchChanged(const QString& keyword)
{
    // An emptied keyword brings the tabs back and also drops the old results.
    if (keyword.isEmpty()) {
        m_stacked->setCurrentIndex(0);
        m_searchView->clearSearch();
        return;
    }
    m_stacked->setCurrentIndex(1);
    m_searchView->search(keyword);
}

// Only switches the page back; unlike an empty keyword, it does not clear the results itself.
void ContactPickerWnd::slotCancelSearch()
{
    if (m_stacked->currentIndex() == 1)
        m_stacked->setCurrentIndex(0);
}

void ContactPickerWnd::slotSearchItemClicked(const QModelIndex& index)
{
    const NodeData* node = index.isValid() ? index.data(Qt::DisplayRole).value<NodeData*>() : nullptr;
    // Only nodes whose flags equal one of the two person kinds go on; the cast to SearchItemNode
    // below depends on this filter.
    if (!node || (node->flags & 1) || (node->flags != kSearchFriend && node->flags != kSearchMember))
        return;
    const auto* item = static_cast<const SearchItemNode*>(node);
    PersonClick click;
    click.uid = item->uid;
    // Name and avatar are looked up by uid, so a person picked from search gets the same kind of
    // row as one picked elsewhere.
    click.name = nameOf(item->uid);
    click.avatar = userAvatar(item->uid);
    click.source = FromSearch;
    click.friendResult = node->flags == kSearchFriend;
    togglePerson(click);
}

bool ContactPickerWnd::refuseOffline()
{
    // A missing User object counts as offline, the same as one that is not logged in.
    const User* user = User::instance(false);
    if (user && user->loggedIn)
        return false;
    msgBox(tr("提示"), tr("您的Orvan处于离线状态，请登录后再使用。"));
    return true;
}

void ContactPickerWnd::on_btnCancel_clicked()
{
    close();
}
