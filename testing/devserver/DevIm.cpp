/*
 * Connects the users, the organisation and the rooms of the development stack to the fake IM
 * server. The constructor registers the callbacks that check and answer a login, push what waits
 * for the user and decide who receives a message to a group. fanOut sorts such messages by address
 * into rooms, bulletins and mass messages. seedHistory and keepHistory supply old messages; the
 * first also records in m_seeded what pushReadPositions sends at sign-in, so it has to run before
 * a user signs in for the positions to go out.
 */
#include "testing/devserver/DevIm.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevOrg.h"
#include "testing/devserver/DevRooms.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevStanza.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

namespace devserver {

using ovtest::FakeImServer;
using ovtest::XmlElement;

namespace {

// A fixed id for a seeded message, in the form of the client's own ids.
std::string SeedId(size_t index)
{
    // Only the position in the seed counts, so a message has the same id at every start; moving
    // entries within the seed's history gives them other ids.
    return Md5Hex("orvan-devserver-history-" + std::to_string(index), true);
}

XmlElement SeedMessageElement(const std::string& id, const std::string& type, const std::string& from,
                              const std::string& to, const SeedMessage& m, const std::string& senderName,
                              uint64_t stamp)
{
    XmlElement message = Element(
        "message",
        {{"type", type}, {"id", id}, {"from", from}, {"to", to}, {"mime", "text/plain"}, {"ask", "true"}},
        {TextElement("body", m.text), TextElement("sendername", senderName),
         TextElement("timestamp", std::to_string(stamp))});
    // In a room the from address is the room's, so the author travels in an element of its own.
    if (type == "groupchat")
        message.children.push_back(TextElement("sender", Jid(m.from)));
    return message;
}

} // namespace

// The callbacks keep this, and the directory, organisation and rooms are held by reference, so all
// of them must live for as long as the server may call back.
DevIm::DevIm(FakeImServer& server, DevDirectory& users, DevOrg& org, DevRooms& rooms)
    : m_im(server), m_users(users), m_org(org), m_rooms(rooms)
{
    m_im.setLoginCheck([this](const XmlElement& login) { return checkLogin(login); });
    m_im.onLogin([this](const XmlElement& login) {
        const std::string user = TextAt(login, "action/username");
        Log("IM sign-in: " + m_users.nameOf(ToUid(user)) + " (" + user + ")");
        return ResultFrom(login, login.attr("to"),
                          Element("action", {}, {TextElement("date", std::to_string(NowMs()))}).xml());
    });
    m_im.onSignIn([this](const std::string& user) {
        pushPendingRequests(user);
        pushReadPositions(user);
    });
    m_im.setGroups([this](XmlElement& copy, std::vector<std::string>& to) { return fanOut(copy, to); });
    registerProfile();
    registerRoster();
    registerRooms();
    registerMembers();
}

// The digest element carries the passport as JSON, with a number uid and a text token. The
// username must be that uid in decimal, so a token of user 20001 does not sign in 20002.
bool DevIm::checkLogin(const XmlElement& login) const
{
    Json::Value passport;
    if (!ParseJson(TextAt(login, "action/digest"), passport) || !passport.isObject() ||
        !passport["uid"].isUInt() || !passport["token"].isString())
        return false;
    const uint32_t uid = passport["uid"].asUInt();
    return TextAt(login, "action/username") == std::to_string(uid) &&
           m_users.tokenValid(uid, passport["token"].asString());
}

// Requests are read here and not taken, so an unanswered one is pushed again at each sign-in.
void DevIm::pushPendingRequests(const std::string& user)
{
    const uint32_t uid = ToUid(user);
    for (const FriendRequest& request : m_users.requestsTo(uid)) {
        m_im.deliver(user, Push("request", Component("profile"), Jid(uid),
                                Action("roster", "add",
                                       {TextElement("sender", Jid(request.from)),
                                        TextElement("name", m_users.nameOf(request.from)),
                                        TextElement("reason", request.reason)})));
    }
}

void DevIm::pushReadPositions(const std::string& user)
{
    const uint32_t uid = ToUid(user);
    const auto seeded = m_seeded.find(uid);
    if (seeded == m_seeded.end())
        return;
    for (const auto& [conversation, c] : seeded->second) {
        // The last own message marks how far the user had read, which means something only if a
        // message was received up to then. Own at 200 and oldest received at 100 sends position
        // 200; oldest received at 300 sends nothing.
        if (c.ownStamp == 0 || c.oldestReceived == 0 || c.oldestReceived > c.ownStamp)
            continue;
        m_im.deliver(user, Push("sync", Component("store"), Jid(uid),
                                Action("offline", "update",
                                       {TextElement("type", conversation.first),
                                        TextElement("conversation", conversation.second),
                                        TextElement("messageid", c.ownId),
                                        TextElement("timestamp", std::to_string(c.ownStamp))})));
    }
}

void DevIm::noteSeeded(uint32_t uid, const std::string& type, const std::string& address,
                       const std::string& id, uint64_t stamp, bool own)
{
    // A stamp of 0 stands for none yet. The newest own and the oldest received message are kept
    // whatever order they are noted in; of own messages with equal stamps the last one noted wins.
    SeededConversation& c = m_seeded[uid][{type, address}];
    if (own && stamp >= c.ownStamp) {
        c.ownId = id;
        c.ownStamp = stamp;
    } else if (!own && (c.oldestReceived == 0 || stamp < c.oldestReceived)) {
        c.oldestReceived = stamp;
    }
}

uint32_t DevIm::requester() const
{
    return ToUid(m_im.requester());
}

void DevIm::pushToAll(const std::vector<uint32_t>& uids, uint32_t except, const XmlElement& message)
{
    for (uint32_t uid : uids) {
        if (uid == except)
            continue;
        // The message is shared by all recipients, so the address is set on a copy.
        XmlElement copy = message;
        copy.attrs["to"] = Jid(uid);
        m_im.deliver(std::to_string(uid), copy);
    }
}

void DevIm::notice(uint32_t uid, const std::string& body)
{
    serviceNotice("cms", uid, body);
}

void DevIm::workNotice(uint32_t uid, const std::string& body)
{
    serviceNotice("litework", uid, body);
}

// The cms and litework notices share this form and differ in the service, which gives both the
// sender address and the domain. Each call makes a new id, so one body for two users goes out as
// two messages.
void DevIm::serviceNotice(const char* service, uint32_t uid, const std::string& body)
{
    const XmlElement application =
        Element("application", {},
                {TextElement("type", "notify"), TextElement("domain", Component(service)),
                 TextElement("version", "1.0")});
    const XmlElement message = Element("message",
                                       {{"type", "custom"},
                                        {"id", NewId()},
                                        {"from", Component(service)},
                                        {"to", Jid(uid)},
                                        {"ask", "false"}},
                                       {TextElement("body", body), application});
    m_im.deliver(std::to_string(uid), message);
}

// Places the seed's messages in time relative to seededAt. With deliver false nothing is sent, but
// read positions and room messages are still noted. seededAt must then be the time used for the
// delivery, or the noted stamps differ from those in the delivered messages.
void DevIm::seedHistory(const Seed& seed, uint64_t seededAt, bool deliver)
{
    const uint64_t now = seededAt;
    for (size_t i = 0; i < seed.history.size(); ++i) {
        const SeedMessage& m = seed.history[i];
        const std::string id = SeedId(i);
        const std::string name = m_users.nameOf(m.from);
        // minutesAgo is turned into milliseconds: 5 gives a stamp 300000 before seededAt.
        const uint64_t stamp = now - static_cast<uint64_t>(m.minutesAgo) * 60000;
        if (!m.room) {
            // One message counts for both sides: it is the sender's own in the conversation with
            // the recipient, and a received one in the recipient's conversation with the sender.
            noteSeeded(m.from, "chat", Jid(m.toUid), id, stamp, true);
            noteSeeded(m.toUid, "chat", Jid(m.from), id, stamp, false);
            if (!deliver)
                continue;
            XmlElement message = SeedMessageElement(id, "chat", Jid(m.from), Jid(m.toUid), m, name, stamp);
            m_im.deliver(std::to_string(m.toUid), message);
            // The sender's own copy names the peer, as an echo from another device would.
            message.attrs["from"] = Jid(m.toUid);
            message.attrs["to"] = Jid(m.from);
            message.attrs["echo"] = "true";
            m_im.deliver(std::to_string(m.from), message);
            continue;
        }
        const std::optional<DevRoom> room = m_rooms.room(m.room);
        if (!room)
            continue;
        m_rooms.noteMessage(room->node, id);
        XmlElement message = SeedMessageElement(id, "groupchat", RoomJid(room->node), "", m, name, stamp);
        for (uint32_t member : room->members) {
            noteSeeded(member, "groupchat", RoomJid(room->node), id, stamp, member == m.from);
            if (!deliver)
                continue;
            // The shared message has an empty to address, which is filled in for each member; the
            // author's copy is marked as an echo.
            XmlElement copy = message;
            copy.attrs["to"] = Jid(member);
            if (member == m.from)
                copy.attrs["echo"] = "true";
            m_im.deliver(std::to_string(member), copy);
        }
    }
}

void DevIm::keepHistory(const std::string& node, size_t count,
                        const std::function<uint32_t(size_t)>& senderOf,
                        const std::function<std::string(size_t)>& textOf,
                        const std::vector<uint32_t>& readers, uint64_t stepMs)
{
    // The newest message lies one step back and the others count down from it: at time 10000 with
    // step 1000 and count 3 the stamps are 7000, 8000 and 9000.
    const uint64_t newest = NowMs() - stepMs;
    DevDirectory* users = &m_users;
    for (const uint32_t reader : readers) {
        ovtest::OfflineSeries series;
        series.type = "groupchat";
        series.conversation = RoomJid(node);
        series.count = count;
        // Captures copies, because the series is kept and may ask for messages after keepHistory
        // has returned. The directory is reached by pointer and has to outlive the series. Each
        // message is built when asked for, not up front.
        series.message = [=](size_t i) {
            const uint32_t from = senderOf(i);
            const std::string text = textOf(i);
            const SeedMessage m{from, 0, node.c_str(), 0, text.c_str()};
            const uint64_t stamp = newest - static_cast<uint64_t>(count - 1 - i) * stepMs;
            // The reader is not part of the id, so all readers' copies of a message share it.
            const std::string id = Md5Hex("orvan-devserver-large-" + node + "-" + std::to_string(i), true);
            XmlElement message = SeedMessageElement(id, "groupchat", RoomJid(node), Jid(reader), m,
                                                    users->nameOf(from), stamp);
            if (from == reader)
                message.attrs["echo"] = "true";
            return message;
        };
        m_im.keepSeries(std::to_string(reader), std::move(series));
    }
}

// Compares the address without its resource, the part from the slash on. None is the answer for an
// address that is not a room, a bulletin group or the mass service, and users stays as it was.
FakeImServer::FanOut DevIm::fanOut(XmlElement& copy, std::vector<std::string>& users)
{
    const std::string to = copy.attr("to").substr(0, copy.attr("to").find('/'));
    const uint32_t sender = UidOf(copy.attr("from"));
    const std::string node = RoomNodeOf(to);
    if (!node.empty())
        return roomFanOut(node, sender, copy, users);
    const size_t at = to.find('@');
    if (at != std::string::npos && to.substr(at + 1) == Component("bulletin"))
        return bulletinFanOut(sender, copy, users);
    if (to == Component("masschat"))
        return massFanOut(sender, copy, users);
    return FakeImServer::FanOut::None;
}

FakeImServer::FanOut DevIm::bulletinFanOut(uint32_t sender, XmlElement& copy, std::vector<std::string>& users)
{
    const std::string to = copy.attr("to").substr(0, copy.attr("to").find('/'));
    const uint32_t grpid = ToUid(to);
    // Only administrators publish to the whole organisation; members to the groups below.
    const bool allowed = m_org.hasGroup(grpid) && m_org.hasMember(sender) &&
                         (grpid != m_org.rootGroup() || m_org.isAdmin(sender));
    if (!allowed)
        return FakeImServer::FanOut::Refuse;
    for (uint32_t uid : m_org.groupUids(grpid))
        if (uid != sender)
            users.push_back(std::to_string(uid));
    // Recipients see the group as the origin, so the author moves into the sender element.
    copy.attrs["from"] = to;
    SetText(copy, "sender", Jid(sender));
    return FakeImServer::FanOut::Deliver;
}

// Rewrites the recipient list and fills users from it; an unreadable include is refused. The text
// "20002" becomes the number 20002, and an id that is no user is dropped from both. The sender
// stays in the list but gets no copy.
FakeImServer::FanOut DevIm::massFanOut(uint32_t sender, XmlElement& copy, std::vector<std::string>& users)
{
    Json::Value include;
    if (!ParseJson(TextAt(copy, "include"), include) || !include["includembr"].isArray())
        return FakeImServer::FanOut::Refuse;
    // The client writes the ids as texts and reads them as numbers: each copy lists numbers.
    Json::Value list(Json::arrayValue);
    for (const Json::Value& member : include["includembr"]) {
        const uint32_t uid = member["uid"].isUInt()     ? member["uid"].asUInt()
                             : member["uid"].isString() ? ToUid(member["uid"].asString())
                                                        : 0;
        if (uid == 0 || !m_users.user(uid))
            continue;
        Json::Value entry(Json::objectValue);
        entry["uid"] = uid;
        entry["name"] = member["name"].isString() ? member["name"].asString() : m_users.nameOf(uid);
        list.append(entry);
        if (uid != sender)
            users.push_back(std::to_string(uid));
    }
    Json::Value rewritten(Json::objectValue);
    rewritten["includembr"] = list;
    SetText(copy, "include", rewritten.toStyledString());
    return FakeImServer::FanOut::Deliver;
}

} // namespace devserver
