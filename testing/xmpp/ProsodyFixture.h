#pragma once

// Header only: a test suite against one prosody (started once for the suite,
// accounts alice/secret and bob/s3cret on "localhost") and library clients
// that log in to it.

#include "testing/xmpp/ProsodyServer.h"
#include "testing/xmpp/XmppTestClient.h"

#include <gtest/gtest.h>

#include <memory>

namespace xmpptest {

class ProsodyFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        XmppCtx_Init();
        ovtest::ProsodyServer::Options o;
        o.users = {{"alice", "secret"}, {"bob", "s3cret"}};
        s_prosody = std::make_unique<ovtest::ProsodyServer>(o);
    }
    static void TearDownTestSuite() { s_prosody.reset(); }
    void SetUp() override { ASSERT_TRUE(s_prosody->running()) << s_prosody->log(); }

    // Settings of a client that logs in to the local prosody.
    static void prepare(Client& c, const char* jid, const char* pass)
    {
        XmppConn_SetJid(c.conn, jid);
        XmppConn_SetPass(c.conn, pass);
        XmppConn_SetTlsCaFile(c.conn, s_prosody->caFile().c_str());
        XmppConn_SetConnectVersion(c.conn, "1.0");
        XmppConn_SetAppVersion(c.conn, "5.2.1");
    }
    // Connects and runs the loop until the session is set up (true) or the login ended.
    static bool login(Client& c)
    {
        if (c.connect("127.0.0.1", static_cast<unsigned short>(s_prosody->port())) != 0)
            return false;
        return c.runUntil([&] { return c.has(XMPP_CONN_SESSION) || c.has(XMPP_CONN_DISCONNECT); }) &&
               c.find(XMPP_CONN_SESSION) && c.find(XMPP_CONN_SESSION)->result == 0;
    }

    static inline std::unique_ptr<ovtest::ProsodyServer> s_prosody;
};

} // namespace xmpptest
