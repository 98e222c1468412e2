// The conference service of the development IM server: group rooms, their
// members and read marks, and the routing of the messages sent to a room.
#include "testing/devserver/DevIm.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevOrg.h"
#include "testing/devserver/DevRooms.h"
#include "testing/devserver/DevStanza.h"

#include <json/json.h>

#include <algorithm>

namespace devserver {

using ovtest::FakeImServer;
using ovtest::XmlElement;

namespace {

// Serves the requests on group rooms, their members and read marks, and decides who receives a
// message sent to a room. Apart from listing and creating rooms, the handlers take the room from
// the request's "to" address and check the caller's membership before they show or change its
// data. Changes go into m_rooms first; the other members then get a notice from the room's own
// address. roomFanOut works on the same state: it notes group messages and turns read reports into
// marks, which the read list request returns.
std::vector<XmlElement> RoomFields(const DevRoom& room)
{
    // createTime has to stay the last element: the answer to a room creation drops it by position.
    return {TextElement("id", room.node),
            TextElement("name", room.name),
            TextElement("subject", room.subject),
            TextElement("description", room.description),
            TextElement("mode", room.mode),
            TextElement("level", room.level),
            TextElement("createTime", room.createTime)};
}

// Takes what is usable and skips the rest: [5, "6", -1, 7] gives 5 and 7, and a missing key or a
// value that is no array gives an empty list.
std::vector<uint32_t> UintList(const Json::Value& list)
{
    std::vector<uint32_t> uids;
    if (list.isArray())
        for (const Json::Value& item : list)
            if (item.isUInt())
                uids.push_back(item.asUInt());
    return uids;
}

// Returns ids as decimal text, the form in which the server knows its users. An except that is not
// in the list removes nothing.
std::vector<std::string> Others(const std::vector<uint32_t>& uids, uint32_t except)
{
    std::vector<std::string> users;
    for (uint32_t uid : uids)
        if (uid != except)
            users.push_back(std::to_string(uid));
    return users;
}

} // namespace

void DevIm::registerRooms()
{
    m_im.onAction("room", "list", [this](const XmlElement& e) {
        XmlElement list = Element("list");
        for (const DevRoom& room : m_rooms.roomsOf(requester()))
            list.children.push_back(Element("object", {}, RoomFields(room)));
        return m_im.replyTo(e, "result", Action("room", "list", {list}).xml());
    });
    m_im.onAction("room", "add", [this](const XmlElement& e) {
        const uint32_t me = requester();
        Json::Value structure;
        // The parse result is not looked at; the isObject tests below stand in for it. They are
        // needed because JsonCpp does not allow access by key on a value such as a number or a
        // string.
        ParseJson(TextAt(e, "action/user_structure"), structure);
        // Members come from include plus the users of the group, minus exclude. With include [2,
        // 3], a group of 4 and 5, and exclude [3], the list is 2, 4, 5.
        std::vector<uint32_t> members =
            structure.isObject() ? UintList(structure["include"]) : std::vector<uint32_t>();
        if (structure.isObject() && structure["groupID"].isUInt())
            for (uint32_t uid : m_org.groupUids(structure["groupID"].asUInt()))
                members.push_back(uid);
        const std::vector<uint32_t> excluded =
            structure.isObject() ? UintList(structure["exclude"]) : std::vector<uint32_t>();
        // Runs after both sources are joined, so exclude wins over either, and ids without a user
        // record go too. remove_if only moves the kept ids to the front; erase cuts off the rest.
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [&](uint32_t uid) {
                                         return !m_users.user(uid) ||
                                                std::find(excluded.begin(), excluded.end(), uid) !=
                                                    excluded.end();
                                     }),
                      members.end());
        if (me == 0)
            return m_im.errorTo(e, 401, "not signed in");
        DevRoom room;
        room.name = TextAt(e, "action/name");
        room.subject = TextAt(e, "action/subject");
        room.description = TextAt(e, "action/description");
        // An empty mode or level keeps the default that DevRoom sets.
        room.mode = TextAt(e, "action/mode").empty() ? room.mode : TextAt(e, "action/mode");
        room.level = TextAt(e, "action/level").empty() ? room.level : TextAt(e, "action/level");
        room.createTime = std::to_string(NowMs());
        room.creator = me;
        room.members = members;
        // The node is known only once the room has been created; the log line, the fields and the
        // answer's address below need it.
        room.node = m_rooms.create(room);
        Log("room created: " + room.name + " (" + RoomJid(room.node) + ")");
        std::vector<XmlElement> fields = RoomFields(room);
        fields.pop_back(); // the creation answer has no time
        // The answer comes from the new room's address, which the client could not have known when
        // it asked.
        return ResultFrom(e, RoomJid(room.node), Action("room", "add", fields).xml());
    });
    m_im.onAction("room", "detail", [this](const XmlElement& e) {
        const std::string node = RoomNodeOf(e.attr("to"));
        const std::optional<DevRoom> room = m_rooms.room(node);
        // A room that is gone answers without an id; one the user is not in refuses.
        if (!room)
            return m_im.replyTo(e, "result", Action("room", "detail").xml());
        if (!m_rooms.isMember(node, requester()))
            return m_im.errorTo(e, 403, "not a member");
        return m_im.replyTo(e, "result", Action("room", "detail", RoomFields(*room)).xml());
    });
    m_im.onAction("room", "update", [this](const XmlElement& e) {
        const std::string node = RoomNodeOf(e.attr("to"));
        const uint32_t me = requester();
        // Also guards the dereference of room(node) below, which needs an existing room.
        if (!m_rooms.isMember(node, me))
            return m_im.errorTo(e, 403, "not a member");
        const std::string name = TextAt(e, "action/name");
        // A refused rename ends here, so no notice goes out for it.
        if (!m_rooms.rename(node, name))
            return m_im.errorTo(e, 400, "no name");
        // The caller is left out of the notice and learns of the success from the empty result.
        pushToAll(m_rooms.room(node)->members, me,
                  Push("notice", RoomJid(node), "",
                       Action("room", "update",
                              {TextElement("name", name), TextElement("sender", Jid(me)),
                               TextElement("sendername", m_users.nameOf(me))})));
        return m_im.replyTo(e, "result", "");
    });
}

void DevIm::registerMembers()
{
    m_im.onAction("member", "list", [this](const XmlElement& e) {
        const std::string node = RoomNodeOf(e.attr("to"));
        const std::optional<DevRoom> room = m_rooms.room(node);
        // Unlike the detail request, a room that is gone and a room the caller is not in get the
        // same refusal.
        if (!room || !m_rooms.isMember(node, requester()))
            return m_im.errorTo(e, 403, "not a member");
        XmlElement list = Element("list");
        // The role is worked out from the creator on each request, not stored per member.
        for (uint32_t uid : room->members)
            list.children.push_back(
                Element("object", {},
                        {TextElement("jid", Jid(uid)), TextElement("name", m_users.nameOf(uid)),
                         TextElement("role", uid == room->creator ? "admin" : "member")}));
        return m_im.replyTo(e, "result", Action("member", "list", {list}).xml());
    });
    m_im.onAction("member", "add", [this](const XmlElement& e) {
        const std::string node = RoomNodeOf(e.attr("to"));
        const uint32_t me = requester();
        if (!m_rooms.isMember(node, me))
            return m_im.errorTo(e, 403, "not a member");
        // Taken before the change, so the notice goes to those who were already in. If 1 adds 4 to
        // a room of 1, 2 and 3, it reaches 2 and 3.
        const std::vector<uint32_t> before = m_rooms.room(node)->members;
        // The entries name users under receiver here, not jid. Unusable and unknown ids are
        // dropped before the room is touched.
        std::vector<uint32_t> asked;
        if (const XmlElement* list = e.find("action/list"))
            for (const XmlElement& object : list->children)
                if (const uint32_t uid = UidOf(TextAt(object, "receiver")); uid != 0 && m_users.user(uid))
                    asked.push_back(uid);
        XmlElement added = Element("list");
        // The notice names the users addMembers returns, not all who were asked for.
        for (uint32_t uid : m_rooms.addMembers(node, asked))
            added.children.push_back(
                Element("object", {},
                        {TextElement("receiver", Jid(uid)), TextElement("receivername", m_users.nameOf(uid)),
                         TextElement("role", "member")}));
        // With nobody added there is no notice, yet the request still succeeds.
        if (!added.children.empty())
            pushToAll(before, me,
                      Push("notice", RoomJid(node), "",
                           Action("member", "add", {TextElement("sender", Jid(me)), added})));
        return m_im.replyTo(e, "result", "");
    });
    m_im.onAction("member", "remove", [this](const XmlElement& e) {
        const std::string node = RoomNodeOf(e.attr("to"));
        const uint32_t me = requester();
        const uint32_t leaving = UidOf(TextAt(e, "action/receiver"));
        // A copy from before the removal; the creator is checked against it.
        const std::optional<DevRoom> room = m_rooms.room(node);
        // Members leave by themselves; the room's creator may remove anyone.
        if (!room || !m_rooms.isMember(node, me) || (leaving != me && room->creator != me))
            return m_im.errorTo(e, 403, "not allowed");
        if (!m_rooms.removeMember(node, leaving))
            return m_im.errorTo(e, 404, "not a member");
        // Read after the removal, so it holds those who remain; the removed user is appended to be
        // told as well. If 1 removes 3 from a room of 1 to 4, told is 1, 2, 4 and 3, the count is
        // 4 - 1 = 3 remaining members, and the notice reaches 2, 4 and 3.
        std::vector<uint32_t> told = m_rooms.room(node)->members;
        told.push_back(leaving);
        pushToAll(told, me,
                  Push("notice", RoomJid(node), "",
                       Action("member", "remove",
                              {TextElement("sender", Jid(me)), TextElement("receiver", Jid(leaving)),
                               TextElement("count", std::to_string(told.size() - 1))})));
        return m_im.replyTo(e, "result", "");
    });
    m_im.onAction("read", "list", [this](const XmlElement& e) {
        const std::string node = RoomNodeOf(e.attr("to"));
        if (!m_rooms.isMember(node, requester()))
            return m_im.errorTo(e, 403, "not a member");
        XmlElement list = Element("list");
        // One object per reader: conversation holds the reader's address, msgid the message his
        // mark stands at.
        for (const auto& mark : m_rooms.readMarks(node))
            list.children.push_back(
                Element("object", {},
                        {TextElement("conversation", Jid(mark.first)), TextElement("msgid", mark.second)}));
        return m_im.replyTo(e, "result", Action("read", "list", {list}).xml());
    });
}

// Rewrites copy in place into what the recipients get and fills users with their ids. A sender
// outside the room is refused before anything is noted or marked.
FakeImServer::FanOut DevIm::roomFanOut(const std::string& node, uint32_t sender, XmlElement& copy,
                                       std::vector<std::string>& users)
{
    if (!m_rooms.isMember(node, sender))
        return FakeImServer::FanOut::Refuse;
    const std::string type = copy.attr("type");
    if (type == "activity") {
        // A member's read report names the newest message of each sender he read; the
        // others learn the reader's new mark.
        std::vector<std::string> read;
        if (const XmlElement* list = copy.find("action/list"))
            for (const XmlElement& object : list->children)
                read.push_back(TextAt(object, "msgid"));
        const std::string mark = m_rooms.markRead(node, sender, read);
        // No new mark to announce: the report is accepted, but users gets no one added, so it is
        // not passed on.
        if (mark.empty())
            return FakeImServer::FanOut::Deliver;
        // Replaces the whole report, which listed messages by sender, with a single mark for the
        // reader. The old id is read while the new element is being built, before the assignment
        // overwrites copy.
        copy = Element("message", {{"type", "activity"}, {"id", copy.attr("id")}, {"ask", "false"}},
                       {Action("read", "add",
                               {Element("list", {},
                                        {Element("object", {},
                                                 {TextElement("conversation", Jid(sender)),
                                                  TextElement("msgid", mark)})})})});
    } else if (type == "groupchat") {
        // The from address becomes the room's below, so this field is what tells the members who
        // wrote. Messages of types other than these two keep their content and are not noted.
        SetText(copy, "sender", Jid(sender));
        m_rooms.noteMessage(node, copy.attr("id"));
    }
    // Must come after the branches, since the element built for a read report has no from of its
    // own.
    copy.attrs["from"] = RoomJid(node);
    users = Others(m_rooms.room(node)->members, sender);
    return FakeImServer::FanOut::Deliver;
}

} // namespace devserver
