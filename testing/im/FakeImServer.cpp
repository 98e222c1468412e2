/*
 * Plays an IM service by giving the scripted XMPP server one rule for all iq and message elements.
 * Each element runs through Impl::answer, where the login comes first, then receipts, relaying,
 * pings, scripted actions and last the plain acknowledgement. With routing on, a login ties the
 * connection to a user, and messages for that user go to the connection or into the offline store.
 * Connection threads and test threads share this state under one mutex, which is not recursive:
 * scripts and hooks are copied out under it and called after it is released.
 */
#include "testing/im/FakeImServer.h"

#include "testing/im/OfflineStore.h"
#include "testing/xmpp/XmlElement.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace ovtest {

namespace {

const char kStartTls[] = "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>";
const char kIqAuth[] = "<auth xmlns='http://jabber.org/features/iq-auth'/>";

std::string quotedAttribute(const std::string& value)
{
    return "'" + XmlEscape(value) + "'";
}

} // namespace

struct FakeImServer::Impl {
    Options options;
    FakeImServer* owner = nullptr;
    std::unique_ptr<FakeXmppServer> server;
    mutable std::mutex mutex;
    Script login;
    Script defaultLogin;
    LoginCheck loginCheck;
    SignInHook signInHook;
    Group groups;
    std::map<std::pair<std::string, std::string>, Script> actions;
    bool ackMessages = true;
    bool answerPings = true;
    // Routing: each user's latest connection, the full address of each connection,
    // and the messages kept for users who are away.
    std::map<std::string, int> userConnections;
    std::map<int, std::string> connectionJids;
    std::set<int> signedIn; // connections whose login was accepted
    std::unique_ptr<OfflineStore> offline;

    // Both the address and the action have to fit. The same action sent to another address is
    // treated as an ordinary one and can be scripted with onAction.
    bool isLogin(const XmlElement& e) const
    {
        const XmlElement* action = e.child("action");
        return e.name == "iq" && e.attr("to") == "sso." + options.domain && action &&
               action->attr("class") == "user" && action->attr("method") == "detail";
    }
    // The reply of the first rule that fits; false when none does.
    bool answer(const XmlElement& e, std::string& reply)
    {
        if (isLogin(e))
            return answerLogin(e, reply);
        if (e.name == "message") {
            // A message of a connection that has not signed in is neither taken nor acknowledged.
            std::lock_guard<std::mutex> lock(mutex);
            // Leaving here also keeps the message from the relay and from the scripts of onAction.
            if (!signedIn.count(FakeXmppServer::currentConnection()))
                return false;
        }
        // Receipts settle kept messages before the other rules run. An "offack" still goes on from
        // here and can get the plain acknowledgement at the end, while an "ack" is never
        // acknowledged itself.
        if (options.route && e.name == "message" && (e.attr("type") == "ack" || e.attr("type") == "offack"))
            takeReceipt(e);
        FanOut fan = FanOut::None;
        // Relaying comes before the acknowledgement is built, so a sender who sees the
        // acknowledgement knows that his message has already been handed over or kept.
        if (options.route && e.name == "message")
            fan = relay(e);
        if (fan == FanOut::Refuse) {
            reply = owner->errorTo(e, 403, "forbidden");
            return true;
        }
        // Takes just the pings without an id, whose reply has none either. With answerPings off it
        // still returns true, so the ping ends here unanswered.
        if (e.name == "iq" && e.child("ping") && e.attr("id").empty()) {
            std::lock_guard<std::mutex> lock(mutex);
            if (answerPings)
                reply = "<iq type='result' from=" + quotedAttribute(options.domain) + "/>";
            return true;
        }
        // A script found here replaces the acknowledgement of a message, even when it returns an
        // empty reply.
        if (const XmlElement* action = e.child("action")) {
            if (answerAction(e, *action, reply))
                return true;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (e.name == "message" && e.attr("type") != "ack" && ackMessages) {
            reply = "<message type='ack' id=" + quotedAttribute(e.attr("id")) + " from=" + quotedAttribute(options.domain) +
                    " to=" + quotedAttribute(e.attr("from")) + "/>";
            return true;
        }
        return false;
    }
    // A refused login leaves no trace: the connection stays out of signedIn, so its messages go on
    // being ignored until a later login is accepted.
    bool answerLogin(const XmlElement& e, std::string& reply)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const LoginCheck check = loginCheck;
        const Script script = login;
        const SignInHook hook = signInHook;
        lock.unlock();
        if (check && !check(e)) {
            reply = owner->errorTo(e, 401, "not-authorized");
            return true;
        }
        std::string user;
        lock.lock();
        // The sign-in is recorded before the reply is built, so with routing on, a login script
        // that calls requester() already gets the new user.
        signedIn.insert(FakeXmppServer::currentConnection());
        if (options.route)
            user = signIn(e);
        lock.unlock();
        // Runs unlocked, since the script may take the mutex itself: the default one does so to
        // read the login date and would deadlock here otherwise.
        reply = script(e);
        // Pushes queued now go out after the reply, which the connection writes first.
        if (!user.empty() && hook)
            hook(user);
        return true;
    }
    bool answerAction(const XmlElement& e, const XmlElement& action, std::string& reply)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Scripts are looked up before the built-in offline actions, so a test can replace the
        // offline list even when routing is on.
        auto it = actions.find({action.attr("class"), action.attr("method")});
        if (it != actions.end()) {
            const Script script = it->second;
            lock.unlock();
            reply = script(e);
            return true;
        }
        if (!options.route || action.attr("class") != "offline")
            return false;
        if (action.attr("method") == "list") {
            // The lock is still held here, as jidOfConnection() and the store need it. The list is
            // noted against this connection, the one it is sent on.
            const std::string list =
                offline->takeList(userOf(jidOfConnection()), FakeXmppServer::currentConnection());
            reply = owner->replyTo(e, "result", list);
            return true;
        }
        if (action.attr("method") == "detail") {
            reply = owner->replyTo(e, "result", offline->detail(userOf(jidOfConnection()), e));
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
    // The full address signed in on this thread's connection (locked by the caller).
    std::string jidOfConnection() const
    {
        auto it = connectionJids.find(FakeXmppServer::currentConnection());
        return it == connectionJids.end() ? std::string() : it->second;
    }
    // Signs the login's user in on this connection; returns the user name.
    std::string signIn(const XmlElement& e)
    {
        const XmlElement* user = e.find("action/username");
        const XmlElement* resource = e.find("action/resource");
        if (!user)
            return std::string();
        const int connection = FakeXmppServer::currentConnection();
        userConnections[user->text] = connection;
        connectionJids[connection] =
            user->text + "@" + options.domain + (resource ? "/" + resource->text : std::string());
        return user->text;
    }
    // Hands a message of a signed-in sender, from his full address, to the user it is
    // addressed to or to the users of the group it names.
    FanOut relay(const XmlElement& e)
    {
        // Acknowledgements end at the server, which has used them in takeReceipt(); the original
        // sender is not told.
        if (e.attr("type") == "ack")
            return FanOut::None;
        XmlElement copy = e;
        Group fanOut;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The sender's address comes from the login, so whatever "from" the client wrote is
            // overwritten.
            copy.attrs["from"] = jidOfConnection();
            fanOut = groups;
        }
        if (copy.attr("from").empty())
            return FanOut::None;
        // An address in the service domain counts as a user even when nobody has signed in under
        // that name; deliver() then keeps the message if its type allows. The group hook is asked
        // about the other addresses alone.
        const std::string user = userOf(e.attr("to"));
        if (!user.empty()) {
            deliver(user, copy);
            return FanOut::None;
        }
        std::vector<std::string> users;
        // Called without the lock on a copy of the hook, because it may call back into the server
        // and may change the message that the users get.
        const FanOut fan = fanOut ? fanOut(copy, users) : FanOut::None;
        if (fan == FanOut::Deliver) {
            for (const std::string& to : users) {
                // Each receiver gets the message under his own address, so the group's address
                // does not reach him in "to".
                copy.attrs["to"] = to + "@" + options.domain;
                deliver(to, copy);
            }
        }
        return fan;
    }
    // Takes the mutex itself, so callers must not hold it. True means sent or kept, not that the
    // client has read it.
    bool deliver(const std::string& user, const XmlElement& message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const bool keeps = OfflineStore::Keeps(message.attr("type"));
        auto to = userConnections.find(user);
        if (to != userConnections.end() && server->isOpen(to->second)) {
            // Kept first, when the client is to acknowledge it: a server that stops now
            // offers it again at the next sign-in.
            const bool untilAcknowledged = keeps && message.attr("ask") != "false";
            if (untilAcknowledged)
                offline->handedOver(user, message, to->second);
            // A failed send still counts when the message was kept above. With ask='false' nothing
            // was kept yet, so a failed send falls through and a kept type goes to the offline
            // store instead.
            if (server->injectTo(to->second, message.xml()) || untilAcknowledged)
                return true;
        }
        if (!keeps)
            return false;
        offline->keep(user, message);
        return true;
    }
    // A receiver's client took over messages: one it acknowledged, or the batch of
    // its offline list that it confirmed.
    void takeReceipt(const XmlElement& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string user = userOf(jidOfConnection());
        if (user.empty())
            return;
        if (e.attr("type") == "ack") {
            offline->acknowledge(user, e.attr("id"));
            return;
        }
        const XmlElement* list = e.find("action/list");
        // An "offack" without a list gives an empty loop and confirms nothing. Each entry confirms
        // one conversation's span of time, with a missing time passed as 0.
        for (const XmlElement& object : list ? list->children : std::vector<XmlElement>()) {
            const XmlElement* type = object.child("type");
            const XmlElement* conversation = object.child("conversation");
            const XmlElement* start = object.child("starttime");
            const XmlElement* end = object.child("endtime");
            offline->confirm(user, type ? type->text : std::string(),
                             conversation ? conversation->text : std::string(),
                             start ? toStamp(start->text) : 0, end ? toStamp(end->text) : 0);
        }
    }
    // Text that is no number or too large gives 0 instead of an exception on the connection's
    // thread. Trailing text is ignored, so "12x" gives 12.
    static uint64_t toStamp(const std::string& text)
    {
        try {
            return std::stoull(text);
        } catch (const std::exception&) {
            return 0;
        }
    }
};

FakeImServer::FakeImServer(Options options) : m_impl(std::make_unique<Impl>())
{
    // The parameter is moved from here, so everything below reads the options from m_impl.
    m_impl->options = std::move(options);
    m_impl->owner = this;
    m_impl->offline = std::make_unique<OfflineStore>(m_impl->options.stateDir);
    FakeXmppServer::Options o;
    // Without a certificate the client is offered the login alone. With one it sees STARTTLS as
    // well, and once encrypted just the login, so it is not asked to start TLS twice.
    o.features = std::string(m_impl->options.cert ? kStartTls : "") + kIqAuth;
    o.featuresAfterTls = kIqAuth;
    o.cert = m_impl->options.cert;
    o.record = m_impl->options.record;
    o.port = m_impl->options.port;
    o.gate = m_impl->options.gate;
    m_impl->server = std::make_unique<FakeXmppServer>(o);
    // Reads the date at each login, so setLoginDate() affects later logins without a new script. A
    // date of 1700000000000 gives "<action><date>1700000000000</date></action>", addressed to the
    // user without his resource.
    m_impl->defaultLogin = [this](const XmlElement& e) {
        const XmlElement* user = e.find("action/username");
        uint64_t date = 0;
        {
            std::lock_guard<std::mutex> lock(m_impl->mutex);
            date = m_impl->options.loginDate;
        }
        std::string inner = "<action><date>" + std::to_string(date) + "</date></action>";
        std::string to = (user ? user->text : std::string()) + "@" + m_impl->options.domain;
        return "<iq type='result' id=" + quotedAttribute(e.attr("id")) + " from=" + quotedAttribute(e.attr("to")) +
               " to=" + quotedAttribute(to) + ">" + inner + "</iq>";
    };
    m_impl->login = m_impl->defaultLogin;
    Impl* impl = m_impl.get();
    // Other elements, such as presence, do not come to this rule. An empty reply is not queued, so
    // the client gets nothing, whether a rule chose silence or none fitted.
    m_impl->server->on([](const XmlElement& e) { return e.name == "iq" || e.name == "message"; },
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

void FakeImServer::setLoginDate(uint64_t date)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->options.loginDate = date;
}

void FakeImServer::onLogin(Script script)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->login = script ? std::move(script) : m_impl->defaultLogin;
}

void FakeImServer::setLoginCheck(LoginCheck check)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->loginCheck = std::move(check);
}

void FakeImServer::onSignIn(SignInHook hook)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->signInHook = std::move(hook);
}

void FakeImServer::setGroups(Group groups)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->groups = std::move(groups);
}

void FakeImServer::onAction(const std::string& cls, const std::string& method, Script script)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->actions[{cls, method}] = std::move(script);
}

// Turning this off stops the acknowledgements alone; routed messages are still delivered and kept.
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

// Swaps the request's addresses and puts the service domain where one is missing: a request to
// "sso.example.org" without a "from" is answered from there to "example.org". The reply keeps the
// request's element name, and inner goes in as it is, so it must already be escaped XML.
std::string FakeImServer::replyTo(const XmlElement& request, const std::string& type,
                                  const std::string& inner) const
{
    std::string to = request.attr("from").empty() ? m_impl->options.domain : request.attr("from");
    std::string from = request.attr("to").empty() ? m_impl->options.domain : request.attr("to");
    return "<" + request.name + " type=" + quotedAttribute(type) + " id=" + quotedAttribute(request.attr("id")) +
           " from=" + quotedAttribute(from) + " to=" + quotedAttribute(to) + ">" + inner + "</" + request.name + ">";
}

std::string FakeImServer::errorTo(const XmlElement& request, int code, const std::string& description) const
{
    return replyTo(request, "error",
                   "<error code=" + quotedAttribute(std::to_string(code)) + " description=" + quotedAttribute(description) +
                       "/>");
}

// Depends on routing, because a login records its user's address only then; without it the result
// is empty.
std::string FakeImServer::requester() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->userOf(m_impl->jidOfConnection());
}

bool FakeImServer::deliver(const std::string& user, const XmlElement& message)
{
    // No lock here, unlike in the methods around it: Impl::deliver() takes the mutex, and locking
    // it twice would hang.
    return m_impl->deliver(user, message);
}

void FakeImServer::keepSeries(const std::string& user, OfflineSeries series)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->offline->keepSeries(user, std::move(series));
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
    // Works on a copy of the record, which stays empty when the record option is off. A given
    // class leaves out elements without an action.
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

// An entry in userConnections outlives its connection, so finding the user is not enough and the
// server is asked whether that connection is still open.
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

size_t FakeImServer::waiting(const std::string& user) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->offline->count(user);
}

size_t FakeImServer::unacknowledged(const std::string& user) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->offline->unconfirmed(user);
}

FakeXmppServer& FakeImServer::xmpp()
{
    return *m_impl->server;
}

} // namespace ovtest
