#pragma once

// What the contact picker tests share: the signed-in user of the contacts
// fixture, the picker's children by name, rows found by user id, friend and
// group clicks, search results and the message boxes asked.
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/IChatWnd.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/contacts/PYSearchModel.h"
#include "client/contacts/PYSearchView.h"
#include "client/contacts/SearchNodes.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/SearchBarWidget.h"
#include "client/pickers/ContactPickerWnd.h"
#include "core/client/UserMngr.h"
#include "testing/contacts/ContactsFixture.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ovtest {

// An open conversation window as the pickers use it: each call recorded as
// a line of text.
class RecordingChatWnd : public QWidget, public IChatWnd {
public:
    explicit RecordingChatWnd(int roomType) : m_roomType(roomType) {}

    int chatRoomType() const override { return m_roomType; }
    void sendMsg(int kind, const std::vector<OrvanMsgBlock>& blocks, const std::string& text) override
    {
        std::string joined;
        for (const OrvanMsgBlock& block : blocks)
            joined += block.text();
        calls << QString("send %1 %2|%3")
                     .arg(kind)
                     .arg(QString::fromStdString(joined), QString::fromStdString(text));
    }
    void insertCardMsg(const std::string& msgId, int64_t time, uint32_t cardUid, const QString& name) override
    {
        msgIds.push_back(msgId);
        calls << QString("card %1 %2 %3").arg(cardUid).arg(name).arg(time > 0 ? "timed" : "untimed");
    }
    void insertOwnBulletinMsg(const std::string& msgId, const QString& html, int64_t) override
    {
        msgIds.push_back(msgId);
        calls << "bulletin " + html;
    }
    void insertRelayFileMsg(const std::string& msgId, const QString& path, int64_t, bool flag) override
    {
        msgIds.push_back(msgId);
        calls << QString("file %1 %2").arg(path).arg(flag ? "other" : "self");
    }

    QStringList calls;
    std::vector<std::string> msgIds;

private:
    int m_roomType;
};

inline void prepareSignedInUser()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    client->UsrMngr()->UpdateFriendList();
    // The friend list arrives first, the friends' names with their profiles.
    ASSERT_TRUE(waitUntil([client] {
        const std::vector<Orvan::FriendInfo> friends = client->UsrMngr()->GetFriendList();
        return friends.size() >= 5 && std::all_of(friends.begin(), friends.end(),
                                                  [](const Orvan::FriendInfo& f) { return !f.name.empty(); });
    }));
    // The user's own profile as the login fetches it (stored test
    // organisations may have rewritten his row).
    Orvan::UserInfo me;
    ASSERT_EQ(client->UsrMngr()->GetUserInfoFromCMS(ContactsFixture::kMe, me), Orvan::OK);
    User* user = User::instance(true);
    user->init();
    ASSERT_EQ(user->uid, ContactsFixture::kMe);
    ASSERT_TRUE(user->loggedIn);
}

template <typename T> T* childOf(QWidget* wnd, const char* name)
{
    T* child = wnd->findChild<T*>(name);
    EXPECT_TRUE(child) << name;
    return child;
}

inline QString counterText(QWidget* wnd)
{
    return childOf<QLabel>(wnd, "labelNum")->text();
}

inline std::vector<uint32_t> pickedUids(QWidget* wnd)
{
    std::vector<uint32_t> uids;
    QListWidget* list = childOf<QListWidget>(wnd, "listInvited");
    for (int i = 0; i < list->count(); ++i)
        uids.push_back(list->item(i)->data(ContactPickerWnd::IdRole).toUInt());
    return uids;
}

inline QListWidgetItem* listRow(QListWidget* list, uint32_t uid)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(ContactPickerWnd::IdRole).toUInt() == uid)
            return list->item(i);
    }
    ADD_FAILURE() << "no row of " << uid;
    return nullptr;
}

// The child row of a tree row (top level for null) by id; group or member.
inline QTreeWidgetItem* treeRow(QTreeWidget* tree, QTreeWidgetItem* parent, uint32_t id, bool group)
{
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
        if (item->data(0, ContactPickerWnd::IdRole).toUInt() == id &&
            item->data(0, ContactPickerWnd::GroupRole).toBool() == group)
            return item;
    }
    return nullptr;
}

// Clicks the friend's row in the picker's friend list.
inline void clickFriend(QWidget* wnd, uint32_t uid)
{
    auto* list = childOf<QListWidget>(wnd, "listFriend");
    emit list->itemClicked(listRow(list, uid));
}

// The group's row under parent (top level for null) in the organisation
// tree, clicked open unless it is open already.
inline QTreeWidgetItem* openGroup(QWidget* wnd, QTreeWidgetItem* parent, uint32_t groupId)
{
    auto* tree = childOf<QTreeWidget>(wnd, "treeOrg");
    QTreeWidgetItem* row = treeRow(tree, parent, groupId, true);
    EXPECT_TRUE(row) << groupId;
    if (row && !row->isExpanded())
        emit tree->itemClicked(row, 0);
    return row;
}

// The hover filter's question for the organisation row, the cursor resting
// on it: the widget the picker shows there, or null.
inline QWidget* hoverGroup(ContactPickerWnd* wnd, QTreeWidgetItem* row)
{
    auto* tree = childOf<QTreeWidget>(wnd, "treeOrg");
    tree->scrollToItem(row);
    const QPoint centre = tree->visualItemRect(row).center();
    QCursor::setPos(tree->viewport()->mapToGlobal(centre));
    QWidget* widget = nullptr;
    wnd->slotOrgTreeItemWidgetShow(tree->indexAt(centre), &widget);
    return widget;
}

// Types the keyword into the picker's search box.
inline void searchFor(QWidget* wnd, const QString& keyword)
{
    childOf<SearchBarWidget>(wnd, "grpInviteScrh")->setText(keyword);
}

// The result row of that kind word (kSearchFriend, kSearchMember, kSearchGroupChat)
// and user id (any for 0), or invalid.
inline QModelIndex searchResult(QWidget* wnd, int32_t kind, uint32_t uid)
{
    PYSearchView* view = childOf<PYSearchView>(wnd, "searchView");
    QAbstractItemModel* model = view->model();
    for (int c = 0; c < model->rowCount(); ++c) {
        const QModelIndex category = model->index(c, 0);
        for (int r = 0; r < model->rowCount(category); ++r) {
            const QModelIndex index = model->index(r, 0, category);
            const auto* node =
                static_cast<const SearchItemNode*>(index.data(Qt::DisplayRole).value<NodeData*>());
            if (node && node->flags == kind && (uid == 0 || node->uid == uid))
                return index;
        }
    }
    return QModelIndex();
}

// The titles and texts of the message boxes asked since the last clear.
inline QStringList askedBoxes()
{
    QStringList asked;
    for (const auto& q : MsgBoxAnswerer::instance().asked())
        asked << q.title + "|" + q.text;
    return asked;
}

// Closing deletes a shown window later, from the event loop.
template <typename T> bool deleted(const QPointer<T>& wnd)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return wnd.isNull();
}

} // namespace ovtest
