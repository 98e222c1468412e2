/*
 * Drives FakeImServer over raw sockets, so that the checks see the very XML text it sends.
 * RawClient signs in from its constructor and reads only inside waitFor(), which adds to one
 * growing buffer; a check on in() therefore has to follow a wait for text that arrives no earlier
 * than what it looks for. The first test destroys a server in the middle of a script, the second
 * takes several users through sign-in, room messages and the offline list.
 */
#include "testing/im/FakeImServer.h"
#include "testing/TestTime.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace fake_im_server_test {
namespace {

// A plain TCP client on the loopback address.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, const std::string& text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        // One call may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed
        // peer into an error instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// A raw stream to the server: opens it, signs a user in and collects what comes back.
class RawClient {
public:
    // Waits for no answer: a test learns the outcome through waitFor(). The digest is "secret-"
    // and the user's name, the form the login check of the second test expects.
    RawClient(int port, const std::string& user) : m_fd(connectTo(port))
    {
        sendAll(m_fd, "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                      "xmlns:stream='http://etherx.jabber.org/streams' to='im.test' version='1.0'>");
        sendAll(m_fd, "<iq type='set' id='login-" + user +
                          "' to='sso.im.test'><action class='user' method='detail'><username>" + user +
                          "</username><digest type='json'>secret-" + user +
                          "</digest><resource>pc</resource></action></iq>");
    }
    ~RawClient() { ::close(m_fd); }
    void send(const std::string& xml) { sendAll(m_fd, xml); }
    // Waits until the received text holds the fragment; true when it came in time.
    bool waitFor(const std::string& fragment, int timeoutMs = 5000)
    {
        const auto end =
            std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::milliseconds(timeoutMs));
        // Searches all that was ever received, so a fragment split over two reads is found and one
        // that came earlier returns at once.
        while (m_in.find(fragment) == std::string::npos) {
            // Worked out anew on each pass, so that a trickle of other data cannot stretch the
            // time-out.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buf[4096];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            m_in.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    const std::string& in() const { return m_in; }

private:
    int m_fd;
    std::string m_in;
};

// Atomic because the script sets the flags while the test's own thread reads them. entered stays
// true once set; running is true only during the script.
struct ScriptState {
    std::atomic<bool> entered{false};
    std::atomic<bool> running{false};
    std::atomic<bool> freedWhileRunning{false};
};

// Kept by the script: notes when the script goes while it is still running.
struct FreeWatch {
    ScriptState* state;
    explicit FreeWatch(ScriptState* s) : state(s) {}
    FreeWatch(const FreeWatch& other) : state(other.state) {}
    ~FreeWatch()
    {
        if (state->running.load())
            state->freedWhileRunning.store(true);
    }
};

TEST(FakeImServerTest, destroyingItWhileAScriptRunsForAClientStopsTheThreadsFirst)
{
    // Declared before the server and the watch, so it outlives both: the destructors of the
    // FreeWatch copies read it.
    ScriptState state;
    ovtest::FakeImServer::Options options;
    options.domain = "im.test";
    auto server = std::make_unique<ovtest::FakeImServer>(options);
    FreeWatch watch(&state);
    server->onAction("demo", "slow", [watch](const ovtest::XmlElement&) {
        ScriptState* s = watch.state;
        // Set before entered, so once the test sees entered, running has been set as well and its
        // final value shows whether the script came to its end.
        s->running.store(true);
        s->entered.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s->running.store(false);
        return std::string();
    });
    const int fd = connectTo(server->port());
    ASSERT_GE(fd, 0);
    sendAll(fd, "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                "xmlns:stream='http://etherx.jabber.org/streams' to='im.test' version='1.0'>"
                "<iq type='get' id='1'><action class='demo' method='slow'/></iq>");
    const auto deadline = std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::seconds(5));
    while (!state.entered.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(state.entered.load());
    // Starts while the script is normally still in its 200 ms sleep. A destructor that did not
    // wait would leave running true below, and one that freed the script too early would set
    // freedWhileRunning.
    server.reset();
    ::close(fd);
    EXPECT_FALSE(state.running.load());
    EXPECT_FALSE(state.freedWhileRunning.load());
}

TEST(FakeImServerTest, routesToGroupsKeepsForTheAwayAndChecksLogins)
{
    ovtest::FakeImServer::Options options;
    options.domain = "im.test";
    options.route = true;
    ovtest::FakeImServer server(options);
    server.setLoginCheck([](const ovtest::XmlElement& login) {
        const ovtest::XmlElement* digest = login.find("action/digest");
        const ovtest::XmlElement* user = login.find("action/username");
        // "mallory" sends a digest of the right form and is refused by name alone, so the 401
        // below comes from this check.
        return digest && user && digest->text == "secret-" + user->text && user->text != "mallory";
    });
    std::mutex mutex;
    std::vector<std::string> signedIn;
    server.onSignIn([&](const std::string& user) {
        {
            // The lock covers only the list and is released before deliver() is called. The name
            // is added before "hello" goes out, so a client that has "hello" is already in the
            // list.
            std::lock_guard<std::mutex> lock(mutex);
            signedIn.push_back(user);
        }
        ovtest::XmlElement hello;
        hello.name = "message";
        hello.attrs = {{"type", "notice"}, {"id", "hello"}, {"from", "im.test"}, {"to", user + "@im.test"}};
        server.deliver(user, hello);
    });
    std::string asker;
    server.onAction("who", "ami", [&](const ovtest::XmlElement& request) {
        asker = server.requester();
        return server.replyTo(request, "result", "");
    });
    // Room "r" holds 1 and 2 and room "s" only 2: only members may write, each copy comes
    // from the room and goes to the others and to 3.
    server.setGroups([](ovtest::XmlElement& copy, std::vector<std::string>& users) {
        const std::string to = copy.attr("to");
        if (to != "r@conference.im.test" && to != "s@conference.im.test")
            return ovtest::FakeImServer::FanOut::None;
        const std::string sender = copy.attr("from").substr(0, copy.attr("from").find('@'));
        // User 2 may write to both rooms, user 1 only where the address starts with 'r'. So g1
        // from 1 to "r" goes to 2 and 3, while g2 from 1 to "s" is refused.
        if (sender != "2" && (sender != "1" || to[0] != 'r'))
            return ovtest::FakeImServer::FanOut::Refuse;
        users = {sender == "1" ? "2" : "1", "3"};
        copy.attrs["from"] = to;
        return ovtest::FakeImServer::FanOut::Deliver;
    });

    RawClient refused(server.port(), "mallory");
    ASSERT_TRUE(refused.waitFor("code='401'"));
    // Each client waits for its "hello" before the next one connects, which fixes the order of
    // signedIn checked at the end.
    RawClient one(server.port(), "1");
    ASSERT_TRUE(one.waitFor("id=\"hello\""));
    RawClient two(server.port(), "2");
    ASSERT_TRUE(two.waitFor("id=\"hello\""));
    // A missing login answer fails here too, since find() then returns npos, the largest value.
    EXPECT_LT(one.in().find("id='login-1'"), one.in().find("id=\"hello\""));
    EXPECT_FALSE(server.online("mallory"));

    one.send("<iq type='get' id='w' to='x.im.test'><action class='who' method='ami'/></iq>");
    ASSERT_TRUE(one.waitFor("id='w'"));
    EXPECT_EQ("1", asker);

    // A forged sender is replaced by the connection's own address.
    one.send("<message type='groupchat' id='g1' from='2@im.test' to='r@conference.im.test'><body>hi</body>"
             "</message>");
    // Had the forged address been believed, the sender would be "2" and the copies would go to 1
    // and 3, so this wait would run out.
    ASSERT_TRUE(two.waitFor("id=\"g1\""));
    EXPECT_NE(std::string::npos, two.in().find("from=\"r@conference.im.test\""));
    ASSERT_TRUE(one.waitFor("type='ack' id='g1'"));
    one.send("<message type='chat' id='c1' to='3@im.test'><body>older</body></message>");
    one.send("<message type='chat' id='c2' to='3@im.test'><body>newer</body></message>");
    // c1 went out earlier on the same connection, so waiting for the later message covers both
    // before user 3 signs in.
    ASSERT_TRUE(one.waitFor("type='ack' id='c2'"));
    one.send("<message type='groupchat' id='g2' to='s@conference.im.test'/>");
    ASSERT_TRUE(one.waitFor("type='error' id='g2'"));
    EXPECT_TRUE(one.waitFor("code='403'"));
    EXPECT_EQ(std::string::npos, one.in().find("type='ack' id='g2'"));

    // User 3 comes later: the room message and both chats wait, newest first per conversation.
    RawClient three(server.port(), "3");
    ASSERT_TRUE(three.waitFor("id=\"hello\""));
    three.send("<iq type='get' id='o' to='store.im.test'><action class='offline' method='list'/></iq>");
    // The closing tags end the answer, so the whole list is in the buffer before its parts are
    // checked.
    ASSERT_TRUE(three.waitFor("</list></action></iq>"));
    const std::string& list = three.in();
    EXPECT_NE(std::string::npos, list.find("<type>groupchat</type><conversation>r@conference.im.test"));
    EXPECT_NE(std::string::npos, list.find("<conversation>1@im.test</conversation><count>2</count>"));
    EXPECT_LT(list.find("id=\"c2\""), list.find("id=\"c1\""));
    std::lock_guard<std::mutex> lock(mutex);
    // The refused "mallory" must not appear: the sign-in callback runs only for accepted logins.
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), signedIn);
}

} // namespace
} // namespace fake_im_server_test
