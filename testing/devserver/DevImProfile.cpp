// The profile service of the development IM server: presence, profiles, the
// roster with its friend requests, and the alert settings of rooms.
#include "testing/devserver/DevIm.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevRooms.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevStanza.h"

namespace devserver {

using ovtest::XmlElement;

namespace {

// Answers the status, user, alert and roster requests through handlers registered on the fake
// server. The handlers read their input from the request's action element, work on the records in
// m_users and m_rooms and return a reply or error stanza; where the caller matters, he is taken
// from requester(), not from the request. A change that concerns other users is pushed to them
// before the reply is returned. A friendship takes two roster add requests: the first stores a
// pending request, and the other user's answer must find and consume it before the two are linked.
XmlElement BatItem(const DevUser& user)
{
    return Element("object", {},
                   {TextElement("jid", Jid(user.uid)), TextElement("name", user.name),
                    TextElement("avatar", user.avatar), TextElement("signature", user.signature)});
}

// The full record, for the detail request; lists carry the shorter BatItem. Numbers are turned
// into text because the elements hold text.
XmlElement Profile(const DevUser& u)
{
    return Action("user", "detail",
                  {TextElement("jid", Jid(u.uid)), TextElement("uid", std::to_string(u.uid)),
                   TextElement("name", u.name), TextElement("sex", std::to_string(u.sex)),
                   TextElement("mobile", u.mobile), TextElement("email", u.email),
                   TextElement("telephone", u.telephone), TextElement("birthday", u.birthday),
                   TextElement("fav", u.fav), TextElement("remark", u.remark),
                   TextElement("signature", u.signature), TextElement("avatar", u.avatar)});
}

// The user ids of the "jid" texts of a request's list.
std::vector<uint32_t> ListedUids(const XmlElement& request)
{
    std::vector<uint32_t> uids;
    // Without action/list the result stays empty. Entries whose jid yields 0 are skipped; order
    // and duplicates are kept.
    if (const XmlElement* list = request.find("action/list"))
        for (const XmlElement& object : list->children)
            if (const uint32_t uid = UidOf(TextAt(object, "jid")))
                uids.push_back(uid);
    return uids;
}

} // namespace

// The handlers capture this, so the DevIm has to outlive every call the server makes to them.
void DevIm::registerProfile()
{
    m_im.onAction("status", "detail", [this](const XmlElement& e) {
        const uint32_t uid = UidOf(TextAt(e, "action/jid"));
        // The server knows users by the decimal text of their id. An id of 0 is not looked up and
        // simply counts as offline, so this request gets a result even for an unusable jid.
        const bool online = uid != 0 && m_im.online(std::to_string(uid));
        const XmlElement item = Element("object", {},
                                        {TextElement("terminal", "pc"),
                                         TextElement("presence", online ? "available" : "unavailable"),
                                         TextElement("last", online ? std::to_string(NowMs()) : "0"),
                                         TextElement("login", online ? "true" : "false")});
        return m_im.replyTo(e, "result", Action("status", "detail", {Element("list", {}, {item})}).xml());
    });
    m_im.onAction("user", "detail", [this](const XmlElement& e) {
        // An unusable jid goes through the same lookup as an unknown user; an empty optional
        // becomes the 404.
        const std::optional<DevUser> user = m_users.user(UidOf(TextAt(e, "action/jid")));
        return user ? m_im.replyTo(e, "result", Profile(*user).xml()) : m_im.errorTo(e, 404, "no such user");
    });
    m_im.onAction("user", "list", [this](const XmlElement& e) {
        XmlElement list = Element("list");
        // Unknown ids are left out without an error: asking for three users of whom one does not
        // exist gives two objects.
        for (uint32_t uid : ListedUids(e))
            if (const std::optional<DevUser> user = m_users.user(uid))
                list.children.push_back(BatItem(*user));
        return m_im.replyTo(e, "result", Action("user", "list", {list}).xml());
    });
    m_im.onAction("user", "update", [this](const XmlElement& e) {
        const uint32_t me = requester();
        // The test for 0 is needed on its own: before the login me is 0, and a jid that yields 0
        // would otherwise match it.
        if (me == 0 || UidOf(TextAt(e, "action/jid")) != me)
            return m_im.errorTo(e, 403, "only the own profile");
        // Starts with the identity alone; the callback below appends the fields that were sent.
        XmlElement notice =
            Action("user", "update", {TextElement("jid", Jid(me)), TextElement("uid", std::to_string(me))});
        m_users.update(me, [&](DevUser& user) {
            // These two fields are the ones a user can change here; other elements of the request
            // have no effect.
            const std::pair<const char*, std::string*> fields[] = {{"signature", &user.signature},
                                                                   {"avatar", &user.avatar}};
            for (const auto& field : fields) {
                const std::string path = std::string("action/") + field.first;
                // An absent element leaves the field as it was, while a present one is written
                // even if its text is empty.
                if (!e.find(path))
                    continue;
                *field.second = TextAt(e, path);
                notice.children.push_back(TextElement(field.first, *field.second));
            }
        });
        // Has to follow the update, whose callback fills notice by reference.
        pushToAll(m_users.friendsOf(me), me, Push("notice", Component("profile"), "", notice));
        return m_im.replyTo(e, "result", Action("user", "update").xml());
    });
    m_im.onAction("alert", "detail", [this](const XmlElement& e) {
        const uint32_t me = requester();
        std::map<std::string, DevAlert> alerts;
        // Rooms go in first with the default setting and stored settings overwrite them
        // afterwards, so a room without a stored setting is still listed. In the reverse order the
        // defaults would wipe out the stored values.
        for (const DevRoom& room : m_rooms.roomsOf(me))
            alerts[RoomJid(room.node)] = DevAlert();
        for (const auto& setting : m_rooms.alertsOf(me))
            alerts[setting.first] = setting.second;
        XmlElement list = Element("list");
        for (const auto& alert : alerts) {
            XmlElement object = Element("object", {},
                                        {TextElement("jid", alert.first),
                                         TextElement("alert", alert.second.alert ? "true" : "false")});
            // Only the all@ entry carries vibrate; entries for single rooms tell just whether
            // alerts are on.
            if (alert.first == "all@" + std::string(kDomain))
                object.children.push_back(TextElement("vibrate", alert.second.vibrate ? "true" : "false"));
            list.children.push_back(object);
        }
        return m_im.replyTo(e, "result", Action("alert", "detail", {list}).xml());
    });
    m_im.onAction("alert", "update", [this](const XmlElement& e) {
        const std::string jid = TextAt(e, "action/jid");
        // Three states: no element leaves the optional empty, the text "true" gives true, and
        // other text gives false. setAlert can thus tell "not mentioned" from "off".
        std::optional<bool> vibrate;
        if (e.find("action/vibrate"))
            vibrate = TextAt(e, "action/vibrate") == "true";
        m_rooms.setAlert(requester(), jid, TextAt(e, "action/alert") == "true", vibrate);
        return m_im.replyTo(e, "result", Action("alert", "update").xml());
    });
}

void DevIm::registerRoster()
{
    m_im.onAction("roster", "list", [this](const XmlElement& e) {
        XmlElement list = Element("list");
        // A friend without a user record is skipped.
        for (uint32_t uid : m_users.friendsOf(requester()))
            if (const std::optional<DevUser> user = m_users.user(uid))
                list.children.push_back(BatItem(*user));
        return m_im.replyTo(e, "result", Action("roster", "list", {TextElement("version", "1"), list}).xml());
    });
    m_im.onAction("roster", "add", [this](const XmlElement& e) {
        const uint32_t me = requester();
        const uint32_t other = UidOf(TextAt(e, "action/receiver"));
        // Past this point both ids are real and different, which the request and the answer below
        // both build on.
        if (me == 0 || other == 0 || other == me || !m_users.user(other))
            return m_im.errorTo(e, 400, "no such user");
        const std::string myName = m_users.nameOf(me);
        // The presence of answer, not its value, tells the two halves apart: 7 asks with receiver
        // 9 and no answer, then 9 sends receiver 7 with an answer.
        if (!e.find("action/answer")) {
            // A friend request: it waits for the other's answer, pushed now or at his next sign-in.
            if (m_users.friends(me, other))
                return m_im.replyTo(e, "result", "");
            // Stored before the push, so that an answer finds the request waiting.
            m_users.addRequest(me, other, TextAt(e, "action/reason"));
            m_im.deliver(std::to_string(other),
                         Push("request", Component("profile"), Jid(other),
                              Action("roster", "add",
                                     {TextElement("sender", Jid(me)), TextElement("name", myName),
                                      TextElement("reason", TextAt(e, "action/reason"))})));
            return m_im.replyTo(e, "result", "");
        }
        // The answer to the other's request.
        if (!m_users.takeRequest(other, me))
            return m_im.errorTo(e, 404, "no such request");
        // The request is already used up here, so a refusal consumes it as well, and a second
        // answer would need a new request.
        const bool agreed = TextAt(e, "action/answer") == "true";
        if (agreed)
            m_users.befriend(me, other);
        // The asker hears of a refusal too; the answer element tells him which it was.
        m_im.deliver(
            std::to_string(other),
            Push("notice", Component("profile"), Jid(other),
                 Action("roster", "add",
                        {TextElement("sender", Jid(me)), TextElement("receiver", Jid(other)),
                         TextElement("name", myName), TextElement("answer", agreed ? "true" : "false"),
                         TextElement("sync", "false")})));
        return m_im.replyTo(e, "result", "");
    });
    m_im.onAction("roster", "remove", [this](const XmlElement& e) {
        const uint32_t me = requester();
        const uint32_t other = UidOf(TextAt(e, "action/receiver"));
        // Nothing is pushed unless a friendship was really ended.
        if (me == 0 || !m_users.unfriend(me, other))
            return m_im.errorTo(e, 404, "not a friend");
        m_im.deliver(std::to_string(other),
                     Push("notice", Component("profile"), Jid(other),
                          Action("roster", "remove",
                                 {TextElement("sender", Jid(me)), TextElement("receiver", Jid(other)),
                                  TextElement("name", m_users.nameOf(me)), TextElement("reason", ""),
                                  TextElement("sync", "false")})));
        return m_im.replyTo(e, "result", "");
    });
    m_im.onAction("pending.roster", "remove", [this](const XmlElement& e) {
        const uint32_t me = requester();
        // The listed users are the askers and the caller is the one asked, hence the argument
        // order. The result is ignored, so an id without a waiting request does no harm to the
        // others, and the askers are not told.
        for (uint32_t uid : ListedUids(e))
            m_users.takeRequest(uid, me);
        return m_im.replyTo(e, "result", "");
    });
}

} // namespace devserver
