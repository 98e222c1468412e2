#include "testing/im/FakeImServer.h"

#include "testing/xmpp/XmlElement.h"

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace ovtest {

namespace {

const char kStartTls[] = "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>";
const char kIqAuth[] = "<auth xmlns='http://jabber.org/features/iq-auth'/>";

std::string quoted(const std::string& value)
{
    return "'" + XmlEscape(value) + "'";
}

} // namespace

struct FakeImServer::Impl {
    Options options;
    std::unique_ptr<FakeXmppServer> server;
    mutable std::mutex mutex;
    Script login;
    std::map<std::pair<std::string, std::string>, Script> actions;
    bool ackMessages = true;
    bool answerPings = true;
    // Routing: each user's latest connection, the full address of each connection,
    // and the chat messages kept for users who are away.
    std::map<std::string, int> userConnections;
    std::map<int, std::string> connectionJids;
    std::map<std::string, std::vector<XmlElement>> offline;

    bool isLogin(const XmlElement& e) const
    {
        const XmlElement* action = e.child("action");
        return e.name == "iq" && e.attr("to") == "sso." + options.domain && action &&
               action->attr("class") == "user" && action->attr("method") == "detail";
    }
    // The reply of the first rule that fits; false when none does.
    bool answer(const XmlElement& e, std::string& reply)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (isLogin(e)) {
            if (options.route)
                signIn(e);
            reply = login(e);
            return true;
        }
        if (options.route && e.name == "message")
            relay(e);
        if (e.name == "iq" && e.child("ping") && e.attr("id").empty()) {
            if (answerPings)
                reply = "<iq type='result' from=" + quoted(options.domain) + "/>";
            return true;
        }
        if (const XmlElement* action = e.child("action")) {
            auto it = actions.find({action->attr("class"), action->attr("method")});
            if (it != actions.end()) {
                reply = it->second(e);
                return true;
            }
            if (options.route && action->attr("class") == "offline" && action->attr("method") == "list") {
                reply = offlineList(e);
                return true;
            }
        }
        if (e.name == "message" && e.attr("type") != "ack" && ackMessages) {
            reply = "<message type='ack' id=" + quoted(e.attr("id")) + " from=" + quoted(options.domain) +
                    " to=" + quoted(e.attr("from")) + "/>";
            return true;
        }
        return false;
    }

    // The user name of an address in the service domain; empty for any other.
    std::string userOf(const std::string& jid) const
    {
        const std::string bare = jid.substr(0, jid.find('/'));
        const size_t at = bare.find('@');
        if (at == std::string::npos || bare.substr(at + 1) != options.domain)
            return std::string();
        return bare.substr(0, at);
    }
    void signIn(const XmlElement& e)
    {
        const XmlElement* user = e.find("action/username");
        const XmlElement* resource = e.find("action/resource");
        if (!user)
            return;
        const int connection = FakeXmppServer::currentConnection();
        userConnections[user->text] = connection;
        connectionJids[connection] =
            user->text + "@" + options.domain + (resource ? "/" + resource->text : std::string());
    }
    // Hands a message to the user it is addressed to, from the sender's full address;
    // chat messages for a user who is away wait for the offline list.
    void relay(const XmlElement& e)
    {
        const std::string user = userOf(e.attr("to"));
        if (user.empty() || e.attr("type") == "ack")
            return;
        XmlElement copy = e;
        auto sender = connectionJids.find(FakeXmppServer::currentConnection());
        if (sender != connectionJids.end())
            copy.attrs["from"] = sender->second;
        auto to = userConnections.find(user);
        if (to != userConnections.end() && server->injectTo(to->second, copy.xml()))
            return;
        if (e.attr("type") != "chat")
            return;
        if (!copy.child("timestamp")) {
            XmlElement stamp;
            stamp.name = "timestamp";
            stamp.text = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
            copy.children.push_back(stamp);
        }
        offline[user].push_back(copy);
    }
    // The kept messages of the asking user, by sender; handed over once.
    std::string offlineList(const XmlElement& request)
    {
        auto me = connectionJids.find(FakeXmppServer::currentConnection());
        const std::string user = me == connectionJids.end() ? std::string() : userOf(me->second);
        std::map<std::string, std::vector<XmlElement>> bySender;
        for (const XmlElement& m : offline[user])
            bySender[m.attr("from").substr(0, m.attr("from").find('/'))].push_back(m);
        offline.erase(user);
        std::string inner = "<action class='offline' method='list'><list>";
        for (const auto& sender : bySender) {
            const std::string count = std::to_string(sender.second.size());
            inner += "<object><type>chat</type><conversation>" + sender.first + "</conversation>";
            inner += "<count>" + count + "</count><unread>" + count + "</unread><list>";
            for (const XmlElement& m : sender.second)
                inner += m.xml();
            inner += "</list></object>";
        }
        return owner->replyTo(request, "result", inner + "</list></action>");
    }
    FakeImServer* owner = nullptr;
};

FakeImServer::FakeImServer(Options options) : m_impl(std::make_unique<Impl>())
{
    m_impl->options = std::move(options);
    m_impl->owner = this;
    FakeXmppServer::Options o;
    o.features = std::string(m_impl->options.cert ? kStartTls : "") + kIqAuth;
    o.featuresAfterTls = kIqAuth;
    o.cert = m_impl->options.cert;
    m_impl->server = std::make_unique<FakeXmppServer>(o);
    m_impl->login = [this](const XmlElement& e) {
        const XmlElement* user = e.find("action/username");
        std::string inner = "<action><date>" + std::to_string(m_impl->options.loginDate) + "</date></action>";
        std::string to = (user ? user->text : std::string()) + "@" + m_impl->options.domain;
        return "<iq type='result' id=" + quoted(e.attr("id")) + " from=" + quoted(e.attr("to")) +
               " to=" + quoted(to) + ">" + inner + "</iq>";
    };
    Impl* impl = m_impl.get();
    m_impl->server->on([impl](const XmlElement& e) { return e.name == "iq" || e.name == "message"; },
                       [impl](const XmlElement& e) {
                           FakeXmppServer::Action action;
                           std::string reply;
                           if (impl->answer(e, reply) && !reply.empty())
                               action.replies.push_back(reply);
                           return action;
                       });
}

FakeImServer::~FakeImServer()
{
    // The connection threads run the scripts: stop them before the scripts go.
    m_impl->server.reset();
}

int FakeImServer::port() const
{
    return m_impl->server->port();
}

void FakeImServer::onLogin(Script script)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->login = std::move(script);
}

void FakeImServer::onAction(const std::string& cls, const std::string& method, Script script)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->actions[{cls, method}] = std::move(script);
}

void FakeImServer::setAckMessages(bool ack)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->ackMessages = ack;
}

void FakeImServer::setAnswerPings(bool answer)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->answerPings = answer;
}

std::string FakeImServer::replyTo(const XmlElement& request, const std::string& type,
                                  const std::string& inner) const
{
    std::string to = request.attr("from").empty() ? m_impl->options.domain : request.attr("from");
    std::string from = request.attr("to").empty() ? m_impl->options.domain : request.attr("to");
    return "<" + request.name + " type=" + quoted(type) + " id=" + quoted(request.attr("id")) +
           " from=" + quoted(from) + " to=" + quoted(to) + ">" + inner + "</" + request.name + ">";
}

std::string FakeImServer::errorTo(const XmlElement& request, int code, const std::string& description) const
{
    return replyTo(request, "error",
                   "<error code=" + quoted(std::to_string(code)) + " description=" + quoted(description) +
                       "/>");
}

void FakeImServer::inject(const std::string& xml)
{
    m_impl->server->inject(xml);
}

void FakeImServer::endStream(const std::string& streamError)
{
    m_impl->server->endStream(streamError);
}

void FakeImServer::closeSocket()
{
    m_impl->server->closeSocket();
}

std::vector<XmlElement> FakeImServer::received() const
{
    return m_impl->server->received();
}

std::vector<XmlElement> FakeImServer::receivedNamed(const std::string& name, const std::string& cls) const
{
    std::vector<XmlElement> out;
    for (const XmlElement& e : received()) {
        const XmlElement* action = e.child("action");
        if (e.name == name && (cls.empty() || (action && action->attr("class") == cls)))
            out.push_back(e);
    }
    return out;
}

int FakeImServer::connections() const
{
    return m_impl->server->connections();
}

bool FakeImServer::online(const std::string& user) const
{
    int connection = 0;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        auto it = m_impl->userConnections.find(user);
        if (it == m_impl->userConnections.end())
            return false;
        connection = it->second;
    }
    return m_impl->server->isOpen(connection);
}

FakeXmppServer& FakeImServer::xmpp()
{
    return *m_impl->server;
}

} // namespace ovtest
