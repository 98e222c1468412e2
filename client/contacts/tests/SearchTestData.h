#pragma once

#include "client/app/QtOrvanClient.h"
#include "client/contacts/SearchNodes.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/contacts/ContactsFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ovtest {

// The club room: a group chat whose name holds a member's name, so a search
// for 吴婷 finds it through her and by its name.
inline const char* clubRoomName()
{
    return "吴婷的读书会";
}

// Loads the friend list and creates the club room, both through the client's
// own calls, and waits until the searches see them.
inline void prepareSearchData()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    if (client->UsrMngr()->GetFriendList().empty())
        client->UsrMngr()->UpdateFriendList();
    ASSERT_TRUE(waitUntil([client] { return !client->UsrMngr()->SearchForFriends("李娜").empty(); }))
        << "the friend list did not arrive";
    IMBusinessMngr* im = client->IMMngr();
    if (im->GetGroupChatByNameKey(clubRoomName()).empty())
        im->CreateRoom(clubRoomName(), {10010, 10011});
    ASSERT_TRUE(waitUntil([im] { return !im->GetGroupChatByNameKey(clubRoomName()).empty(); }))
        << "the club room was not created";
}

// A row as "<flags>:<name>[/<memberName>]".
inline std::string rowText(const QModelIndex& index)
{
    const NodeData* node = index.data().value<NodeData*>();
    if (!node)
        return "-";
    if (node->flags & 1)
        return std::to_string(node->flags) + ":" +
               static_cast<const SearchCategoryNode*>(node)->name.toStdString();
    const auto* item = static_cast<const SearchItemNode*>(node);
    std::string text = std::to_string(item->flags) + ":" + item->name.toStdString();
    if (!item->memberName.isEmpty())
        text += "/" + item->memberName.toStdString();
    return text;
}

} // namespace ovtest
