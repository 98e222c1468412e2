/*
 * Tracks, for every user, single messages in m_kept and long histories in m_series. A new message
 * enters through put(), and its connection number is its state: 0 while it waits, another value
 * once it was handed over there. takeList() moves messages from the first state to the second,
 * while acknowledge() and confirm() erase only from the second. put(), acknowledge() and confirm()
 * rewrite the user's file when they change something, and load() reads the files back at
 * construction. Series stay in memory only and are counted down by takeBatch().
 */
#include "testing/im/OfflineStore.h"

#include "testing/StateFile.h"

#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <utility>

namespace ovtest {

namespace {

const char kFilePrefix[] = "offline-";

Json::Value toJson(const XmlElement& e)
{
    Json::Value value(Json::objectValue);
    value["name"] = e.name;
    value["text"] = e.text;
    for (const auto& attr : e.attrs)
        value["attrs"][attr.first] = attr.second;
    for (const XmlElement& child : e.children)
        value["children"].append(toJson(child));
    return value;
}

XmlElement fromJson(const Json::Value& value)
{
    XmlElement e;
    e.name = value.get("name", "").asString();
    e.text = value.get("text", "").asString();
    const Json::Value& attrs = value["attrs"];
    // toJson() writes "attrs" and "children" only when there are some. A missing key reads as null
    // here, so this block is skipped and the loop below runs zero times.
    if (attrs.isObject()) {
        for (const std::string& key : attrs.getMemberNames())
            e.attrs[key] = attrs[key].asString();
    }
    for (const Json::Value& child : value["children"])
        e.children.push_back(fromJson(child));
    return e;
}

// Gives confirm() the time to compare. A missing, unreadable or too large number becomes 0, so
// such a message is matched only by a range that starts at 0.
uint64_t stampOf(const XmlElement& message)
{
    const XmlElement* stamp = message.child("timestamp");
    try {
        return stamp ? std::stoull(stamp->text) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void stamp(XmlElement& message)
{
    if (message.child("timestamp"))
        return;
    XmlElement stamp;
    stamp.name = "timestamp";
    stamp.text = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
    message.children.push_back(stamp);
}

// For plain text only: the content is escaped, so ready XML such as a batch has to be joined in
// directly or its tags would arrive as text.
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
    // "others" is not a stanza type: the list shows it as the type of these messages, and
    // confirm() compares with it.
    if (type == "masschat")
        return {"others", std::string()};
    return {type, bare(message.attr("from"))};
}

} // namespace

OfflineStore::OfflineStore(std::string folder) : m_folder(std::move(folder))
{
    load();
}

bool OfflineStore::Keeps(const std::string& type)
{
    return type == "chat" || type == "groupchat" || type == "bulletin" || type == "masschat";
}

void OfflineStore::keep(const std::string& user, XmlElement message)
{
    put(user, std::move(message), 0);
}

void OfflineStore::handedOver(const std::string& user, XmlElement message, int connection)
{
    put(user, std::move(message), connection);
}

void OfflineStore::put(const std::string& user, XmlElement message, int connection)
{
    std::vector<Kept>& all = m_kept[user];
    // A message sent again under its id (its sender did not learn that it was
    // taken) stays one message, where and when it was first kept.
    const std::string id = message.attr("id");
    // An empty id never matches, so messages without an id are all kept separately.
    const auto same = std::find_if(all.begin(), all.end(),
                                   [&](const Kept& k) { return !id.empty() && k.message.attr("id") == id; });
    if (same != all.end()) {
        // Only the connection changes: a message kept with time 100 and sent again with 500 stays
        // at 100. Through keep() the connection becomes 0, so one already handed over waits again.
        same->connection = connection;
    } else {
        stamp(message);
        all.push_back(Kept{std::move(message), connection});
    }
    save(user);
}

// The newest message left has index left - 1, so left is lowered before the call. With left 250
// and most 20 the indexes run from 249 down to 230, and left ends at 230.
std::string OfflineStore::takeBatch(Series& series, size_t most)
{
    std::string batch;
    for (size_t n = 0; n < most && series.left > 0; ++n)
        batch += series.source.message(--series.left).xml();
    return batch;
}

void OfflineStore::keepSeries(const std::string& user, OfflineSeries series)
{
    const size_t left = series.count;
    m_series[user].push_back({std::move(series), left});
}

std::string OfflineStore::takeList(const std::string& user, int connection)
{
    using Conversation = std::pair<std::string, std::string>;
    // The pointers lead into the user's vector in m_kept, which must not grow or shrink until the
    // list is built.
    std::map<Conversation, std::vector<const XmlElement*>> byConversation;
    auto kept = m_kept.find(user);
    size_t total = 0;
    if (kept != m_kept.end()) {
        for (Kept& k : kept->second) {
            // Already handed over on this connection, by a push or an earlier list, so it is not
            // repeated there.
            if (k.connection == connection)
                continue;
            k.connection = connection;
            byConversation[conversationOf(k.message)].push_back(&k.message);
        }
    }
    std::map<Conversation, Series*> series;
    for (Series& s : m_series[user]) {
        if (s.left > 0)
            series[{s.source.type, s.source.conversation}] = &s;
    }
    // Naming the key is enough to create an empty entry, so a conversation that has only a series
    // is listed too.
    for (const auto& s : series)
        byConversation[s.first];
    std::string list;
    for (const auto& conversation : byConversation) {
        int unread = 0;
        bool answered = false;
        std::string batch;
        // Newest first: the messages were kept in the order they came. The
        // user's own message from another device answers, so has read, the
        // messages before it. A series is history, read before it was kept.
        for (auto it = conversation.second.rbegin(); it != conversation.second.rend(); ++it) {
            batch += (*it)->xml();
            // Updated before the count, so the user's own message is not unread itself. For a1, a2
            // (echo), a3 the walk counts a3, then stops counting at a2: one unread.
            answered = answered || (*it)->attr("echo") == "true";
            unread += answered ? 0 : 1;
        }
        size_t count = conversation.second.size();
        const auto older = series.find(conversation.first);
        if (older != series.end()) {
            // Added before takeBatch() lowers left: one kept message and a series of 250 give 251,
            // though only 20 of the series go along.
            count += older->second->left;
            batch += takeBatch(*older->second, kListBatch);
        }
        total += count;
        list += "<object>" + textChild("type", conversation.first.first) +
                textChild("conversation", conversation.first.second) + textChild("count", std::to_string(count)) +
                textChild("unread", std::to_string(unread)) + "<list>" + batch + "</list></object>";
    }
    return "<action class='offline' method='list'>" + textChild("messagecount", std::to_string(total)) +
           textChild("usercount", std::to_string(byConversation.size())) + "<list>" + list +
           "</list></action>";
}

void OfflineStore::acknowledge(const std::string& user, const std::string& id)
{
    auto kept = m_kept.find(user);
    if (kept == m_kept.end())
        return;
    auto& all = kept->second;
    const auto gone = std::remove_if(all.begin(), all.end(), [&](const Kept& k) {
        // A message that still waits stays, even when its id matches.
        return k.connection != 0 && k.message.attr("id") == id;
    });
    if (gone == all.end())
        return;
    all.erase(gone, all.end());
    save(user);
}

void OfflineStore::confirm(const std::string& user, const std::string& type, const std::string& conversation,
                           uint64_t start, uint64_t end)
{
    auto kept = m_kept.find(user);
    if (kept == m_kept.end())
        return;
    auto& all = kept->second;
    const auto gone = std::remove_if(all.begin(), all.end(), [&](const Kept& k) {
        if (k.connection == 0)
            return false;
        const auto of = conversationOf(k.message);
        if (type == "others")
            return of.first == "others";
        const uint64_t at = stampOf(k.message);
        // Both ends belong to the range: of messages at 100 and 200, the range 201 to 900 ends
        // none and 100 to 200 ends both.
        return of.first == type && of.second == conversation && at >= start && at <= end;
    });
    if (gone == all.end())
        return;
    all.erase(gone, all.end());
    save(user);
}

std::string OfflineStore::detail(const std::string& user, const XmlElement& request)
{
    const XmlElement* type = request.find("action/type");
    const XmlElement* conversation = request.find("action/conversation");
    const std::string typeText = type ? type->text : std::string();
    const std::string address = conversation ? conversation->text : std::string();
    size_t count = 0;
    std::string batch;
    for (Series& s : m_series[user]) {
        if (s.source.type == typeText && s.source.conversation == address && s.left > 0) {
            // Read before the batch is taken, so it includes that batch: with 230 left, successive
            // requests report 230, 30 and 0.
            count = s.left;
            batch = takeBatch(s, kDetailBatch);
            break;
        }
    }
    return "<action class='offline' method='detail'>" + textChild("type", typeText) +
           textChild("conversation", address) + textChild("count", std::to_string(count)) +
           "<unread>0</unread><list>" + batch + "</list></action>";
}

size_t OfflineStore::count(const std::string& user) const
{
    size_t total = 0;
    const auto series = m_series.find(user);
    if (series != m_series.end()) {
        for (const Series& s : series->second)
            total += s.left;
    }
    auto kept = m_kept.find(user);
    if (kept == m_kept.end())
        return total;
    return total + static_cast<size_t>(std::count_if(kept->second.begin(), kept->second.end(),
                                                     [](const Kept& k) { return k.connection == 0; }));
}

size_t OfflineStore::unconfirmed(const std::string& user) const
{
    auto kept = m_kept.find(user);
    if (kept == m_kept.end())
        return 0;
    return static_cast<size_t>(std::count_if(kept->second.begin(), kept->second.end(),
                                             [](const Kept& k) { return k.connection != 0; }));
}

// Writes the user's whole array each time, even an empty one, so that a message just ended does
// not return with the next load(). Neither connections nor series are written.
void OfflineStore::save(const std::string& user) const
{
    if (m_folder.empty())
        return;
    Json::Value all(Json::arrayValue);
    auto kept = m_kept.find(user);
    if (kept != m_kept.end()) {
        for (const Kept& k : kept->second)
            all.append(toJson(k.message));
    }
    StateFile(m_folder + "/" + kFilePrefix + StateFile::HexName(user) + ".json").save(all);
}

// What was kept before waits again: its connections are gone.
void OfflineStore::load()
{
    namespace fs = std::filesystem;
    if (m_folder.empty())
        return;
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    // With ec given, a folder that cannot be opened yields an end iterator and nothing is loaded.
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        const std::string name = entry.path().stem().string();
        std::string user;
        // rfind() from position 0 matches only at the start of the name. sizeof counts the
        // terminating zero, so 9 - 1 = 8 characters are cut off, just the prefix.
        if (entry.path().extension() != ".json" || name.rfind(kFilePrefix, 0) != 0 ||
            !StateFile::FromHexName(name.substr(sizeof(kFilePrefix) - 1), user))
            continue;
        for (const Json::Value& message : StateFile(entry.path().string()).load())
            m_kept[user].push_back(Kept{fromJson(message), 0});
    }
}

} // namespace ovtest
