#include "testing/im/OfflineStore.h"

#include <chrono>
#include <utility>

namespace ovtest {

namespace {

std::string textChild(const std::string& name, const std::string& text)
{
    return "<" + name + ">" + XmlEscape(text) + "</" + name + ">";
}

std::string bare(const std::string& jid)
{
    return jid.substr(0, jid.find('/'));
}

// The conversation a kept message belongs to: its type and address. Mass messages
// belong to none.
std::pair<std::string, std::string> conversationOf(const XmlElement& message)
{
    const std::string type = message.attr("type");
    if (type == "masschat")
        return {"others", std::string()};
    return {type, bare(message.attr("from"))};
}

} // namespace

bool OfflineStore::Keeps(const std::string& type)
{
    return type == "chat" || type == "groupchat" || type == "bulletin" || type == "masschat";
}

void OfflineStore::keep(const std::string& user, XmlElement message)
{
    if (!message.child("timestamp")) {
        XmlElement stamp;
        stamp.name = "timestamp";
        stamp.text = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
        message.children.push_back(stamp);
    }
    m_kept[user].push_back(std::move(message));
}

std::string OfflineStore::takeList(const std::string& user)
{
    std::map<std::pair<std::string, std::string>, std::vector<const XmlElement*>> byConversation;
    auto kept = m_kept.find(user);
    std::vector<XmlElement> messages;
    if (kept != m_kept.end()) {
        messages = std::move(kept->second);
        m_kept.erase(kept);
    }
    for (const XmlElement& m : messages)
        byConversation[conversationOf(m)].push_back(&m);
    std::string list;
    for (const auto& conversation : byConversation) {
        int unread = 0;
        bool answered = false;
        std::string batch;
        // Newest first: the messages were kept in the order they came. The
        // user's own message from another device answers, so has read, the
        // messages before it.
        for (auto it = conversation.second.rbegin(); it != conversation.second.rend(); ++it) {
            batch += (*it)->xml();
            answered = answered || (*it)->attr("echo") == "true";
            unread += answered ? 0 : 1;
        }
        list += "<object>" + textChild("type", conversation.first.first) +
                textChild("conversation", conversation.first.second) +
                textChild("count", std::to_string(conversation.second.size())) +
                textChild("unread", std::to_string(unread)) + "<list>" + batch + "</list></object>";
    }
    return "<action class='offline' method='list'>" +
           textChild("messagecount", std::to_string(messages.size())) +
           textChild("usercount", std::to_string(byConversation.size())) + "<list>" + list +
           "</list></action>";
}

std::string OfflineStore::Detail(const XmlElement& request)
{
    const XmlElement* type = request.find("action/type");
    const XmlElement* conversation = request.find("action/conversation");
    return "<action class='offline' method='detail'>" + textChild("type", type ? type->text : std::string()) +
           textChild("conversation", conversation ? conversation->text : std::string()) +
           "<count>0</count><unread>0</unread><list/></action>";
}

size_t OfflineStore::count(const std::string& user) const
{
    auto kept = m_kept.find(user);
    return kept == m_kept.end() ? 0 : kept->second.size();
}

} // namespace ovtest
